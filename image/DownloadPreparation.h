#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "burner/DownloadJob.h"
#include "image/Question.h"
#include "platform/text/UserText.h"

namespace tovrin::image {

class Workbench;

inline constexpr std::string_view kOpenShortWarning =
    TOVRIN_TEXT("Tovrin", "烧录器将不对芯片进行OS测试，建议进行OS设置，是否继续下载? ");
inline constexpr std::string_view kFtProgramQuestion =
    TOVRIN_TEXT("Tovrin", "烧录器在功能测试的同时对芯片进行烧录（FT+PROGRAM），请确认? ");

// Byte 21 of the OptionByteBuffer, bit 4 set: the open/short pin test is off.
inline constexpr std::size_t kOpenShortOptionByte = 21;
inline constexpr uint8_t kOpenShortOffBit = 0x10;

// Asks the download's Yes/No questions (caption "Velmora"); true only for Yes.
class QuestionAsker {
public:
    virtual ~QuestionAsker() = default;
    virtual bool Ask(Question kind, std::string_view text) = 0;
};

enum class Preparation {
    Ready,       // the job may be sent
    NoChip,      // no chip definition is selected: nothing built, nothing asked
    Declined,    // a confirmation was answered No
    SaveFailed,  // the project file could not be written (Workbench::LastSaveFailure says why)
};

struct PreparedDownload {
    Preparation result = Preparation::NoChip;
    std::optional<burner::DownloadJob> job;  // only when Ready
    std::string reason;                      // why not, in words, when not Ready
};

// The download button's steps before anything is sent. Two steps, so that
// a front end shows the header's checksums between them:
//   1. BuildDownloadHeader: refuses when no chip is selected, else BuildHeader.
//   2. AskDownloadQuestions: the open/short warning, the FT+PROGRAM
//      confirmation and the save decision, then the job (copies of the image
//      and patterns as they then stand).
// A gang asks the questions once for all its burners.
PreparedDownload BuildDownloadHeader(Workbench& workbench);
PreparedDownload AskDownloadQuestions(Workbench& workbench, QuestionAsker& asker);

// The job as the Workbench now holds it.
burner::DownloadJob JobFromWorkbench(const Workbench& workbench);

}  // namespace tovrin::image

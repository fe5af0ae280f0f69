/*
 * Runs the download button's checks before anything is sent. Both steps first pass through
 * Refused, so neither builds a header nor asks a question without a chip. AskDownloadQuestions
 * asks its questions in a fixed order, and the first No or save abort ends the step, so no later
 * question is asked. A job is made only when every step passes.
 */
#include "image/DownloadPreparation.h"

#include "image/ChipNames.h"
#include "image/ImageHeader.h"
#include "image/Workbench.h"
#include "platform/text/UserText.h"

namespace tovrin::image {

namespace {

bool OpenShortTestOff(const Workbench& workbench) {
    const auto& image = workbench.ProgrammingImage();
    // The chip name is read from the first bytes of the programming image; an image too short to
    // hold one never triggers the warning.
    if (image.size() < header::kChipNameLength) return false;
    const std::string_view chipName(reinterpret_cast<const char*>(image.data()), header::kChipNameLength);
    const auto& options = workbench.OptionByteBuffer();
    // If the option buffer is too short to reach the byte, the test counts as on, so no warning is
    // asked.
    return IsQ3L88Family(chipName) && options.size() > kOpenShortOptionByte &&
           (options[kOpenShortOptionByte] & kOpenShortOffBit) != 0;
}

PreparedDownload NotReady(Preparation result, std::string reason) {
    return {result, std::nullopt, std::move(reason)};
}

// Without a definition the image has no chip to be programmed as; the
// Workbench holds that rule.
std::optional<PreparedDownload> Refused(const Workbench& workbench) {
    // The reason keeps the Workbench's own message and adds that nothing was sent.
    if (const Status may = workbench.MayDownload(); !may)
        return NotReady(Preparation::NoChip, may.error().message + "; nothing was sent");
    return std::nullopt;
}

}  // namespace

PreparedDownload BuildDownloadHeader(Workbench& workbench) {
    if (auto refused = Refused(workbench)) return *refused;
    workbench.BuildHeader();
    return {Preparation::Ready, std::nullopt, {}};
}

PreparedDownload AskDownloadQuestions(Workbench& workbench, QuestionAsker& asker) {
    if (auto refused = Refused(workbench)) return *refused;
    // The warning is asked only for the family's chips with the off bit set; a No stops here,
    // before the FT+PROGRAM question.
    if (OpenShortTestOff(workbench) &&
        !asker.Ask(Question::OpenShortWarning, text::UserText(kOpenShortWarning)))
        return NotReady(Preparation::Declined, "the open/short warning was answered No");
    const auto& controls = workbench.Controls();
    if (controls.program && controls.test &&
        !asker.Ask(Question::FtProgramConfirm, text::UserText(kFtProgramQuestion)))
        return NotReady(Preparation::Declined, "the FT+PROGRAM confirmation was answered No");
    const auto ask = [&asker](Question kind, std::string_view text) { return asker.Ask(kind, text); };
    // Only Abort stops the download; any other save decision goes on to build the job.
    if (workbench.DecideSave(ask) == SaveDecision::Abort)
        return NotReady(Preparation::SaveFailed, workbench.LastSaveFailure());
    return {Preparation::Ready, JobFromWorkbench(workbench), {}};
}

burner::DownloadJob JobFromWorkbench(const Workbench& workbench) {
    return burner::MakeDownloadJob(workbench.ProgrammingImage(), workbench.TestPattern(),
                                   workbench.TestPattern2());
}

}  // namespace tovrin::image

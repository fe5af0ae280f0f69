/*
 * Builds the chip list the picker shows from the definition files in the Device folder, and turns
 * the chosen title back into the string the caller receives. ListDeviceTitles gives the sorted
 * titles, and PreselectedEntry picks the index the list opens on. ResultFromTitle removes the
 * title's four-byte prefix, and CopyResult writes the result into the caller's fixed buffer.
 * Titles stay raw file-name bytes throughout.
 */
#include "devicesel/DeviceListing.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/system/ProgramFiles.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/GbkText.h"

namespace tovrin::devicesel {
namespace {

constexpr std::string_view kDefinitionExtension = ".dev";
constexpr std::string_view kNoPreselection = "VB27";
constexpr std::size_t kPrefixBytes = 4;  // of the title's GBK form

}  // namespace

std::vector<std::string> ListDeviceTitles(const std::filesystem::path& baseDirectory) {
    const std::filesystem::path folder =
        (baseDirectory.empty() ? std::filesystem::path(".") : baseDirectory) / kDeviceFolderName;
    std::vector<std::string> titles;
    std::error_code error;
    // The error_code forms of the constructor and increment keep a missing or unreadable folder
    // from throwing: the loop just stops, and the titles gathered so far are returned.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!text::EndsWithIgnoringAsciiCase(name, kDefinitionExtension)) continue;
        std::error_code statusError;
        // If the entry's status cannot be read, is_directory reports false and the entry is kept.
        if (it->is_directory(statusError)) continue;
        // The extension match ignores ASCII case, so both "AB12.dev" and "AB12.DEV" give "AB12".
        titles.push_back(name.substr(0, name.size() - kDefinitionExtension.size()));
    }
    // The folder gives its entries in no useful order.
    std::sort(titles.begin(), titles.end(),
              [](const std::string& a, const std::string& b) { return text::LessIgnoringAsciiCase(a, b); });
    return titles;
}

std::size_t PreselectedEntry(const std::vector<std::string>& titles, std::string_view preselected) {
    if (preselected.empty() || preselected == kNoPreselection) return 0;
    // Counting down from size lets the unsigned n stop at index 0, and an empty list falls through
    // to 0.
    for (std::size_t n = titles.size(); n-- > 0;)
        if (titles[n] == preselected) return n;
    return 0;
}

std::string ResultFromTitle(std::string_view title) {
    // The prefix was counted in the system's 8-bit GBK, where a Chinese
    // character takes two bytes; a title that is not UTF-8 is GBK already.
    const bool utf8 = text::IsValidUtf8(title);
    const std::string gbk = utf8 ? text::Utf8ToGbk(title) : std::string(title);
    // A GBK form of four bytes or fewer leaves nothing after the prefix, so the result is empty.
    if (gbk.size() <= kPrefixBytes) return {};
    const std::string_view rest = std::string_view(gbk).substr(kPrefixBytes);
    return utf8 ? text::GbkToUtf8(rest) : std::string(rest);
}

void CopyResult(std::string_view result, char* out) {
    // At most kPathBufferBytes - 1 bytes are copied, so the terminator always fits, provided out
    // holds kPathBufferBytes bytes.
    const std::size_t length = std::min(result.size(), kPathBufferBytes - 1);
    std::memcpy(out, result.data(), length);
    out[length] = '\0';
}

}  // namespace tovrin::devicesel

#include "image/ProjectFile.h"

#include <string>

#include "platform/system/FileIo.h"
#include "platform/text/AsciiCase.h"

namespace tovrin::image {
namespace {
constexpr std::string_view kHexExtension = ".HEX";
constexpr std::string_view kProjectExtension = ".QVB";
}  // namespace

bool HasHexExtension(std::string_view path) {
    return text::EndsWithIgnoringAsciiCase(path, kHexExtension);
}

std::filesystem::path ProjectFileTarget(std::string_view sourcePath) {
    if (!HasHexExtension(sourcePath)) return std::filesystem::path(std::string(sourcePath));
    // Case-sensitive file systems keep the user's spelling, so the new
    // extension takes the old one's case letter by letter: demo.hex gives
    // demo.qvb, DEMO.HEX gives DEMO.QVB, Demo.Hex gives Demo.Qvb.
    const std::size_t stem = sourcePath.size() - kHexExtension.size();
    std::string target(sourcePath);
    for (std::size_t i = 0; i < kProjectExtension.size(); ++i) {
        const char old = sourcePath[stem + i];
        const bool lower = old != text::AsciiUpper(old);
        target[stem + i] = lower ? text::AsciiLower(kProjectExtension[i]) : kProjectExtension[i];
    }
    return std::filesystem::path(target);
}

Status WriteProjectFile(const std::filesystem::path& target, std::span<const uint8_t> image) {
    return WriteFileAtomically(target, image);
}

}  // namespace tovrin::image

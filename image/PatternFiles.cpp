/*
 * Finds a chip's pattern file, first under the name's bytes as they stand and then, if that path
 * is missing and the name changes when read as GBK, under the UTF-8 form.
 */
#include "image/PatternFiles.h"

#include <string>
#include <system_error>

#include "platform/text/GbkText.h"

namespace tovrin::image {

std::filesystem::path FindPatternFile(const ProgramPaths& paths, std::string_view chipName,
                                      std::string_view extension) {
    const std::string asStored(chipName);
    const std::filesystem::path stored = paths.FindPattern(asStored + std::string(extension));
    // The error_code form of exists reports an unreadable path as missing instead of throwing.
    std::error_code error;
    if (std::filesystem::exists(stored, error)) return stored;
    const std::string readAsGbk = text::GbkToUtf8(chipName);
    // A name the conversion leaves unchanged, such as plain ASCII, would only look up the same
    // path again.
    if (readAsGbk == asStored) return stored;
    const std::filesystem::path converted = paths.FindPattern(readAsGbk + std::string(extension));
    return std::filesystem::exists(converted, error) ? converted : stored;
}

}  // namespace tovrin::image

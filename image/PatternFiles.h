#pragma once

#include <filesystem>
#include <string_view>

#include "platform/system/ProgramPaths.h"

namespace tovrin::image {

// The test-pattern file of a chip: its name in the header is the system's
// 8-bit (GBK) text, while a Pats folder filled on Linux names its files in
// UTF-8. The bytes as they stand are tried first, then the name read as GBK;
// with neither found, the first path, which the read reports as missing.
std::filesystem::path FindPatternFile(const ProgramPaths& paths, std::string_view chipName,
                                      std::string_view extension);

}  // namespace tovrin::image

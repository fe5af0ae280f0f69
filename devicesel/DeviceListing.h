#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/PathLimit.h"

namespace tovrin::devicesel {

// Titles (names without ".dev") of the definition files in the Device
// folder under baseDirectory (the current directory when it is empty),
// ordered as the chip list orders them. Names as bytes, not decoded.
std::vector<std::string> ListDeviceTitles(const std::filesystem::path& baseDirectory);

// The entry the list opens on: the last entry equal to the preselected
// name, else entry 0. An empty name or "VB27" always gives entry 0.
std::size_t PreselectedEntry(const std::vector<std::string>& titles, std::string_view preselected);

// What OK hands back: the title without its first four 8-bit characters,
// measured in its GBK form ("芯片Q3L88" gives "Q3L88"), in the title's own
// encoding.
std::string ResultFromTitle(std::string_view title);

// Copies the result with its terminator, cut to the caller's kPathBufferBytes.
void CopyResult(std::string_view result, char* out);

}  // namespace tovrin::devicesel

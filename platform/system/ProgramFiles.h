#pragma once

#include <string_view>

namespace tovrin {

// The names the program's data goes by, inside whichever folder holds it.
inline constexpr std::string_view kDeviceFolderName = "Device";
inline constexpr std::string_view kPatternsFolderName = "Pats";
inline constexpr std::string_view kVersionFileName = "Version.TXT";
inline constexpr std::string_view kLastSelectionFileName = "LastSelChip.TXT";

// An installed program's folder under <prefix>/share and under the user's
// XDG data and state folders.
inline constexpr std::string_view kInstalledFolderName = "tovrin";

}  // namespace tovrin

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovrin::production::lineview {

// One CSV cell (RFC 4180) that a spreadsheet shows as text: quoted when it
// holds a comma, quote or line break; a leading = + - @ tab or CR, which a
// spreadsheet would run as a formula, is shown behind an apostrophe; bytes
// that are not UTF-8 become U+FFFD.
std::string CsvCell(std::string_view text);

// Cells joined into one line, ended with CRLF.
std::string CsvLine(const std::vector<std::string>& cells);

}  // namespace tovrin::production::lineview

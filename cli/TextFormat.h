#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/LineBreaks.h"

namespace tovrin::cli {

// Upper-case hexadecimal digits without separators ("0A1B").
std::string HexDigits(std::span<const uint8_t> bytes);
// Upper-case hexadecimal bytes separated by blanks ("0A 1B").
std::string HexBytesSpaced(std::span<const uint8_t> bytes);
// value as exactly `digits` (1 to 8) upper-case hexadecimal digits.
std::string Hex(uint32_t value, int digits);
// Characters (code points) of UTF-8 text.
std::size_t CharacterCount(std::string_view utf8);
// UTF-8 text cut to what `columns` terminal columns show, a wide (CJK)
// character taking two; the whole text when columns is 0.
std::string FitColumns(std::string_view utf8, std::size_t columns);
// UTF-8 text padded with blanks to `width` characters.
std::string PadRight(std::string_view utf8, std::size_t width);
// Rows under their headings (none when `headings` is empty), one line each:
// every column as wide as its widest entry and two blanks, the last unpadded,
// so that no entry runs into the next however long it is.
std::string FormatTable(const std::vector<std::string>& headings,
                        const std::vector<std::vector<std::string>>& rows);
// The same table a row at a time, for listings too long to hold: every row
// is measured in a first pass, or the columns are widened to widths known
// beforehand; then each line is made as it comes. An entry wider than its
// column still ends in two blanks.
class TableLayout {
public:
    explicit TableLayout(const std::vector<std::string>& headings);
    void Measure(const std::vector<std::string>& row);
    // The column at least `characters` wide.
    void Widen(std::size_t column, std::size_t characters);
    // One line of the table, its line feed included.
    std::string Line(const std::vector<std::string>& cells) const;
    // The same added to `out`, for a listing that writes a page at a time.
    void AppendLine(std::string& out, const std::vector<std::string>& cells) const;
    // One entry of a line that is not its last, padded to its column and two blanks.
    void AppendPadded(std::string& out, std::size_t column, std::string_view cell) const;

private:
    std::vector<std::size_t> widths_;
};
// Text that came from a file or a burner (names, option texts, firmware
// text), made safe for a terminal: control characters as \xNN, so that
// none can move the cursor, clear the screen or break a line or a column.
// Every text printer of the CLI shows such text through this; JSON output
// escapes on its own.
std::string Escaped(std::string_view utf8);
// The same for the system's own 8-bit (GBK) text, converted to UTF-8 first.
std::string EscapedGbk(std::string_view gbk);
// CR LF (and a lone CR) as LF, for printing the system's report texts on a terminal.
using text::WithLineFeeds;

}  // namespace tovrin::cli

/*
 * Turns bytes and UTF-8 text into terminal output: hexadecimal renderings, code-point counts, text
 * cut to a column budget, padded cells and aligned tables, and escaping of text from files or
 * burners. Widths are counted in code points by skipping UTF-8 continuation bytes; only FitColumns
 * counts East Asian wide characters as two columns. TableLayout keeps one width per column, which
 * Measure and Widen only ever grow, so all rows must be measured or widened before any line is
 * made. FormatTable does exactly that in two passes over the headings and rows.
 */
#include "cli/TextFormat.h"

#include <algorithm>

#include "platform/easypod/BurnerBackends.h"
#include "platform/text/GbkText.h"
#include "platform/text/HexText.h"

namespace tovrin::cli {

std::string HexDigits(std::span<const uint8_t> bytes) {
    return text::UpperHexDigits(bytes);
}

std::string HexBytesSpaced(std::span<const uint8_t> bytes) {
    std::string spaced;
    for (uint8_t b : bytes) {
        if (!spaced.empty()) spaced += ' ';
        spaced += text::HexDigitsOf(b, 2);
    }
    return spaced;
}

std::string Hex(uint32_t value, int digits) {
    return text::HexDigitsOf(value, digits);
}

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t characters = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++characters;
    return characters;
}

namespace {

// The East Asian wide ranges a terminal draws two columns wide.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::string FitColumns(std::string_view utf8, std::size_t columns) {
    if (columns == 0) return std::string(utf8);
    std::size_t used = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The sequence length comes from the lead byte alone, e.g. E4 gives 3; a stray
        // continuation byte (80 to BF) is taken as a one-byte character so the loop still
        // advances.
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC0 ? 2
                                                  : 1;
        // The mask keeps the lead byte's payload bits: 0x3F >> 1 = 0x1F for two bytes, 0x0F for
        // three, 0x07 for four.
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // The bound on i + k keeps a sequence cut short at the end of the text from reading past
        // it.
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        const std::size_t width = IsWide(c) ? 2 : 1;
        // Stops before a character that would overflow: with columns 3 and two wide characters,
        // the first uses 2, the second would make 4, so only the first is kept.
        if (used + width > columns) break;
        used += width;
        i += length;
    }
    // A sequence cut short at the end moves i past the text's size, hence the min.
    return std::string(utf8.substr(0, std::min(i, utf8.size())));
}

std::string PadRight(std::string_view utf8, std::size_t width) {
    const std::size_t characters = CharacterCount(utf8);
    std::string text(utf8);
    // Pads by code points, not columns, so a line with wide characters ends up wider on screen
    // than `width`.
    if (characters < width) text.append(width - characters, ' ');
    return text;
}

TableLayout::TableLayout(const std::vector<std::string>& headings) : widths_(headings.size()) {
    Measure(headings);
}

void TableLayout::Measure(const std::vector<std::string>& row) {
    // A row with more cells than headings adds columns that start at width 0.
    if (row.size() > widths_.size()) widths_.resize(row.size());
    for (std::size_t c = 0; c < row.size(); ++c) widths_[c] = std::max(widths_[c], CharacterCount(row[c]));
}

void TableLayout::Widen(std::size_t column, std::size_t characters) {
    if (column >= widths_.size()) widths_.resize(column + 1);
    widths_[column] = std::max(widths_[column], characters);
}

std::string TableLayout::Line(const std::vector<std::string>& cells) const {
    std::string line;
    AppendLine(line, cells);
    return line;
}

void TableLayout::AppendLine(std::string& out, const std::vector<std::string>& cells) const {
    // Every cell but the last is padded; the last is appended as is, so no line ends in blanks.
    for (std::size_t c = 0; c + 1 < cells.size(); ++c) AppendPadded(out, c, cells[c]);
    if (!cells.empty()) out += cells.back();
    out += '\n';
}

void TableLayout::AppendPadded(std::string& out, std::size_t column, std::string_view cell) const {
    out += cell;
    const std::size_t characters = CharacterCount(cell);
    const std::size_t width = std::max(column < widths_.size() ? widths_[column] : 0, characters);
    // Since width is at least the cell's own count, the subtraction cannot wrap, and every padded
    // cell ends in at least two blanks.
    out.append(width + 2 - characters, ' ');
}

std::string FormatTable(const std::vector<std::string>& headings,
                        const std::vector<std::vector<std::string>>& rows) {
    TableLayout layout(headings);
    for (const auto& row : rows) layout.Measure(row);
    std::string table;
    if (!headings.empty()) table += layout.Line(headings);
    for (const auto& row : rows) table += layout.Line(row);
    return table;
}

std::string Escaped(std::string_view utf8) {
    return easypod::EscapedDeviceText(utf8);
}

std::string EscapedGbk(std::string_view gbk) {
    return Escaped(text::GbkToUtf8(gbk));
}

}  // namespace tovrin::cli

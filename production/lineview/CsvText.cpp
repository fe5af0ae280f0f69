/*
 * Builds CSV cells and CRLF-ended lines for spreadsheet export.
 */
#include "production/lineview/CsvText.h"

#include "platform/text/GbkText.h"

namespace tovrin::production::lineview {

std::string CsvCell(std::string_view text) {
    std::string clean = text::SanitisedUtf8(text);
    // The apostrophe is added before the quoting test, so "-1,5" comes out quoted as "'-1,5".
    if (!clean.empty() && std::string_view("=+-@\t\r").find(clean.front()) != std::string_view::npos)
        clean.insert(clean.begin(), '\'');
    if (clean.find_first_of(",\"\r\n") == std::string::npos) return clean;
    std::string quoted = "\"";
    for (char c : clean) {
        // Quotes are doubled: x"y becomes "x""y".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += ',';
        line += CsvCell(cells[i]);
    }
    return line + "\r\n";
}

}  // namespace tovrin::production::lineview

#include "platform/text/TerminalText.h"

#include <algorithm>
#include <cstdio>

namespace tovrin::text {

std::string EscapedControls(std::string_view text) {
    // Nearly every text has none: a listing of a million rows copies them whole.
    const auto control = std::find_if(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (control == text.end()) return std::string(text);
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace tovrin::text

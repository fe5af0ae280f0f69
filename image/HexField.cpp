/*
 * Holds a hex edit field's text and its last parsed value, with the width forced to kLongDigits or
 * kShortDigits; any other count becomes short.
 */
#include "image/HexField.h"

#include <utility>

#include "platform/text/HexDigits.h"
#include "platform/text/HexText.h"

namespace tovrin::image {

HexField::HexField(int digitCount, std::string text)
    : digitCount_(digitCount == kLongDigits ? kLongDigits : kShortDigits), text_(std::move(text)) {}

void HexField::SetValue(uint32_t v) {
    value_ = v;
    text_ = text::HexDigitsOf(v, digitCount_);
}

// SetText leaves value_ stale; GetValue re-parses the text on every call.
void HexField::SetText(std::string_view text) {
    text_ = std::string(text);
}

uint32_t HexField::GetValue() {
    value_ = text::ValueOfHexDigits(text_, digitCount_);
    return value_;
}

bool HexField::IsWellFormed(std::string_view text, int digitCount) {
    if (text.size() != static_cast<std::size_t>(digitCount)) return false;
    for (char c : text) {
        if (!text::IsHexDigit(c)) return false;
    }
    return true;
}

}  // namespace tovrin::image

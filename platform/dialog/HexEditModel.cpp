/*
 * Keeps the hexadecimal edit's text, typing position and cached value. The text is always
 * DigitCount() upper-case digits; text and value change apart, and only SetDigitCount, SetValue
 * and GetValue carry one into the other.
 */
#include "platform/dialog/HexEditModel.h"

#include "platform/text/AsciiCase.h"
#include "platform/text/HexDigits.h"
#include "platform/text/HexText.h"

namespace tovrin::dialog {
namespace {

// Anything but kLongDigits, such as 0, 6 or -1, becomes kShortDigits, so the text is only ever 4
// or 8 long.
int ValidDigitCount(int digitCount) {
    return digitCount == HexEditModel::kLongDigits ? HexEditModel::kLongDigits : HexEditModel::kShortDigits;
}

}  // namespace

HexEditModel::HexEditModel(int digitCount)
    : digitCount_(ValidDigitCount(digitCount)), text_(text::HexDigitsOf(0, digitCount_)) {}

HexEditModel::HexEditModel(int digitCount, std::string_view text) : HexEditModel(digitCount) {
    (void)SetText(text);
}

void HexEditModel::SetDigitCount(int digitCount) {
    digitCount_ = ValidDigitCount(digitCount);
    // The text comes from the cached value, not the old text, so digits typed since the last
    // GetValue are lost.
    text_ = text::HexDigitsOf(value_, digitCount_);
    // The old position may lie past a shorter text: position 6 of 8 digits would index outside a
    // 4-digit text.
    position_ = 0;
}

void HexEditModel::SetValue(uint32_t v) {
    value_ = v;
    text_ = text::HexDigitsOf(v, digitCount_);
}

Status HexEditModel::SetText(std::string_view text) {
    if (!Accepts(text)) {
        // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "x" + std::string.
        std::string message(1, '"');
        message.append(text)
            .append("\" is not ")
            .append(std::to_string(digitCount_))
            .append(" hexadecimal digits");
        return Error{message};
    }
    // Accepts has checked the length, so the text keeps DigitCount() characters.
    text_.clear();
    for (char c : text) text_.push_back(text::AsciiUpper(c));
    return Status::Ok();
}

uint32_t HexEditModel::GetValue() {
    value_ = text::ValueOfHexDigits(text_, digitCount_);
    return value_;
}

std::optional<HexEditModel::Selection> HexEditModel::Type(char key) {
    const char digit = text::AsciiUpper(key);
    if (!text::IsHexDigit(digit)) return std::nullopt;
    text_[static_cast<std::size_t>(position_)] = digit;
    // The position stays in 0 to digitCount_ - 1: in a 4-digit edit a key at position 3 moves it
    // to 0 and selects {0, 1}.
    position_ = (position_ + 1) % digitCount_;
    return Selection{position_, 1};
}

bool HexEditModel::Accepts(std::string_view text) const {
    if (text.size() != static_cast<std::size_t>(digitCount_)) return false;
    for (char c : text) {
        if (!text::IsHexDigit(c)) return false;
    }
    return true;
}

}  // namespace tovrin::dialog

/*
 * Converts bytes and numbers to upper-case hexadecimal text and back. Each digit stands for four
 * bits, most significant first, written through kDigits and read through StrictHexDigit.
 */
#include "platform/text/HexText.h"

#include <algorithm>

#include "platform/text/HexDigits.h"

namespace tovrin::text {
namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

std::string UpperHexDigits(std::span<const uint8_t> bytes) {
    std::string digits(2 * bytes.size(), '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        digits[2 * i] = kDigits[bytes[i] >> 4];
        digits[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return digits;
}

std::string HexDigitsOf(uint32_t value, int digitCount) {
    // Counts outside 1 to 8 are clamped, so 0 gives one digit and 9 gives eight. Higher digits of
    // value are dropped: HexDigitsOf(0x1234, 2) gives "34".
    const int count = std::clamp(digitCount, 1, 8);
    std::string digits(static_cast<std::size_t>(count), '0');
    for (int i = count - 1; i >= 0; --i) {
        digits[static_cast<std::size_t>(i)] = kDigits[value & 0x0F];
        value >>= 4;
    }
    return digits;
}

uint32_t ValueOfHexDigits(std::string_view text, int digitCount) {
    uint32_t value = 0;
    for (int i = 0; i < digitCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        // Example: ("1G", 3) reads the digits 1, 0 and 0, giving 0x100.
        const uint32_t digit = at < text.size() ? StrictHexDigit(text[at]).value_or(0) : 0;
        value = (value << 4) | digit;
    }
    return value;
}

std::optional<uint32_t> ParseHexCode(std::string_view text) {
    // More than eight digits would not fit in 32 bits, so such text is refused and the value never
    // wraps.
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        const auto digit = StrictHexDigit(c);
        if (!digit) return std::nullopt;
        value = value << 4 | *digit;
    }
    return value;
}

}  // namespace tovrin::text

/*
 * Converts between bytes and standard base64. A 256-entry table built at compile time maps each
 * character to its 6-bit value, or -1. Decode shifts those values into a buffer and emits a byte
 * whenever eight bits are pending. Encode turns each three bytes into four characters.
 */
#include "platform/signature/Base64.h"

#include <array>

namespace tovrin::signature::base64 {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotBase64 = -1;

constexpr std::array<int, 256> MakeValues() {
    std::array<int, 256> values{};
    for (int& value : values) value = kNotBase64;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = int(i);
    return values;
}
constexpr std::array<int, 256> kValues = MakeValues();

}  // namespace

std::optional<std::vector<std::uint8_t>> Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    const std::string_view digits = text.substr(0, text.size() - padding);
    std::vector<std::uint8_t> out;
    out.reserve(digits.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : digits) {
        const int value = kValues[static_cast<unsigned char>(c)];
        if (value == kNotBase64) return std::nullopt;
        // Bits shifted past 32 are lost without harm, since only the low bits plus eight ever
        // reach the output.
        buffer = (buffer << 6) | std::uint32_t(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(buffer >> bits));
        }
    }
    // What is left over must be the zero bits of a final partial group.
    if (bits >= 6 || (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

std::string Encode(std::span<const std::uint8_t> bytes, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kAlphabet[(group >> shift) & 63]);
    }
    const std::size_t left = bytes.size() - i;
    // One byte left gives two characters and "=="; two give three characters and "=". Without pad,
    // no '=' is added.
    if (left == 0) return out;
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (left == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    out.push_back(kAlphabet[(group >> 18) & 63]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    if (left == 2) out.push_back(kAlphabet[(group >> 6) & 63]);
    if (pad) out.append(left == 1 ? "==" : "=");
    return out;
}

}  // namespace tovrin::signature::base64

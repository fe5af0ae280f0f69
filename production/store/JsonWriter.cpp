#include "production/store/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace tovrin::production::store {

namespace {

// What a byte asks of a JSON string: nothing, a backslash before it, a
// check that it starts well-formed UTF-8, or nlohmann's own rules (controls).
enum ByteKind : uint8_t { kPlain, kBackslash, kNonAscii, kNlohmann };

constexpr std::array<uint8_t, 256> kByteKinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (std::size_t byte = 0; byte < kinds.size(); ++byte)
        kinds[byte] = byte < 0x20                   ? kNlohmann
                      : byte >= 0x80                ? kNonAscii
                      : byte == '"' || byte == '\\' ? kBackslash
                                                    : kPlain;
    return kinds;
}();

// Well-formed UTF-8 (no overlong form, surrogate or code point past
// U+10FFFF), which nlohmann copies as it is; anything else it replaces.
bool WellFormedUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0, n = text.size(); i < n;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || i + length > n) return false;
        // The second byte's range depends on the lead (RFC 3629's table).
        const unsigned char second = bytes[i + 1];
        const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        if (second < low || second > high) return false;
        for (std::size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
        i += length;
    }
    return true;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    uint8_t worst = kPlain;
    for (const char c : text) worst = std::max(worst, kByteKinds[static_cast<unsigned char>(c)]);
    if (worst == kNlohmann || (worst == kNonAscii && !WellFormedUtf8(text))) {
        out +=
            nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out += '"';
    if (worst == kPlain) {
        out.append(text);
    } else {
        for (const char c : text) {
            if (kByteKinds[static_cast<unsigned char>(c)] == kBackslash) out += '\\';
            out += c;
        }
    }
    out += '"';
}

void JsonWriter::NewLine(int depth) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(indent_ * depth), ' ');
}

void JsonWriter::Separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_) out_ += ',';
    first_ = false;
    justOpened_ = false;
    if (indent_ >= 0 && depth_ > 0) NewLine(depth_);
}

void JsonWriter::Begin(char bracket) {
    Separate();
    out_ += bracket;
    ++depth_;
    first_ = true;
    justOpened_ = true;
}

void JsonWriter::End(char bracket) {
    --depth_;
    if (!justOpened_ && indent_ >= 0) NewLine(depth_);
    out_ += bracket;
    first_ = false;
    justOpened_ = false;
}

void JsonWriter::Key(std::string_view key) {
    // Keys are this program's own plain words. The comma, the line's
    // indent and the key go in with one append: a listing of a million
    // blocks writes thirteen million keys.
    char piece[160];
    const std::size_t indent = indent_ >= 0 && depth_ > 0 ? static_cast<std::size_t>(indent_ * depth_) : 0;
    if (afterKey_ || key.size() + indent + 6 > sizeof piece) {
        Separate();
        out_ += '"';
        out_ += key;
        out_ += indent_ >= 0 ? "\": " : "\":";
        afterKey_ = true;
        return;
    }
    std::size_t n = 0;
    if (!first_) piece[n++] = ',';
    if (indent_ >= 0 && depth_ > 0) {
        piece[n++] = '\n';
        std::fill_n(piece + n, indent, ' ');
        n += indent;
    }
    piece[n++] = '"';
    key.copy(piece + n, key.size());
    n += key.size();
    piece[n++] = '"';
    piece[n++] = ':';
    if (indent_ >= 0) piece[n++] = ' ';
    out_.append(piece, n);
    first_ = false;
    justOpened_ = false;
    afterKey_ = true;
}

void JsonWriter::Value(std::string_view literal) {
    Separate();
    out_ += literal;
}

void JsonWriter::String(std::string_view text) {
    Separate();
    AppendJsonString(out_, text);
}

void JsonWriter::Integer(int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Value(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

}  // namespace tovrin::production::store

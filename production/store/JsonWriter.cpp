#include "production/store/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace tovrin::production::store {

void AppendJsonString(std::string& out, std::string_view text) {
    // Plain printable ASCII is the common case; anything else (controls,
    // non-ASCII, bad UTF-8) takes nlohmann's own rules so the bytes match.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80) {
            out += nlohmann::json(std::string(text))
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            return;
        }
    }
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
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
    Separate();
    AppendJsonString(out_, key);
    out_ += indent_ >= 0 ? ": " : ":";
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

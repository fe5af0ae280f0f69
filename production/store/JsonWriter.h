#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// JSON written straight into a string, byte for byte as nlohmann's dump
// writes it (compact, or indented by two as the CLI prints), for answers of
// thousands of rows where building a tree per row cost more than the query.
namespace tovrin::production::store {

class JsonWriter {
public:
    // indent < 0: compact; depth: how deep the first value already stands.
    explicit JsonWriter(std::string& out, int indent = -1, int depth = 0)
        : out_(out), indent_(indent), depth_(depth) {}

    void BeginObject() { Begin('{'); }
    void EndObject() { End('}'); }
    void BeginArray() { Begin('['); }
    void EndArray() { End(']'); }
    // A key of plain ASCII without quotes or backslashes.
    void Key(std::string_view key);
    void String(std::string_view text);
    void Integer(int64_t value);
    void Bool(bool value) { Value(value ? "true" : "false"); }
    void Null() { Value("null"); }

private:
    void Begin(char bracket);
    void End(char bracket);
    void Value(std::string_view literal);
    // Before a value in an array or after "[" / "{": a comma and a new line.
    void Separate();
    void NewLine(int depth);

    std::string& out_;
    int indent_;
    int depth_;
    bool first_ = true;        // nothing yet in the innermost container
    bool afterKey_ = false;    // the value of a key comes next
    bool justOpened_ = false;  // an empty container closes as "{}" / "[]"
};

// A string as JSON, bad UTF-8 replaced as nlohmann's replace handler does.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace tovrin::production::store

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/Result.h"
#include "production/store/SqlDatabase.h"

// The pieces every statement of the store is made of: a table's columns
// named once, values in and out of rows, write transactions and WHERE clauses.
namespace tovrin::production::store {

// A table's columns, named once: the column list, the placeholders and the
// position of each value in a row all come from the one list.
template <std::size_t N>
struct Columns {
    std::array<std::string_view, N> names;

    // Where a column stands in the list; a name not in it does not compile.
    consteval std::size_t operator[](std::string_view name) const {
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == name) return i;
        throw "no such column";
    }
    // "a, b, c" from the column at `from` on.
    std::string List(std::size_t from = 0) const {
        std::string text;
        for (std::size_t i = from; i < N; ++i) text.append(i > from ? ", " : "").append(names[i]);
        return text;
    }
    // "$1, $2, ..." for the columns from `from` on.
    std::string Placeholders(std::size_t from = 0) const {
        std::string text;
        for (std::size_t i = from; i < N; ++i)
            text += (i > from ? ", $" : "$") + std::to_string(i - from + 1);
        return text;
    }
};
template <class... Names>
consteval auto ColumnsOf(Names... names) {
    return Columns<sizeof...(Names)>{{std::string_view(names)...}};
}

// A column's value, or 0, "" and nothing for NULL and other kinds.
inline int64_t Integer(const SqlRow& row, std::size_t column) {
    return AsInteger(row.at(column)).value_or(0);
}
inline std::string Text(const SqlRow& row, std::size_t column) {
    return AsText(row.at(column)).value_or("");
}
template <class T>
std::optional<T> Optional(const SqlRow& row, std::size_t column) {
    if (auto number = AsInteger(row.at(column))) return static_cast<T>(*number);
    return std::nullopt;
}

// Texts from outside (a firmware string, an 8-bit chip name) need not be
// UTF-8, which PostgreSQL insists on: bad bytes become U+FFFD, as in the log.
std::string AsUtf8(std::string_view text);
SqlValue Utf8Value(std::string_view text);
SqlValue OrNull(const std::optional<std::string>& text);
template <class T>
SqlValue OrNull(const std::optional<T>& number) {
    return number ? SqlValue(static_cast<int64_t>(*number)) : SqlValue(std::monostate{});
}

// Rolls back whatever the scope began unless it was committed.
class WriteScope {
public:
    explicit WriteScope(SqlDatabase& database) : database_(database) {}
    ~WriteScope() {
        if (!committed_) database_.Rollback();
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    Status Commit() {
        Status committed = database_.Commit();
        committed_ = committed.ok();
        return committed;
    }

private:
    SqlDatabase& database_;
    bool committed_ = false;
};

// Builds a WHERE clause with numbered parameters, the same on both engines.
class Conditions {
public:
    void Add(std::string_view column, std::string_view comparison, SqlValue value) {
        params_.push_back(std::move(value));
        text_ += text_.empty() ? " WHERE " : " AND ";
        text_ += std::string(column) + " " + std::string(comparison) + " " + Next();
    }
    // A condition written around its one value: before, the placeholder, after.
    void AddAround(std::string_view before, SqlValue value, std::string_view after) {
        params_.push_back(std::move(value));
        text_ += text_.empty() ? " WHERE " : " AND ";
        text_ += std::string(before) + Next() + std::string(after);
    }
    // The placeholder of a row limit, a parameter after the conditions.
    std::string AddLimit(int64_t rows) {
        params_.emplace_back(rows);
        return Next();
    }
    const std::string& Text() const { return text_; }
    const SqlParams& Params() const { return params_; }

private:
    std::string Next() const {
        std::string placeholder = "$";
        placeholder += std::to_string(params_.size());
        return placeholder;
    }
    std::string text_;
    SqlParams params_;
};

}  // namespace tovrin::production::store

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/system/Result.h"

namespace tovrin::production::store {

// One SQL value: NULL, a whole number or text. Rolling codes and counts fit
// a signed 64-bit integer on both engines.
using SqlValue = std::variant<std::monostate, int64_t, std::string>;
using SqlRow = std::vector<SqlValue>;
using SqlParams = std::vector<SqlValue>;

std::optional<int64_t> AsInteger(const SqlValue& value);
std::optional<std::string> AsText(const SqlValue& value);

// The first column of each row, as text: for one-column listings.
Result<std::vector<std::string>> Names(Result<std::vector<SqlRow>> rows);

// What separates the engines. The store writes one SQL text for both:
// parameters are $1, $2, ... and only syntax both engines share is used.
class SqlDatabase {
public:
    virtual ~SqlDatabase() = default;

    // Runs one statement; rows it returns are the caller's. A row limit caps
    // what a hostile or corrupt store can make us hold.
    Result<std::vector<SqlRow>> Query(std::string_view sql, const SqlParams& params = {}) {
        return Run(sql, params);
    }
    Status Execute(std::string_view sql, const SqlParams& params = {});
    // Hands each row to visit as it is read, so a long answer never sits in
    // memory; visit returns false to stop early. The row is reused: copy
    // what outlives the call.
    virtual Status Each(std::string_view sql, const SqlParams& params,
                        const std::function<bool(const SqlRow&)>& visit);

    // A transaction that takes the write lock at once, so two drawers
    // serialise at the start instead of failing at commit.
    virtual Status BeginWrite() = 0;
    // A write transaction that also keeps every other opener out until it
    // ends, so concurrent first opens create or migrate the schema once.
    virtual Status BeginSchemaChange() = 0;
    // A write transaction whose commit does not wait for the disk (or a
    // synchronous standby): for writes whose loss to a power cut harms
    // nothing, as a note that is written again at the next chance.
    virtual Status BeginUnsyncedWrite() = 0;
    virtual Status Commit() = 0;
    virtual void Rollback() = 0;

    // The tables the store holds, to tell an empty store from another program's.
    virtual Result<std::vector<std::string>> TableNames() = 0;

    // The column type of a table's own row number.
    virtual std::string_view RowIdColumn() const = 0;
    // The statements that make `body` (statements both engines take, each
    // ending in ';', reading NEW and OLD) run after each row `event` changes
    // in `table`, and those that remove it again.
    virtual std::vector<std::string> RowTrigger(std::string_view name, std::string_view event,
                                                std::string_view table, std::string_view body) const = 0;
    virtual std::vector<std::string> DropTrigger(std::string_view name) const = 0;
    // The store as messages may show it: never with a password.
    virtual const std::string& Display() const = 0;

protected:
    virtual Result<std::vector<SqlRow>> Run(std::string_view sql, const SqlParams& params) = 0;
};

// Rows past this in one answer are refused: no question the store is asked
// needs more, and a larger answer would only fill memory.
inline constexpr std::size_t kMaxRowsPerQuery = 5'000'000;

}  // namespace tovrin::production::store

/*
 * Reads whole numbers and text out of SQL values and gives the base class its Execute and Each on
 * top of Query, so an engine only has to supply Run; both pass Query's error on unchanged.
 */
#include "production/store/SqlDatabase.h"

namespace tovrin::production::store {

std::optional<int64_t> AsInteger(const SqlValue& value) {
    if (const auto* number = std::get_if<int64_t>(&value)) return *number;
    return std::nullopt;
}

std::optional<std::string> AsText(const SqlValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return std::nullopt;
}

// A row with no columns, or whose first column is NULL or a number, is skipped rather than
// refused.
Result<std::vector<std::string>> Names(Result<std::vector<SqlRow>> rows) {
    if (!rows) return rows.error();
    std::vector<std::string> names;
    for (const SqlRow& row : *rows)
        if (!row.empty())
            if (auto text = AsText(row[0])) names.push_back(*text);
    return names;
}

Status SqlDatabase::Execute(std::string_view sql, const SqlParams& params) {
    auto rows = Query(sql, params);
    if (!rows) return rows.error();
    return Status::Ok();
}

// This default reads the whole answer through Query before the first visit, so it holds every row
// at once; stopping early only saves the visits.
Status SqlDatabase::Each(std::string_view sql, const SqlParams& params,
                         const std::function<bool(const SqlRow&)>& visit) {
    auto rows = Query(sql, params);
    if (!rows) return rows.error();
    for (const SqlRow& row : *rows)
        if (!visit(row)) break;
    return Status::Ok();
}

}  // namespace tovrin::production::store

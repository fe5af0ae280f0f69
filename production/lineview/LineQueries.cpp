/*
 * Runs the SQL behind the line view's station, operation, series and hourly-yield answers and
 * turns the rows into summary structs. Each function builds its query text, passes values as
 * numbered $n parameters to SqlDatabase::Query, and returns either the database's error or an
 * error for a row with fewer columns than expected. Row limits are clamped before use, so no
 * request can ask for zero rows or an unbounded number.
 */
#include "production/lineview/LineQueries.h"

#include "production/store/StoredRows.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace tovrin::production::lineview {
namespace {

using store::AsInteger;
using store::AsText;
using store::Integer;
using store::kOperationColumns;
using store::OperationsFrom;
using store::Optional;
using store::SqlParams;
using store::SqlRow;
using store::SqlValue;
using store::Text;

// Builds a WHERE clause with numbered parameters, the same on both engines.
class Conditions {
public:
    // The value is pushed first, so params_.size() is this condition's number: adding station,
    // then outcome, gives " WHERE station = $1 AND outcome <> $2". Column and comparison go into
    // the SQL text as given; only the value is a parameter.
    void Add(std::string_view column, std::string_view comparison, SqlValue value) {
        params_.push_back(std::move(value));
        text_ += text_.empty() ? " WHERE " : " AND ";
        text_ += std::string(column) + " " + std::string(comparison) + " $" + std::to_string(params_.size());
    }
    const std::string& Text() const { return text_; }
    SqlParams& Params() { return params_; }

private:
    std::string text_;
    SqlParams params_;
};

}  // namespace

Result<StationList> Stations(store::SqlDatabase& database, const std::string& since, std::size_t limit) {
    // A limit of 0 becomes 1, and anything above kMaxStations becomes kMaxStations.
    limit = std::clamp<std::size_t>(limit, 1, kMaxStations);
    // The first stations that ever recorded, found by skipping through the
    // station index rather than reading a million rows; one more than asked
    // for tells whether there are more.
    auto names = store::Names(database.Query(
        "WITH RECURSIVE s (station, n) AS (SELECT MIN(station), 1 FROM operations UNION ALL"
        " SELECT (SELECT MIN(station) FROM operations WHERE station > s.station), s.n + 1 FROM s"
        " WHERE s.station IS NOT NULL AND s.n <= $1) SELECT station FROM s WHERE station IS NOT NULL",
        {static_cast<int64_t>(limit)}));
    // The recursion keeps adding rows while n <= limit, so it yields at most limit + 1 names; the
    // final filter drops the NULL that appears once there are no more stations.
    if (!names) return names.error();
    StationList list;
    // Only the extra (limit + 1)th name sets truncated, and it is then cut off.
    list.truncated = names->size() > limit;
    if (list.truncated) names->resize(limit);
    // No names means no operations at all: the list is returned empty and not truncated.
    if (names->empty()) return list;
    std::map<std::string, StationSummary> byName;
    for (const std::string& name : *names) byName[name].station = name;

    // Grouped by outcome first: grouped by station first, SQLite would walk
    // the whole station index instead of the period's rows by time.
    auto counts = database.Query(
        "SELECT station, outcome, COUNT(*) FROM operations WHERE recorded >= $1 AND station <= $2"
        " GROUP BY outcome, station",
        {since, names->back()});
    // station <= the last kept name keeps the counts to the kept stations; any other row is
    // skipped by the lookup below.
    if (!counts) return counts.error();
    for (const SqlRow& row : *counts) {
        if (row.size() < 3) return Error{"a yield row of the wrong shape"};
        auto at = byName.find(Text(row, 0));
        if (at == byName.end()) continue;
        (Text(row, 1) == "ok" ? at->second.ok : at->second.failed) += Integer(row, 2);
    }

    // One query per station for its highest id; the map gives the stations in name order.
    for (auto& [name, summary] : byName) {
        auto last = OperationsFrom(database.Query("SELECT " + std::string(kOperationColumns) +
                                                      " FROM operations WHERE station = $1 ORDER BY id DESC "
                                                      "LIMIT 1",
                                                  {name}));
        if (!last) return last.error();
        // A station with no row keeps last unset.
        if (!last->empty()) summary.last = std::move(last->front());
        list.stations.push_back(std::move(summary));
    }
    return list;
}

Result<std::vector<store::StoredOperation>> Operations(store::SqlDatabase& database,
                                                       const OperationFilter& filter) {
    Conditions where;
    if (filter.station) where.Add("station", "=", *filter.station);
    // true asks for outcome "ok", false for any other outcome.
    if (filter.ok) where.Add("outcome", *filter.ok ? "=" : "<>", std::string("ok"));
    if (filter.chip) where.Add("chip", "=", *filter.chip);
    if (filter.since) where.Add("recorded", ">=", *filter.since);
    if (filter.until) where.Add("recorded", "<", *filter.until);
    if (filter.before) where.Add("id", "<", *filter.before);
    if (filter.after) where.Add("id", ">", *filter.after);
    // Same clamp as the stations: 0 becomes 1, and anything above kMaxPageRows becomes
    // kMaxPageRows.
    const std::size_t limit = std::clamp<std::size_t>(filter.limit, 1, kMaxPageRows);
    // Newer than a client has: oldest first, so a capped answer leaves no hole.
    const std::string order = filter.after ? " ORDER BY id ASC" : " ORDER BY id DESC";
    // The limit is a clamped integer written into the text; every filter value travels as a
    // parameter.
    return OperationsFrom(database.Query("SELECT " + std::string(kOperationColumns) + " FROM operations" +
                                             where.Text() + order + " LIMIT " + std::to_string(limit),
                                         where.Params()));
}

Result<std::vector<SeriesSummary>> Series(store::SqlDatabase& database) {
    // One pass over the blocks in table order, grouped by an expression so
    // that no engine walks the series index and looks up each block on its own.
    auto rows = database.Query(
        "SELECT s.name, s.next_start, s.created, COALESCE(b.blocks, 0), COALESCE(b.reserved, 0),"
        " COALESCE(b.issued, 0), COALESCE(b.used, 0), COALESCE(b.voided, 0), COALESCE(b.gap, 0)"
        " FROM serial_series s LEFT JOIN (SELECT series || '' AS name, COUNT(*) AS blocks,"
        " SUM(CASE WHEN state = 'reserved' THEN code_count ELSE 0 END) AS reserved,"
        " SUM(CASE WHEN state = 'issued' THEN code_count ELSE 0 END) AS issued,"
        " SUM(CASE WHEN state = 'closed' THEN COALESCE(used, 0) ELSE 0 END) AS used,"
        " SUM(CASE WHEN state = 'void' THEN code_count ELSE 0 END) AS voided,"
        " SUM(CASE WHEN state = 'closed' THEN code_count - COALESCE(used, 0) ELSE 0 END) AS gap"
        " FROM serial_blocks GROUP BY series || '') b ON b.name = s.name ORDER BY s.name");
    // Through the LEFT JOIN and COALESCE, a series with no blocks gets zeros for every count.
    if (!rows) return rows.error();
    std::vector<SeriesSummary> series;
    for (const SqlRow& row : *rows) {
        // Nine columns are read, so a shorter row fails the whole answer.
        if (row.size() < 9) return Error{"a series row of the wrong shape"};
        SeriesSummary s;
        s.series = Text(row, 0);
        // Clamping next into 0 through kRollingCodeEnd keeps left between 0 and kRollingCodeEnd: a
        // stored next_start past the end gives left 0.
        s.next = std::clamp<int64_t>(Integer(row, 1), 0, store::kRollingCodeEnd);
        s.created = Text(row, 2);
        s.blocks = Integer(row, 3);
        s.reserved = Integer(row, 4);
        s.issued = Integer(row, 5);
        s.used = Integer(row, 6);
        s.voided = Integer(row, 7);
        s.gap = Integer(row, 8);
        s.left = store::kRollingCodeEnd - s.next;
        series.push_back(std::move(s));
    }
    return series;
}

Result<std::vector<HourlyYield>> YieldByHour(store::SqlDatabase& database, const std::string& since) {
    // Groups by the first 13 characters of recorded, and each row carries that prefix as its hour;
    // any outcome other than "ok" counts as failed. Rows come sorted by hour, then station.
    auto rows = database.Query(
        "SELECT station, SUBSTR(recorded, 1, 13) AS hour,"
        " SUM(CASE WHEN outcome = 'ok' THEN 1 ELSE 0 END), SUM(CASE WHEN outcome = 'ok' THEN 0 ELSE 1 END)"
        " FROM operations WHERE recorded >= $1 GROUP BY SUBSTR(recorded, 1, 13), station"
        " ORDER BY hour, station",
        {since});
    if (!rows) return rows.error();
    std::vector<HourlyYield> yields;
    for (const SqlRow& row : *rows) {
        // Four columns are read per row: station, hour, ok count, failed count.
        if (row.size() < 4) return Error{"a yield row of the wrong shape"};
        yields.push_back({Text(row, 0), Text(row, 1), Integer(row, 2), Integer(row, 3)});
    }
    return yields;
}

}  // namespace tovrin::production::lineview

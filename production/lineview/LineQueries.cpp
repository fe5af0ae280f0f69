#include "production/lineview/LineQueries.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace tovrin::production::lineview {
namespace {

using store::AsInteger;
using store::AsText;
using store::SqlParams;
using store::SqlRow;
using store::SqlValue;

// The store's operation columns, in the order OperationFrom reads them.
constexpr std::string_view kOperationColumns =
    "id, recorded, station, host, user_name, version, operation, chip, source, source_sha256, image_bytes,"
    " qvb_checksum, rom_checksum, flags, rolling_start, rolling_step, rolling_addresses, burner, burner_id,"
    " firmware, outcome, message, packets, resends, ms, verified, block_id";
constexpr std::size_t kOperationColumnCount = 27;

int64_t Integer(const SqlRow& row, std::size_t column) {
    return AsInteger(row.at(column)).value_or(0);
}
std::string Text(const SqlRow& row, std::size_t column) {
    return AsText(row.at(column)).value_or("");
}
template <class T>
std::optional<T> Optional(const SqlRow& row, std::size_t column) {
    if (auto number = AsInteger(row.at(column))) return static_cast<T>(*number);
    return std::nullopt;
}

std::vector<uint16_t> AddressesFrom(std::string_view text) {
    std::vector<uint16_t> addresses;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        unsigned value = 0;
        if (std::from_chars(item.data(), item.data() + item.size(), value, 16).ec == std::errc{} &&
            value <= 0xFFFF)
            addresses.push_back(static_cast<uint16_t>(value));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return addresses;
}

Result<store::StoredOperation> OperationFrom(const SqlRow& row) {
    if (row.size() < kOperationColumnCount) return Error{"an operation row of the wrong shape"};
    store::StoredOperation stored;
    stored.id = Integer(row, 0);
    AuditRecord& r = stored.record;
    r.time = Text(row, 1);
    stored.station = Text(row, 2);
    r.host = Text(row, 3);
    r.user = Text(row, 4);
    r.version = Text(row, 5);
    r.operation = Text(row, 6);
    r.chip = Text(row, 7);
    r.source = AsText(row.at(8));
    r.sourceSha256 = AsText(row.at(9));
    r.imageBytes = static_cast<std::size_t>(std::max<int64_t>(0, Integer(row, 10)));
    r.qvbChecksum = Optional<uint16_t>(row, 11);
    r.romChecksum = Optional<uint16_t>(row, 12);
    r.flags = static_cast<uint8_t>(Integer(row, 13));
    if (auto start = Optional<uint32_t>(row, 14))
        r.rollingCode =
            RollingCodeRecord{*start, Optional<uint32_t>(row, 15).value_or(0), AddressesFrom(Text(row, 16))};
    r.burner = Text(row, 17);
    r.burnerId = Optional<uint32_t>(row, 18);
    r.firmware = AsText(row.at(19));
    r.ok = Text(row, 20) == "ok";
    r.message = Text(row, 21);
    r.packets = static_cast<std::size_t>(std::max<int64_t>(0, Integer(row, 22)));
    r.resends = static_cast<std::size_t>(std::max<int64_t>(0, Integer(row, 23)));
    r.ms = Integer(row, 24);
    if (auto verified = AsInteger(row.at(25))) r.verified = *verified != 0;
    stored.blockId = AsInteger(row.at(26));
    return stored;
}

Result<std::vector<store::StoredOperation>> OperationsFrom(Result<std::vector<SqlRow>> rows) {
    if (!rows) return rows.error();
    std::vector<store::StoredOperation> operations;
    operations.reserve(rows->size());
    for (const SqlRow& row : *rows) {
        auto operation = OperationFrom(row);
        if (!operation) return operation.error();
        operations.push_back(std::move(*operation));
    }
    return operations;
}

// Builds a WHERE clause with numbered parameters, the same on both engines.
class Conditions {
public:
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

Result<std::vector<StationSummary>> Stations(store::SqlDatabase& database, const std::string& since) {
    // Every station that ever recorded, found by skipping through the
    // station index rather than reading a million rows.
    auto names = store::Names(
        database.Query("WITH RECURSIVE s (station) AS (SELECT MIN(station) FROM operations UNION ALL"
                       " SELECT (SELECT MIN(station) FROM operations WHERE station > s.station) FROM s"
                       " WHERE s.station IS NOT NULL) SELECT station FROM s WHERE station IS NOT NULL"));
    if (!names) return names.error();
    std::map<std::string, StationSummary> byName;
    for (const std::string& name : *names) byName[name].station = name;

    // Grouped by outcome first: grouped by station first, SQLite would walk
    // the whole station index instead of the period's rows by time.
    auto counts = database.Query(
        "SELECT station, outcome, COUNT(*) FROM operations WHERE recorded >= $1 GROUP BY outcome, station",
        {since});
    if (!counts) return counts.error();
    for (const SqlRow& row : *counts) {
        if (row.size() < 3) return Error{"a yield row of the wrong shape"};
        StationSummary& summary = byName[Text(row, 0)];
        summary.station = Text(row, 0);
        (Text(row, 1) == "ok" ? summary.ok : summary.failed) += Integer(row, 2);
    }

    std::vector<StationSummary> stations;
    for (auto& [name, summary] : byName) {
        auto last = OperationsFrom(database.Query("SELECT " + std::string(kOperationColumns) +
                                                      " FROM operations WHERE station = $1 ORDER BY id DESC "
                                                      "LIMIT 1",
                                                  {name}));
        if (!last) return last.error();
        if (!last->empty()) summary.last = std::move(last->front());
        stations.push_back(std::move(summary));
    }
    return stations;
}

Result<std::vector<store::StoredOperation>> Operations(store::SqlDatabase& database,
                                                       const OperationFilter& filter) {
    Conditions where;
    if (filter.station) where.Add("station", "=", *filter.station);
    if (filter.ok) where.Add("outcome", *filter.ok ? "=" : "<>", std::string("ok"));
    if (filter.chip) where.Add("chip", "=", *filter.chip);
    if (filter.since) where.Add("recorded", ">=", *filter.since);
    if (filter.until) where.Add("recorded", "<", *filter.until);
    if (filter.before) where.Add("id", "<", *filter.before);
    if (filter.after) where.Add("id", ">", *filter.after);
    const std::size_t limit = std::clamp<std::size_t>(filter.limit, 1, kMaxPageRows);
    // Newer than a client has: oldest first, so a capped answer leaves no hole.
    const std::string order = filter.after ? " ORDER BY id ASC" : " ORDER BY id DESC";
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
    if (!rows) return rows.error();
    std::vector<SeriesSummary> series;
    for (const SqlRow& row : *rows) {
        if (row.size() < 9) return Error{"a series row of the wrong shape"};
        SeriesSummary s;
        s.series = Text(row, 0);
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
    auto rows = database.Query(
        "SELECT station, SUBSTR(recorded, 1, 13) AS hour,"
        " SUM(CASE WHEN outcome = 'ok' THEN 1 ELSE 0 END), SUM(CASE WHEN outcome = 'ok' THEN 0 ELSE 1 END)"
        " FROM operations WHERE recorded >= $1 GROUP BY SUBSTR(recorded, 1, 13), station"
        " ORDER BY hour, station",
        {since});
    if (!rows) return rows.error();
    std::vector<HourlyYield> yields;
    for (const SqlRow& row : *rows) {
        if (row.size() < 4) return Error{"a yield row of the wrong shape"};
        yields.push_back({Text(row, 0), Text(row, 1), Integer(row, 2), Integer(row, 3)});
    }
    return yields;
}

}  // namespace tovrin::production::lineview

/*
 * Stores and reads production operation records in the operations table, mapping OperationRecord
 * to rows and back through kOperationColumns, whose name index and column lists keep inserts and
 * selects in one column order. Writes go through InsertOperation for one record, or through
 * RecordOutcomes for a batch that in one write also settles each new record's serial block and a
 * gang's quota. Reads build SQL on Select() and turn every row with OperationFrom: filtered pages,
 * the newest record of given stations or of a block, the highest id, a paged walk over all
 * records, and per-station yields.
 */
#include "production/store/Operations.h"

#include <algorithm>
#include <charconv>
#include <functional>

#include "platform/text/HexText.h"
#include "production/store/Jobs.h"
#include "production/store/RunningCounts.h"
#include "production/store/SeriesBlocks.h"
#include "production/store/StationName.h"

namespace tovrin::production::store {
namespace {

// C["name"] gives a column's position in a row, and C.names holds the full column list, id first.
constexpr auto& C = kOperationColumns;

// Each address is written by HexDigitsOf with four digits and the results are joined by commas; an
// empty list gives empty text, which AddressesFrom reads back as no addresses.
std::string AddressesText(const std::vector<uint16_t>& addresses) {
    std::string text;
    for (uint16_t address : addresses) {
        if (!text.empty()) text += ',';
        text += text::HexDigitsOf(address, 4);
    }
    return text;
}

// Reads the comma list back leniently: an item that is empty, not hexadecimal or above 0xFFFF is
// dropped, so "0012,,zz,0340" gives two addresses.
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

// A negative stored count reads as 0.
std::size_t Count(const SqlRow& row, std::size_t column) {
    return static_cast<std::size_t>(std::max<int64_t>(0, Integer(row, column)));
}

// The row's values in the table's order, the id left out.
SqlParams InsertValues(const OperationRecord& r) {
    // Slots the record leaves out, such as the rolling code fields of a record without one, keep a
    // default-constructed SqlValue.
    std::vector<SqlValue> v(C.names.size());
    v[C["recorded"]] = Utf8Value(r.time);
    v[C["station"]] = Utf8Value(r.station);
    v[C["host"]] = Utf8Value(r.host);
    v[C["user_name"]] = Utf8Value(r.user);
    v[C["version"]] = Utf8Value(r.version);
    v[C["operation"]] = Utf8Value(r.operation);
    v[C["chip"]] = Utf8Value(r.chip);
    v[C["source"]] = OrNull(r.source);
    v[C["source_sha256"]] = OrNull(r.sourceSha256);
    v[C["image_bytes"]] = static_cast<int64_t>(r.imageBytes);
    v[C["qvb_checksum"]] = OrNull(r.qvbChecksum);
    v[C["rom_checksum"]] = OrNull(r.romChecksum);
    v[C["flags"]] = int64_t{r.flags};
    if (const auto& rolling = r.rollingCode) {
        v[C["rolling_start"]] = int64_t{rolling->start};
        v[C["rolling_step"]] = int64_t{rolling->step};
        v[C["rolling_addresses"]] = AddressesText(rolling->addresses);
    }
    v[C["burner"]] = Utf8Value(r.burner);
    v[C["burner_id"]] = OrNull(r.burnerId);
    v[C["firmware"]] = OrNull(r.firmware);
    v[C["outcome"]] = std::string(OutcomeOf(r));
    v[C["message"]] = Utf8Value(r.message);
    v[C["packets"]] = static_cast<int64_t>(r.packets);
    v[C["resends"]] = static_cast<int64_t>(r.resends);
    v[C["ms"]] = r.ms;
    // verified is stored, as 1 or 0, only when it is known.
    if (r.verified) v[C["verified"]] = int64_t{*r.verified ? 1 : 0};
    v[C["block_id"]] = OrNull(r.blockId);
    if (const auto& block = r.serialBlock) {
        v[C["serial_start"]] = int64_t{block->start};
        v[C["serial_count"]] = int64_t{block->count};
        v[C["serial_step"]] = int64_t{block->step};
    }
    if (const auto& job = r.job) {
        v[C["job_name"]] = Utf8Value(job->name);
        v[C["job_sha256"]] = job->sha256;
        v[C["work_order"]] = Utf8Value(job->workOrder);
    }
    if (!r.recordId.empty()) v[C["record_id"]] = Utf8Value(r.recordId);
    // Drops position 0, the id, so the values line up with C.List(1) and C.Placeholders(1), which
    // skip it too.
    return SqlParams(v.begin() + 1, v.end());
}

std::string Select() {
    return "SELECT " + C.List() + " FROM operations";
}

}  // namespace

Result<OperationRecord> OperationFrom(const SqlRow& row) {
    // A short row is refused before any C[...] index could fall outside it.
    if (row.size() < C.names.size()) return Error{"an operation row of the wrong shape"};
    OperationRecord r;
    r.id = Integer(row, C["id"]);
    r.time = Text(row, C["recorded"]);
    r.station = Text(row, C["station"]);
    r.host = Text(row, C["host"]);
    r.user = Text(row, C["user_name"]);
    r.version = Text(row, C["version"]);
    r.operation = Text(row, C["operation"]);
    r.chip = Text(row, C["chip"]);
    r.source = AsText(row.at(C["source"]));
    r.sourceSha256 = AsText(row.at(C["source_sha256"]));
    r.imageBytes = Count(row, C["image_bytes"]);
    r.qvbChecksum = Optional<uint16_t>(row, C["qvb_checksum"]);
    r.romChecksum = Optional<uint16_t>(row, C["rom_checksum"]);
    r.flags = static_cast<uint8_t>(Integer(row, C["flags"]));
    // A rolling code exists only when rolling_start is set; a missing step reads as 0.
    if (auto start = Optional<uint32_t>(row, C["rolling_start"]))
        r.rollingCode = RollingCodeRecord{*start, Optional<uint32_t>(row, C["rolling_step"]).value_or(0),
                                          AddressesFrom(Text(row, C["rolling_addresses"]))};
    r.burner = Text(row, C["burner"]);
    r.burnerId = Optional<uint32_t>(row, C["burner_id"]);
    r.firmware = AsText(row.at(C["firmware"]));
    // Both flags come from the one outcome text, so a row whose outcome is neither ok nor unknown
    // reads as failed.
    r.ok = Text(row, C["outcome"]) == kOutcomeOk;
    r.outcomeUnknown = Text(row, C["outcome"]) == kOutcomeUnknown;
    r.message = Text(row, C["message"]);
    r.packets = Count(row, C["packets"]);
    r.resends = Count(row, C["resends"]);
    r.ms = Integer(row, C["ms"]);
    if (auto verified = AsInteger(row.at(C["verified"]))) r.verified = *verified != 0;
    r.blockId = AsInteger(row.at(C["block_id"]));
    // The serial block takes block_id as its id, 0 when that is empty; a missing count or step
    // reads as 0.
    if (auto start = Optional<uint32_t>(row, C["serial_start"])) {
        SerialBlock& block = r.serialBlock.emplace();
        block.id = r.blockId.value_or(0);
        block.start = *start;
        block.count = Optional<uint32_t>(row, C["serial_count"]).value_or(0);
        block.step = Optional<uint32_t>(row, C["serial_step"]).value_or(0);
    }
    if (auto name = AsText(row.at(C["job_name"])))
        r.job = JobReference{*name, Text(row, C["job_sha256"]), Text(row, C["work_order"])};
    r.recordId = Text(row, C["record_id"]);
    return r;
}

// Takes a query's Result whole, so callers pass db.Query(...) straight in; the first row
// OperationFrom refuses fails the whole list.
Result<std::vector<OperationRecord>> OperationsFrom(Result<std::vector<SqlRow>> rows) {
    if (!rows) return rows.error();
    std::vector<OperationRecord> operations;
    operations.reserve(rows->size());
    for (const SqlRow& row : *rows) {
        auto operation = OperationFrom(row);
        if (!operation) return operation.error();
        operations.push_back(std::move(*operation));
    }
    return operations;
}

// The station name is checked before the insert; RETURNING id hands back the new row's id, and an
// empty answer is an error.
Result<int64_t> InsertOperation(SqlDatabase& db, const OperationRecord& record) {
    if (Status named = CheckStationName(record.station); !named) return named.error();
    auto rows =
        db.Query("INSERT INTO operations (" + C.List(1) + ") VALUES (" + C.Placeholders(1) + ") RETURNING id",
                 InsertValues(record));
    if (!rows) return rows.error();
    if (rows->empty()) return Error{db.Display() + ": the new record has no id"};
    return Integer(rows->front(), 0);
}

Status RecordOutcomes(SqlDatabase& db, std::span<const OperationRecord> records,
                      const std::optional<QuotaSettlement>& quota) {
    // With nothing to store and no chips held, no write is begun.
    if (records.empty() && (!quota || quota->held == 0)) return Status::Ok();
    if (Status begun = db.BeginWrite(); !begun) return begun;
    WriteScope scope(db);
    const std::string insert = "INSERT INTO operations (" + C.List(1) + ") VALUES (" + C.Placeholders(1) +
                               ") ON CONFLICT (station, record_id) DO NOTHING RETURNING id";
    for (const OperationRecord& record : records) {
        // Any error returns before Commit, so none of the batch's records is committed.
        if (Status named = CheckStationName(record.station); !named) return named;
        auto inserted = db.Query(insert, InsertValues(record));
        if (!inserted) return inserted.error();
        if (inserted->empty()) continue;  // delivered before
        if (!record.blockId) continue;
        // An ok or unknown outcome keeps the block issued; a failure asks SettleBlock for
        // kBlockVoid, with the record's message as the reason.
        const std::string_view to = record.ok || record.outcomeUnknown ? kBlockIssued : kBlockVoid;
        const std::string_view reason = record.ok ? std::string_view{} : record.message;
        if (Status changed = SettleBlock(db, *record.blockId, to, reason); !changed) return changed;
    }
    // The chips a gang held are settled with its records: either both are
    // stored or neither.
    if (quota)
        if (Status settled = SettleQuota(db, *quota); !settled) return settled;
    return scope.Commit();
}

namespace {

// What a listing's conditions read, for a walk over the newest records.
constexpr std::string_view kFilteredColumns = "id, recorded, station, outcome, chip, job_name, block_id";
// How many of the newest records such a walk reads: ten for each row asked
// for, and no fewer than a few thousand, a few milliseconds' reading.
constexpr int64_t kRecentRowsPerRowAsked = 10;
constexpr int64_t kRecentRowsTried = 4000;

}  // namespace

Result<std::vector<OperationRecord>> Operations(SqlDatabase& db, const OperationFilter& filter) {
    Conditions where;
    if (filter.station) where.Add("station", "=", *filter.station);
    if (filter.ok) where.Add("outcome", *filter.ok ? "=" : "<>", std::string(kOutcomeOk));
    if (filter.chip) where.Add("chip", "=", *filter.chip);
    if (filter.job) where.Add("job_name", "=", *filter.job);
    if (filter.series)
        where.AddAround("block_id IN (SELECT id FROM serial_blocks WHERE series = ", *filter.series, ")");
    if (filter.since) where.Add("recorded", ">=", *filter.since);
    if (filter.until) where.Add("recorded", "<", *filter.until);
    if (filter.before) where.Add("id", "<", *filter.before);
    if (filter.after) where.Add("id", ">", *filter.after);
    // limit is clamped to 1..kMaxRowsPerQuery. AddLimit gives the text used after LIMIT in every
    // question below, so all of them share where.Params().
    const int64_t limit = static_cast<int64_t>(std::clamp<std::size_t>(filter.limit, 1, kMaxRowsPerQuery));
    // Newer than a client has: oldest first, so a capped answer leaves no hole.
    const std::string direction = filter.after ? " ASC" : " DESC";
    const std::string limitText = " LIMIT " + where.AddLimit(limit);
    std::vector<std::string> questions;
    // Without a start time one question is enough: the filtered rows by id, newest first, or
    // oldest first past a given id.
    if (!filter.since) {
        questions.push_back(Select() + where.Text() + " ORDER BY id" + direction + limitText);
    } else {
        // A busy period fills a page from the newest records alone: try
        // those first, a bounded walk. Only a page they fill is the answer;
        // otherwise (a quiet period, a rare filter) take the period's ids
        // from an index that starts with the time or the station and time
        // (+id keeps the planner off the id order), and read only the rows
        // kept.
        if (!filter.station && !filter.before && !filter.after) {
            // For limit 100 the walk reads max(1000, 4000) = 4000 of the newest rows; for limit
            // 1000 it reads 10000.
            const int64_t tried = std::max<int64_t>(limit * kRecentRowsPerRowAsked, kRecentRowsTried);
            questions.push_back(Select() + " WHERE id IN (SELECT id FROM (SELECT " +
                                std::string(kFilteredColumns) + " FROM operations ORDER BY id DESC LIMIT " +
                                std::to_string(tried) + ") AS recent" + where.Text() + " ORDER BY id DESC" +
                                limitText + ") ORDER BY id DESC");
        }
        // The ids come from the inner select and the full rows from the outer one, which restores
        // the order. This question also serves as the fallback when the walk fills no page.
        questions.push_back(Select() + " WHERE id IN (SELECT id FROM operations" + where.Text() +
                            " ORDER BY +id" + direction + limitText + ") ORDER BY id" + direction);
    }
    std::vector<OperationRecord> operations;
    std::optional<Error> bad;
    Status read = Status::Ok();
    // Each question starts from an empty list. The loop stops at an error, a bad row or a full
    // page, so a partial page from the walk is discarded, and the fallback's rows, however many,
    // are the answer.
    for (const std::string& sql : questions) {
        operations.clear();
        read = db.Each(sql, where.Params(), [&](const SqlRow& row) {
            auto operation = OperationFrom(row);
            // Sets bad and returns false through the comma operator, ending the read at the first
            // row OperationFrom refuses.
            if (!operation) return bad = operation.error(), false;
            operations.push_back(std::move(*operation));
            return true;
        });
        if (!read || bad || operations.size() == static_cast<std::size_t>(limit)) break;
    }
    if (!read) return read.error();
    if (bad) return *bad;
    return operations;
}

Result<std::vector<OperationRecord>> NewestOfStations(SqlDatabase& db,
                                                      std::span<const std::string> stations) {
    // With no stations no query is run.
    if (stations.empty()) return std::vector<OperationRecord>{};
    // One question for every station: each one's newest id from the
    // station index, then only those rows.
    SqlParams names;
    std::string list;
    // Two stations build "SELECT CAST($1 AS TEXT) AS name UNION ALL SELECT CAST($2 AS TEXT) AS
    // name", each bound to one name. A station without operations yields a NULL MAX, which matches
    // no id.
    for (const std::string& station : stations) {
        names.emplace_back(station);
        list += (list.empty() ? "SELECT CAST($" : " UNION ALL SELECT CAST($") + std::to_string(names.size()) +
                " AS TEXT) AS name";
    }
    return OperationsFrom(db.Query(Select() +
                                       " WHERE id IN (SELECT (SELECT MAX(id) FROM operations WHERE station ="
                                       " asked.name) FROM (" +
                                       list + ") AS asked)",
                                   names));
}

Result<std::optional<OperationRecord>> LatestOfBlock(SqlDatabase& db, int64_t blockId) {
    // The block's newest record by id, or nothing when no record names the block.
    auto rows =
        OperationsFrom(db.Query(Select() + " WHERE block_id = $1 ORDER BY id DESC LIMIT 1", {blockId}));
    if (!rows) return rows.error();
    if (rows->empty()) return std::optional<OperationRecord>{};
    return std::optional<OperationRecord>(std::move(rows->front()));
}

Result<int64_t> NewestOperationId(SqlDatabase& db) {
    auto rows = db.Query("SELECT MAX(id) FROM operations");
    if (!rows) return rows.error();
    // On an empty table MAX gives NULL, read here as 0.
    return rows->empty() || rows->front().empty() ? 0 : AsInteger(rows->front()[0]).value_or(0);
}

Status ForEachOperation(SqlDatabase& db, const std::function<bool(const OperationRecord&)>& visit) {
    // In pages by id: PostgreSQL hands a whole answer over at once, and a
    // store of millions of records must never sit in memory.
    constexpr int64_t kPage = 10'000;
    // Keyset paging: after holds the last id seen, so each page starts past it.
    int64_t after = 0;
    for (;;) {
        int64_t rows = 0;
        bool stopped = false;
        std::optional<Error> bad;
        Status read =
            db.Each(Select() + " WHERE id > $1 ORDER BY id LIMIT $2", {after, kPage}, [&](const SqlRow& row) {
                ++rows;
                auto operation = OperationFrom(row);
                if (!operation) return bad = operation.error(), false;
                after = operation->id;
                stopped = !visit(*operation);
                return !stopped;
            });
        if (!read) return read;
        if (bad) return *bad;
        // A short page is the last. With 25000 records the pages hold 10000, 10000 and 5000; with
        // exactly 20000, a third, empty page ends the walk. A false from visit ends it at once.
        if (stopped || rows < kPage) return Status::Ok();
    }
}

namespace {

// Rows of station, hour, minutes, ok and failed, one StationYield a
// station and piece of an hour (the piece's start; nothing without hours).
Result<std::vector<StationYield>> CountedYields(Result<std::vector<SqlRow>> rows) {
    if (!rows) return rows.error();
    std::vector<StationYield> yields;
    for (const SqlRow& row : *rows) {
        if (row.size() < 5) return Error{"a yield row of the wrong shape"};
        std::string station = Text(row, 0), piece = Text(row, 1);
        // The piece is the hour text and its minutes joined by a colon; rows without an hour leave
        // it empty.
        if (!piece.empty()) piece.append(":").append(Text(row, 2));
        // Consecutive rows of the same station and piece are summed into one entry, so the rows
        // must come grouped by station and piece.
        if (yields.empty() || yields.back().station != station || yields.back().hour != piece)
            yields.push_back({std::move(station), 0, 0, std::move(piece)});
        yields.back().ok += Integer(row, 3);
        yields.back().failed += Integer(row, 4);
    }
    return yields;
}

}  // namespace

// Passes no cuts, and false for hours, to YieldRowsSql, which also fills params.
Result<std::vector<StationYield>> Yields(SqlDatabase& db, const std::optional<std::string>& since) {
    SqlParams params;
    const std::string sql = YieldRowsSql(since, {}, false, params);
    return CountedYields(db.Query(sql, params));
}

// The same count split at the given cuts within each hour, then merged by CountedYields.
Result<std::vector<StationYield>> YieldsByHour(SqlDatabase& db, const std::string& since,
                                               std::span<const int> cuts) {
    SqlParams params;
    const std::string sql = YieldRowsSql(since, cuts, true, params);
    return CountedYields(db.Query(sql, params));
}

}  // namespace tovrin::production::store

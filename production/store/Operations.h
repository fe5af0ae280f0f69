#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/system/Result.h"
#include "production/OperationRecord.h"
#include "production/store/Jobs.h"
#include "production/store/SqlDatabase.h"
#include "production/store/SqlParts.h"

// Operation records: the operations table.
namespace tovrin::production::store {

// Every column of operations; `recorded` is the record's time.
inline constexpr auto kOperationColumns =
    ColumnsOf("id", "recorded", "station", "host", "user_name", "version", "operation", "chip", "source",
              "source_sha256", "image_bytes", "qvb_checksum", "rom_checksum", "flags", "rolling_start",
              "rolling_step", "rolling_addresses", "burner", "burner_id", "firmware", "outcome", "message",
              "packets", "resends", "ms", "verified", "block_id", "serial_start", "serial_count",
              "serial_step", "job_name", "job_sha256", "work_order", "record_id");

// Which records a listing takes, newest first unless `after` is given.
struct OperationFilter {
    std::optional<std::string> since;  // ISO 8601 UTC, inclusive
    std::optional<std::string> station;
    std::size_t limit = 1000;
    std::optional<bool> ok;
    std::optional<std::string> chip;
    std::optional<std::string> job;     // its name
    std::optional<std::string> series;  // of the serial block the operation used
    std::optional<std::string> until;   // exclusive
    std::optional<int64_t> before;      // id: the next page of a newest-first listing
    std::optional<int64_t> after;       // id: what is newer than what a client has, oldest first
};

// A station's operations that ended ok and otherwise; per piece of an hour,
// named by its start (2026-12-13T08:30), when asked by hour, else hour is empty.
struct StationYield {
    std::string station;
    int64_t ok = 0;
    int64_t failed = 0;
    std::string hour;
};

Result<OperationRecord> OperationFrom(const SqlRow& row);
Result<std::vector<OperationRecord>> OperationsFrom(Result<std::vector<SqlRow>> rows);

// The record, under its station and block; its new id.
Result<int64_t> InsertOperation(SqlDatabase& db, const OperationRecord& record);
// Several burners' records, each block issued or void by its record's
// outcome (issued when it is unknown: the chip may carry its codes), in one
// transaction: a gang pays for one commit, not one a burner. A record whose
// id the store already holds is passed over, block and all.
// A job's chips held for the gang are settled in the same transaction.
Status RecordOutcomes(SqlDatabase& db, std::span<const OperationRecord> records,
                      const std::optional<QuotaSettlement>& quota = std::nullopt);

Result<std::vector<OperationRecord>> Operations(SqlDatabase& db, const OperationFilter& filter);
// The latest record that used the block, if any.
// The newest operation of each station named that has one, in no order.
Result<std::vector<OperationRecord>> NewestOfStations(SqlDatabase& db, std::span<const std::string> stations);
Result<std::optional<OperationRecord>> LatestOfBlock(SqlDatabase& db, int64_t blockId);
// The highest id recorded so far, 0 for none.
Result<int64_t> NewestOperationId(SqlDatabase& db);
// Every record, oldest first, handed over one at a time until visit returns false.
Status ForEachOperation(SqlDatabase& db, const std::function<bool(const OperationRecord&)>& visit);
// Each station's yield since a time (all time when none), by station name.
Result<std::vector<StationYield>> Yields(SqlDatabase& db, const std::optional<std::string>& since);
// The same per piece of an hour, by piece and station: each UTC hour is cut
// at the minutes past it in `cuts` (1 to 59; others are passed over), where
// a zone's local hours begin (30 for UTC+05:30).
Result<std::vector<StationYield>> YieldsByHour(SqlDatabase& db, const std::string& since,
                                               std::span<const int> cuts);

}  // namespace tovrin::production::store

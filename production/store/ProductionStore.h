#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"
#include "production/OperationRecord.h"
#include "production/SerialBlocks.h"
#include "production/store/Jobs.h"
#include "production/store/LedgerImport.h"
#include "production/store/LineQueries.h"
#include "production/store/Operations.h"
#include "production/store/Schema.h"
#include "production/store/SeriesBlocks.h"
#include "production/store/SqlDatabase.h"
#include "production/store/StoreLocation.h"

namespace tovrin::production::store {

struct Trace {
    SerialBlock block;
    std::optional<OperationRecord> operation;  // the latest one that used the block
};

// Why a trace found nothing; series as the caller shows names.
std::string NoBlockHoldsMessage(uint32_t code, const std::optional<std::string>& series);

// Serial blocks and operation records, on SQLite or PostgreSQL with one
// schema and one SQL text. Not for several threads at once: give each its own.
class ProductionStore {
public:
    enum class Access { ReadWrite, ReadOnly };

    // Connects, then creates the schema in an empty store or migrates an
    // older one. A store of another program or a newer version is refused.
    static Result<ProductionStore> Open(const StoreLocation& location, Access access = Access::ReadWrite);

    ProductionStore(ProductionStore&&) noexcept = default;
    ProductionStore& operator=(ProductionStore&&) noexcept = default;
    ~ProductionStore();

    const std::string& Display() const { return database_->Display(); }

    // Every block of the draw or none. A block that would pass the 32-bit
    // end refuses the draw before anything is stored.
    Result<std::vector<SerialBlock>> DrawBlocks(const DrawRequest& request);
    // issued -> closed with the count used (the rest is a gap).
    Status CloseBlock(int64_t blockId, uint32_t used, std::string_view reason);

    // One record under its station and block; its id.
    Result<int64_t> RecordOperation(const OperationRecord& record);
    // Several burners' records, each block issued or void by its record's
    // outcome, in one transaction: a gang pays for one commit, not one a burner.
    Status RecordOutcomes(std::span<const OperationRecord> records,
                          const std::optional<QuotaSettlement>& quota = std::nullopt);

    // Jobs: a station adds the job it runs (publish marks it for --job NAME).
    Status AddJob(const StoredJob& job, bool publish);
    Result<std::vector<StoredJob>> Jobs();
    Result<std::vector<StoredJob>> JobVersions(std::string_view name);
    Result<std::optional<StoredJob>> NewestPublishedJob(std::string_view name);
    Result<std::optional<StoredJob>> JobByDigest(std::string_view sha256);
    Result<int64_t> RetireJob(std::string_view name);
    // Up to `wanted` chips of the job's quantity, held in one transaction.
    Result<int64_t> HoldQuota(std::string_view sha256, int64_t wanted);

    Result<std::vector<SerialBlock>> Blocks(const std::optional<std::string>& series);
    // The same one at a time, never all in memory, until visit returns false.
    Status ForEachBlock(const std::optional<std::string>& series,
                        const std::function<bool(const SerialBlock&)>& visit);
    Result<int64_t> BlockCount();
    Result<BlockExtent> BlockExtentOf(const std::optional<std::string>& series);
    // Every block that holds the code (several series may), newest first.
    Result<std::vector<Trace>> TraceCode(uint32_t code, const std::optional<std::string>& series);
    // The block a burner's last good download used, if any: what it should hold.
    Result<std::optional<SerialBlock>> LatestBlockOfBurner(uint32_t burnerId);
    Result<std::vector<OperationRecord>> Operations(const OperationFilter& filter);
    // Each station's yield since a time, by station name.
    Result<std::vector<StationYield>> Yields(const std::optional<std::string>& since);
    Result<std::vector<Overlap>> Overlaps();
    // Every record, oldest first, handed over one at a time until visit returns false.
    Status ForEachOperation(const std::function<bool(const OperationRecord&)>& visit);

    // Takes the blocks of the old JSON ledger into a series, as issued.
    // Refused when any of them meets a block the series already has.
    Result<std::size_t> ImportLedger(std::string_view ledgerText, std::string_view series,
                                     std::string_view station);

    // The line view's questions.
    Result<StationList> Stations(const std::string& since, std::size_t limit);
    Result<std::vector<SeriesSummary>> Series();
    Result<std::vector<RecentWork>> RecentWorks(const std::string& since, int64_t window);
    // Each station's yield per piece of an hour since a time (YieldsByHour).
    Result<std::vector<StationYield>> YieldByHour(const std::string& since, std::span<const int> cuts);
    Result<int64_t> NewestOperationId();

    // What a station says of its journal as it delivers: records still waiting.
    Status NoteStationContact(std::string_view station, int64_t waiting);

private:
    explicit ProductionStore(std::unique_ptr<SqlDatabase> database) : database_(std::move(database)) {}
    // Prepares the schema on a database already open.
    static Result<ProductionStore> Open(std::unique_ptr<SqlDatabase> database, Access access);

    std::unique_ptr<SqlDatabase> database_;
};

}  // namespace tovrin::production::store

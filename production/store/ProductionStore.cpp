/*
 * Opens a store on SQLite or PostgreSQL according to its location, prepares the schema, then hands
 * each request to the matching store function on the one SqlDatabase the object owns. Opening
 * takes two steps: the public Open makes the connection and the private Open prepares the schema,
 * and a ProductionStore is built only after both succeed. HoldQuota adds a write transaction
 * around its call, and TraceCode pairs each block that holds a code with that block's latest
 * operation.
 */
#include "production/store/ProductionStore.h"

#include "platform/text/HexText.h"
#include "production/store/PostgresPlugin.h"
#include "production/store/SqliteDatabase.h"

namespace tovrin::production::store {

// The series clause appears only when a series is given: with series A the text reads "no serial
// block of series A holds the rolling code " followed by the code as HexDigitsOf writes it with
// width 8.
std::string NoBlockHoldsMessage(uint32_t code, const std::optional<std::string>& series) {
    return "no serial block" + (series ? " of series " + *series : std::string()) +
           " holds the rolling code " + text::HexDigitsOf(code, 8);
}

Result<ProductionStore> ProductionStore::Open(const StoreLocation& location, Access access) {
    const bool readOnly = access == Access::ReadOnly;
    // A writer switches the file to WAL as it opens, which rewrites its
    // header and leaves files beside it: whose file it is is settled first,
    // on the same connection, before anything is written.
    const auto ours = [](SqlDatabase& db) -> Status {
        // Only whether StoredVersion succeeds matters here; its value is dropped, and an error
        // stops the SQLite open before the writer switches the file to WAL.
        if (auto seen = StoredVersion(db); !seen) return seen.error();
        return Status::Ok();
    };
    // The engine picks the opener; only the SQLite opener is given the ownership check, so a
    // PostgreSQL connection goes straight on to the private Open.
    auto database = location.engine == StoreLocation::Engine::Postgres
                        ? ConnectPostgres(location.target, location.display, readOnly)
                        : OpenSqliteDatabase(location.target, location.display, readOnly, ours);
    if (!database) return database.error();
    return Open(std::move(*database), access);
}

Result<ProductionStore> ProductionStore::Open(std::unique_ptr<SqlDatabase> database, Access access) {
    // The read-only flag passes on to PrepareSchema; on failure the unique_ptr releases the
    // connection, and since the constructor is private, no store exists whose schema did not pass
    // this step.
    if (Status prepared = PrepareSchema(*database, access == Access::ReadOnly); !prepared)
        return prepared.error();
    return ProductionStore(std::move(database));
}

ProductionStore::~ProductionStore() = default;

// This and most members below pass the owned database and their arguments to the store function of
// the same or a near name and return its result unchanged.
Result<std::vector<SerialBlock>> ProductionStore::DrawBlocks(const DrawRequest& request) {
    return store::DrawBlocks(*database_, request);
}

Status ProductionStore::CloseBlock(int64_t blockId, uint32_t used, std::string_view reason) {
    return store::CloseBlock(*database_, blockId, used, reason);
}

Result<int64_t> ProductionStore::RecordOperation(const OperationRecord& record) {
    return InsertOperation(*database_, record);
}

Status ProductionStore::RecordOutcomes(std::span<const OperationRecord> records,
                                       const std::optional<QuotaSettlement>& quota) {
    return store::RecordOutcomes(*database_, records, quota);
}

Status ProductionStore::AddJob(const StoredJob& job, bool publish) {
    return store::AddJob(*database_, job, publish);
}

Result<std::vector<StoredJob>> ProductionStore::Jobs() {
    return store::ListJobs(*database_);
}

Result<std::vector<StoredJob>> ProductionStore::JobVersions(std::string_view name) {
    return store::JobVersions(*database_, name);
}

Result<std::optional<StoredJob>> ProductionStore::NewestPublishedJob(std::string_view name) {
    return store::NewestPublishedJob(*database_, name);
}

Result<std::optional<StoredJob>> ProductionStore::JobByDigest(std::string_view sha256) {
    return store::JobByDigest(*database_, sha256);
}

Result<int64_t> ProductionStore::RetireJob(std::string_view name) {
    return store::RetireJob(*database_, name);
}

Result<int64_t> ProductionStore::HoldQuota(std::string_view sha256, int64_t wanted) {
    // The write is begun before the WriteScope exists, so a failed begin leaves no scope behind. A
    // failed hold returns without Commit, and the held count is returned only after the commit
    // succeeds.
    if (Status begun = database_->BeginWrite(); !begun) return begun.error();
    WriteScope scope(*database_);
    auto held = store::HoldQuota(*database_, sha256, wanted);
    if (!held) return held.error();
    if (Status committed = scope.Commit(); !committed) return committed.error();
    return held;
}

Result<std::vector<SerialBlock>> ProductionStore::Blocks(const std::optional<std::string>& series) {
    return store::Blocks(*database_, series);
}

Status ProductionStore::ForEachBlock(const std::optional<std::string>& series,
                                     const std::function<bool(const SerialBlock&)>& visit) {
    return store::ForEachBlock(*database_, series, visit);
}

Result<int64_t> ProductionStore::BlockCount() {
    return store::BlockCount(*database_);
}

Result<BlockExtent> ProductionStore::BlockExtentOf(const std::optional<std::string>& series) {
    return store::BlockExtentOf(*database_, series);
}

Result<std::vector<Trace>> ProductionStore::TraceCode(uint32_t code,
                                                      const std::optional<std::string>& series) {
    // One LatestOfBlock query runs per block, in the order BlocksHolding gives; the first failing
    // query fails the whole trace, and a block no record used still yields a trace with no
    // operation.
    auto blocks = BlocksHolding(*database_, code, series);
    if (!blocks) return blocks.error();
    std::vector<Trace> traces;
    for (SerialBlock& block : *blocks) {
        auto operation = LatestOfBlock(*database_, block.id);
        if (!operation) return operation.error();
        traces.push_back(Trace{std::move(block), std::move(*operation)});
    }
    return traces;
}

Result<std::optional<SerialBlock>> ProductionStore::LatestBlockOfBurner(uint32_t burnerId) {
    return store::LatestBlockOfBurner(*database_, burnerId);
}

Result<std::vector<OperationRecord>> ProductionStore::Operations(const OperationFilter& filter) {
    return store::Operations(*database_, filter);
}

Result<std::vector<StationYield>> ProductionStore::Yields(const std::optional<std::string>& since) {
    return store::Yields(*database_, since);
}

Result<std::vector<Overlap>> ProductionStore::Overlaps() {
    return store::Overlaps(*database_);
}

Status ProductionStore::ForEachOperation(const std::function<bool(const OperationRecord&)>& visit) {
    return store::ForEachOperation(*database_, visit);
}

Result<std::size_t> ProductionStore::ImportLedger(std::string_view ledgerText, std::string_view series,
                                                  std::string_view station) {
    return store::ImportLedger(*database_, ledgerText, series, station);
}

Result<StationList> ProductionStore::Stations(const std::string& since, std::size_t limit) {
    return store::Stations(*database_, since, limit);
}

Result<std::vector<RecentWork>> ProductionStore::RecentWorks(const std::string& since, int64_t window) {
    return store::RecentWorks(*database_, since, window);
}

Result<std::vector<SeriesSummary>> ProductionStore::Series() {
    return store::Series(*database_);
}

Result<std::vector<StationYield>> ProductionStore::YieldByHour(const std::string& since,
                                                               std::span<const int> cuts) {
    // The singular member name forwards to YieldsByHour, with the cuts passed as given.
    return store::YieldsByHour(*database_, since, cuts);
}

Status ProductionStore::NoteStationContact(std::string_view station, int64_t waiting) {
    return store::NoteStationContact(*database_, station, waiting);
}

Result<int64_t> ProductionStore::NewestOperationId() {
    return store::NewestOperationId(*database_);
}

}  // namespace tovrin::production::store

#include "production/store/ProductionStore.h"

#include <filesystem>

#include "platform/text/HexText.h"
#include "production/store/PostgresDatabase.h"
#include "production/store/SqliteDatabase.h"

namespace tovrin::production::store {

std::string NoBlockHoldsMessage(uint32_t code, const std::optional<std::string>& series) {
    return "no serial block" + (series ? " of series " + *series : std::string()) +
           " holds the rolling code " + text::HexDigitsOf(code, 8);
}

Result<ProductionStore> ProductionStore::Open(const StoreLocation& location, Access access) {
    const bool readOnly = access == Access::ReadOnly;
    if (location.engine == StoreLocation::Engine::Sqlite && !readOnly) {
        // A writer switches the file to WAL as it opens, which rewrites its
        // header and leaves files beside it: whose file it is is settled
        // first, on a connection that cannot change it.
        std::error_code error;
        if (std::filesystem::exists(location.target, error)) {
            auto reader = OpenSqliteDatabase(location.target, location.display, true);
            if (!reader) return reader.error();
            if (auto seen = StoredVersion(**reader); !seen) return seen.error();
        }
    }
    auto database = location.engine == StoreLocation::Engine::Postgres
                        ? OpenPostgresDatabase(location.target, location.display, readOnly)
                        : OpenSqliteDatabase(location.target, location.display, readOnly);
    if (!database) return database.error();
    return Open(std::move(*database), access);
}

Result<ProductionStore> ProductionStore::Open(std::unique_ptr<SqlDatabase> database, Access access) {
    if (Status prepared = PrepareSchema(*database, access == Access::ReadOnly); !prepared)
        return prepared.error();
    return ProductionStore(std::move(database));
}

ProductionStore::~ProductionStore() = default;

Result<std::vector<SerialBlock>> ProductionStore::DrawBlocks(const DrawRequest& request) {
    return store::DrawBlocks(*database_, request);
}

Status ProductionStore::CloseBlock(int64_t blockId, uint32_t used, std::string_view reason) {
    return store::CloseBlock(*database_, blockId, used, reason);
}

Result<int64_t> ProductionStore::RecordOperation(const OperationRecord& record) {
    return InsertOperation(*database_, record);
}

Status ProductionStore::RecordOutcomes(std::span<const OperationRecord> records) {
    return store::RecordOutcomes(*database_, records);
}

Result<std::vector<SerialBlock>> ProductionStore::Blocks(const std::optional<std::string>& series) {
    return store::Blocks(*database_, series);
}

Result<std::vector<Trace>> ProductionStore::TraceCode(uint32_t code,
                                                      const std::optional<std::string>& series) {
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
    return store::Yields(*database_, since, false);
}

Result<std::vector<Overlap>> ProductionStore::Overlaps() {
    return store::Overlaps(*database_);
}

Status ProductionStore::ForEachOperation(const std::function<void(const OperationRecord&)>& visit) {
    return store::ForEachOperation(*database_, visit);
}

Result<std::size_t> ProductionStore::ImportLedger(std::string_view ledgerText, std::string_view series,
                                                  std::string_view station) {
    return store::ImportLedger(*database_, ledgerText, series, station);
}

Result<StationList> ProductionStore::Stations(const std::string& since, std::size_t limit) {
    return store::Stations(*database_, since, limit);
}

Result<std::vector<SeriesSummary>> ProductionStore::Series() {
    return store::Series(*database_);
}

Result<std::vector<StationYield>> ProductionStore::YieldByHour(const std::string& since) {
    return store::Yields(*database_, since, true);
}

Result<int64_t> ProductionStore::NewestOperationId() {
    return store::NewestOperationId(*database_);
}

}  // namespace tovrin::production::store

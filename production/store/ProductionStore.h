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
#include "production/AuditLog.h"
#include "production/store/SqlDatabase.h"
#include "production/store/StoreLocation.h"

namespace tovrin::production::store {

// The schema this build writes. A store of a higher version is refused.
inline constexpr int kSchemaVersion = 2;
// The value past the last rolling code: no counter is stored beyond it.
inline constexpr int64_t kRollingCodeEnd = int64_t{1} << 32;
inline constexpr std::string_view kDefaultSeries = "default";
// The old JSON serial ledger refused to grow past 32 MiB; room to spare.
inline constexpr std::size_t kMaxLedgerImportBytes = 64u << 20;
// Series names travel in file names, URLs and shell lines: keep them plain.
inline constexpr std::size_t kMaxSeriesNameLength = 64;
// A ledger goes in by transactions of this many blocks, so stations drawing
// meanwhile never wait long for the write lock.
inline constexpr std::size_t kLedgerBlocksPerTransaction = 1000;

// A block's life: drawn, then accepted by its burner or not, then closed
// with the count actually used.
inline constexpr std::string_view kBlockReserved = "reserved";
inline constexpr std::string_view kBlockIssued = "issued";
inline constexpr std::string_view kBlockVoid = "void";
inline constexpr std::string_view kBlockClosed = "closed";

struct StoredBlock {
    int64_t id = 0;
    std::string series;
    uint32_t start = 0;
    uint32_t count = 0;
    uint32_t step = 0;
    std::string state;
    std::string station;
    std::string burner;
    std::optional<uint32_t> burnerId;
    std::string time;
    std::optional<uint32_t> used;  // closed blocks
    std::string reason;            // void and closed blocks

    uint32_t Last() const { return static_cast<uint32_t>(start + uint64_t{count - 1} * step); }
};

// One block per burner, in one transaction.
struct BlockRequest {
    std::string burner;
    std::optional<uint32_t> burnerId;
};
struct DrawRequest {
    std::string series{kDefaultSeries};
    uint32_t initial = 0;  // where a new series starts
    uint32_t count = 0;
    uint32_t step = 1;
    std::string station;
    std::vector<BlockRequest> burners;
};

// One row of the operations table: the audit record and where it ran.
struct StoredOperation {
    int64_t id = 0;
    std::string station;
    std::optional<int64_t> blockId;
    AuditRecord record;
};

// One burner's record and the block it was given, if any.
struct RecordedOutcome {
    AuditRecord record;
    std::optional<int64_t> blockId;
};

struct StationYield {
    std::string station;
    int64_t ok = 0;
    int64_t failed = 0;
};

struct HistoryQuery {
    std::optional<std::string> since;  // ISO 8601 UTC, inclusive
    std::optional<std::string> station;
    std::size_t limit = 1000;
};

struct Trace {
    StoredBlock block;
    std::optional<StoredOperation> operation;  // the latest one that used the block
};

// Two blocks of one series whose ranges meet.
struct Overlap {
    std::string series;
    int64_t first = 0;
    int64_t second = 0;
};

// Serial blocks and operation records, on SQLite or PostgreSQL with one
// schema and one SQL text. Not for several threads at once: give each its own.
class ProductionStore {
public:
    enum class Access { ReadWrite, ReadOnly };

    // Connects, then creates the schema in an empty store or migrates an
    // older one. A store of another program or a newer version is refused.
    static Result<ProductionStore> Open(const StoreLocation& location, Access access = Access::ReadWrite);
    // For tests and other engines: a database already open.
    static Result<ProductionStore> Open(std::unique_ptr<SqlDatabase> database, Access access);

    ProductionStore(ProductionStore&&) noexcept = default;
    ProductionStore& operator=(ProductionStore&&) noexcept = default;
    ~ProductionStore();

    const std::string& Display() const { return database_->Display(); }
    SqlDatabase& Database() { return *database_; }

    // Every block of the draw or none. A block that would pass the 32-bit
    // end refuses the draw before anything is stored.
    Result<std::vector<StoredBlock>> DrawBlocks(const DrawRequest& request);
    // reserved -> issued or void; issued -> closed (the rest is a gap).
    Status MarkIssued(int64_t blockId);
    Status MarkVoid(int64_t blockId, std::string_view reason);
    Status CloseBlock(int64_t blockId, uint32_t used, std::string_view reason);

    Result<int64_t> RecordOperation(const AuditRecord& record, std::string_view station,
                                    std::optional<int64_t> blockId);
    // Several burners' records, each block issued or void by its record's
    // outcome, in one transaction: a gang pays for one commit, not one a burner.
    Status RecordOutcomes(std::span<const RecordedOutcome> outcomes, std::string_view station);

    Result<std::vector<StoredBlock>> Blocks(const std::optional<std::string>& series);
    Result<std::optional<Trace>> TraceCode(uint32_t code, const std::optional<std::string>& series);
    Result<std::vector<StoredOperation>> Operations(const HistoryQuery& query);
    Result<std::vector<StationYield>> Yields(const std::optional<std::string>& since);
    Result<std::vector<Overlap>> Overlaps();
    // Every record, oldest first, handed over one at a time.
    Status ForEachOperation(const std::function<void(const StoredOperation&)>& visit);

    // Takes the blocks of the old JSON ledger into a series, as issued.
    // Refused when any of them meets a block the series already has.
    Result<std::size_t> ImportLedger(std::string_view ledgerText, std::string_view series,
                                     std::string_view station);

private:
    explicit ProductionStore(std::unique_ptr<SqlDatabase> database) : database_(std::move(database)) {}
    Status PrepareSchema(Access access);
    // Past the furthest code any block of the series holds (0 for none).
    Result<int64_t> ReachOfSeries(const std::string& series);
    struct Ledger {
        std::vector<StoredBlock> blocks;
        int64_t next = 0;  // where the series goes on
    };
    static Result<Ledger> ParseLedger(std::string_view ledgerText, std::string_view series);
    // The block of the series that holds a code from first to last, if any.
    Result<std::optional<int64_t>> BlockMeeting(std::string_view series, uint32_t first, uint32_t last);
    // Why an import stopped, and how far it had come.
    static Error Unfinished(const Error& why, std::size_t imported);
    // The same, inside a transaction the caller holds.
    Status ChangeState(int64_t blockId, std::string_view from, std::string_view to,
                       std::optional<uint32_t> used, std::string_view reason);
    Status SetState(int64_t blockId, std::string_view from, std::string_view to, std::optional<uint32_t> used,
                    std::string_view reason);

    std::unique_ptr<SqlDatabase> database_;
};

// Empty, or letters, digits, '.', '_' and '-' up to kMaxSeriesNameLength.
Status CheckSeriesName(std::string_view name);

}  // namespace tovrin::production::store

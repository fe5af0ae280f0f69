#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"
#include "production/SerialBlocks.h"
#include "production/store/SqlDatabase.h"
#include "production/store/SqlParts.h"

// Serial series and their blocks: the serial_series and serial_blocks tables.
namespace tovrin::production::store {

// The value past the last rolling code: no counter is stored beyond it.
inline constexpr int64_t kRollingCodeEnd = int64_t{1} << 32;
inline constexpr std::string_view kDefaultSeries = "default";
// Series names travel in file names, URLs and shell lines: keep them plain.
inline constexpr std::size_t kMaxSeriesNameLength = 64;

// The block states, as the store's callers name them.
using production::kBlockClosed;
using production::kBlockHeld;
using production::kBlockIssued;
using production::kBlockReserved;
using production::kBlockVoid;

// Every column of serial_blocks; `drawn` is the block's time.
inline constexpr auto kBlockColumns =
    ColumnsOf("id", "series", "start_code", "code_count", "step", "state", "station", "burner", "burner_id",
              "drawn", "used", "reason", "changed");

// One block per burner, in one transaction.
struct DrawRequest {
    std::string series{kDefaultSeries};
    uint32_t initial = 0;  // where a new series starts
    uint32_t count = 0;
    uint32_t step = 1;
    std::string station;
    std::vector<SerialBlockRequest> burners;
    // A job's draw holds a chip of its quantity per block, in the same
    // transaction; the burners past what is left get no block.
    std::optional<std::string> jobSha256{};
    // Held blocks are a station's reserve, drawn ahead for outages.
    std::string state{kBlockReserved};
};

// Two blocks of one series whose ranges meet.
struct Overlap {
    std::string series;
    int64_t first = 0;
    int64_t second = 0;
};

// Empty, or letters, digits, '.', '_' and '-' up to kMaxSeriesNameLength.
Status CheckSeriesName(std::string_view name);

// A block row whose codes would pass the 32-bit end (edited by hand) is an error.
Result<SerialBlock> BlockFrom(const SqlRow& row);
Result<std::vector<SerialBlock>> BlocksFrom(Result<std::vector<SqlRow>> rows);

// The series' row, made at `next` if it is new, and its counter moved to
// `next` when it is behind; inside a transaction the caller holds.
Status EnsureSeries(SqlDatabase& db, std::string_view series, int64_t next, const std::string& time);
// A new block row, its state and reason as the block says; its id.
Result<int64_t> InsertBlock(SqlDatabase& db, const SerialBlock& block, const std::string& changed);
// The same when nobody needs the id: an import of thousands skips reading one back each time.
Status AddBlockRow(SqlDatabase& db, const SerialBlock& block, const std::string& changed);

// Every block of the draw or none. A block that would pass the 32-bit end
// refuses the draw before anything is stored.
Result<std::vector<SerialBlock>> DrawBlocks(SqlDatabase& db, const DrawRequest& request);
// reserved -> issued or void; issued -> closed (the rest is a gap). Inside
// a transaction the caller holds.
Status ChangeState(SqlDatabase& db, int64_t blockId, std::string_view from, std::string_view to,
                   std::optional<uint32_t> used, std::string_view reason);
Status CloseBlock(SqlDatabase& db, int64_t blockId, uint32_t used, std::string_view reason);
// A drawn block (reserved, or held in a station's reserve) becomes issued
// or void by its record. Inside a transaction the caller holds.
Status SettleBlock(SqlDatabase& db, int64_t blockId, std::string_view to, std::string_view reason);

Result<std::vector<SerialBlock>> Blocks(SqlDatabase& db, const std::optional<std::string>& series);
// The same one block at a time, in id order, never all in memory; stops
// when visit returns false. The block is one object refilled for each row:
// a visitor copies what it keeps.
Status ForEachBlock(SqlDatabase& db, const std::optional<std::string>& series,
                    const std::function<bool(const SerialBlock&)>& visit);
Result<int64_t> BlockCount(SqlDatabase& db);
// The largest id and count of the blocks and the longest of their texts, in
// characters: what a table of them needs before its first row. All 0 for none.
struct BlockExtent {
    int64_t lastId = 0;
    int64_t maxCount = 0;
    int64_t seriesLength = 0;
    int64_t stateLength = 0;
    int64_t stationLength = 0;
    int64_t burnerLength = 0;
};
Result<BlockExtent> BlockExtentOf(SqlDatabase& db, const std::optional<std::string>& series);
// The newest block issued to a burner (by identity) that its download used.
Result<std::optional<SerialBlock>> LatestBlockOfBurner(SqlDatabase& db, uint32_t burnerId);
// A trace lists at most this many blocks: one a series, and a few void ones.
inline constexpr std::size_t kMaxBlocksHolding = 100;
// The blocks that hold code, newest first.
Result<std::vector<SerialBlock>> BlocksHolding(SqlDatabase& db, uint32_t code,
                                               const std::optional<std::string>& series);
// The block of the series that holds a code from first to last, if any.
Result<std::optional<int64_t>> BlockMeeting(SqlDatabase& db, std::string_view series, uint32_t first,
                                            uint32_t last);
Result<std::vector<Overlap>> Overlaps(SqlDatabase& db);

}  // namespace tovrin::production::store

/*
 * Draws blocks of rolling codes from named serial series, reads stored blocks back, moves them
 * between states and searches them. DrawBlocks checks the request and opens a write. LockedStart
 * then creates the series row if needed, locks its counter and takes the later of the counter and
 * the series' furthest reach; one block is inserted per burner and the counter is stored once
 * before commit. Reads go through ReadBlock, which refills one reused SerialBlock and refuses rows
 * whose codes pass the 32-bit end. ForEachBlock pages by id, and ChangeState checks a block's
 * current state before each update.
 */
#include "production/store/SeriesBlocks.h"

#include <algorithm>
#include <tuple>

#include "production/OperationRecord.h"
#include "production/store/Jobs.h"
#include "production/store/StationName.h"

namespace tovrin::production::store {
namespace {

constexpr auto& C = kBlockColumns;

// Inserts the series with `start` as its counter only when no row of that name exists; an existing
// series keeps its counter, so calling this again changes nothing.
Status AddSeries(SqlDatabase& db, std::string_view series, int64_t start, const std::string& time) {
    return db.Execute(
        "INSERT INTO serial_series (name, next_start, created) VALUES ($1, $2, $3) ON CONFLICT (name) DO "
        "NOTHING",
        {std::string(series), start, time});
}

// Past the furthest code any block of the series holds (0 for none).
Result<int64_t> ReachOfSeries(SqlDatabase& db, const std::string& series) {
    // Only blocks within the widest span below the highest start can reach
    // furthest, so the search stays short however many blocks there are.
    auto highest = db.Query(
        "SELECT MAX(start_code + code_count * step) FROM serial_blocks WHERE series = $1"
        " AND start_code >= (SELECT MAX(start_code) FROM serial_blocks WHERE series = $1)"
        " - (SELECT MAX(code_count * step) FROM serial_blocks)",
        {series});
    if (!highest) return highest.error();
    // A block past the end can only have been written by hand or by an old
    // build; its reach read back as anything but a whole number must not
    // become 0, which would hand out its codes again.
    const SqlValue reach = highest->empty() ? SqlValue{} : highest->front().at(0);
    if (!std::holds_alternative<std::monostate>(reach) && !AsInteger(reach))
        return Error{db.Display() + ": series \"" + series +
                     "\" holds a block past the 32-bit end (see serials check); nothing was drawn"};
    // A series with no blocks gives a NULL maximum, read as 0. Example: blocks starting at 0 and
    // 100, each 10 codes in steps of 2, reach 20 and 120, so the answer is 120.
    return AsInteger(reach).value_or(0);
}

// Where the draw starts: the series' counter, locked for the transaction,
// or past every block if a counter set back by hand is behind them.
Result<int64_t> LockedStart(SqlDatabase& db, const DrawRequest& request, const std::string& time) {
    // The series row must exist before the UPDATE below can lock it; request.initial only matters
    // for a series not stored yet.
    if (Status made = AddSeries(db, request.series, int64_t{request.initial}, time); !made)
        return made.error();
    // The update takes the series' row lock on PostgreSQL (SQLite's write
    // transaction holds the whole file): drawers queue here.
    auto locked =
        db.Query("UPDATE serial_series SET next_start = next_start WHERE name = $1 RETURNING next_start",
                 {request.series});
    if (!locked) return locked.error();
    // An empty answer means the row was gone between the insert above and this update.
    if (locked->empty())
        return Error{db.Display() + ": the serial series \"" + request.series + "\" vanished"};
    // A counter edited by hand, or a store restored from an old copy, must
    // not hand out codes a block already holds: start past every block.
    auto reach = ReachOfSeries(db, request.series);
    if (!reach) return reach.error();
    // Example: a counter of 50 with blocks reaching 120 starts the draw at 120, not at 50.
    return std::max(Integer(locked->front(), 0), *reach);
}

// Runs before any transaction is opened, so a bad request writes nothing.
Status CheckDraw(const DrawRequest& request) {
    if (Status named = CheckSeriesName(request.series); !named) return named;
    if (Status named = CheckStationName(request.station); !named) return named;
    if (request.count == 0) return Error{"a serial block needs at least one rolling code"};
    if (request.step == 0) return Error{"a rolling-code step of 0 gives every chip the same code"};
    // Only these two states may be drawn; any other is refused with its name in the message.
    if (request.state != kBlockReserved && request.state != kBlockHeld)
        return Error{"a block is drawn reserved or held, not " + request.state};
    return Status::Ok();
}

}  // namespace

// The length is checked before the characters. Each byte is tested on its own, so a byte of a
// multi-byte UTF-8 letter fails the ASCII ranges and the name is refused.
Status CheckSeriesName(std::string_view name) {
    if (name.empty()) return Error{"a serial series needs a name"};
    if (name.size() > kMaxSeriesNameLength)
        return Error{"a serial series name is at most " + std::to_string(kMaxSeriesNameLength) +
                     " characters"};
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        // The first character outside the allowed set ends the check.
        if (!plain)
            return Error{"the serial series \"" + AsUtf8(name) +
                         "\" may hold only letters, digits, '.', '_' and '-'"};
    }
    return Status::Ok();
}

namespace {

// A text column into a string kept from the last row, its room reused.
void AssignText(const SqlRow& row, std::size_t column, std::string& into) {
    // Assigning into the existing string keeps its capacity. Other value kinds go through AsText,
    // and one it cannot read becomes empty.
    if (const auto* text = std::get_if<std::string>(&row.at(column)))
        into.assign(*text);
    else
        into = AsText(row.at(column)).value_or("");
}

// Into a block kept from the last row: a listing of a million blocks makes
// no strings anew.
Status ReadBlock(const SqlRow& row, SerialBlock& block) {
    // The later reads index the row by column position, so a short row must be refused first.
    if (row.size() < C.names.size()) return Error{"a block row of the wrong shape"};
    block.id = Integer(row, C["id"]);
    AssignText(row, C["series"], block.series);
    const int64_t start = Integer(row, C["start_code"]), count = Integer(row, C["code_count"]),
                  step = Integer(row, C["step"]);
    // Negatives and values at or past kRollingCodeEnd are refused before the narrowing casts
    // below. LastCodeOf giving nothing means the block's last code lies past the end.
    if (start < 0 || count < 0 || step < 0 || count >= kRollingCodeEnd || step >= kRollingCodeEnd ||
        !LastCodeOf(static_cast<uint64_t>(start), static_cast<uint64_t>(count), static_cast<uint64_t>(step)))
        return Error{"block " + std::to_string(block.id) +
                     " holds codes past the 32-bit end (edited by hand?)"};
    block.start = static_cast<uint32_t>(start);
    block.count = static_cast<uint32_t>(count);
    block.step = static_cast<uint32_t>(step);
    AssignText(row, C["state"], block.state);
    AssignText(row, C["station"], block.station);
    AssignText(row, C["burner"], block.burner);
    // burner_id and used are nullable in the table and are read as optional.
    block.burnerId = Optional<uint32_t>(row, C["burner_id"]);
    AssignText(row, C["drawn"], block.time);
    block.used = Optional<uint32_t>(row, C["used"]);
    AssignText(row, C["reason"], block.reason);
    return Status::Ok();
}

}  // namespace

// Makes a fresh block per row, unlike ForEachBlock, which refills one.
Result<SerialBlock> BlockFrom(const SqlRow& row) {
    SerialBlock block;
    if (Status read = ReadBlock(row, block); !read) return read.error();
    return block;
}

// A query error passes through unchanged; the first unreadable row ends the list with its error.
Result<std::vector<SerialBlock>> BlocksFrom(Result<std::vector<SqlRow>> rows) {
    if (!rows) return rows.error();
    std::vector<SerialBlock> blocks;
    for (const SqlRow& row : *rows) {
        auto block = BlockFrom(row);
        if (!block) return block.error();
        blocks.push_back(std::move(*block));
    }
    return blocks;
}

// Only ever moves the counter forward. Example: with a stored counter of 500, a `next` of 300
// leaves 500, while 800 sets 800.
Status EnsureSeries(SqlDatabase& db, std::string_view series, int64_t next, const std::string& time) {
    if (Status made = AddSeries(db, series, next, time); !made) return made;
    return db.Execute("UPDATE serial_series SET next_start = $2 WHERE name = $1 AND next_start < $2",
                      {std::string(series), next});
}

namespace {

// The row's values in the table's order, the id left out.
SqlParams BlockRowValues(const SerialBlock& block, const std::string& changed) {
    // Sized to the full column list so each value lands at its named position.
    std::vector<SqlValue> values(C.names.size());
    values[C["series"]] = block.series;
    values[C["start_code"]] = int64_t{block.start};
    values[C["code_count"]] = int64_t{block.count};
    values[C["step"]] = int64_t{block.step};
    values[C["state"]] = block.state;
    values[C["station"]] = Utf8Value(block.station);
    values[C["burner"]] = Utf8Value(block.burner);
    values[C["burner_id"]] = OrNull(block.burnerId);
    values[C["drawn"]] = Utf8Value(block.time);
    values[C["used"]] = OrNull(block.used);
    values[C["reason"]] = Utf8Value(block.reason);
    values[C["changed"]] = changed;
    // The first position, the id, is dropped so these values line up with the placeholders of the
    // insert, which starts its column list at 1.
    return SqlParams(values.begin() + 1, values.end());
}

// Built once, on first use, and shared by InsertBlock and AddBlockRow.
const std::string& InsertBlockText() {
    static const std::string text =
        "INSERT INTO serial_blocks (" + C.List(1) + ") VALUES (" + C.Placeholders(1) + ")";
    return text;
}

}  // namespace

Result<int64_t> InsertBlock(SqlDatabase& db, const SerialBlock& block, const std::string& changed) {
    // RETURNING hands back the id the database assigned to the new row.
    auto inserted = db.Query(InsertBlockText() + " RETURNING id", BlockRowValues(block, changed));
    if (!inserted) return inserted.error();
    if (inserted->empty()) return Error{db.Display() + ": the new block has no id"};
    return Integer(inserted->front(), 0);
}

Status AddBlockRow(SqlDatabase& db, const SerialBlock& block, const std::string& changed) {
    return db.Execute(InsertBlockText(), BlockRowValues(block, changed));
}

Result<std::vector<SerialBlock>> DrawBlocks(SqlDatabase& db, const DrawRequest& request) {
    if (Status checked = CheckDraw(request); !checked) return checked.error();
    // An empty burner list returns no blocks without opening a transaction or touching the
    // counter.
    if (request.burners.empty()) return std::vector<SerialBlock>{};
    // One timestamp serves as both drawn and changed time for every block of this draw.
    const std::string time = UtcTimestamp();
    if (Status begun = db.BeginWrite(); !begun) return begun.error();
    // Commit is reached only at the end, so every early return below leaves before the blocks and
    // the counter are committed.
    WriteScope scope(db);
    auto start = LockedStart(db, request, time);
    if (!start) return start.error();
    int64_t next = *start;
    std::vector<SerialBlockRequest> burners = request.burners;
    // For a job, HoldQuota gives the number of blocks it allows, and the burner list is resized to
    // that number.
    if (request.jobSha256) {
        auto held = HoldQuota(db, *request.jobSha256, static_cast<int64_t>(burners.size()));
        if (!held) return held.error();
        burners.resize(static_cast<std::size_t>(*held));
    }
    std::vector<SerialBlock> drawn;
    for (const SerialBlockRequest& burner : burners) {
        // A negative start or a block whose last code would pass the end ends the whole draw with
        // an error, before commit.
        const std::optional<uint32_t> last =
            next < 0 ? std::nullopt : LastCodeOf(static_cast<uint64_t>(next), request.count, request.step);
        if (!last)
            return Error{db.Display() + ": a block of " + std::to_string(request.count) +
                         " codes in steps of " + std::to_string(request.step) + " from " +
                         std::to_string(next) + " would pass the 32-bit end of series \"" + request.series +
                         "\"; nothing was drawn"};
        SerialBlock block;
        block.series = request.series;
        block.start = static_cast<uint32_t>(next);
        block.count = request.count;
        block.step = request.step;
        block.state = request.state;
        block.station = request.station;
        block.burner = burner.burner;
        block.burnerId = burner.burnerId;
        block.time = time;
        auto id = InsertBlock(db, block, time);
        if (!id) return id.error();
        block.id = *id;
        drawn.push_back(std::move(block));
        // Never stored past the end: a full series says so at its next draw.
        next = std::min(int64_t{*last} + request.step, kRollingCodeEnd);
    }
    // The counter is written once, after all blocks, inside the same transaction.
    if (Status moved =
            db.Execute("UPDATE serial_series SET next_start = $2 WHERE name = $1", {request.series, next});
        !moved)
        return moved.error();
    if (Status committed = scope.Commit(); !committed) return committed.error();
    return drawn;
}

Status ChangeState(SqlDatabase& db, int64_t blockId, std::string_view from, std::string_view to,
                   std::optional<uint32_t> used, std::string_view reason) {
    // The block is read first, so a missing id, a wrong current state or an oversized `used`
    // returns an error with no update made.
    auto rows = db.Query("SELECT " + C.List() + " FROM serial_blocks WHERE id = $1", {blockId});
    if (!rows) return rows.error();
    if (rows->empty()) return Error{db.Display() + ": no serial block " + std::to_string(blockId)};
    auto block = BlockFrom(rows->front());
    if (!block) return block.error();
    if (block->state != from)
        return Error{"serial block " + std::to_string(blockId) + " is " + block->state + ", not " +
                     std::string(from) + "; it stays as it is"};
    if (used && *used > block->count)
        return Error{"serial block " + std::to_string(blockId) + " holds " + std::to_string(block->count) +
                     " codes; it cannot have used " + std::to_string(*used)};
    // A `used` of nothing stores NULL; the change time is taken at the moment of the update.
    return db.Execute(
        "UPDATE serial_blocks SET state = $2, used = $3, reason = $4, changed = $5 WHERE id = $1",
        {blockId, std::string(to), OrNull(used), Utf8Value(reason), UtcTimestamp()});
}

// Only an issued block can be closed, and the change runs in its own write transaction.
Status CloseBlock(SqlDatabase& db, int64_t blockId, uint32_t used, std::string_view reason) {
    if (Status begun = db.BeginWrite(); !begun) return begun;
    WriteScope scope(db);
    if (Status changed = ChangeState(db, blockId, kBlockIssued, kBlockClosed, used, reason); !changed)
        return changed;
    return scope.Commit();
}

Status SettleBlock(SqlDatabase& db, int64_t blockId, std::string_view to, std::string_view reason) {
    auto state = db.Query("SELECT state FROM serial_blocks WHERE id = $1", {blockId});
    if (!state) return state.error();
    // The expected current state is held if the block is held now, else reserved. A missing block
    // falls to reserved, and ChangeState then reports it as not found.
    const bool held = !state->empty() && Text(state->front(), 0) == kBlockHeld;
    return ChangeState(db, blockId, held ? kBlockHeld : kBlockReserved, to, std::nullopt, reason);
}

Result<std::vector<SerialBlock>> Blocks(SqlDatabase& db, const std::optional<std::string>& series) {
    std::vector<SerialBlock> blocks;
    // Each visited block is copied out, and returning true keeps the walk going.
    Status read = ForEachBlock(db, series, [&blocks](const SerialBlock& block) {
        blocks.push_back(block);
        return true;
    });
    if (!read) return read.error();
    return blocks;
}

Status ForEachBlock(SqlDatabase& db, const std::optional<std::string>& series,
                    const std::function<bool(const SerialBlock&)>& visit) {
    // In pages by id, as the export reads records: PostgreSQL hands over a
    // whole answer at once.
    constexpr int64_t kPage = 10'000;
    // Keyset paging: $1 is the last id seen, $2 the page size, $3 the series when one is given.
    const std::string select = "SELECT " + C.List() + " FROM serial_blocks WHERE id > $1" +
                               (series ? " AND series = $3" : "") + " ORDER BY id LIMIT $2";
    SqlParams params{int64_t{0}, kPage};
    if (series) params.emplace_back(*series);
    SerialBlock block;
    for (;;) {
        int64_t rows = 0;
        bool stopped = false;
        std::optional<Error> bad;
        Status read = db.Each(select, params, [&](const SqlRow& row) {
            ++rows;
            // An unreadable row is kept as the error and stops this page's walk.
            if (Status made = ReadBlock(row, block); !made) return bad = made.error(), false;
            // The next page starts after the last block read.
            params[0] = block.id;
            stopped = !visit(block);
            return !stopped;
        });
        if (!read) return read;
        if (bad) return *bad;
        // A short page means the table is exhausted. Example: 25,000 blocks come as 10,000, 10,000
        // and 5,000, and the third ends it.
        if (stopped || rows < kPage) return Status::Ok();
    }
}

Result<int64_t> BlockCount(SqlDatabase& db) {
    auto rows = db.Query("SELECT COUNT(*) FROM serial_blocks");
    if (!rows) return rows.error();
    return rows->empty() ? 0 : Integer(rows->front(), 0);
}

Result<BlockExtent> BlockExtentOf(SqlDatabase& db, const std::optional<std::string>& series) {
    // One scan: measuring by reading every block first would read them twice.
    const std::string select =
        "SELECT MAX(id), MAX(code_count), MAX(LENGTH(series)), MAX(LENGTH(state)), MAX(LENGTH(station)),"
        " MAX(LENGTH(burner)) FROM serial_blocks" +
        std::string(series ? " WHERE series = $1" : "");
    auto rows = series ? db.Query(select, {*series}) : db.Query(select);
    if (!rows) return rows.error();
    if (rows->empty()) return BlockExtent{};
    const SqlRow& row = rows->front();
    // The fields follow the order of the maxima in the select.
    return BlockExtent{Integer(row, 0), Integer(row, 1), Integer(row, 2),
                       Integer(row, 3), Integer(row, 4), Integer(row, 5)};
}

Result<std::optional<SerialBlock>> LatestBlockOfBurner(SqlDatabase& db, uint32_t burnerId) {
    // Picks the newest block by id in the issued or closed state for this burner; if there is
    // none, the answer is empty.
    auto blocks =
        BlocksFrom(db.Query("SELECT " + C.List() +
                                " FROM serial_blocks WHERE burner_id = $1 AND state IN ($2, $3)"
                                " ORDER BY id DESC LIMIT 1",
                            {int64_t{burnerId}, std::string(kBlockIssued), std::string(kBlockClosed)}));
    if (!blocks) return blocks.error();
    if (blocks->empty()) return std::optional<SerialBlock>{};
    return std::optional<SerialBlock>(std::move(blocks->front()));
}

Result<std::vector<SerialBlock>> BlocksHolding(SqlDatabase& db, uint32_t code,
                                               const std::optional<std::string>& series) {
    // A block holds the code when it starts at or before it, within the widest span of any block,
    // ends at or after it, and the code lies on its step. Example: start 100, count 5, step 4
    // holds 100 to 116, so 108 matches and 110 does not.
    std::string sql = "SELECT " + C.List() +
                      " FROM serial_blocks WHERE start_code <= $1"
                      " AND start_code >= $1 - (SELECT MAX(code_count * step) FROM serial_blocks)"
                      " AND $1 <= start_code + (code_count - 1) * step AND ($1 - start_code) % step = 0";
    SqlParams params{int64_t{code}};
    if (series) {
        sql += " AND series = $2";
        params.emplace_back(*series);
    }
    // Newest blocks first, at most kMaxBlocksHolding of them.
    return BlocksFrom(db.Query(sql + " ORDER BY id DESC LIMIT " + std::to_string(kMaxBlocksHolding), params));
}

Result<std::optional<int64_t>> BlockMeeting(SqlDatabase& db, std::string_view series, uint32_t first,
                                            uint32_t last) {
    // Blocks of a series never meet, so among those starting at or before
    // `last` the one starting latest reaches furthest: one indexed look.
    auto rows = db.Query(
        "SELECT id, start_code + (code_count - 1) * step FROM serial_blocks WHERE series = $1"
        " AND start_code <= $2 ORDER BY start_code DESC LIMIT 1",
        {std::string(series), int64_t{last}});
    if (!rows) return rows.error();
    // Example: a block starting at 0 with 100 codes in steps of 1 ends at 99, so asking for 50 to
    // 60 returns its id. A last code that cannot be read is taken as kRollingCodeEnd, which counts
    // as a meeting.
    if (rows->empty() || AsInteger(rows->front().at(1)).value_or(kRollingCodeEnd) < int64_t{first})
        return std::optional<int64_t>{};
    return std::optional<int64_t>{Integer(rows->front(), 0)};
}

Result<std::vector<Overlap>> Overlaps(SqlDatabase& db) {
    // Sorted by start, a block overlaps an earlier one exactly when it starts
    // at or before the furthest last code of the blocks before it. One pass
    // in the start index's order, the furthest reach kept as it goes: a
    // window over a million blocks took seconds and held them all.
    std::vector<Overlap> overlaps;
    std::string series;
    int64_t previousId = 0, reach = 0;
    bool first = true;
    Status read = db.Each(
        "SELECT series, id, start_code, start_code + (code_count - 1) * step FROM serial_blocks"
        " ORDER BY series, start_code, id",
        {}, [&](const SqlRow& row) {
            // A series value that is not text is compared as an empty name.
            const std::string_view rowSeries =
                std::get_if<std::string>(&row.at(0)) ? std::get<std::string>(row[0]) : std::string_view();
            const int64_t id = Integer(row, 1), start = Integer(row, 2), last = Integer(row, 3);
            // The first row of each series only sets the reach: nothing before it can overlap.
            if (first || rowSeries != series) {
                series.assign(rowSeries);
                reach = last;
            } else {
                // The pair names the row just before it in start order together with this one.
                if (start <= reach) overlaps.push_back({series, previousId, id});
                reach = std::max(reach, last);
            }
            first = false;
            previousId = id;
            return true;
        });
    if (!read) return read.error();
    // Ordered by series, then by the later block's id, whatever order the scan found them in.
    std::sort(overlaps.begin(), overlaps.end(), [](const Overlap& a, const Overlap& b) {
        return std::tie(a.series, a.second) < std::tie(b.series, b.second);
    });
    return overlaps;
}

}  // namespace tovrin::production::store

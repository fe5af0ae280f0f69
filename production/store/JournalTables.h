#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"
#include "production/SerialBlocks.h"
#include "production/store/SqlDatabase.h"

// The station journal's tables: a small SQLite file of its own on each
// station (production/journal/ owns what it means).
namespace tovrin::production::store {

// The journal layout this build writes; a journal of a higher one is refused.
inline constexpr int kJournalVersion = 1;

// One entry: a record begun (its burner started) or ended, as JSON text.
struct JournalRow {
    std::string recordId;
    std::string store;  // the store it waits for
    std::string station;
    std::optional<int64_t> blockId;
    std::optional<std::string> job;
    std::string owner;  // the process that wrote it
    bool ended = false;
    std::string record;
};

// Sets how long a write waits for another process's, checks the file is
// whole, then creates the layout in an empty file; refuses a damaged file,
// another program's, or a newer layout, saying which.
Status PrepareJournal(SqlDatabase& db, int busyWaitMs);
// Writes or replaces (by record id) entries, all in one commit.
Status WriteJournalRows(SqlDatabase& db, std::span<const JournalRow> rows);
// The store's entries, oldest first.
Result<std::vector<JournalRow>> JournalRows(SqlDatabase& db, std::string_view store);
Status ForgetJournalRows(SqlDatabase& db, std::span<const std::string> recordIds);
// Entries per store: this one's, and every other's.
Result<std::pair<std::size_t, std::size_t>> JournalCounts(SqlDatabase& db, std::string_view store);
Result<std::map<std::string, std::size_t>> JournalWaitingByStation(SqlDatabase& db, std::string_view store);

// A station's reserve: blocks like `like` (series, station, count, step).
Status AddReserveRows(SqlDatabase& db, std::string_view store, const std::vector<SerialBlock>& blocks);
Result<std::size_t> ReserveRowsLeft(SqlDatabase& db, std::string_view store, const SerialBlock& like);
// n of them, lowest first, out of the journal in one commit; fewer when
// there are fewer (nothing taken then).
Result<std::vector<SerialBlock>> TakeReserveRows(SqlDatabase& db, std::string_view store,
                                                 const SerialBlock& like, std::size_t n);

}  // namespace tovrin::production::store

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/Result.h"
#include "production/OperationRecord.h"
#include "production/store/SqlDatabase.h"
#include "production/store/StationContacts.h"

// The read-only questions the line view asks, in one SQL text for both engines.
namespace tovrin::production::store {

// No page of operations holds more: a screen shows far fewer, and a larger
// answer would only let one client fill the server's memory.
inline constexpr std::size_t kMaxPageRows = 1000;

// Nor a list of stations: a store may hold thousands of names.
inline constexpr std::size_t kMaxStations = 1000;

struct StationSummary {
    std::string station;
    int64_t ok = 0;  // since the period's start
    int64_t failed = 0;
    std::optional<OperationRecord> last;  // whenever it was
    // Records the station last said its journal still held; nothing when it
    // never said (a station older than the journal).
    std::optional<int64_t> waiting;
    // Its last contact, when that is longer ago than kOfflineAfterSeconds.
    std::optional<std::string> offlineSince;
    std::vector<ReserveSummary> reserves;
};

// The first stations by name; truncated when the store holds more.
struct StationList {
    std::vector<StationSummary> stations;
    bool truncated = false;
};

// Codes of one series by what became of them. Counts are codes; next and
// left are counter values, so with a step above 1 left holds fewer codes.
struct SeriesSummary {
    std::string series;
    int64_t next = 0;
    std::string created;
    int64_t blocks = 0;
    int64_t reserved = 0;  // drawn, never confirmed (a crash mid-download)
    int64_t issued = 0;    // in blocks still open on their burner
    int64_t used = 0;      // in closed blocks, as their count used says
    int64_t voided = 0;    // in blocks whose download failed
    int64_t gap = 0;       // the unused rest of closed blocks
    int64_t left = 0;      // counter values before the 32-bit end
};

// What the alarms watch of a station that recorded since a time.
struct RecentWork {
    std::string station;
    std::string lastTime;  // of its newest operation, whenever it was
    // How many of its last `window` operations ended ok; nothing when it has fewer.
    std::optional<int64_t> okOfWindow;
};

Result<StationList> Stations(SqlDatabase& db, const std::string& since, std::size_t limit);
// Every station that recorded since a time (up to kMaxStations of them), by
// name, in one question however many there are.
Result<std::vector<RecentWork>> RecentWorks(SqlDatabase& db, const std::string& since, int64_t window);
Result<std::vector<SeriesSummary>> Series(SqlDatabase& db);

}  // namespace tovrin::production::store

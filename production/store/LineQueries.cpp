/*
 * Answers the line view's read-only questions: a page of stations with their outcomes, journal
 * contacts, reserves and newest operation; the stations active since a time with their recent ok
 * share; and every series with its codes counted by state. Stations first picks the names, then
 * fills one StationSummary per name from separate queries keyed by name in a std::map, whose order
 * becomes the order returned. RecentWorks and Series each run one SQL question and read its rows
 * by column position.
 */
#include "production/store/LineQueries.h"

#include <algorithm>
#include <map>

#include "production/SerialBlocks.h"
#include "production/store/Operations.h"
#include "production/store/RunningCounts.h"
#include "production/store/SeriesBlocks.h"
#include "production/store/SqlParts.h"

namespace tovrin::production::store {
namespace {

// The first stations that ever recorded, found by skipping through the
// station index rather than reading a million rows; one more than asked
// for tells whether there are more.
Result<std::vector<std::string>> FirstStations(SqlDatabase& db, std::size_t limit) {
    // For limit 2 and stations a, b, c, d the walk yields a, b, c and stops, since n has passed 2;
    // the third name tells the caller the list is truncated. On an empty table MIN gives NULL and
    // no name comes back.
    return Names(db.Query(
        "WITH RECURSIVE s (station, n) AS (SELECT MIN(station), 1 FROM operations UNION ALL"
        " SELECT (SELECT MIN(station) FROM operations WHERE station > s.station), s.n + 1 FROM s"
        " WHERE s.station IS NOT NULL AND s.n <= $1) SELECT station FROM s WHERE station IS NOT NULL",
        {static_cast<int64_t>(limit)}));
}

Status CountOutcomes(SqlDatabase& db, const std::string& since,
                     std::map<std::string, StationSummary>& byName) {
    // Yields counts every station since the time; only the stations of this page are kept.
    auto yields = Yields(db, since);
    if (!yields) return yields.error();
    for (const StationYield& y : *yields) {
        auto at = byName.find(y.station);
        if (at == byName.end()) continue;
        at->second.ok += y.ok;
        at->second.failed += y.failed;
    }
    return Status::Ok();
}

// What each station last said of its journal, and the blocks it holds.
Status AddContacts(SqlDatabase& db, const std::string& first, const std::string& last,
                   std::map<std::string, StationSummary>& byName) {
    auto contacts = StationContacts(db, first, last);
    if (!contacts) return contacts.error();
    auto reserves = StationReserves(db, first, last);
    if (!reserves) return reserves.error();
    // Contact times are compared with the cutoff as text, so both must be written in one timestamp
    // form for the order to hold.
    const std::string offline = OfflineBefore();
    for (auto& [name, summary] : byName) {
        if (auto told = contacts->find(name); told != contacts->end()) {
            // A station with no contact keeps waiting and offlineSince empty.
            summary.waiting = told->second.waiting;
            if (told->second.contact < offline) summary.offlineSince = told->second.contact;
        }
        if (auto held = reserves->find(name); held != reserves->end()) summary.reserves = held->second;
    }
    return Status::Ok();
}

}  // namespace

Result<StationList> Stations(SqlDatabase& db, const std::string& since, std::size_t limit) {
    // A limit of 0 asks for one station; one above kMaxStations is cut to it.
    limit = std::clamp<std::size_t>(limit, 1, kMaxStations);
    auto names = FirstStations(db, limit);
    if (!names) return names.error();
    StationList list;
    list.truncated = names->size() > limit;
    if (list.truncated) names->resize(limit);
    if (names->empty()) return list;
    std::map<std::string, StationSummary> byName;
    for (const std::string& name : *names) byName[name].station = name;
    if (Status counted = CountOutcomes(db, since, byName); !counted) return counted.error();
    // The first and last names bound the contact and reserve queries to this page's range of
    // names.
    if (Status told = AddContacts(db, names->front(), names->back(), byName); !told) return told.error();
    auto newest = NewestOfStations(db, *names);
    if (!newest) return newest.error();
    for (OperationRecord& last : *newest)
        if (auto at = byName.find(last.station); at != byName.end()) at->second.last = std::move(last);
    // Stations come out in the map's byte order of names.
    for (auto& [name, summary] : byName) list.stations.push_back(std::move(summary));
    return list;
}

Result<std::vector<RecentWork>> RecentWorks(SqlDatabase& db, const std::string& since, int64_t window) {
    // The period's stations from the time index (grouped by outcome first,
    // or SQLite walks a whole station index instead); then each one's newest
    // operation and last `window` ones from the station index, so only the
    // window's rows are read. A window function would number every record
    // a station ever made.
    const int64_t last = std::max<int64_t>(window, 1);
    const std::string newest = "FROM operations WHERE operations.station = active.station ORDER BY id DESC";
    // Parameters: $1 the time, $2 the station cap, $3 the window's last offset, $4 the window, $5
    // the ok outcome. The id at offset window-1 exists only when a station has at least window
    // operations; with window 20 and 15 operations it is NULL, and okOfWindow stays empty, as the
    // loop below checks.
    auto rows = db.Query(
        "WITH active (station) AS (SELECT DISTINCT station FROM (SELECT station FROM operations"
        " WHERE recorded >= $1 GROUP BY outcome, station) AS period ORDER BY station LIMIT $2)"
        " SELECT station, (SELECT recorded " +
            newest + " LIMIT 1), (SELECT id " + newest +
            " LIMIT 1 OFFSET $3), (SELECT COUNT(*) FROM (SELECT outcome " + newest +
            " LIMIT $4) AS recent WHERE outcome = $5) FROM active",
        {since, static_cast<int64_t>(kMaxStations), last - 1, last, std::string(kOutcomeOk)});
    if (!rows) return rows.error();
    std::vector<RecentWork> works;
    for (const SqlRow& row : *rows) {
        if (row.size() < 4) return Error{"a station's recent work of the wrong shape"};
        RecentWork work{Text(row, 0), Text(row, 1), std::nullopt};
        if (AsInteger(row[2])) work.okOfWindow = Integer(row, 3);
        works.push_back(std::move(work));
    }
    // By name as bytes, whatever order the engine's collation gives.
    std::sort(works.begin(), works.end(),
              [](const RecentWork& a, const RecentWork& b) { return a.station < b.station; });
    return works;
}

Result<std::vector<SeriesSummary>> Series(SqlDatabase& db) {
    // The left join keeps a series without blocks, with zeros for all its counts.
    auto rows = db.Query(
        "SELECT s.name, s.next_start, s.created, COALESCE(b.blocks, 0), COALESCE(b.reserved, 0),"
        " COALESCE(b.issued, 0), COALESCE(b.used, 0), COALESCE(b.voided, 0), COALESCE(b.gap, 0)"
        " FROM serial_series s LEFT JOIN (" +
        SeriesCountsSql() + ") b ON b.name = s.name ORDER BY s.name");
    if (!rows) return rows.error();
    std::vector<SeriesSummary> series;
    for (const SqlRow& row : *rows) {
        if (row.size() < 9) return Error{"a series row of the wrong shape"};
        SeriesSummary s;
        s.series = Text(row, 0);
        // next is clamped to 0..kRollingCodeEnd, so left is never negative; a series at the end
        // has left 0.
        s.next = std::clamp<int64_t>(Integer(row, 1), 0, kRollingCodeEnd);
        s.created = Text(row, 2);
        s.blocks = Integer(row, 3);
        s.reserved = Integer(row, 4);
        s.issued = Integer(row, 5);
        s.used = Integer(row, 6);
        s.voided = Integer(row, 7);
        s.gap = Integer(row, 8);
        s.left = kRollingCodeEnd - s.next;
        series.push_back(std::move(s));
    }
    return series;
}

}  // namespace tovrin::production::store

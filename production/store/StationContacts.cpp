/*
 * Records and reads what stations report. NoteStationContact keeps one row per station, written in
 * its own unsynced transaction. StationContacts and StationReserves read the rows of a name range
 * into maps keyed by station. OfflineBefore gives the cutoff before which a last contact counts as
 * offline.
 */
#include "production/store/StationContacts.h"

#include <ctime>

#include "production/OperationRecord.h"
#include "production/SerialBlocks.h"
#include "production/store/SqlParts.h"
#include "production/store/StationName.h"

namespace tovrin::production::store {

Status NoteStationContact(SqlDatabase& db, std::string_view station, int64_t waiting) {
    // A name that is too long is refused before any transaction begins.
    if (Status named = CheckStationName(station); !named) return named;
    if (Status begun = db.BeginUnsyncedWrite(); !begun) return begun;
    WriteScope scope(db);
    // The upsert keeps one row per station: a second contact overwrites waiting and contact in
    // place, so waiting 5 followed by waiting 2 leaves 2.
    Status noted = db.Execute(
        "INSERT INTO station_contacts (station, waiting, contact) VALUES ($1, $2, $3)"
        " ON CONFLICT (station) DO UPDATE SET waiting = excluded.waiting, contact = excluded.contact",
        {Utf8Value(station), waiting, UtcTimestamp()});
    if (!noted) return noted;
    // A contact lost to a power cut is noted again at the station's next gang.
    return scope.Commit();
}

Result<std::map<std::string, StationContact>> StationContacts(SqlDatabase& db, const std::string& first,
                                                              const std::string& last) {
    // Both bounds are inclusive and compared as text, so first "A" and last "B" takes "A1" but not
    // "B1".
    auto rows = db.Query(
        "SELECT station, waiting, contact FROM station_contacts WHERE station >= $1 AND station <= $2",
        {first, last});
    if (!rows) return rows.error();
    std::map<std::string, StationContact> contacts;
    for (const SqlRow& row : *rows) {
        // A short row fails the whole read rather than being read past its end.
        if (row.size() < 3) return Error{"a contact row of the wrong shape"};
        contacts[Text(row, 0)] = {Integer(row, 1), Text(row, 2)};
    }
    return contacts;
}

Result<std::map<std::string, std::vector<ReserveSummary>>> StationReserves(SqlDatabase& db,
                                                                           const std::string& first,
                                                                           const std::string& last) {
    // Only held blocks count. Grouping gives, per station and series, the number of blocks and the
    // sum of their code_count.
    auto rows = db.Query(
        "SELECT station, series, COUNT(*), SUM(code_count) FROM serial_blocks WHERE state = $1"
        " AND station >= $2 AND station <= $3 GROUP BY station, series ORDER BY station, series",
        {std::string(kBlockHeld), first, last});
    if (!rows) return rows.error();
    std::map<std::string, std::vector<ReserveSummary>> reserves;
    for (const SqlRow& row : *rows) {
        if (row.size() < 4) return Error{"a reserve row of the wrong shape"};
        // Rows come ordered by station and then series, so each station's vector lists its series
        // in order.
        reserves[Text(row, 0)].push_back({Text(row, 1), Integer(row, 2), Integer(row, 3)});
    }
    return reserves;
}

std::string OfflineBefore() {
    // This is ten minutes before now, in UTC: at 12:10:00Z it gives "...T12:00:00Z". Fixed-width
    // text like this sorts in time order.
    const std::time_t then = std::time(nullptr) - kOfflineAfterSeconds;
    std::tm utc{};
    gmtime_r(&then, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace tovrin::production::store

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"
#include "production/store/SqlDatabase.h"

// What stations tell the store of themselves at each delivery: the
// station_contacts table, and the blocks they hold in reserve.
namespace tovrin::production::store {

// A station not heard from for this long is offline since its last contact.
inline constexpr int64_t kOfflineAfterSeconds = 10 * 60;

struct StationContact {
    int64_t waiting = 0;  // records it still held in its journal
    std::string contact;  // UTC, when it said so
};

// A station's blocks held in reserve, per series.
struct ReserveSummary {
    std::string series;
    int64_t blocks = 0;
    int64_t codesLeft = 0;
};

// Stores what the station last said, in its own small transaction.
Status NoteStationContact(SqlDatabase& db, std::string_view station, int64_t waiting);
// The contacts and reserves of the stations from first to last by name.
Result<std::map<std::string, StationContact>> StationContacts(SqlDatabase& db, const std::string& first,
                                                              const std::string& last);
Result<std::map<std::string, std::vector<ReserveSummary>>> StationReserves(SqlDatabase& db,
                                                                           const std::string& first,
                                                                           const std::string& last);
// The time kOfflineAfterSeconds before now, as the store writes times.
std::string OfflineBefore();

}  // namespace tovrin::production::store

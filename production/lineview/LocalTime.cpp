/*
 * Maps UTC seconds onto the zone's days and hours, asking the zone only for offsets at moments and
 * for the UTC of a local time.
 */
#include "production/lineview/LocalTime.h"

#include <algorithm>

#include "platform/zone/CivilTime.h"

namespace tovrin::production::lineview {

int64_t StartOfToday(const zone::TimeZone& zone, int64_t now) {
    // Shift to local time, keep the civil date, zero the clock, then map local midnight back to
    // UTC.
    zone::CivilTime today = zone::CivilFromSeconds(now + zone.OffsetAt(now));
    today.hour = today.minute = today.second = 0;
    return zone.UtcOfLocal(zone::SecondsFromCivil(today));
}

std::string ZonedText(const zone::TimeZone& zone, int64_t utcSeconds) {
    return zone::FormatWithOffset(utcSeconds, zone.OffsetAt(utcSeconds));
}

int64_t LocalHourStart(const zone::TimeZone& zone, int64_t utcSeconds) {
    const int offset = zone.OffsetAt(utcSeconds);
    // The double modulo keeps the remainder in 0..3599 before 1970: a local time of -1 gives 3599,
    // so start lands 3599 seconds earlier.
    const int64_t start = utcSeconds - ((utcSeconds + offset) % 3600 + 3600) % 3600;
    if (zone.OffsetAt(start) == offset) return start;
    // The offset changed within the hour: the change is found to the second,
    // as a zone's transitions are only known by asking at moments.
    int64_t before = start, from = utcSeconds;
    // Bisection keeps before at the old offset and from at the current one until they are one
    // second apart; from is then the change's first second.
    while (from - before > 1) {
        const int64_t middle = before + (from - before) / 2;
        (zone.OffsetAt(middle) == offset ? from : before) = middle;
    }
    return from;
}

std::vector<int64_t> LastLocalHours(const zone::TimeZone& zone, int hours, int64_t now) {
    std::vector<int64_t> starts{LocalHourStart(zone, now)};
    while (static_cast<int>(starts.size()) < hours) starts.push_back(LocalHourStart(zone, starts.back() - 1));
    std::reverse(starts.begin(), starts.end());
    return starts;
}

}  // namespace tovrin::production::lineview

#include "production/lineview/LocalTime.h"

#include "platform/zone/CivilTime.h"

namespace tovrin::production::lineview {

int64_t StartOfToday(const zone::TimeZone& zone, int64_t now) {
    zone::CivilTime today = zone::CivilFromSeconds(now + zone.OffsetAt(now));
    today.hour = today.minute = today.second = 0;
    return zone.UtcOfLocal(zone::SecondsFromCivil(today));
}

std::string ZonedText(const zone::TimeZone& zone, int64_t utcSeconds) {
    return zone::FormatWithOffset(utcSeconds, zone.OffsetAt(utcSeconds));
}

std::vector<std::string> LastHours(int hours, int64_t now, int64_t& sinceUtc) {
    std::vector<std::string> list;
    const int64_t thisHour = now - (now % 3600 + 3600) % 3600;
    for (int i = hours - 1; i >= 0; --i)
        list.push_back(zone::FormatWithOffset(thisHour - i * 3600, 0).substr(0, 13));
    sinceUtc = thisHour - int64_t{hours - 1} * 3600;
    return list;
}

}  // namespace tovrin::production::lineview

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/Result.h"
#include "platform/zone/TimeZone.h"

namespace tovrin::production::store {

// The forms a time in a question (history --since, the line view's since
// and until) may take, as the refusal lists them.
inline constexpr std::string_view kQueryTimeForms =
    "a time with its offset from UTC such as 2026-12-13T16:00:00+08:00 or 2026-12-13T08:00:00Z, "
    "a local time such as 2026-12-13T16:00 or 2026-12-13 16:00:00, a date 2026-12-13 (from its "
    "start), or a time ago such as 30m, 24h or 7d";

// A `since` may run this far ahead of the clock (clocks of two machines
// differ a little) before it is refused as a time in the future.
inline constexpr int64_t kClockSkewSeconds = 300;

// What a question's times are read against: the moment now, and the zone
// whose local times are meant where no offset is given.
struct QueryClock {
    int64_t now = 0;  // seconds since 1970, UTC
    const zone::TimeZone* zone = nullptr;
};

// The clock now, in a zone.
QueryClock ClockNow(const zone::TimeZone& zone);

// The moment a question names, in seconds since 1970 UTC; impossible dates
// and times, and every other form, are refused with kQueryTimeForms.
Result<int64_t> ParseQueryMoment(std::string_view text, const QueryClock& clock);

// A moment as the store's times compare with it: 2026-12-13T08:00:00Z.
std::string StoreTimeText(int64_t utcSeconds);

// ParseQueryMoment as the store's text.
Result<std::string> ParseQueryTime(std::string_view text, const QueryClock& clock);

// As ParseQueryTime, and a time beyond now (and the clocks' skew) is refused:
// asking for what happens from tomorrow on is a typing slip, not an empty list.
Result<std::string> ParseSinceTime(std::string_view text, const QueryClock& clock);

}  // namespace tovrin::production::store

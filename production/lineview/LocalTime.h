#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/zone/TimeZone.h"

namespace tovrin::production::lineview {

// The start of today in a zone, in seconds since 1970 UTC.
int64_t StartOfToday(const zone::TimeZone& zone, int64_t now);

// A moment as the API writes it: in the zone, with its offset.
std::string ZonedText(const zone::TimeZone& zone, int64_t utcSeconds);

// The last `hours` hours, oldest first, as the store keys them (UTC,
// 2026-12-13T08); sinceUtc becomes the first one's start.
std::vector<std::string> LastHours(int hours, int64_t now, int64_t& sinceUtc);

}  // namespace tovrin::production::lineview

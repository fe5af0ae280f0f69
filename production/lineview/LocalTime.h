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

// The start of the zone's hour that holds a moment, in seconds since 1970
// UTC. Where the offset changes by part of an hour, the part from the change
// on is an hour of its own.
int64_t LocalHourStart(const zone::TimeZone& zone, int64_t utcSeconds);

// The starts of the last `hours` hours of the zone's clock, oldest first, the
// last one holding now. An hour the clock repeats is there twice and one it
// skips is not, so each is as long as the time it took.
std::vector<int64_t> LastLocalHours(const zone::TimeZone& zone, int hours, int64_t now);

}  // namespace tovrin::production::lineview

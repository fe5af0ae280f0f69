#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace tovrin::production::lineview {

// A moment in UTC, as strftime writes it with this format.
std::string FormatUtc(std::time_t at, const char* format);

// Midnight of today, UTC, in ISO 8601.
std::string StartOfTodayUtc();

// The last `hours` hours, oldest first, as 2026-12-13T08; since becomes the
// first one's start in ISO 8601.
std::vector<std::string> LastHours(int hours, std::string& since);

}  // namespace tovrin::production::lineview

/*
 * Formats system-clock times in UTC with strftime, and builds from them the start of today and
 * labels for recent hours.
 */
#include "production/lineview/UtcTime.h"

namespace tovrin::production::lineview {

std::string FormatUtc(std::time_t at, const char* format) {
    std::tm utc{};
    gmtime_r(&at, &utc);
    char text[40];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

std::string StartOfTodayUtc() {
    return FormatUtc(std::time(nullptr), "%Y-%m-%dT00:00:00Z");
}

std::vector<std::string> LastHours(int hours, std::string& since) {
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> list;
    // Labels run oldest first. Example: hours 3 at 10:25 UTC gives 08, 09 and 10 of that day, and
    // since becomes the 08 label followed by :00:00Z.
    for (int i = hours - 1; i >= 0; --i) list.push_back(FormatUtc(now - i * 3600, "%Y-%m-%dT%H"));
    since = list.front() + ":00:00Z";
    return list;
}

}  // namespace tovrin::production::lineview

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"

namespace tovrin::zone {

// The system's zone database (package tzdata).
inline constexpr std::string_view kZoneFolder = "/usr/share/zoneinfo";
// A zone file is a few kilobytes; anything much larger is not one.
inline constexpr std::size_t kMaxZoneFileBytes = 256 * 1024;

// The rule a zone file's footer gives for times after its last transition:
// standard time, and optionally daylight time between two yearly moments.
struct YearlyRule {
    int standardOffset = 0;  // seconds east of UTC
    std::optional<int> daylightOffset;
    // Month, week (1 to 5, 5 the last), weekday (0 Sunday) and local time of day.
    struct Moment {
        int month = 0, week = 0, weekday = 0, seconds = 7200;
    };
    Moment start, end;
};

// A time zone as the system's TZif files describe it: the offset from UTC
// at any moment, and the moment a local time names.
class TimeZone {
public:
    static TimeZone Utc();
    // Area/City, as in /usr/share/zoneinfo; refused when unknown, with why.
    static Result<TimeZone> Named(std::string_view name);
    // The zone TZ names, else /etc/localtime's, else UTC.
    static TimeZone Local();
    // The bytes of a TZif file (versions 1 to 4), bounds checked.
    static Result<TimeZone> FromTzif(std::span<const uint8_t> bytes, std::string name);

    const std::string& Name() const { return name_; }
    // Seconds east of UTC at a moment.
    int OffsetAt(int64_t utcSeconds) const;
    // The moment a local time (seconds since 1970 read as if UTC) names; in a
    // gap or an overlap, the reading with the offset in force just before.
    int64_t UtcOfLocal(int64_t localSeconds) const;

private:
    std::string name_ = "UTC";
    std::vector<int64_t> transitions_;  // ascending
    std::vector<int> offsets_;          // in force from each transition on
    int initialOffset_ = 0;
    std::optional<YearlyRule> rule_;
};

// The rule of a POSIX TZ string such as CET-1CEST,M3.5.0,M10.5.0/3, or
// nothing when it takes a form zone files do not use.
std::optional<YearlyRule> ParseYearlyRule(std::string_view text);

// Offset of a yearly rule at a moment.
int OffsetByRule(const YearlyRule& rule, int64_t utcSeconds);

}  // namespace tovrin::zone

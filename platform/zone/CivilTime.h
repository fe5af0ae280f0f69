#pragma once

#include <cstdint>
#include <string>

namespace tovrin::zone {

// A date and time of day on the proleptic Gregorian calendar.
struct CivilTime {
    int64_t year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

bool IsLeapYear(int64_t year);
int DaysInMonth(int64_t year, int month);

// Seconds since 1970-01-01T00:00:00 of a civil time (in whatever zone it is read).
int64_t SecondsFromCivil(const CivilTime& civil);
CivilTime CivilFromSeconds(int64_t seconds);

// 2026-12-13T16:00:00+08:00, or ...Z when the offset is 0; years outside
// 0000-9999 are clamped to them.
std::string FormatWithOffset(int64_t utcSeconds, int offsetSeconds);

// +08:00, -05:30 or Z.
std::string OffsetText(int offsetSeconds);

}  // namespace tovrin::zone

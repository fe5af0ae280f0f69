/*
 * Converts between seconds since 1970 and proleptic Gregorian dates, and writes moments as ISO
 * 8601 text with an offset. Days are counted in 400-year eras of 146097 days whose years start on
 * 1 March, so the leap day comes last in its year. The seconds within a day are split off with a
 * flooring division, so times before 1970 fall on the right day.
 */
#include "platform/zone/CivilTime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tovrin::zone {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as the last months of the year before, so 2024-02-29 is read as
    // the twelfth month of 2023.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // The constant shifts the count so that 1970-01-01 gives 0.
    return era * 146097 + dayOfEra - 719468;
}

int64_t FloorDiv(int64_t a, int64_t b) {
    // Rounds down, not toward zero: -1 second gives day -1, so rest stays between 0 and 86399.
    return a >= 0 ? a / b : (a - b + 1) / b;
}

}  // namespace

bool IsLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int64_t SecondsFromCivil(const CivilTime& c) {
    return DaysFromCivil(c.year, c.month, c.day) * kSecondsPerDay + c.hour * 3600 + c.minute * 60 + c.second;
}

CivilTime CivilFromSeconds(int64_t seconds) {
    int64_t z = FloorDiv(seconds, kSecondsPerDay);
    const int64_t rest = seconds - z * kSecondsPerDay;
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    CivilTime c;
    c.day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // The computed year began in March, so January and February belong to the next calendar year.
    c.year = yearOfEra + era * 400 + (c.month <= 2);
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest / 60 % 60);
    c.second = static_cast<int>(rest % 60);
    return c;
}

std::string OffsetText(int offsetSeconds) {
    if (offsetSeconds == 0) return "Z";
    // Seconds of an offset are dropped; -19800 gives 330 minutes and "-05:30".
    const int minutes = std::abs(offsetSeconds) / 60;
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d:%02d", offsetSeconds < 0 ? '-' : '+', minutes / 60 % 100,
                  minutes % 60);
    return text;
}

std::string FormatWithOffset(int64_t utcSeconds, int offsetSeconds) {
    const CivilTime c = CivilFromSeconds(utcSeconds + offsetSeconds);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d",
                  static_cast<int>(std::clamp<int64_t>(c.year, 0, 9999)), c.month, c.day, c.hour, c.minute,
                  c.second);
    return text + OffsetText(offsetSeconds);
}

}  // namespace tovrin::zone

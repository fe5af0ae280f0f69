/*
 * Parses the POSIX TZ string of a zone file's footer into a YearlyRule and evaluates it. A Cursor
 * walks the text while Name, Clock and Moment take, in order, the standard name and offset, then
 * optionally a daylight name, offset and two Mm.w.d[/time] moments. Any other form, including
 * Julian day forms, gives nothing. OffsetByRule turns both moments of the time's year into UTC and
 * checks on which side of them the time lies.
 */
#include <cctype>

#include "platform/zone/CivilTime.h"
#include "platform/zone/TimeZone.h"

namespace tovrin::zone {
namespace {

// Cursor over a POSIX TZ string; every read fails rather than run past it.
struct Cursor {
    std::string_view text;
    std::size_t at = 0;
    bool Done() const { return at >= text.size(); }
    char Peek() const { return Done() ? '\0' : text[at]; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++at;
        return true;
    }
    std::optional<int> Number(int most) {
        int value = 0;
        const std::size_t from = at;
        // At most three digits are read, so the value cannot overflow an int; a number above
        // `most` fails.
        while (!Done() && std::isdigit(static_cast<unsigned char>(text[at])) && at - from < 3)
            value = value * 10 + (text[at++] - '0');
        if (at == from || value > most) return std::nullopt;
        return value;
    }
};

bool Name(Cursor& in) {
    // A quoted name such as <+08> may hold signs and digits, and must close with '>'.
    if (in.Take('<')) {
        while (!in.Done() && in.Peek() != '>') ++in.at;
        return in.Take('>');
    }
    const std::size_t from = in.at;
    while (std::isalpha(static_cast<unsigned char>(in.Peek()))) ++in.at;
    // An unquoted name needs at least three letters.
    return in.at - from >= 3;
}

// [+-]hh[:mm[:ss]] in seconds, as written (POSIX offsets count west).
std::optional<int> Clock(Cursor& in, int mostHours) {
    int sign = 1;
    if (in.Take('-'))
        sign = -1;
    else
        in.Take('+');
    const auto hours = in.Number(mostHours);
    if (!hours) return std::nullopt;
    int seconds = *hours * 3600;
    for (int unit : {60, 1}) {
        if (!in.Take(':')) break;
        const auto part = in.Number(59);
        if (!part) return std::nullopt;
        seconds += *part * unit;
    }
    return sign * seconds;
}

std::optional<YearlyRule::Moment> Moment(Cursor& in) {
    if (!in.Take(',') || !in.Take('M')) return std::nullopt;
    YearlyRule::Moment m;
    const auto month = in.Number(12);
    if (!month || *month < 1 || !in.Take('.')) return std::nullopt;
    const auto week = in.Number(5);
    if (!week || *week < 1 || !in.Take('.')) return std::nullopt;
    const auto weekday = in.Number(6);
    if (!weekday) return std::nullopt;
    m.month = *month;
    m.week = *week;
    m.weekday = *weekday;
    if (in.Take('/')) {
        // A time of day up to 167 hours, of either sign, is accepted and added to midnight of the
        // chosen day.
        const auto time = Clock(in, 167);
        if (!time) return std::nullopt;
        m.seconds = *time;
    }
    return m;
}

// The local moment a rule names in a year, in seconds since 1970 read as UTC.
int64_t LocalMoment(int64_t year, const YearlyRule::Moment& m) {
    // Day number of the month's first day; 1970-01-01 was a Thursday, so (days + 4) mod 7 gives
    // the weekday with Sunday as 0, and the double mod keeps it non-negative before 1970.
    const int64_t first = SecondsFromCivil({year, m.month, 1, 0, 0, 0}) / 86400;
    const int firstWeekday = static_cast<int>(((first + 4) % 7 + 7) % 7);
    // Example: M3.5.0 in 2025. March 1 is a Saturday (6), so the first Sunday is day 2, and week 5
    // gives day 30, which fits in 31 days.
    int day = 1 + (m.weekday - firstWeekday + 7) % 7 + (m.week - 1) * 7;
    while (day > DaysInMonth(year, m.month)) day -= 7;
    return SecondsFromCivil({year, m.month, day, 0, 0, 0}) + m.seconds;
}

}  // namespace

std::optional<YearlyRule> ParseYearlyRule(std::string_view text) {
    Cursor in{text};
    YearlyRule rule;
    if (!Name(in)) return std::nullopt;
    const auto standard = Clock(in, 24);
    if (!standard) return std::nullopt;
    // Example: CET-1 gives -3600 from Clock, stored as +3600 east of UTC.
    rule.standardOffset = -*standard;
    if (in.Done()) return rule;
    if (!Name(in)) return std::nullopt;
    // Without its own offset, daylight time is one hour ahead of standard time.
    rule.daylightOffset = rule.standardOffset + 3600;
    if (in.Peek() != ',') {
        const auto daylight = Clock(in, 24);
        if (!daylight) return std::nullopt;
        rule.daylightOffset = -*daylight;
    }
    const auto start = Moment(in), end = Moment(in);
    if (!start || !end || !in.Done()) return std::nullopt;
    rule.start = *start;
    rule.end = *end;
    return rule;
}

int OffsetByRule(const YearlyRule& rule, int64_t utcSeconds) {
    if (!rule.daylightOffset) return rule.standardOffset;
    // The year is taken in standard local time; both moments of that year are compared with the
    // time.
    const int64_t year = CivilFromSeconds(utcSeconds + rule.standardOffset).year;
    // The start is written in standard time and the end in daylight time, so each is turned into
    // UTC with its own offset.
    const int64_t start = LocalMoment(year, rule.start) - rule.standardOffset;
    const int64_t end = LocalMoment(year, rule.end) - *rule.daylightOffset;
    const bool daylight =
        start < end ? (utcSeconds >= start && utcSeconds < end) : !(utcSeconds >= end && utcSeconds < start);
    return daylight ? *rule.daylightOffset : rule.standardOffset;
}

}  // namespace tovrin::zone

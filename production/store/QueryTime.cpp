/*
 * Turns the times a user gives a query into epoch seconds and into the store's UTC text. A time is
 * either an age before the clock's now, such as 30m, 24h or 7d, or a date with an optional time of
 * day and offset; without an offset it is read in the clock's zone, or in UTC when the clock has
 * none. A since-time is also refused past now plus the allowed skew, and every refusal quotes the
 * input through Shown.
 */
#include "production/store/QueryTime.h"

#include <ctime>
#include <limits>
#include <optional>

#include "platform/zone/CivilTime.h"

namespace tovrin::production::store {
namespace {

// Largest age accepted: 100 × 366 × 86400 = 3,162,240,000 seconds, so 999999d is refused.
constexpr int64_t kMostAgoSeconds = int64_t{100} * 366 * 86400;
constexpr std::size_t kShownBytes = 40;

// The digits at text[at, at + count) as a number, or nothing.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
    // A span past the end gives nothing instead of reading beyond text; callers ask for at most
    // six digits, which fit an int.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::string Shown(std::string_view text) {
    std::string shown;
    // Bytes outside 0x20 to 0x7E and the double quote become '?', keeping the quoted text on one
    // printable line.
    for (char c : text.substr(0, kShownBytes)) shown += (c >= 0x20 && c < 0x7F && c != '"') ? c : '?';
    return "\"" + shown + (text.size() > kShownBytes ? "..." : "") + "\"";
}

Error Refused(std::string_view text) {
    return Error{Shown(text) + " is not a time: give " + std::string(kQueryTimeForms)};
}

// 30m, 24h, 7d: that long before now.
std::optional<int64_t> Ago(std::string_view text, int64_t now) {
    // Two to seven bytes leave one to six digits before the unit: "24h" gives 24 × 3600 = 86400,
    // so now − 86400; an unknown unit gives 0 seconds and is refused.
    if (text.size() < 2 || text.size() > 7) return std::nullopt;
    const auto amount = Digits(text, 0, text.size() - 1);
    const char unit = text.back();
    const int64_t seconds = unit == 'm' ? 60 : unit == 'h' ? 3600 : unit == 'd' ? 86400 : 0;
    if (!amount || seconds == 0 || *amount * seconds > kMostAgoSeconds) return std::nullopt;
    return now - *amount * seconds;
}

// What Offset gives for a time written without one.
constexpr int kNoOffset = std::numeric_limits<int>::min();

// Z, +08:00, +0800 or -05 as seconds east; kNoOffset for no offset at all.
std::optional<int> Offset(std::string_view zone) {
    // The sentinel keeps a missing offset apart from "Z": returning 0 would read the time as UTC
    // instead of in the clock's zone.
    if (zone.empty()) return kNoOffset;
    if (zone == "Z" || zone == "z") return 0;
    if (zone[0] != '+' && zone[0] != '-') return std::nullopt;
    const auto hours = Digits(zone, 1, 2);
    std::optional<int> minutes = 0;
    // Length picks the form: +08:00 (6 with a colon), +0800 (5), or -05 (3, minutes 0, giving
    // −18000); any other length is refused.
    if (zone.size() == 6 && zone[3] == ':')
        minutes = Digits(zone, 4, 2);
    else if (zone.size() == 5)
        minutes = Digits(zone, 3, 2);
    else if (zone.size() != 3)
        return std::nullopt;
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    return (zone[0] == '+' ? 1 : -1) * (*hours * 3600 + *minutes * 60);
}

// HH:MM[:SS[.fraction]] at text's start; the rest is the offset.
std::optional<std::size_t> TimeOfDay(std::string_view text, zone::CivilTime& civil) {
    const auto hour = Digits(text, 0, 2), minute = Digits(text, 3, 2);
    if (!hour || !minute || text.size() < 5 || text[2] != ':' || *hour > 23 || *minute > 59)
        return std::nullopt;
    civil.hour = *hour;
    civil.minute = *minute;
    // Without seconds the offset starts at byte 5, as in 08:30Z.
    if (text.size() == 5 || text[5] != ':') return 5;
    const auto second = Digits(text, 6, 2);
    if (!second || *second > 59) return std::nullopt;
    civil.second = *second;
    std::size_t end = 8;
    if (end < text.size() && (text[end] == '.' || text[end] == ',')) {
        // The fraction is skipped, not stored; at most nine digits are taken, so a tenth is left
        // for Offset, which refuses it.
        const std::size_t from = ++end;
        while (end < text.size() && end - from < 9 && text[end] >= '0' && text[end] <= '9') ++end;
        if (end == from) return std::nullopt;
    }
    return end;
}

}  // namespace

QueryClock ClockNow(const zone::TimeZone& zone) {
    // The clock keeps the zone's address, so the zone must outlive the clock.
    return {static_cast<int64_t>(std::time(nullptr)), &zone};
}

Result<int64_t> ParseQueryMoment(std::string_view text, const QueryClock& clock) {
    if (auto ago = Ago(text, clock.now)) return *ago;
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    // Digits checks bounds itself, so the length test may follow it; day is checked against the
    // month, so 2023-02-29 is refused.
    if (text.size() < 10 || !year || !month || !day || text[4] != '-' || text[7] != '-' || *month < 1 ||
        *month > 12 || *day < 1 || *day > zone::DaysInMonth(*year, *month))
        return Refused(text);
    zone::CivilTime civil{*year, *month, *day, 0, 0, 0};
    std::optional<int> offset;
    if (text.size() > 10) {
        if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') return Refused(text);
        const auto end = TimeOfDay(text.substr(11), civil);
        if (!end) return Refused(text);
        const auto given = Offset(text.substr(11 + *end));
        if (!given) return Refused(text);
        if (*given != kNoOffset) offset = *given;
    }
    const int64_t local = zone::SecondsFromCivil(civil);
    const zone::TimeZone utc = zone::TimeZone::Utc();
    // An explicit offset is exact: 2024-01-01T08:00+08:00 gives local 08:00 minus 28800 seconds,
    // midnight UTC; otherwise the clock's zone, or UTC, maps the local time.
    const int64_t moment = offset ? local - *offset : (clock.zone ? clock.zone : &utc)->UtcOfLocal(local);
    // Moments before 1970 or past year 9999 are refused.
    if (moment < 0 || zone::CivilFromSeconds(moment).year > 9999) return Refused(text);
    return moment;
}

std::string StoreTimeText(int64_t utcSeconds) {
    return zone::FormatWithOffset(utcSeconds, 0);
}

Result<std::string> ParseQueryTime(std::string_view text, const QueryClock& clock) {
    auto moment = ParseQueryMoment(text, clock);
    if (!moment) return moment.error();
    return StoreTimeText(*moment);
}

Result<std::string> ParseSinceTime(std::string_view text, const QueryClock& clock) {
    auto moment = ParseQueryMoment(text, clock);
    if (!moment) return moment.error();
    // The error shows now with the clock zone's offset at that moment, or UTC when the clock has
    // no zone.
    if (*moment > clock.now + kClockSkewSeconds)
        return Error{Shown(text) + " is in the future (it is now " +
                     zone::FormatWithOffset(clock.now, clock.zone ? clock.zone->OffsetAt(clock.now) : 0) +
                     "): give a time before now, such as 24h for the last day"};
    return StoreTimeText(*moment);
}

}  // namespace tovrin::production::store

/*
 * Checks zone offsets and local-to-UTC conversion against the system's zone files, and checks that
 * bad zone names and damaged TZif data are refused. It also parses the POSIX-style yearly rule
 * strings found in zone-file footers. Tests that need a named zone skip, rather than fail, when
 * its file is absent.
 */
#include "platform/zone/TimeZone.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/zone/CivilTime.h"

namespace tovrin::zone {
namespace {

// UTC seconds for a civil time, with seconds fixed at 0.
int64_t At(int64_t year, int month, int day, int hour, int minute = 0) {
    return SecondsFromCivil({year, month, day, hour, minute, 0});
}

// The system's zone files (package tzdata); the tests of real zones skip without them.
std::optional<TimeZone> Zone(const char* name) {
    // The error is dropped so that REQUIRE_ZONE can test the result plainly and skip.
    auto zone = TimeZone::Named(name);
    if (!zone) return std::nullopt;
    return std::move(*zone);
}

// Declares the variable in the test body and skips the whole test when the zone is absent; name
// must be a string literal, because it is joined into the message by literal concatenation.
#define REQUIRE_ZONE(variable, name) \
    auto variable = Zone(name);      \
    if (!variable) GTEST_SKIP() << "no zone file for " name " (install package tzdata)"

TEST(TimeZoneTest, OffsetsFollowTheZoneFilesAcrossDaylightSaving) {
    REQUIRE_ZONE(shanghai, "Asia/Shanghai");
    REQUIRE_ZONE(berlin, "Europe/Berlin");
    REQUIRE_ZONE(york, "America/New_York");
    REQUIRE_ZONE(kolkata, "Asia/Kolkata");
    struct Case {
        const TimeZone* zone;
        int64_t utc;
        int offset;
    };
    for (const Case& c : std::vector<Case>{
             {&*shanghai, At(2026, 12, 13, 0), 8 * 3600},
             {&*kolkata, At(2026, 6, 1, 0), 5 * 3600 + 1800},
             {&*berlin, At(2026, 1, 15, 12), 3600},
             {&*berlin, At(2026, 7, 15, 12), 7200},
             {&*berlin, At(2026, 3, 29, 0, 59), 3600},  // summer time starts at 01:00 UTC
             {&*berlin, At(2026, 3, 29, 1, 0), 7200},
             {&*berlin, At(2026, 10, 25, 0, 59), 7200},
             {&*berlin, At(2026, 10, 25, 1, 0), 3600},
             {&*berlin, At(2090, 7, 1, 0), 7200},  // past the file's transitions: its rule
             {&*york, At(2026, 7, 4, 16), -4 * 3600},
             {&*york, At(2026, 12, 25, 16), -5 * 3600},
         }) {
        // A failure names the zone and the UTC moment.
        EXPECT_EQ(c.zone->OffsetAt(c.utc), c.offset) << c.zone->Name() << " " << FormatWithOffset(c.utc, 0);
    }
    // Local times back to moments; a time the clocks skipped or passed twice
    // reads with the offset in force before the change.
    EXPECT_EQ(shanghai->UtcOfLocal(At(2026, 12, 13, 8)), At(2026, 12, 13, 0));
    EXPECT_EQ(berlin->UtcOfLocal(At(2026, 7, 15, 14)), At(2026, 7, 15, 12));
    // 02:30 on 25 October 2026 happens twice in Berlin; the offset before the change, +2 h, maps
    // it to 00:30 UTC.
    EXPECT_EQ(berlin->UtcOfLocal(At(2026, 10, 25, 2, 30)), At(2026, 10, 25, 0, 30));
    EXPECT_EQ(FormatWithOffset(At(2026, 12, 13, 8), 8 * 3600), "2026-12-13T16:00:00+08:00");
    EXPECT_EQ(FormatWithOffset(At(2026, 12, 13, 8), -(5 * 3600 + 1800)), "2026-12-13T02:30:00-05:30");
}

TEST(TimeZoneTest, UnknownAndMalformedNamesAreRefusedWithWhy) {
    for (const char* name : {"Mars/Olympus", "", "../../etc/passwd", "/etc/localtime", "Asia//Shanghai",
                             "Asia/Shanghai\n", "Asia/Shang hai", "Europe/.."}) {
        auto zone = TimeZone::Named(name);
        ASSERT_FALSE(zone) << name;
        // Every refusal must name a valid example zone.
        EXPECT_NE(zone.error().message.find("Asia/Shanghai"), std::string::npos) << zone.error().message;
    }
}

TEST(TimeZoneTest, DamagedZoneFilesAreRefusedNotRead) {
    std::vector<uint8_t> header(44, 0);
    header[0] = 'T', header[1] = 'Z', header[2] = 'i', header[3] = 'f', header[4] = '2';
    header[39] = 200;  // 200 transitions that are not there
    header[35] = 1;
    for (const std::vector<uint8_t>& bytes :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{'T', 'Z', 'i', 'f'}, header}) {
        // Empty input, a bare magic and a header promising absent data must each be refused.
        EXPECT_FALSE(TimeZone::FromTzif(bytes, "broken"));
    }
}

TEST(TimeZoneTest, YearlyRulesOfTheFilesFootersAreRead) {
    // In POSIX form, -1 means one hour ahead of UTC, and M3.5.0 is the last Sunday of March at
    // 02:00 local by default, which is 01:00 UTC on 30 March 2031.
    auto rule = ParseYearlyRule("CET-1CEST,M3.5.0,M10.5.0/3");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->standardOffset, 3600);
    EXPECT_EQ(rule->daylightOffset, 7200);
    EXPECT_EQ(OffsetByRule(*rule, At(2031, 3, 30, 0, 59)), 3600);
    EXPECT_EQ(OffsetByRule(*rule, At(2031, 3, 30, 1, 0)), 7200);
    // Daylight time runs from October to April, so January reads +11 h and June +10:30.
    auto south = ParseYearlyRule("<+1030>-10:30<+11>-11,M10.1.0,M4.1.0");
    ASSERT_TRUE(south);
    EXPECT_EQ(OffsetByRule(*south, At(2031, 1, 1, 0)), 11 * 3600);
    EXPECT_EQ(OffsetByRule(*south, At(2031, 6, 1, 0)), 10 * 3600 + 1800);
    // A rule with no daylight part has no daylight offset.
    EXPECT_EQ(ParseYearlyRule("CST-8")->daylightOffset, std::nullopt);
    // Each of these strings must be refused.
    for (const char* bad : {"", "C-1", "CET-1CEST,J60,J300", "CET-1CEST,M13.1.0,M10.5.0", "CET-999"})
        EXPECT_FALSE(ParseYearlyRule(bad)) << bad;
}

}  // namespace
}  // namespace tovrin::zone

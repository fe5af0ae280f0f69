#include "production/store/QueryTime.h"

#include <gtest/gtest.h>

#include "platform/zone/CivilTime.h"

namespace tovrin::production::store {
namespace {

// history --since and every time the line view's API takes go through this
// one parser: a table of what it reads, against a fixed clock in a UTC+8 factory.
TEST(QueryTimeTest, OneParserForEveryTimeAQuestionTakes) {
    auto shanghai = zone::TimeZone::Named("Asia/Shanghai");
    if (!shanghai) GTEST_SKIP() << "no zone file for Asia/Shanghai (install package tzdata)";
    const QueryClock clock{zone::SecondsFromCivil({2026, 12, 13, 12, 0, 0}), &*shanghai};
    struct Case {
        std::string text;
        std::optional<std::string> read;
    };
    for (const Case& c : std::vector<Case>{
             {"2026-12-13", "2026-12-12T16:00:00Z"},  // a date starts at the factory's midnight
             {"2024-02-29", "2024-02-28T16:00:00Z"},
             {"2026-12-13T08:00:00Z", "2026-12-13T08:00:00Z"},
             {"2026-12-13T16:00:00+08:00", "2026-12-13T08:00:00Z"},
             {"2026-12-31T22:30:00-05:30", "2027-01-01T04:00:00Z"},
             {"2026-01-01T03:00:00+05:00", "2025-12-31T22:00:00Z"},
             {"2026-12-13T08:00:00-00:00", "2026-12-13T08:00:00Z"},
             {"2026-12-13T08:00:00+0800", "2026-12-13T00:00:00Z"},
             {"2026-12-13T08:00:00.5Z", "2026-12-13T08:00:00Z"},
             {"2026-12-13T08:00Z", "2026-12-13T08:00:00Z"},
             {"2026-12-13T16:00:00", "2026-12-13T08:00:00Z"},  // local: the factory's zone
             {"2026-12-13 14:13:20", "2026-12-13T06:13:20Z"},
             {"2026-12-13T16:00", "2026-12-13T08:00:00Z"},
             {"24h", "2026-12-12T12:00:00Z"},
             {"7d", "2026-12-06T12:00:00Z"},
             {"30m", "2026-12-13T11:30:00Z"},
             {"", std::nullopt},
             {"garbage", std::nullopt},
             {"today", std::nullopt},
             {"yesterday", std::nullopt},
             {"24", std::nullopt},
             {"h", std::nullopt},
             {"-24h", std::nullopt},
             {"99999999d", std::nullopt},
             {"2026-13-45T99:99:99Z", std::nullopt},
             {"2026-02-29", std::nullopt},
             {"2026-04-31", std::nullopt},
             {"2026-12-13T24:00:00Z", std::nullopt},
             {"2026-12-13T08:00:60Z", std::nullopt},
             {"2026-12-13T08:00:00+24:00", std::nullopt},
             {"2026-12-13T08:00:00+08:00junk", std::nullopt},
             {"2026-12-13T08:00:00.Z", std::nullopt},
             {"2026-12-13Z", std::nullopt},
             {"+2026-12-13", std::nullopt},
             {"9999-12-31T23:00:00-05:00", std::nullopt},
         }) {
        auto read = ParseQueryTime(c.text, clock);
        EXPECT_EQ(read.ok(), c.read.has_value()) << c.text;
        if (read && c.read) {
            EXPECT_EQ(*read, *c.read) << c.text;
        }
        if (!read) {
            EXPECT_NE(read.error().message.find(kQueryTimeForms), std::string::npos) << c.text;
        }
    }
}

// A since in the future is a slip (a year or a zone typed wrong): refused,
// naming the time now, rather than answered with an empty list. A few
// minutes ahead are two machines' clocks, not a slip.
TEST(QueryTimeTest, ASinceInTheFutureIsRefused) {
    const zone::TimeZone utc = zone::TimeZone::Utc();
    const QueryClock clock{zone::SecondsFromCivil({2026, 12, 13, 12, 0, 0}), &utc};
    auto future = ParseSinceTime("2027-12-13", clock);
    ASSERT_FALSE(future);
    EXPECT_NE(future.error().message.find("in the future"), std::string::npos) << future.error().message;
    EXPECT_NE(future.error().message.find("2026-12-13T12:00:00Z"), std::string::npos);
    EXPECT_TRUE(ParseSinceTime("2026-12-13T12:04:00Z", clock));
    EXPECT_TRUE(ParseQueryTime("2027-12-13", clock));  // an until may lie ahead
}

}  // namespace
}  // namespace tovrin::production::store

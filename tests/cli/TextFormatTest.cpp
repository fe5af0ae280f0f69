#include "cli/TextFormat.h"

#include <gtest/gtest.h>

namespace tovrin::cli {
namespace {

// A burner selector far longer than its heading once ran into the identity
// beside it; every column now takes its widest entry.
TEST(FormatTable, EveryColumnTakesItsWidestEntryAndTwoBlanks) {
    struct Case {
        const char* what;
        std::vector<std::string> headings;
        std::vector<std::vector<std::string>> rows;
        std::string table;
    };
    const Case cases[] = {
        {"an entry wider than its heading",
         {"burner", "identity", "seconds"},
         {{"sim:/tmp/line/burner-one.sock", "00000A01", "0.25"}, {"usb:GA", "-", "1.00"}},
         "burner                         identity  seconds\n"
         "sim:/tmp/line/burner-one.sock  00000A01  0.25\n"
         "usb:GA                         -         1.00\n"},
        {"code points, not bytes", {"芯片", "ok"}, {{"Q3L88", "1"}}, "芯片     ok\nQ3L88  1\n"},
        {"no headings", {}, {{"a", "bb", "c"}, {"ccc", "d", "e"}}, "a    bb  c\nccc  d   e\n"},
        {"no rows", {"id", "state"}, {}, "id  state\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatTable(c.headings, c.rows), c.table) << c.what;
}

}  // namespace
}  // namespace tovrin::cli

#include "cli/TextFormat.h"

#include <gtest/gtest.h>

#include <chrono>

#include "cli/ProgressLines.h"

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

// A listing laid out before its rows are read: widths known beforehand, and
// an entry wider than its column (escaped after it was measured) kept apart.
TEST(TableLayout, WidenedColumnsAndEntriesWiderThanTheirColumn) {
    TableLayout layout({"id", "station", "burner"});
    layout.Widen(1, 9);
    const struct {
        std::vector<std::string> cells;
        std::string line;
    } cases[] = {
        {{"id", "station", "burner"}, "id  station    burner\n"},
        {{"1", "装配", "sim:a"}, "1   装配         sim:a\n"},
        {{"2", "line-1\\x01\\x02", "sim:b"}, "2   line-1\\x01\\x02  sim:b\n"},
        {{"123456", "a", "b"}, "123456  a          b\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(layout.Line(c.cells), c.line) << c.cells[1];
}

// A live line wider than the terminal wraps and throws the block's rows off.
TEST(FitColumns, CutsToWhatTheTerminalShowsWideCharactersTakingTwo) {
    const struct {
        std::string text;
        std::size_t columns;
        std::string fitted;
    } cases[] = {
        {"[sim:a] Progress :  3 / 67", 12, "[sim:a] Prog"},
        {"short", 12, "short"},
        {"[b1] 下载成功!", 8, "[b1] 下"},  // the second wide character would need columns 8 and 9
        {"[b1] 下载成功!", 9, "[b1] 下载"},
        {"anything", 0, "anything"},  // width unknown
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitColumns(c.text, c.columns), c.fitted) << c.text << " " << c.columns;
}

// Off a terminal: the first packet, the last, and at most one line a second between.
TEST(ProgressThrottle, FirstLastAndAtMostOneASecond) {
    using std::chrono::milliseconds;
    const ProgressThrottle::Clock::time_point start{};
    ProgressThrottle throttle;
    const struct {
        std::size_t done;
        milliseconds at;
        bool printed;
    } steps[] = {
        {0, milliseconds(0), true},      {1, milliseconds(10), false},   {2, milliseconds(999), false},
        {3, milliseconds(1000), true},   {4, milliseconds(1500), false}, {5, milliseconds(2100), true},
        {98, milliseconds(2200), false}, {99, milliseconds(2201), true},
    };
    for (const auto& step : steps)
        EXPECT_EQ(throttle.ShouldPrint(step.done, 100, start + step.at), step.printed) << step.done;
}

}  // namespace
}  // namespace tovrin::cli

/*
 * Unit tests for the option-word helpers: cutting a bit field out of a 16-bit word as a text of 0s
 * and 1s, picking a row's initial choice from it, writing a chosen pattern back, complementing bit
 * ranges from other words, and composing all the words. They also cover reading row and complement
 * descriptions from an INI file for each variant, the Ryl input and result buffers, and the
 * configuration dialog's geometry. Field positions run from bitStart (high) down to bitEnd (low).
 * Most tests are tables of cases whose expected words can be checked by hand.
 */
#include "optionlib/OptionValues.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "optionlib/ConfigBitsLayout.h"
#include "optionlib/StartingValues.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::optionlib {
namespace {

// Builds a row on the given word whose choices are the patterns in order, all named "n", so choice
// index i selects patterns[i]; the patterns are moved out of the by-value vector.
FieldRow Row(int32_t bitStart, int32_t bitEnd, std::vector<std::string> patterns, std::size_t word = 0) {
    FieldRow row;
    row.word = word;
    row.bitStart = bitStart;
    row.bitEnd = bitEnd;
    for (std::string& p : patterns) row.choices.push_back({"n", std::move(p)});
    return row;
}

TEST(FieldPattern, CutsTheWordToTheField) {
    struct Case {
        uint16_t word;
        int32_t bitStart, bitEnd;
        std::string expected;
    };
    // Each pattern is the field read from its high bit to its low bit, one character per bit:
    // 0x0006 is 110 in binary, so bits 2..1 give "11". The later rows fix edge cases: a range
    // lying wholly above 15 is empty, one reaching above 15 keeps only bits 15 and down, and the
    // extreme int32 bounds give the whole word.
    const Case cases[] = {
        {0x8001, 15, 0, "1000000000000001"},
        {0x0006, 2, 1, "11"},
        {0x0004, 2, 2, "1"},
        {0x0004, 1, 2, ""},         // highest below lowest: nothing
        {0xFFFF, 20, 14, "11"},     // positions above 15 do not exist
        {0xFFFF, 3, -2, "111111"},  // the text cut, whatever the positions
        {0xFFFF, 30, 17, ""},
        {0xFFFF, INT32_MAX, INT32_MIN, "1111111111111111"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldPattern(c.word, c.bitStart, c.bitEnd), c.expected) << c.bitStart << ".." << c.bitEnd;
}

TEST(InitialChoice, PicksTheHighestMatchingValueElseTheFirst) {
    // Bits 1..0 of 0x0002 read "10", which both index 1 and index 2 match; the higher index wins.
    EXPECT_EQ(InitialChoice(Row(1, 0, {"00", "10", "10", "11"}), 0x0002), 2);
    // 0x0003 reads "11", which no pattern matches, so the first choice, index 0, is taken.
    EXPECT_EQ(InitialChoice(Row(1, 0, {"00", "01"}), 0x0003), 0);
    // With no choices at all the result is kNoChoice rather than 0.
    EXPECT_EQ(InitialChoice(Row(1, 0, {}), 0x0003), kNoChoice);
    // A reversed field matches only an empty pattern.
    EXPECT_EQ(InitialChoice(Row(0, 1, {"0", "", "1"}), 0x0000), 1);
}

TEST(ApplyChoice, WritesOnlyPatternsOfTheFieldsWidth) {
    struct Case {
        const char* what;
        FieldRow row;
        int choice;
        uint16_t before, after;
    };
    // Worked case "sets and clears": pattern 1010 on bits 5..2 sets bits 5 and 3 and clears bits 4
    // and 2, so 0xFFFF loses 0x10 and 0x04 and becomes 0xFFEB. Any character other than '1' clears
    // its bit, and a pattern is applied only when its length equals bitStart - bitEnd + 1. In
    // "bits above 15 ignored" the width 4 matches 17..14, but only bits 15 and 14 exist to clear,
    // giving 0x3FFF.
    const Case cases[] = {
        {"sets and clears", Row(5, 2, {"1010"}), 0, 0xFFFF, 0xFFEB},
        {"other characters clear", Row(3, 0, {"1x1?"}), 0, 0x000F, 0x000A},
        {"wrong length keeps bits", Row(3, 0, {"101"}), 0, 0x0005, 0x0005},
        {"empty pattern keeps bits", Row(3, 0, {""}), 0, 0x0005, 0x0005},
        {"no choice keeps bits", Row(3, 0, {"1111"}), kNoChoice, 0x0005, 0x0005},
        {"choice out of range keeps bits", Row(3, 0, {"1111"}), 4, 0x0005, 0x0005},
        {"reversed field never changes", Row(0, 3, {""}), 0, 0x0005, 0x0005},
        {"bits above 15 ignored", Row(17, 14, {"0000"}), 0, 0xFFFF, 0x3FFF},
        {"bits below 0 ignored", Row(1, -2, {"1111"}), 0, 0x0000, 0x0003},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyChoice(c.before, c.row, c.choice), c.after) << c.what;
}

// A ComplementRecord is written here as {present, lowBit, highBit, sourceWord}, one per word, with
// {} meaning absent; bits lowBit..highBit of the word become the inverse of the same bits of the
// source word.
TEST(ApplyComplements, ComplementsRangesInWordOrder) {
    struct Case {
        const char* what;
        std::vector<uint16_t> before;
        std::vector<ComplementRecord> records;
        std::vector<uint16_t> after;
    };
    // First case: bits 1..0 of word 1 (0x0002) are 10, inverted to 01, so word 0 becomes 0x0001.
    // In "own word as source" the low byte 0xF0 inverts to 0x0F. In "positions above 15 ignored"
    // only bits 14 and 15 of the zero source exist, so the target gains 0xC000.
    const Case cases[] = {
        {"bits 10 of the source make 01", {0x0000, 0x0002}, {{true, 0, 1, 1}, {}}, {0x0001, 0x0002}},
        {"absent record does nothing", {0x1234, 0x0000}, {{false, 0, 15, 1}, {}}, {0x1234, 0x0000}},
        {"source outside the words ignored", {0x1234}, {{true, 0, 15, 1}}, {0x1234}},
        {"negative source ignored", {0x1234}, {{true, 0, 15, -1}}, {0x1234}},
        {"own word as source", {0x00F0}, {{true, 0, 7, 0}}, {0x000F}},
        {"positions above 15 ignored", {0x0000, 0x0000}, {{true, 14, 40, 1}, {}}, {0xC000, 0x0000}},
        {"empty range", {0x0000, 0x0000}, {{true, 5, 4, 1}, {}}, {0x0000, 0x0000}},
        // Word 1 complements word 0 first; word 2 then reads the new word 1.
        {"later words see earlier results",
         {0x0001, 0x0000, 0x0000},
         {{}, {true, 0, 0, 0}, {true, 0, 0, 1}},
         {0x0001, 0x0000, 0x0001}},
    };
    for (const Case& c : cases) {
        // ApplyComplements works in place, so each case copies its starting words first.
        std::vector<uint16_t> values = c.before;
        ApplyComplements(values, c.records);
        EXPECT_EQ(values, c.after) << c.what;
    }
}

// Rows write into the words named by their word field, and complements then run on the result.
TEST(ComposeValues, AppliesRowsToTheirWordsThenComplements) {
    OptionDescription d;
    d.rows = {Row(1, 0, {"00", "11"}, 0), Row(3, 2, {"01", "10"}, 0), Row(0, 0, {"1"}, 1)};
    d.complements = {{}, {}, {true, 4, 5, 0}};
    const std::vector<uint16_t> start{0xF000, 0x0000, 0x0000};
    // With choices {1,1,0}, row 0 writes 11 into bits 1..0 (0xF003), row 1 writes 10 into bits
    // 3..2 (0xF00B), and row 2 sets bit 0 of word 1. Word 2 then takes the inverse of bits 5..4 of
    // 0xF00B, which are 00, so it becomes 0x0030.
    EXPECT_EQ(ComposeValues(d, start, std::vector<int>{1, 1, 0}),
              (std::vector<uint16_t>{0xF00B, 0x0001, 0x0030}));
    // Uncovered bits keep their starting values; missing choices keep fields.
    EXPECT_EQ(ComposeValues(d, start, std::vector<int>{}), (std::vector<uint16_t>{0xF000, 0x0000, 0x0030}));
}

// The items text is shared: each {P} becomes the variant's section prefix, so the same layout is
// read once as Mard and once as Ryl.
TEST(ReadOptionDescription, BuildsRowsAndComplementsPerVariant) {
    testing::TempDirectory dir;
    // Word 0 lists three items: a one-bit field at bit 3 with two values, then two ItemType=2
    // complement items whose Item1_Val and Item2_Val differ, so the test shows which item's values
    // are kept. Word 1 has one item with only a count.
    const std::string items =
        "[{P}0_Item0]\nName=Osc\xFE\xFE"
        "Mode\nItemCount=2\nItem0_Name=RC\nItem0_Val=0\nItem1_Name=XT\nItem1_Val=1\n"
        "BitStart=3\nBitEnd=3\n"
        "[{P}0_Item1]\nItemType=2\nItem1_Val=1\nItem0_ReverseBitStart=0\nItem0_ReverseBitEnd=1\n"
        "[{P}0_Item2]\nItemType=2\nItem2_Val=0\nItem0_ReverseBitStart=4\nItem0_ReverseBitEnd=5\n"
        "[{P}1_Item0]\nItemCount=1\n";
    // Writes one INI file per prefix; the header gives two words with their starting values, item
    // counts and addresses, and the items follow.
    auto write = [&](const std::string& prefix) {
        std::string text = "[" + prefix +
                           "]\nOptionWords=2\nOptInitVal0=100\nOptInitVal1=7\nOptItems0=3\n"
                           "OptItems1=1\nOptAddr0=8199\nOptAddr1=8200\n" +
                           items;
        // Each pass restarts the search at the front; the loop ends because the prefix never
        // contains {P}.
        for (std::size_t at; (at = text.find("{P}")) != std::string::npos;) text.replace(at, 3, prefix);
        return dir.Write(prefix + ".ini", text);
    };

    CIniFile mard;
    mard.Open(write("MardOption"));
    const OptionDescription m =
        ReadOptionDescription(mard, Variant::Mard, ReadWordCount(mard, Variant::Mard));
    // Only the two field items become rows; the complement items are kept apart in complements.
    ASSERT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.rows[0].name, "Osc\rMode");
    EXPECT_EQ(m.rows[0].choices.size(), 2u);
    // The value 1 of the one-bit field 3..3 becomes the one-character pattern "1".
    EXPECT_EQ(m.rows[0].choices[1].pattern, "1");
    EXPECT_EQ(m.rows[1].word, 1u);
    // A row with no Name gets this fixed label.
    EXPECT_EQ(DisplayLabel(m.rows[1]), "未定义");
    ASSERT_EQ(m.complements.size(), 2u);
    // The later complement item of word 0 replaces the earlier one.
    EXPECT_TRUE(m.complements[0].present);
    EXPECT_EQ(m.complements[0].lowBit, 4);
    EXPECT_EQ(m.complements[0].highBit, 5);
    EXPECT_EQ(m.complements[0].sourceWord, 0);
    EXPECT_FALSE(m.complements[1].present);
    // For Mard, word 0 starts from the value the caller passes (0x1234) instead of
    // OptInitVal0=100; word 1 still comes from OptInitVal1.
    EXPECT_EQ(StartingValues(mard, Variant::Mard, {}, 0x1234), (std::vector<uint16_t>{0x1234, 7}));

    CIniFile ryl;
    ryl.Open(write("RylOption"));
    const OptionDescription r = ReadOptionDescription(ryl, Variant::Ryl, 2);
    EXPECT_EQ(r.rows.size(), 2u);
    EXPECT_FALSE(r.complements[0].present);  // Ryl skips complement items
    // With an empty input, Ryl takes both starting words from the file.
    EXPECT_EQ(StartingValues(ryl, Variant::Ryl, {}, 0x1234), (std::vector<uint16_t>{100, 7}));
    // Addresses come from the OptAddr keys, 8199 and 8200.
    EXPECT_EQ(ReadWordAddresses(ryl, Variant::Ryl, 2), (std::vector<uint16_t>{8199, 8200}));
    // The other variant's sections are not read.
    EXPECT_TRUE(ReadOptionDescription(ryl, Variant::Mard, 2).rows.empty());
}

// A description file is GBK whatever its bytes form; one marked as UTF-8 is UTF-8 as a whole.
TEST(ReadOptionDescription, ShowsGbkNamesAsGbkAndMarkedFilesAsUtf8) {
    testing::TempDirectory dir;
    // "模式" and "高速" in GBK; the first is also well-formed UTF-8.
    const std::string gbk =
        "[RylOption]\nOptionWords=1\nOptItems0=1\n[RylOption0_Item0]\nName=\xC4\xA3\xCA\xBD\n"
        "ItemCount=1\nItem0_Name=\xB8\xDF\xCB\xD9\nItem0_Val=1\nBitStart=0\nBitEnd=0\n";
    // The second text begins with the UTF-8 byte-order mark; both texts are written to the same
    // file name in turn.
    const std::string utf8 =
        "\xEF\xBB\xBF[RylOption]\nOptionWords=1\nOptItems0=1\n[RylOption0_Item0]\nName=模式\n"
        "ItemCount=1\nItem0_Name=高速\nItem0_Val=1\nBitStart=0\nBitEnd=0\n";
    // DisplayLabel and DisplayChoice must return the same text whichever encoding the file used.
    for (const std::string& text : {gbk, utf8}) {
        CIniFile ini;
        ini.Open(dir.Write("d.ini", text));
        const OptionDescription d = ReadOptionDescription(ini, Variant::Ryl, 1);
        ASSERT_EQ(d.rows.size(), 1u);
        EXPECT_EQ(DisplayLabel(d.rows[0]), "模式");
        ASSERT_EQ(d.rows[0].choices.size(), 1u);
        EXPECT_EQ(DisplayChoice(d.rows[0].choices[0]), "高速");
    }
}

// The header asks for 99999 words and 50 items in each of words 0 and 1, while only two item
// sections exist, so items with no section still become rows.
TEST(ReadOptionDescription, StopsAddingRowsAtSixtyAndBoundsCounts) {
    testing::TempDirectory dir;
    CIniFile ini;
    ini.Open(dir.Write("d.ini",
                       "[MardOption]\nOptionWords=99999\nOptItems0=50\nOptItems1=50\n"
                       "[MardOption1_Item40]\nItemType=2\nItem40_Val=0\nItem0_ReverseBitEnd=3\n"
                       "[MardOption0_Item0]\nItemCount=2000000000\n"));
    // The word count is clamped to kMaxOptionWords.
    EXPECT_EQ(ReadWordCount(ini, Variant::Mard), static_cast<std::size_t>(kMaxOptionWords));
    const OptionDescription d = ReadOptionDescription(ini, Variant::Mard, 2);
    // 50 rows from word 0 plus 10 from word 1 reach kMaxRows, and no rows are added after that.
    EXPECT_EQ(d.rows.size(), static_cast<std::size_t>(kMaxRows));
    EXPECT_EQ(d.rows.back().word, 1u);
    // ItemCount=2000000000 is cut to kMaxValuesPerItem choices.
    EXPECT_EQ(d.rows[0].choices.size(), static_cast<std::size_t>(kMaxValuesPerItem));
    // A complement item after the sixtieth row still counts.
    EXPECT_TRUE(d.complements[1].present);

    CIniFile negative;
    negative.Open(dir.Write("n.ini", "[MardOption]\nOptionWords=-3\n"));
    // A negative word count reads as zero.
    EXPECT_EQ(ReadWordCount(negative, Variant::Mard), 0u);
}

// For Ryl a non-zero count in the caller's buffer decides the starting words, up to eight of them;
// the file's OptInitVal keys are used only when that count is zero.
TEST(RylBuffer, StartsFromTheCallersWordsUpToEight) {
    testing::TempDirectory dir;
    CIniFile ini;
    ini.Open(dir.Write("d.ini", "[RylOption]\nOptionWords=1\nOptInitVal0=5\n"));
    // Builds the input as 16-bit words: the count at word 0 and, for i up to 7, the value 0x100 +
    // i at word 2 + 2i, leaving the odd words in between zero. The bytes are copied into
    // kRylInputBytes-sized storage and parsed by ReadRylInput.
    auto input = [](uint16_t count) {
        std::array<uint16_t, 18> words{};
        words[0] = count;
        for (std::size_t i = 0; i < 8; ++i) words[2 + 2 * i] = static_cast<uint16_t>(0x100 + i);
        std::array<uint8_t, kRylInputBytes> bytes{};
        std::memcpy(bytes.data(), words.data(), bytes.size());
        return ReadRylInput(bytes);
    };
    EXPECT_EQ(StartingValues(ini, Variant::Ryl, input(0), 0), (std::vector<uint16_t>{5}));
    // A count of 2 overrides the file's OptionWords=1 and yields the first two values.
    EXPECT_EQ(StartingValues(ini, Variant::Ryl, input(2), 0), (std::vector<uint16_t>{0x100, 0x101}));
    // A count of 500 is cut to eight words.
    EXPECT_EQ(StartingValues(ini, Variant::Ryl, input(500), 0).size(), 8u);
}

// In the filled case the count 2 comes first, then each address followed by its value.
TEST(RylBuffer, WritesCountAndAddressValuePairs) {
    EXPECT_EQ(RylResultWords(0, {}, {}), (std::vector<uint16_t>{0, 0}));
    EXPECT_EQ(RylResultWords(3, {}, {}), (std::vector<uint16_t>{0, 3}));
    const std::vector<uint16_t> addresses{0x2007, 0x2008};
    const std::vector<uint16_t> values{0x3FFF, 0x0001};
    EXPECT_EQ(RylResultWords(2, addresses, values),
              (std::vector<uint16_t>{2, 0x2007, 0x3FFF, 0x2008, 0x0001}));
}

// ReferenceRow is rows - 1 capped at 19, and 0 for no rows. The columns grow by one at each
// multiple of 20 rows (20 gives 2, 40 gives 3, 60 gives 4), and each column adds 275 pixels to a
// 15-pixel base width.
TEST(ConfigBitsLayout, SizesTheWindowFromTheRowCount) {
    struct Case {
        int rows;
        int referenceRow;
        int columns;
    };
    const Case cases[] = {{0, 0, 1},   {1, 0, 1},   {19, 18, 1}, {20, 19, 2}, {21, 19, 2},
                          {39, 19, 2}, {40, 19, 3}, {41, 19, 3}, {60, 19, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(ReferenceRow(c.rows), c.referenceRow) << c.rows;
        ConfigBitsLayoutInput input{c.rows, 18, 268, 400, 75, 23, 0, 0};
        const ConfigBitsLayout layout = ComputeConfigBitsLayout(input, Variant::Mard);
        EXPECT_EQ(layout.columns, c.columns) << c.rows;
        EXPECT_EQ(layout.windowWidth, c.columns * 275 + 15) << c.rows;
    }
}

TEST(ConfigBitsLayout, PlacesGroupBoxAndButtonsPerVariant) {
    // The last two inputs, 6 and 29, are subtracted from the window size to give the client area;
    // 21 rows make two columns, so the window is 565 wide and the client 559.
    const ConfigBitsLayoutInput input{21, 18, 268, 400, 75, 23, 6, 29};
    const ConfigBitsLayout mard = ComputeConfigBitsLayout(input, Variant::Mard);
    EXPECT_EQ(mard.windowHeight, 475);
    EXPECT_EQ(mard.clientWidth, 2 * 275 + 15 - 6);
    EXPECT_EQ(mard.clientHeight, 475 - 29);
    EXPECT_EQ(mard.groupBox, (PixelRect{10, 5, 540, 400}));
    // The two 75-wide buttons share the client width with three equal gaps: (559 - 150) / 3 = 136.
    // OK therefore starts at x 136 and Cancel at 347, both 8 pixels above the client bottom.
    const int gap = (559 - 150) / 3;
    EXPECT_EQ(mard.ok, (PixelRect{gap, 446 - 23 - 8, 75, 23}));
    EXPECT_EQ(mard.cancel, (PixelRect{2 * gap + 75, 446 - 23 - 8, 75, 23}));

    // Ryl's window is 5 pixels shorter and its group box 5 pixels taller, and its buttons sit 5
    // pixels above the client bottom, 441 being 470 - 29.
    const ConfigBitsLayout ryl = ComputeConfigBitsLayout(input, Variant::Ryl);
    EXPECT_EQ(ryl.windowHeight, 470);
    EXPECT_EQ(ryl.groupBox.height, 405);
    EXPECT_EQ(ryl.ok.y, 441 - 23 - 5);
}

}  // namespace
}  // namespace tovrin::optionlib

/*
 * Tests BuildChipDefinition, which turns a profile's text into a list entry and a ChipDefinition.
 * It covers the image size taken from Size, the option block's high byte taken from BitWidth, the
 * five header sections, option words with their items and values, and the bounds on every count.
 * Build wraps the call and fails the test on an error. SectionBytes picks a header section by
 * offset, and Pairs builds the expected 16-byte option block. The last two tests check the
 * DefinitionKeyText helpers ChooseVariant and SectionValBytes on their own.
 */
#include "catalogue/ChipDefinitionReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/DefinitionKeyText.h"

namespace tovrin::catalogue {

// Lets gtest print an OptionValue as {name, value} when a comparison of value lists fails. It must
// sit in the value's own namespace so that argument-dependent lookup finds it.
void PrintTo(const OptionValue& value, std::ostream* out) {
    *out << '{' << value.name << ", " << value.value << '}';
}

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

BuiltDefinition Build(std::string_view ini, std::string_view name = "T1") {
    auto built = BuildChipDefinition(profile::Profile::FromText(ini), name);
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error().message);
    // Returning a default BuiltDefinition after a failure lets the remaining expectations run on
    // empty data instead of dereferencing an error result.
    return built.ok() ? std::move(*built) : BuiltDefinition{};
}

// Searches by offset rather than by index, so the checks hold whatever order the sections are
// stored in.
const std::vector<uint8_t>& SectionBytes(const BuiltDefinition& built, uint16_t offset) {
    for (const auto& section : built.definition.headerSections)
        if (section.offset == offset) return section.bytes;
    // The static empty vector gives the returned reference a lifetime beyond the call when no
    // section matches. The failure is recorded and the test goes on.
    static const std::vector<uint8_t> none;
    ADD_FAILURE() << "no section at " << offset;
    return none;
}

// Eight pairs of 0xFF and the given high byte make the 16 bytes of the option block as it looks
// where no word writes. For example, Pairs(0x3F) is FF 3F repeated eight times.
std::vector<uint8_t> Pairs(uint8_t high) {
    std::vector<uint8_t> block;
    for (int i = 0; i < 8; ++i) block.insert(block.end(), {0xFF, high});
    return block;
}

// With no keys the header name is upper-cased and padded with spaces to seven bytes, while the
// entry keeps "abc". The image holds only the 80 header bytes. A bit width of 0 gives FF 00 pairs
// in the block at 48.
TEST(ChipDefinitionReaderTest, AnEmptyFileGivesTheDefaults) {
    const BuiltDefinition built = Build("", "abc");
    EXPECT_EQ(built.entry.name, "abc");
    EXPECT_EQ(built.entry.imageByteCount, 80u);
    EXPECT_EQ(built.entry.bitWidth, 0);

    const ChipDefinition& d = built.definition;
    EXPECT_EQ(d.visibleItemCount, 0);
    EXPECT_EQ(d.optionWordCount, 0);
    EXPECT_TRUE(d.optionWords.empty());
    ASSERT_EQ(d.headerSections.size(), kHeaderSectionCount);
    // The sections sit at 16-byte steps. The one at 64 stays empty until Section_Val supplies
    // bytes.
    const uint16_t offsets[] = {0, 16, 32, 48, 64};
    for (std::size_t i = 0; i < kHeaderSectionCount; ++i) EXPECT_EQ(d.headerSections[i].offset, offsets[i]);
    EXPECT_THAT(SectionBytes(built, 0),
                ElementsAre('A', 'B', 'C', ' ', ' ', ' ', ' ', 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(SectionBytes(built, 16), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(SectionBytes(built, 32), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(SectionBytes(built, 48), Pairs(0x00));
    EXPECT_TRUE(SectionBytes(built, 64).empty());
}

TEST(ChipDefinitionReaderTest, ImageByteCountFromSize) {
    // Each unit of Size counts two bytes, plus the 80 header bytes: 1024 gives 2 * 1024 + 80 =
    // 2128, and 0x400 reads the same. 0 leaves only the header, and 33554432 gives the largest
    // count allowed.
    const struct {
        const char* size;
        uint32_t imageByteCount;
    } cases[] = {
        {"1024", 2128},
        {"0x400", 2128},
        {"0", 80},
        {"33554432", kMaxImageByteCount},  // 64 MiB of code: the largest supported
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(Build(std::string("[ROM]\nSize=") + c.size).entry.imageByteCount, c.imageByteCount);
    }
}

TEST(ChipDefinitionReaderTest, AnImageBeyondTheBoundIsRefusedRatherThanWrapped) {
    // 2 x 0x80000000 + 80 would wrap to 80 in 32 bits; -1 reads as 0xFFFFFFFF.
    for (const char* size : {"33554433", "2147483648", "-1", "4294967295"}) {
        SCOPED_TRACE(size);
        const auto built =
            BuildChipDefinition(profile::Profile::FromText(std::string("[ROM]\nSize=") + size), "T");
        // The result must be an error, not a clamped or wrapped count. 33554433 is one past the
        // largest Size accepted.
        ASSERT_FALSE(built.ok());
        EXPECT_THAT(built.error().message, HasSubstr("image"));
    }
}

TEST(ChipDefinitionReaderTest, OptionBlockPairsFollowTheBitWidth) {
    // The high byte sets width minus 8 low bits, with at most 8 of them: 14 gives 0x3F and 12
    // gives 0x0F. Widths of 8 or less, even -3, give 0x00, and 16 or more give 0xFF. The entry
    // keeps the width as written.
    const struct {
        const char* width;
        int32_t bitWidth;
        uint8_t high;
    } cases[] = {
        {"14", 14, 0x3F}, {"12", 12, 0x0F}, {"8", 8, 0x00},
        {"16", 16, 0xFF}, {"-3", -3, 0x00}, {"40", 40, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const BuiltDefinition built = Build(std::string("[ROM]\nBitWidth=") + c.width);
        EXPECT_EQ(built.entry.bitWidth, c.bitWidth);
        EXPECT_EQ(SectionBytes(built, 48), Pairs(c.high));
    }
}

TEST(ChipDefinitionReaderTest, IdentitySectionKeepsTheLowBytesLittleEndian) {
    // After the seven name bytes, Program_set, ChipID and MemID each keep only their low bytes,
    // little endian. 0x1A5 gives A5, 0x51234 gives 34 12 and 0xBEEF gives EF BE.
    const BuiltDefinition built =
        Build("[General]\nProgram_set=0x1A5\nChipID=0x51234\nMemID=0xBEEF\n", "q3l88ab");
    EXPECT_THAT(SectionBytes(built, 0),
                ElementsAre('Q', '3', 'L', '8', '8', 'A', 'B', 0xA5, 0x34, 0x12, 0xEF, 0xBE, 0, 0, 0, 0));
    EXPECT_EQ(built.entry.name, "q3l88ab");  // the list keeps the name as found
}

TEST(ChipDefinitionReaderTest, WordsOutsideTheBlockAreDroppedWithTheirItems) {
    const BuiltDefinition built = Build(R"([ROM]
BitWidth=14
[Option]
OptWords=3
OptStart=0x2007
OptAddr0=0x2007
OptInitVal0=0x1234
OptItems0=1
OptAddr1=0x2008
OptInitVal1=0x00AB
OptItems1=1
OptAddr2=0x201B
OptInitVal2=0x77
OptItems2=1
[Option0_Item0]
Name=WDT
[Option1_Item0]
Name=OSC
[Option2_Item0]
Name=Never read
)");
    // A word's position is OptAddr minus OptStart, and only positions 0 to 15 fall in the block.
    // 0x2007 and 0x2008 give positions 0 and 1, which are header bytes 48 and 49. 0x201B gives 20,
    // so that word is dropped with its item and the counts fall to 2.
    const ChipDefinition& d = built.definition;
    EXPECT_EQ(d.optionWordCount, 2);
    ASSERT_EQ(d.optionWords.size(), 2u);
    EXPECT_EQ(d.visibleItemCount, 2);  // the third word's item does not count
    EXPECT_EQ(d.optionWords[0].headerOffset, 48);
    EXPECT_EQ(d.optionWords[0].initialValue, 0x1234);
    EXPECT_EQ(d.optionWords[0].items[0].name, "WDT");
    EXPECT_EQ(d.optionWords[1].headerOffset, 49);
    EXPECT_EQ(d.optionWords[1].items[0].name, "OSC");

    // Each word writes one byte at its position, so word 1 lands in the high half of the first
    // pair. The other bytes keep the FF 3F pattern of a 14-bit width.
    std::vector<uint8_t> block = Pairs(0x3F);
    block[0] = 0x34;  // only the low byte of 0x1234 reaches the block
    block[1] = 0xAB;
    EXPECT_EQ(SectionBytes(built, 48), block);
}

TEST(ChipDefinitionReaderTest, ItemSectionsAreNamedByTheDeclaredIndex) {
    // Word 0 lies below OptStart, so its position wraps to 0xFFFF and it is
    // dropped; word 1 still reads Option1_*.
    const BuiltDefinition built = Build(R"([Option]
OptWords=2
OptStart=16
OptAddr0=15
OptItems0=1
OptAddr1=31
OptItems1=1
[Option0_Item0]
Name=Wrong
[Option1_Item0]
Name=Right
)");
    ASSERT_EQ(built.definition.optionWords.size(), 1u);
    // Word 1 sits at 31 - 16 = 15, the last block byte, which is header offset 48 + 15 = 63. It
    // reads its items under its declared index 1, not its index in the kept list.
    EXPECT_EQ(built.definition.optionWords[0].headerOffset, 63);
    EXPECT_EQ(built.definition.optionWords[0].items[0].name, "Right");
}

TEST(ChipDefinitionReaderTest, ALaterWordAtTheSamePositionOverwritesTheBlockByte) {
    const BuiltDefinition built =
        Build("[Option]\nOptWords=2\nOptAddr0=3\nOptInitVal0=0x11\nOptAddr1=3\nOptInitVal1=0x22\n");
    // Both words are kept. The block byte holds whichever word wrote last, so word order decides
    // the value at a shared position.
    EXPECT_EQ(built.definition.optionWords.size(), 2u);
    EXPECT_EQ(SectionBytes(built, 48)[3], 0x22);
}

TEST(ChipDefinitionReaderTest, ItemsChooseTheirVariantsAndKinds) {
    const BuiltDefinition built = Build(R"([Option]
OptWords=1
OptItems0=4
[Option0_Item0]
ItemType=1
Name=Watchdog,WDT
BitStart=2
BitEnd=3
RevAddr=9
ItemCount=3,2
Item0_Name=Off,Disabled
Item0_Val=0,  -1
Item1_Name=On,Enabled
Item1_Val=1,70000
Item2_Name=Never,Read
[Option0_Item1]
Name=fixed
ItemCount=1
Item0_Val=12abc
[Option0_Item2]
Name=REVERSE
RevAddr=49
RevBit=5
BitStart=7
BitEnd=7
[Option0_Item3]
ItemType=2
Name=OnlyOne
ItemCount=2
Item0_Name=A
Item0_Val=0x10
Item1_Name=B,
Item1_Val=,7
)");
    const ChipDefinition& d = built.definition;
    ASSERT_EQ(d.optionWords.size(), 1u);
    const auto& items = d.optionWords[0].items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(d.optionWords[0].declaredItemCount, 4);
    EXPECT_EQ(d.visibleItemCount, 2);  // "fixed" and "REVERSE" have no control

    // ItemType 1 chooses the second variant of each comma-separated key. That gives the name WDT
    // and a count of 2 from "3,2", so Item2 is never read.
    EXPECT_EQ(items[0].name, "WDT");
    EXPECT_EQ(items[0].itemType, 1);
    EXPECT_EQ(items[0].bitStart, 2);
    EXPECT_EQ(items[0].bitEnd, 3);
    EXPECT_EQ(items[0].revAddr, 0);  // read only for a Reverse item
    // Values are cut to 16 bits: -1 becomes 0xFFFF, and 70000 keeps 70000 - 65536 = 4464.
    EXPECT_EQ(items[0].values, (std::vector<OptionValue>{{"Disabled", 0xFFFF}, {"Enabled", 70000 & 0xFFFF}}));

    EXPECT_EQ(items[1].Kind(), OptionItemKind::Fixed);
    // Decimal reading stops at the first non-digit, so "12abc" gives 12. A value with no
    // Item0_Name gets an empty name.
    EXPECT_EQ(items[1].values, (std::vector<OptionValue>{{"", 12}}));

    // RevAddr and RevBit are kept here because the name makes this a Reverse item, unlike item 0's
    // RevAddr=9.
    EXPECT_EQ(items[2].Kind(), OptionItemKind::Reverse);
    EXPECT_EQ(items[2].revAddr, 49);
    EXPECT_EQ(items[2].revBit, 5);
    EXPECT_EQ(items[2].bitStart, 7);

    // A text with one part gives that part whatever the type; decimal
    // reading stops at the 'x' of 0x10; "B," has the one part "B", while
    // ",7" has two and the type chooses the second.
    EXPECT_EQ(items[3].name, "OnlyOne");
    EXPECT_EQ(items[3].values, (std::vector<OptionValue>{{"A", 0}, {"B", 7}}));
}

TEST(ChipDefinitionReaderTest, InitialBytesComeFromSectionValAndStopAtTheHeaderEnd) {
    // Only 0x tokens give bytes, each from its two hex digits. "0xA" has one digit and gives
    // nothing.
    EXPECT_THAT(SectionBytes(Build("[InitValue]\nSection_Val=0x12,0x3F 0xA\n"), 64), ElementsAre(0x12, 0x3F));

    std::string many = "[InitValue]\nSection_Val=";
    // Twenty tokens from 0x10 to 0x29 are written, but only the first sixteen fit the section at
    // 64.
    for (int i = 0; i < 20; ++i) many += "0x" + std::to_string(10 + i) + ",";
    std::vector<uint8_t> first16;
    for (int i = 0; i < 16; ++i)
        first16.push_back(static_cast<uint8_t>(((10 + i) / 10) * 16 + (10 + i) % 10));
    EXPECT_THAT(SectionBytes(Build(many), 64), ElementsAreArray(first16));
}

// n keys that say nothing, so that a count is bounded by its own cap rather
// than by the keys the text holds.
std::string PaddingKeys(std::size_t n) {
    std::string text = "[Padding]\n";
    for (std::size_t i = 0; i < n; ++i) text += "K" + std::to_string(i) + "=\n";
    return text;
}

// Counts the items of the kept words only, so dropped words add nothing.
std::size_t ItemTotal(const ChipDefinition& definition) {
    std::size_t items = 0;
    for (const OptionWord& word : definition.optionWords) items += word.items.size();
    return items;
}

TEST(ChipDefinitionReaderTest, HostileCountsAreBounded) {
    // A count of a billion values reads no more than the bound.
    const std::string billion = "[Option]\nOptWords=1\nOptItems0=1\n[Option0_Item0]\nItemCount=1000000000\n";
    // 5000 padding keys lift the bound that comes from the keys above the per-item cap, so the
    // values read equal kMaxValuesPerItem itself.
    const BuiltDefinition huge = Build(billion + PaddingKeys(5000));
    ASSERT_EQ(huge.definition.optionWords.size(), 1u);
    EXPECT_EQ(huge.definition.optionWords[0].items[0].values.size(),
              static_cast<std::size_t>(kMaxValuesPerItem));

    // Items over all words past the bound refuse the definition.
    std::string items = "[Option]\nOptWords=16\n";
    // 16 words of 255 items declare 4080. With 2000 padding keys, enough of them are read to pass
    // the bound on items over all words, and the definition is refused rather than cut.
    for (int d = 0; d < 16; ++d) items += "OptItems" + std::to_string(d) + "=255\n";
    const auto tooManyItems = BuildChipDefinition(profile::Profile::FromText(items + PaddingKeys(2000)), "T");
    ASSERT_FALSE(tooManyItems.ok());
    EXPECT_THAT(tooManyItems.error().message, HasSubstr("items"));

    std::string values = "[Option]\nOptWords=1\nOptItems0=20\n";
    // 20 items of 4096 values each, with 20000 padding keys, pass the bound on values over all
    // items, and the definition is refused.
    for (int i = 0; i < 20; ++i) values += "[Option0_Item" + std::to_string(i) + "]\nItemCount=4096\n";
    const auto tooManyValues =
        BuildChipDefinition(profile::Profile::FromText(values + PaddingKeys(20000)), "T");
    ASSERT_FALSE(tooManyValues.ok());
    EXPECT_THAT(tooManyValues.error().message, HasSubstr("values"));
}

// A short text declaring large counts costs no more than its size: the
// option block bounds the words, the keys the text holds bound the items
// and values, and nothing is refused.
TEST(ChipDefinitionReaderTest, ShortTextsCannotAmplify) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t words;
        std::size_t items;
        std::size_t values;
    };
    // Without padding, the keys bound the counts. The billion-value text has 3 keys and reads 3
    // values. The 4096-value text has 22 keys (OptWords, OptItems0 and 20 ItemCount) and reads 22
    // values over its 20 items.
    const std::string billion = "[Option]\nOptWords=1\nOptItems0=1\n[Option0_Item0]\nItemCount=1000000000\n";
    std::string manyWords = "[Option]\nOptWords=300\n";
    for (int d = 0; d < 300; ++d) manyWords += "OptItems" + std::to_string(d) + "=255\n";
    std::string manyValues = "[Option]\nOptWords=1\nOptItems0=20\n";
    for (int i = 0; i < 20; ++i) manyValues += "[Option0_Item" + std::to_string(i) + "]\nItemCount=4096\n";
    // OptWords is capped at the 16 block positions, so 65535 reads 16 words. None of these words
    // declares an OptAddr. With OptStart=0 they are all kept, and with OptStart=1 they are all
    // dropped.
    const Case cases[] = {
        {"OptWords=65535 in a short file", "[General]\nChipID=1\n[Option]\nOptWords=65535\nOptStart=0\n", 16,
         0, 0},
        {"all words dropped", "[Option]\nOptWords=65535\nOptStart=1\n", 0, 0, 0},
        {"a billion values", billion, 1, 1, 3},
        // 301 keys: 16 words read, the first 301 items of their 16 * 255.
        {"255 items for 300 words", manyWords, 16, 301, 0},
        {"4096 values for 20 items", manyValues, 1, 20, 22},
        {"real keys are all read",
         "[Option]\nOptWords=1\nOptItems0=1\n[Option0_Item0]\nItemCount=2\n"
         "Item0_Name=a\nItem0_Val=0\nItem1_Name=b\nItem1_Val=1\n",
         1, 1, 2},
    };
    for (const Case& c : cases) {
        const BuiltDefinition built = Build(c.text);
        const ChipDefinition& definition = built.definition;
        EXPECT_EQ(definition.optionWords.size(), c.words) << c.what;
        EXPECT_EQ(definition.optionWordCount, c.words) << c.what;
        EXPECT_EQ(ItemTotal(definition), c.items) << c.what;
        std::size_t values = 0;
        for (const OptionWord& word : definition.optionWords) {
            // A cut lowers declaredItemCount to the items actually read, so the count matches the
            // list.
            EXPECT_EQ(word.declaredItemCount, word.items.size()) << c.what;
            for (const OptionItem& item : word.items) values += item.values.size();
        }
        EXPECT_EQ(values, c.values) << c.what;
    }
}

// Type 0 picks the text before the first comma, and any other type picks the text after it, up to
// the next comma. A text with no comma, or whose only comma ends it, is returned whole. Spaces are
// kept as written.
TEST(DefinitionKeyTextTest, ChooseVariant) {
    const struct {
        const char* text;
        uint8_t itemType;
        const char* chosen;
    } cases[] = {
        {"", 0, ""},     {"", 1, ""},     {"A", 0, "A"},     {"A", 1, "A"},         {"A,B", 0, "A"},
        {"A,B", 1, "B"}, {"A,B", 7, "B"}, {"A,B,C", 1, "B"}, {"A,", 1, "A"},        {"A,,", 1, ""},
        {",B", 0, ""},   {",B", 1, "B"},  {"A,,B", 1, ""},   {" A , B ", 1, " B "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.itemType));
        EXPECT_EQ(ChooseVariant(c.text, c.itemType), c.chosen);
    }
}

TEST(DefinitionKeyTextTest, SectionValBytes) {
    const struct {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"", {}},
        {"0x12,0x3F 0xA", {0x12, 0x3F}},
        {"0X1f,0xab", {0x1F, 0xAB}},
        {"0x1234", {0x12}},  // further digits of the token are skipped
        {"12 34", {}},
        {"0x", {}},
        {"0x1", {}},
        {"x0x0x12", {0x21}},  // the first "0x" takes "0x": 'X' counts 0x58 - 0x37
        {"0xG1", {0x01}},     // 'G' counts 0x10, whose high half falls off
    };
    // Only 0x or 0X starts a byte, which takes the next two characters as hex digits and skips the
    // rest of the token. Plain decimal tokens give nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SectionValBytes(c.text), c.bytes);
    }
}

}  // namespace
}  // namespace tovrin::catalogue

/*
 * Runs LoadCatalogue on a throwaway program directory and checks the resulting CatalogueLoad:
 * which Device files become entries, their order, which are skipped or unreadable and why, and
 * which entry LastSelChip.TXT selects. ProgramDirectory writes the files, plain or enciphered, and
 * loads them; Names, SkippedFiles and Identity pull out the parts under test. Across the tests an
 * entry's image size is twice the ROM Size plus 80, and 80 for a file that cannot be read:
 * Size=1024 gives 2128, Size=1 gives 82.
 */
#include "catalogue/CatalogueLoader.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/EncipheredText.h"
#include "catalogue/OptionRows.h"
#include "platform/system/ReadLimits.h"
#include "platform/text/GbkText.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::catalogue {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A program directory with a Device folder, built file by file.
class ProgramDirectory {
public:
    // Every definition goes under Device/ in the program directory.
    void Definition(std::string_view fileName, std::string_view content) const {
        dir_.Write("Device/" + std::string(fileName), content);
    }
    // Enciphers the text first; a failed ASSERT here ends this helper only, not the calling test.
    void EncipheredDefinition(std::string_view fileName, std::string_view plaintext) const {
        const auto enciphered = EncipherDefinitionText(plaintext);
        ASSERT_TRUE(enciphered.ok());
        Definition(fileName, *enciphered);
    }
    // LastSelChip.TXT sits in the program directory itself, beside Device.
    void LastSelection(std::string_view content) const { dir_.Write("LastSelChip.TXT", content); }
    std::filesystem::path Device() const { return dir_ / "Device"; }
    CatalogueLoad Load() const { return LoadCatalogue(dir_.path()); }

private:
    testing::TempDirectory dir_;
};

std::vector<std::string> Names(const CatalogueLoad& load) {
    std::vector<std::string> names;
    for (const auto& entry : load.catalogue.Entries()) names.push_back(entry.name);
    return names;
}

std::vector<std::string> SkippedFiles(const CatalogueLoad& load) {
    std::vector<std::string> files;
    for (const auto& skipped : load.skipped) files.push_back(skipped.fileName);
    return files;
}

// The first header section holds the chip's identity bytes; on failure a static empty vector is
// returned so the reference stays valid.
const std::vector<uint8_t>& Identity(const CatalogueLoad& load, std::string_view name) {
    const ChipDefinition* definition = load.catalogue.Find(name);
    static const std::vector<uint8_t> none;
    if (definition == nullptr || definition->headerSections.empty()) {
        ADD_FAILURE() << "no definition for " << name;
        return none;
    }
    return definition->headerSections[0].bytes;
}

// One ROM of 1024 words, 14 bits wide, one option word holding one item with two values, and two
// initial bytes, with CRLF line ends.
constexpr std::string_view kDefinitionText =
    "[General]\r\nChipID=0x1234\r\n[ROM]\r\nSize=1024\r\nBitWidth=14\r\n"
    "[Option]\r\nOptWords=1\r\nOptItems0=1\r\n[Option0_Item0]\r\nName=WDT\r\nItemCount=2\r\n"
    "Item0_Name=Off\r\nItem0_Val=0\r\nItem1_Name=On\r\nItem1_Val=1\r\n[InitValue]\r\nSection_Val=0x12,"
    "0x3F\r\n";

TEST(CatalogueLoaderTest, NoDeviceFolderGivesAnEmptyCatalogueAndNoSelection) {
    ProgramDirectory program;
    program.LastSelection("ABC\r\n");
    const CatalogueLoad load = program.Load();
    // Without a Device folder there is nothing to select, so even a LastSelChip.TXT naming a chip
    // gives no selection.
    EXPECT_TRUE(load.catalogue.Empty());
    EXPECT_THAT(load.skipped, IsEmpty());
    EXPECT_EQ(load.initialSelection, std::nullopt);
}

TEST(CatalogueLoaderTest, ListsOnlyDevFilesWithoutRegardToTheExtensionsCase) {
    ProgramDirectory program;
    // A directory named like a definition, names ending in .bak or .txt and a bare "dev" are not
    // listed; .Dev and .DEV are.
    std::filesystem::create_directories(program.Device() / "X.dev");
    program.Definition("abc.Dev", "");
    program.Definition("Q3L88.DEV", "");
    program.Definition("readme.txt", "");
    program.Definition("notes.dev.bak", "");
    program.Definition("dev", "");

    const CatalogueLoad load = program.Load();
    EXPECT_THAT(Names(load), ElementsAre("abc", "Q3L88"));
    EXPECT_NE(load.catalogue.Find("abc"), nullptr);
    // Lookup keeps the name's case.
    EXPECT_EQ(load.catalogue.Find("ABC"), nullptr);
    // The identity starts with the name in upper case, padded with spaces to seven characters,
    // followed by zero bytes for a file without a ChipID.
    EXPECT_THAT(Identity(load, "abc"),
                ElementsAre('A', 'B', 'C', ' ', ' ', ' ', ' ', 0, 0, 0, 0, 0, 0, 0, 0, 0));
}

TEST(CatalogueLoaderTest, TheListIsSortedWithoutRegardToCaseThenByBytes) {
    ProgramDirectory program;
    for (const char* file : {"b2.dev", "a1.dev", "B1.dev", "A0.dev", "ab.dev", "AB.dev", "_x.dev", "9z.dev"})
        program.Definition(file, "");
    // Compared in lower case, as strcasecmp does: '_' (0x5F) comes before every letter.
    EXPECT_THAT(Names(program.Load()), ElementsAre("9z", "_x", "A0", "a1", "AB", "ab", "B1", "b2"));
}

TEST(CatalogueLoaderTest, NamesThatDoNotFitTheHeaderAreSkippedWithAReason) {
    ProgramDirectory program;
    program.Definition("Q3L88AB.dev", "");
    program.Definition("Q3L88ABC.dev", "");
    const CatalogueLoad load = program.Load();

    // Seven characters fill the name field with no padding; eight do not fit and the file is
    // skipped.
    EXPECT_THAT(Names(load), ElementsAre("Q3L88AB"));
    EXPECT_THAT(Identity(load, "Q3L88AB"),
                ElementsAre('Q', '3', 'L', '8', '8', 'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0));
    ASSERT_THAT(SkippedFiles(load), ElementsAre("Q3L88ABC.dev"));
    EXPECT_THAT(load.skipped[0].reason, HasSubstr("longer than 7"));
}

// Option words at positions 0..N-1, with the given item counts, and items
// with the given value counts (in order over the words).
std::string DefinitionWithModel(const std::vector<int>& itemsPerWord, const std::vector<int>& valuesPerItem) {
    // Word d sits at address d and declares itemsPerWord[d] items; all item sections are numbered
    // under Option0_, in order.
    std::string text = "[General]\n[Option]\nOptWords=" + std::to_string(itemsPerWord.size()) + "\n";
    for (std::size_t d = 0; d < itemsPerWord.size(); ++d)
        text += "OptAddr" + std::to_string(d) + "=" + std::to_string(d) + "\nOptItems" + std::to_string(d) +
                "=" + std::to_string(itemsPerWord[d]) + "\n";
    // declared counts every item and value, for the padding keys below.
    std::size_t declared = 0;
    for (int items : itemsPerWord) declared += static_cast<std::size_t>(items);
    for (std::size_t i = 0; i < valuesPerItem.size(); ++i) {
        text +=
            "[Option0_Item" + std::to_string(i) + "]\nItemCount=" + std::to_string(valuesPerItem[i]) + "\n";
        declared += static_cast<std::size_t>(valuesPerItem[i]);
    }
    // As many keys as items and values, so that only the bounds under test apply.
    text += "[Padding]\n";
    for (std::size_t k = 0; k < declared; ++k) text += "K" + std::to_string(k) + "=\n";
    return text;
}

TEST(CatalogueLoaderTest, DefinitionsBeyondTheBoundsAreSkippedWithAReason) {
    // The 10 characters of "[General]\n", the filler and the 4 of "\n[G]" add up to exactly
    // kMaxDefinitionFileBytes, so LONGOK sits at the limit and LONG, one byte more, is over it.
    const std::string bigText =
        "[General]\n" + std::string(limits::kMaxDefinitionFileBytes - 14, ';') + "\n[G]";
    // Items: 4 × 255 + 5 = 1025 exceeds 1024, while 4 × 255 + 4 = 1020 does not; values: 4 × 4096
    // + 1 = 16385 exceeds 16384, while exactly 16384 is listed; Size=2147483648 asks for 2 ×
    // 2147483648 + 80 bytes.
    const struct {
        const char* file;
        std::string content;
        const char* reason;  // empty: listed
    } cases[] = {
        {"HUGE.dev", "[General]\n[ROM]\nSize=2147483648\n",
         "Size=2147483648 asks for an image of 4294967376 bytes; at most 67108944 are supported"},
        {"ITEMS.dev", DefinitionWithModel({255, 255, 255, 255, 5}, {}), "more than 1024 option items"},
        {"ITEMSOK.dev", DefinitionWithModel({255, 255, 255, 255, 4}, {}), ""},
        {"VALUES.dev", DefinitionWithModel({5}, {4096, 4096, 4096, 4096, 1}),
         "more than 16384 option values"},
        {"VALOK.dev", DefinitionWithModel({5}, {4096, 4096, 4096, 4096, 0}), ""},
        {"LONG.dev", bigText + "x", "the file is larger than 1048576 bytes, more than any definition needs"},
        {"LONGOK.dev", bigText, ""},
    };
    ProgramDirectory program;
    for (const auto& c : cases) program.Definition(c.file, c.content);
    const CatalogueLoad load = program.Load();
    EXPECT_THAT(Names(load), ElementsAre("ITEMSOK", "LONGOK", "VALOK"));
    std::vector<std::string> reasons;
    for (const auto& skipped : load.skipped) reasons.push_back(skipped.fileName + ": " + skipped.reason);
    std::vector<std::string> expected;
    for (const auto& c : cases)
        if (*c.reason) expected.push_back(std::string(c.file) + ": " + c.reason);
    EXPECT_THAT(reasons, ::testing::UnorderedElementsAreArray(expected));
    EXPECT_THAT(load.unreadable, IsEmpty());
    // No LastSelChip.TXT was written, so the first listed entry is selected.
    EXPECT_EQ(load.initialSelection, 0u);
}

TEST(CatalogueLoaderTest, OneChipNameForTwoFilesKeepsTheFirst) {
    ProgramDirectory program;
    program.Definition("ab.DEV", "[General]\n[ROM]\nSize=1\n");
    program.Definition("ab.dev", "[General]\n[ROM]\nSize=2\n");
    const CatalogueLoad load = program.Load();
    // Both file names fold to ab; the kept file is the one with Size=1, 2 × 1 + 80 = 82 bytes, and
    // the other is skipped.
    ASSERT_THAT(Names(load), ElementsAre("ab"));
    EXPECT_EQ(load.catalogue.Entries()[0].imageByteCount, 82u);  // ab.DEV sorts first by bytes
    EXPECT_THAT(SkippedFiles(load), ElementsAre("ab.dev"));
}

TEST(CatalogueLoaderTest, PlainAndEncipheredFilesGiveTheSameDefinition) {
    ProgramDirectory program;
    program.Definition("PLAIN.dev", kDefinitionText);
    program.EncipheredDefinition("CIPHER.dev", kDefinitionText);
    const CatalogueLoad load = program.Load();

    ASSERT_THAT(Names(load), ElementsAre("CIPHER", "PLAIN"));
    for (const auto& entry : load.catalogue.Entries()) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.imageByteCount, 2128u);
        EXPECT_EQ(entry.bitWidth, 14);
    }
    ChipDefinition plain = load.catalogue.DefinitionOrEmpty("PLAIN");
    ChipDefinition cipher = load.catalogue.DefinitionOrEmpty("CIPHER");
    EXPECT_EQ(plain.visibleItemCount, 1);
    ASSERT_EQ(plain.optionWords.size(), 1u);
    EXPECT_EQ(plain.optionWords[0].items[0].values.size(), 2u);
    // InitValue's two bytes become header section 4.
    EXPECT_THAT(plain.headerSections[4].bytes, ElementsAre(0x12, 0x3F));
    // Past the names (bytes 0 to 6) the definitions are the same.
    const std::vector<uint8_t> plainIdentity(plain.headerSections[0].bytes.begin() + 7,
                                             plain.headerSections[0].bytes.end());
    // After the seven name bytes come a zero and ChipID 0x1234 low byte first, then zeros.
    EXPECT_THAT(plainIdentity, ElementsAre(0, 0x34, 0x12, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(
        std::equal(plainIdentity.begin(), plainIdentity.end(), cipher.headerSections[0].bytes.begin() + 7));
    // With the identity copied across, the whole definitions must compare equal.
    plain.headerSections[0] = cipher.headerSections[0];
    EXPECT_EQ(plain, cipher);
}

TEST(CatalogueLoaderTest, APlainFileIsReadWholeWhateverItsSize) {
    ProgramDirectory program;
    // Three times the enciphered limit, so a plain file is not held to that cap.
    const std::string padding(3 * kMaxEncipheredCharacters, ';');
    program.Definition("BIG.dev", "[General]\n" + padding + "\n[ROM]\nSize=1024\n");
    const CatalogueLoad load = program.Load();
    ASSERT_EQ(load.catalogue.Size(), 1u);
    EXPECT_EQ(load.catalogue.Entries()[0].imageByteCount, 2128u);
}

TEST(CatalogueLoaderTest, AFileThatCannotBeReadGetsEveryDefaultAndItsReason) {
    ProgramDirectory program;
    std::filesystem::create_directories(program.Device());
    std::filesystem::create_symlink(program.Device() / "nowhere", program.Device() / "GONE.dev");
    ASSERT_EQ(::mkfifo((program.Device() / "PIPE.dev").c_str(), 0600), 0);        // must not block the load
    std::filesystem::create_symlink("/dev/zero", program.Device() / "ZERO.dev");  // endless

    const CatalogueLoad load = program.Load();
    ASSERT_THAT(Names(load), ElementsAre("GONE", "PIPE", "ZERO"));
    for (const auto& entry : load.catalogue.Entries()) {
        SCOPED_TRACE(entry.name);
        // Each unreadable file is still listed with the defaults: 80 image bytes, no option words,
        // five header sections, and section 3 alternating 0xFF and 0.
        EXPECT_EQ(entry.imageByteCount, 80u);
        const ChipDefinition* definition = load.catalogue.Find(entry.name);
        ASSERT_NE(definition, nullptr);
        EXPECT_TRUE(definition->optionWords.empty());
        ASSERT_EQ(definition->headerSections.size(), 5u);
        EXPECT_THAT(definition->headerSections[3].bytes,
                    ElementsAreArray(std::vector<uint8_t>{0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF,
                                                          0, 0xFF, 0, 0xFF, 0}));
    }
    std::vector<std::string> reasons;
    for (const auto& file : load.unreadable) reasons.push_back(file.fileName + ": " + file.reason);
    // The reasons tell a dangling link, a FIFO and a device apart; a link to a device is judged by
    // what it points to.
    EXPECT_THAT(reasons, ElementsAre("GONE.dev: is a symbolic link to nothing",
                                     "PIPE.dev: is not a regular file (a FIFO)",
                                     "ZERO.dev: is not a regular file (a device)"));
    EXPECT_THAT(load.skipped, IsEmpty());
}

TEST(CatalogueLoaderTest, AFileThisUserMayNotReadIsNamedWithItsReason) {
    ProgramDirectory program;
    program.Definition("SHUT.dev", "[ROM]\nSize=8\n");
    program.Definition("OPEN.dev", "[ROM]\nSize=8\n");
    // Mode 0 on SHUT.dev and full permissions on both folders, so only the file itself is
    // unreadable.
    ASSERT_EQ(::chmod((program.Device() / "SHUT.dev").c_str(), 0), 0);
    std::filesystem::permissions(program.Device().parent_path(), std::filesystem::perms::all);
    std::filesystem::permissions(program.Device(), std::filesystem::perms::all);
    // Judged for an unprivileged user, since a privileged one may read a mode-0 file anyway; SHUT
    // sorts after OPEN, so entry 1 is SHUT with the 80-byte default.
    EXPECT_TRUE(testing::HoldsForAnUnprivilegedUser([&] {
        const CatalogueLoad load = program.Load();
        return load.catalogue.Size() == 2 && load.catalogue.Entries()[1].imageByteCount == 80 &&
               load.unreadable.size() == 1 && load.unreadable[0].fileName == "SHUT.dev" &&
               load.unreadable[0].reason == "is not readable (permission denied)";
    }));
}

// Files of any size are read only up to what their kind needs: sparse
// files of 4 GiB cost nothing to make, and would take all memory if read.
TEST(CatalogueLoaderTest, HugeFilesAreReadOnlyToTheirCaps) {
    constexpr std::uintmax_t kHuge = std::uintmax_t{4} << 30;
    ProgramDirectory program;
    program.Definition("AB.dev", "");
    program.Definition("XY.dev", "");
    program.Definition("PLAIN.dev", "[General]\n[ROM]\nSize=8\n");
    program.Definition("CIPHER.dev", "0123456789ABCDEF");
    program.LastSelection("XY\n");
    // Each file is grown to 4 GiB after its text, so the tail is zeros.
    for (const auto& file : {program.Device() / "PLAIN.dev", program.Device() / "CIPHER.dev",
                             program.Device().parent_path() / "LastSelChip.TXT"})
        std::filesystem::resize_file(file, kHuge);

    const CatalogueLoad load = program.Load();
    // PLAIN is over the plain cap and skipped; CIPHER, read only to its own cap, stays listed;
    // LastSelChip's first line XY still selects.
    EXPECT_THAT(Names(load), ElementsAre("AB", "CIPHER", "XY"));
    ASSERT_THAT(SkippedFiles(load), ElementsAre("PLAIN.dev"));
    EXPECT_THAT(load.skipped[0].reason, HasSubstr("larger than"));
    ASSERT_TRUE(load.initialSelection.has_value());
    EXPECT_EQ(load.catalogue.Entries()[*load.initialSelection].name, "XY");
}

// "模式" in GBK (C4 A3 CA BD) is also well-formed UTF-8 ("ģʽ"): the file's
// texts are GBK all the same, unless the file starts with the UTF-8 mark.
TEST(CatalogueLoaderTest, OptionNamesAreGbkUnlessTheFileIsMarkedUtf8) {
    const std::string body =
        "[Option]\nOptWords=1\nOptItems0=2\n[Option0_Item0]\nName=模式\nItemCount=1\nItem0_Name=高速\n"
        "Item0_Val=0\n[Option0_Item1]\nName=高速\nBitStart=1\nBitEnd=1\nItemCount=1\nItem0_Name=模式\nItem0_"
        "Val=1\n";
    ProgramDirectory program;
    // The same body as GBK bytes, plain and enciphered; the UTF-8 file starts with the byte order
    // mark.
    program.Definition("GBK.dev", "[General]\n" + text::Utf8ToGbk(body));
    program.EncipheredDefinition("CIPHER.dev", "[General]\n" + text::Utf8ToGbk(body));
    program.Definition("UTF8.dev", "\xEF\xBB\xBF[General]\n" + body);
    const CatalogueLoad load = program.Load();
    ASSERT_THAT(Names(load), ElementsAre("CIPHER", "GBK", "UTF8"));
    for (const char* name : {"CIPHER", "GBK", "UTF8"}) {
        SCOPED_TRACE(name);
        const ChipDefinition* definition = load.catalogue.Find(name);
        ASSERT_NE(definition, nullptr);
        // Held as GBK bytes in every case, so the UTF-8 file's text is converted on load.
        EXPECT_EQ(definition->optionWords[0].items[0].name, "\xC4\xA3\xCA\xBD");  // held as GBK
        // The dialog converts back, so labels and choices come out as UTF-8.
        const OptionDialogLayout layout = BuildOptionDialog(*definition, name, {});
        ASSERT_EQ(layout.rows.size(), 2u);
        EXPECT_EQ(layout.rows[0].label, "模式");
        EXPECT_THAT(layout.rows[0].choices, ElementsAre("高速"));
        EXPECT_EQ(layout.rows[1].label, "高速");
        EXPECT_THAT(layout.rows[1].choices, ElementsAre("模式"));
    }
}

TEST(CatalogueLoaderTest, InitialSelectionFollowsLastSelChip) {
    const struct {
        const char* label;
        std::vector<const char*> files;
        const char* lastSelection;  // nullptr: no file
        std::size_t selected;
    } cases[] = {
        {"the search starts at the second entry", {"AB.dev", "ABC.dev"}, "AB", 1},
        {"an exact first entry is found last", {"AB.dev", "XY.dev"}, "AB\r\n", 0},
        {"letters without regard to case", {"K16S20.dev", "Q3L88.dev"}, "q3l88\nignored", 1},
        {"no match selects the first", {"AB.dev", "XY.dev"}, "ZZ", 0},
        {"an empty file selects the first", {"AB.dev", "XY.dev"}, "", 0},
        {"no file selects the first", {"AB.dev", "XY.dev"}, nullptr, 0},
    };
    // Only the file's first line counts, compared without regard to case; the search begins at the
    // second entry, reaches the first last and accepts ABC for AB, so AB with AB and ABC selects
    // index 1. No match, an empty file or no file selects 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ProgramDirectory program;
        for (const char* file : c.files) program.Definition(file, "");
        if (c.lastSelection != nullptr) program.LastSelection(c.lastSelection);
        EXPECT_EQ(program.Load().initialSelection, c.selected);
    }
}

}  // namespace
}  // namespace tovrin::catalogue

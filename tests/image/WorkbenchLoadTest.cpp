// Source loading through the Workbench: HEX and project files, patterns,
// chip selection by name and the select-file report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "image/ImageHeader.h"
#include "platform/system/ReadLimits.h"
#include "tests/image/WorkbenchFixture.h"

namespace tovrin::image {
namespace {

using testing::ChipSpec;
using ::testing::ElementsAre;
using testing::SealProjectFile;

// Five chips whose list positions 0 to 4 are the indices SelectInitialChip takes below. VB27A and
// VB27C12 share the prefix VB27, and Q3L88 and Q3L88A share Q3L88, which the name-search and
// family tests rely on. Each image is the 80-byte header plus two bytes per word: 16 words give
// 112 bytes, 32 give 144 and 24 give 128.
std::vector<ChipSpec> StandardChips() {
    return {
        {.name = "VB27A", .sizeWords = 16, .bitWidth = 12, .programSet = 0x07},
        {.name = "Q3L88",
         .sizeWords = 16,
         .bitWidth = 14,
         .programSet = 0x0F,
         .optionBytes = {0x12, 0x34, 0x56, 0x78}},
        {.name = "VB27C12", .sizeWords = 32, .bitWidth = 12, .programSet = 0x27},
        {.name = "P5", .sizeWords = 8, .bitWidth = 14, .programSet = 0x05, .memId = 0x0203},
        {.name = "Q3L88A", .sizeWords = 24, .bitWidth = 14, .programSet = 0x0F},
    };
}

class WorkbenchLoad : public ::testing::Test {
protected:
    // The fixture owns the temporary directory and the bench. It is declared before wb so the
    // reference below binds to a fixture that already exists, since members initialise in
    // declaration order.
    testing::WorkbenchFixture f{StandardChips()};
    Workbench& wb = f.bench();

    // Writes the content under the fixture's directory and selects the written path, so each call
    // goes through the full file read, as a user selection would.
    SelectFileReport Select(std::string_view relative, std::string_view content) {
        return wb.SelectSourceFile(f.Write(relative, content));
    }
    SelectFileReport Select(std::string_view relative, const std::vector<uint8_t>& content) {
        return wb.SelectSourceFile(f.Write(relative, content));
    }
    // Returns the bytes from offset 80 on, the code area after the header. It reads the current
    // image on each call, so it reflects any reload.
    std::vector<uint8_t> Code() const {
        return {wb.ProgrammingImage().begin() + 80, wb.ProgrammingImage().end()};
    }
    // The image as a project file of the current chip, with its header
    // changed by edit and the checksum made to match.
    template <class Edit>
    std::vector<uint8_t> ProjectFileFromCurrentImage(Edit edit) {
        // The copy starts from the current image, so the file carries the selected chip's name and
        // length unless edit changes them.
        std::vector<uint8_t> bytes = wb.ProgrammingImage();
        edit(bytes);
        return SealProjectFile(bytes);
    }
};

TEST_F(WorkbenchLoad, StartsAsTheMainDialog) {
    // 2128 is the 80-byte header plus 2048 bytes of code, the size before any chip is chosen.
    EXPECT_EQ(wb.ImageByteCount(), 2128u);
    EXPECT_EQ(wb.ProgrammingImage().size(), 2128u);
    // The initialisation's rolling-code refresh clears the addresses beyond the first.
    EXPECT_EQ(wb.Controls().addresses[0].Text(), "3FFF");
    EXPECT_EQ(wb.Controls().addresses[1].Text(), "0000");
    EXPECT_EQ(wb.Controls().addresses[3].Text(), "0000");
    EXPECT_EQ(wb.Controls().initialValue.Text(), "3FFFFFFF");
    EXPECT_EQ(wb.Controls().step.Text(), "00000001");
    // Before any chip is selected, both checksums and the configuration read as X placeholders.
    EXPECT_EQ(wb.QvbChecksumText(), "XXXX");
    EXPECT_EQ(wb.RomChecksumText(), "XXXX");
    EXPECT_EQ(wb.ConfigurationDisplay(), "XXXX XXXX");
    EXPECT_EQ(wb.SourcePath(), "Please select qvb file / hex file ");
    EXPECT_FALSE(wb.SourceLoaded());
    EXPECT_FALSE(wb.StateOf(control::kTestCheckbox).enabled);
    EXPECT_TRUE(wb.ChipListEnabled());
}

TEST_F(WorkbenchLoad, HeaderBuiltBeforeAnyChipHasEveryFlagSet) {
    wb.BuildHeader();
    const ImageHeader& h = wb.WorkingHeader();
    // Byte 7 is the flags byte, here 0x3F with every flag set. Bytes 20 to 27 hold the initial
    // value 3FFFFFFF and the step 00000001 from the controls, least significant byte first, so
    // 3FFFFFFF becomes FF FF FF 3F.
    EXPECT_EQ(h[7], 0x3F);
    EXPECT_THAT(std::vector<uint8_t>(h.begin() + 20, h.begin() + 28),
                ElementsAre(0xFF, 0xFF, 0xFF, 0x3F, 0x01, 0x00, 0x00, 0x00));
    EXPECT_EQ(h[11], 1);
    // The option-byte buffer is already 32 bytes before any chip supplies option bytes.
    EXPECT_EQ(wb.OptionByteBuffer().size(), 32u);
}

TEST_F(WorkbenchLoad, InitialSelectionAppliesTheDefinition) {
    ASSERT_TRUE(wb.SelectInitialChip(1));
    EXPECT_EQ(wb.SelectedChipName(), "Q3L88");
    // The image is 80 + 16 words × 2 = 112 bytes.
    EXPECT_EQ(wb.ImageByteCount(), 112u);
    EXPECT_EQ(wb.ProgrammingImage().size(), 112u);
    // The name is padded with blanks to fill the 7-byte name field.
    EXPECT_EQ(std::string(wb.WorkingHeader().begin(), wb.WorkingHeader().begin() + 7), "Q3L88  ");
    // Option bytes 12 34 56 78 are shown in pairs from the last byte back: bytes 3 and 2 give
    // 7856, bytes 1 and 0 give 3412.
    EXPECT_EQ(wb.ConfigurationDisplay(), "7856,3412");
    EXPECT_EQ(wb.Controls().addresses[0].Text(), "0000");
    EXPECT_EQ(wb.Controls().initialValue.Text(), "00000000");
    EXPECT_NE(wb.QvbChecksumText(), "XXXX");
    // Index 99 is past the five-entry list, so the selection fails.
    EXPECT_FALSE(wb.SelectInitialChip(99));
}

TEST_F(WorkbenchLoad, EndOfFileOnlyHexGivesDefinitionHeaderAndErasedCode) {
    wb.SelectInitialChip(1);  // 14-bit
    // A file holding only the end-of-file record still loads: the header comes from the chip
    // definition and all 16 words are erased.
    const SelectFileReport report = Select("a.hex", ":00000001FF\r\n");
    ASSERT_TRUE(report.success);
    EXPECT_TRUE(wb.SourceIsHex());
    std::vector<uint8_t> erased;
    // For a 14-bit word the erased value is FF in the low byte and 3F in the high byte, which is
    // 0x3FFF stored low byte first.
    for (int w = 0; w < 16; ++w) erased.insert(erased.end(), {0xFF, 0x3F});
    EXPECT_EQ(Code(), erased);
    EXPECT_EQ(std::string(wb.ProgrammingImage().begin(), wb.ProgrammingImage().begin() + 7), "Q3L88  ");
    EXPECT_EQ(wb.ProgrammingImage().size(), 112u);
}

TEST_F(WorkbenchLoad, ErasedHighByteFollowsTheBitWidth) {
    const struct {
        int32_t bitWidth;
        uint8_t high;
    } cases[] = {{14, 0x3F}, {12, 0x0F}, {16, 0xFF}, {8, 0x00},
                 {0, 0x00},  {-3, 0x00}, {32, 0xFF}, {40, 0xFF}};
    for (const auto& c : cases) {
        // Each case gets a fresh fixture, so one chip's bit width cannot carry over to the next.
        testing::WorkbenchFixture g({{.name = "C", .sizeWords = 2, .bitWidth = c.bitWidth}});
        g.bench().SelectInitialChip(0);
        ASSERT_TRUE(g.bench().SelectSourceFile(g.Write("x.HEX", ":00000001FF")).success);
        EXPECT_THAT(std::vector<uint8_t>(g.bench().ProgrammingImage().begin() + 80,
                                         g.bench().ProgrammingImage().end()),
                    ElementsAre(0xFF, c.high, 0xFF, c.high))
            << c.bitWidth;
    }
}

TEST_F(WorkbenchLoad, HexLoadResetsSettingsToTheDefinition) {
    wb.SelectInitialChip(3);  // P5: Program_set 0x05, MemID 0x0203
    ASSERT_TRUE(wb.SetFlag(control::kProgramCheckbox, true));
    ASSERT_TRUE(wb.SetRollingCodeEnabled(true));
    ASSERT_TRUE(wb.SetHexField(control::kInitialValue, "12345678"));
    // The record checksum works out as 04+00+00+00+01+02+03+04 = 0x0E, and 0x100 − 0x0E = 0xF2.
    ASSERT_TRUE(Select("p.hex", ":0400000001020304F2\n:00000001FF\n").success);
    const HeaderControls& c = wb.Controls();
    // Loading a HEX file puts the check boxes, the rolling code and the initial value back to the
    // definition's values, undoing the three settings made above.
    EXPECT_TRUE(c.verify);
    EXPECT_TRUE(c.blankCheck);
    EXPECT_FALSE(c.program);
    EXPECT_FALSE(c.test);
    EXPECT_FALSE(c.rollingCodeEnabled);
    EXPECT_EQ(c.initialValue.Text(), "00000000");
    // Byte 7 takes the chip's program set 0x05. The data lands from offset 80 in file order, 01 at
    // 80 through 04 at 83.
    EXPECT_EQ(wb.ProgrammingImage()[7], 0x05);
    EXPECT_THAT(Code(), ::testing::Contains(0x01));
    EXPECT_EQ(wb.ProgrammingImage()[80], 0x01);
    EXPECT_EQ(wb.ProgrammingImage()[83], 0x04);
}

TEST_F(WorkbenchLoad, MemIdHighByteSelectsTheAddressCount) {
    wb.SelectInitialChip(3);  // MemID 0x0203
    // MemID 0x0203 is stored low byte first, with 03 in byte 10 and 02 in byte 11. The high byte 2
    // selects radio index 1, and rebuilding the header writes 2 back into byte 11.
    EXPECT_EQ(wb.WorkingHeader()[10], 0x03);
    EXPECT_EQ(wb.WorkingHeader()[11], 0x02);
    EXPECT_EQ(wb.Controls().addressCountIndex, 1);
    wb.BuildHeader();
    EXPECT_EQ(wb.ProgrammingImage()[11], 2);
}

TEST_F(WorkbenchLoad, AddressCountByteSelectsTheRadio) {
    const struct {
        uint8_t stored;
        int index;
        uint8_t rebuilt;
    } cases[] = {{0, 0, 1}, {1, 0, 1}, {3, 2, 3}, {4, 3, 4}, {5, 0, 1}, {9, 3, 4}, {255, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(AddressCountIndexFromByte(c.stored), c.index) << int(c.stored);
    }
    // Through a project file, on a chip that does not offer three addresses.
    wb.SelectInitialChip(0);
    for (const auto& c : cases) {
        // Only byte 11 changes, and sealing fixes the checksum, so each file is accepted and only
        // the address count is under test.
        const auto file = ProjectFileFromCurrentImage([&](std::vector<uint8_t>& b) { b[11] = c.stored; });
        ASSERT_TRUE(Select("r.qvb", file).success) << int(c.stored);
        EXPECT_EQ(wb.Controls().addressCountIndex, c.index);
        EXPECT_EQ(wb.ProgrammingImage()[11], c.rebuilt);
    }
}

TEST_F(WorkbenchLoad, ProjectFileOnAnyChipMayHoldThreeAddresses) {
    wb.SelectInitialChip(0);
    const auto file = ProjectFileFromCurrentImage([](std::vector<uint8_t>& b) {
        // Bit 3 of the flags byte together with count 3 asks for three addresses on VB27A.
        b[7] |= 0x08;
        b[11] = 3;
    });
    ASSERT_TRUE(Select("three.qvb", file).success);
    // The three-address radio stays disabled for this chip, yet the loaded file still opens the
    // third address field for editing while the fourth stays read-only.
    EXPECT_FALSE(wb.StateOf(control::kThreeAddresses).enabled);
    EXPECT_TRUE(wb.StateOf(control::kAddress3).enabled);
    EXPECT_FALSE(wb.StateOf(control::kAddress3).readOnly);
    EXPECT_TRUE(wb.StateOf(control::kAddress4).readOnly);
}

TEST_F(WorkbenchLoad, ProjectFileLengthAgainstTheChipsImage) {
    wb.SelectInitialChip(2);  // VB27C12, 144 bytes
    wb.BuildHeader();
    // The file is built while VB27C12 is selected, so it carries that name and its 144-byte
    // length.
    const std::vector<uint8_t> exact = SealProjectFile(wb.ProgrammingImage());
    ASSERT_EQ(exact.size(), 144u);

    wb.SelectInitialChip(0);
    // Loading from VB27A switches to the chip named in the file and locks the chip list.
    ASSERT_TRUE(Select("exact.qvb", exact).success);
    EXPECT_EQ(wb.SelectedChipName(), "VB27C12");
    EXPECT_EQ(wb.ProgrammingImage(), exact);
    EXPECT_FALSE(wb.ChipListEnabled());

    std::vector<uint8_t> longer = exact;
    longer.insert(longer.end(), {1, 2, 3});
    // Bytes beyond the chip's image are ignored, so the image equals exact again.
    ASSERT_TRUE(Select("longer.qvb", longer).success);
    EXPECT_EQ(wb.ProgrammingImage(), exact);

    f.statusTexts.clear();
    const std::vector<uint8_t> shorter(exact.begin(), exact.end() - 1);
    // A file one byte short of VB27C12's 144 is refused, and the chip chosen by the previous load
    // stays selected.
    EXPECT_FALSE(Select("short.qvb", shorter).success);
    EXPECT_THAT(f.statusTexts, ElementsAre("Invalid source file to program "));
    EXPECT_EQ(wb.SelectedChipName(), "VB27C12");
}

TEST_F(WorkbenchLoad, ProjectFileNameSearchStartsAtTheSecondEntry) {
    // Name bytes "VB27" and three blanks: VB27A is entry 0, VB27C12 entry 2.
    wb.SelectInitialChip(2);
    // The file has VB27C12's 144 bytes, so its length check passes once the lowercase name
    // resolves to that entry.
    const auto file =
        ProjectFileFromCurrentImage([](std::vector<uint8_t>& b) { std::copy_n("vb27   ", 7, b.begin()); });
    ASSERT_TRUE(Select("vb.qvb", file).success);
    EXPECT_EQ(wb.SelectedChipName(), "VB27C12");
}

TEST_F(WorkbenchLoad, ProjectFileNamingNoChipIsRefused) {
    wb.SelectInitialChip(0);
    const std::vector<uint8_t> before = wb.ProgrammingImage();
    const auto file =
        ProjectFileFromCurrentImage([](std::vector<uint8_t>& b) { std::copy_n("ZZZ    ", 7, b.begin()); });
    // The name fits no chip, so the file is refused and the chip, the image and the source kind
    // all stay as they were.
    const SelectFileReport report = Select("zzz.qvb", file);
    EXPECT_FALSE(report.success);
    EXPECT_EQ(report.statusText, "\r\n文件未打开！\r\n\r\n QVB文件格式错误！");
    EXPECT_EQ(report.messageBoxText, "\r\n  文件未打开！\r\n\r\n QVB文件格式错误！");
    EXPECT_THAT(f.statusTexts, ElementsAre("Invalid source file to program "));
    EXPECT_EQ(wb.SelectedChipName(), "VB27A");
    EXPECT_EQ(wb.ProgrammingImage(), before);
    EXPECT_FALSE(wb.SourceIsHex());
}

TEST_F(WorkbenchLoad, BlankNameOrTinyFileIsRefused) {
    wb.SelectInitialChip(0);
    // Two hundred blanks name no chip. "VB" would match VB27A but is only two bytes long.
    EXPECT_FALSE(Select("blank.qvb", std::vector<uint8_t>(200, ' ')).success);
    EXPECT_FALSE(Select("tiny.qvb", "VB").success);  // names VB27A, but far too short
    // After both refusals the image still has the selected chip's size.
    EXPECT_EQ(wb.ProgrammingImage().size(), wb.ImageByteCount());
}

TEST_F(WorkbenchLoad, ChecksumMismatchZeroesTheImage) {
    wb.SelectInitialChip(1);
    // The code byte is edited before sealing and one header byte is flipped after it, so the
    // stored checksum no longer matches.
    auto file = ProjectFileFromCurrentImage([](std::vector<uint8_t>& b) { b[80] = 0x55; });
    file[30] ^= 0x01;
    const SelectFileReport report = Select("bad.qvb", file);
    EXPECT_FALSE(report.success);
    // A checksum failure leaves an all-zero 112-byte image, but the chip's name stays in the
    // working header and the chip list stays locked.
    EXPECT_EQ(wb.ProgrammingImage(), std::vector<uint8_t>(112, 0));
    EXPECT_EQ(std::string(wb.WorkingHeader().begin(), wb.WorkingHeader().begin() + 5), "Q3L88");
    EXPECT_FALSE(wb.ChipListEnabled());
}

TEST_F(WorkbenchLoad, FamilyNameFindsTheChipAndItsPatterns) {
    // Pattern files are looked up under Pats by chip name, 592 bytes for the first pattern and
    // 1280 for the second.
    f.Write("Pats/Q3L88.pat", std::vector<uint8_t>(592, 0x03));
    f.Write("Pats/Q3L88.pat2", std::vector<uint8_t>(1280, 0x22));
    wb.SelectInitialChip(1);
    const auto file =
        ProjectFileFromCurrentImage([](std::vector<uint8_t>& b) { std::copy_n("Q3L88XX", 7, b.begin()); });
    wb.SelectInitialChip(0);
    ASSERT_TRUE(Select("q.qvb", file).success);
    EXPECT_EQ(wb.SelectedChipName(), "Q3L88");
    EXPECT_EQ(wb.TestPattern(), std::vector<uint8_t>(592, 0x03));
    EXPECT_EQ(wb.TestPattern2(), std::vector<uint8_t>(1280, 0x22));
    EXPECT_TRUE(wb.PatternAllowsTest());
    EXPECT_TRUE(wb.StateOf(control::kTestCheckbox).enabled);
}

// The family rule would take "Q3L88A" to Q3L88, whose image is shorter: the
// checksum over the wrong length failed and the file could not be opened again.
TEST_F(WorkbenchLoad, ProjectFileOfAListedFamilyNameTakesThatChip) {
    f.Write("Pats/Q3L88.pat", std::vector<uint8_t>(592, 0x03));
    wb.SelectInitialChip(4);  // Q3L88A
    // Q3L88A's image is 80 + 24 × 2 = 128 bytes, which the next assertion pins down.
    const auto file = ProjectFileFromCurrentImage([](std::vector<uint8_t>& b) { b[80] = 0x42; });
    ASSERT_EQ(file.size(), 128u);
    wb.SelectInitialChip(0);
    ASSERT_TRUE(Select("saved.qvb", file).success);
    EXPECT_EQ(wb.SelectedChipName(), "Q3L88A");
    EXPECT_EQ(Code(), std::vector<uint8_t>(file.begin() + 80, file.end()));
    EXPECT_TRUE(wb.PatternAllowsTest());  // the patterns still follow the family rule

    // A stored name no chip is listed under goes through the rule as before.
    const auto other =
        ProjectFileFromCurrentImage([](std::vector<uint8_t>& b) { std::copy_n("Q3L88B ", 7, b.begin()); });
    EXPECT_FALSE(Select("other.qvb", other).success);  // 128 bytes read as Q3L88's 112: checksum fails
    // The failed load still leaves Q3L88 selected.
    EXPECT_EQ(wb.SelectedChipName(), "Q3L88");
}

TEST_F(WorkbenchLoad, ShortPatternFillsOnlyItsOwnLength) {
    wb.SelectInitialChip(0);
    f.Write("Pats/VB27A.pat", std::vector<uint8_t>(100, 0x11));
    ASSERT_TRUE(Select("a.hex", ":00000001FF").success);
    // The pattern buffer is 592 bytes here. A 100-byte file fills only its own length and the rest
    // stays zero.
    std::vector<uint8_t> expected(592, 0);
    std::fill_n(expected.begin(), 100, 0x11);
    EXPECT_EQ(wb.TestPattern(), expected);
    EXPECT_TRUE(wb.PatternAllowsTest());  // byte 7 = 0x11
    // No second pattern file exists for VB27A, so the second pattern stays empty.
    EXPECT_TRUE(wb.TestPattern2().empty());

    // After a full pattern the earlier bytes beyond the short file remain.
    f.Write("Pats/VB27A.pat", std::vector<uint8_t>(592, 0x44));
    ASSERT_TRUE(Select("a.hex", ":00000001FF").success);
    // The buffer from the full 0x44 load is not cleared, so the short file overlays only its first
    // 100 bytes.
    f.Write("Pats/VB27A.pat", std::vector<uint8_t>(100, 0x10));
    ASSERT_TRUE(Select("a.hex", ":00000001FF").success);
    std::fill_n(expected.begin(), 100, 0x10);
    std::fill(expected.begin() + 100, expected.end(), 0x44);
    EXPECT_EQ(wb.TestPattern(), expected);
    // Byte 7 of the pattern decides the test: 0x11 and 0x03 allow it, 0x10 does not.
    EXPECT_FALSE(wb.PatternAllowsTest());  // byte 7 = 0x10
}

TEST_F(WorkbenchLoad, ChipWithoutPatternDisablesTheTestCheckbox) {
    f.Write("Pats/VB27A.pat", std::vector<uint8_t>(592, 0x01));
    wb.SelectInitialChip(0);
    ASSERT_TRUE(Select("a.hex", ":00000001FF").success);
    EXPECT_TRUE(wb.StateOf(control::kTestCheckbox).enabled);
    // No VB27C12 pattern file exists, so the pattern is emptied rather than kept from VB27A.
    f.Choose("VB27C12");  // reloads the HEX source; no pattern for this chip
    EXPECT_FALSE(wb.PatternAllowsTest());
    EXPECT_FALSE(wb.StateOf(control::kTestCheckbox).enabled);
    EXPECT_TRUE(wb.TestPattern().empty());
}

TEST_F(WorkbenchLoad, ChipChangeReloadsAHexSourceSilently) {
    wb.SelectInitialChip(0);
    // The record checksum works out as 02+00+00+00+11+22 = 0x35, and 0x100 − 0x35 = 0xCB.
    ASSERT_TRUE(Select("a.hex", ":020000001122CB\n:00000001FF").success);
    f.statusTexts.clear();
    // The HEX source is read again for the new chip. The image grows to 144 bytes, takes the new
    // name and program set 0x27, and keeps the data byte 0x11 at offset 80, all without a status
    // text.
    f.Choose("VB27C12");
    EXPECT_EQ(wb.ProgrammingImage().size(), 144u);
    EXPECT_EQ(std::string(wb.ProgrammingImage().begin(), wb.ProgrammingImage().begin() + 7), "VB27C12");
    EXPECT_EQ(wb.ProgrammingImage()[7], 0x27);
    EXPECT_EQ(wb.ProgrammingImage()[80], 0x11);
    EXPECT_TRUE(f.statusTexts.empty());
}

TEST_F(WorkbenchLoad, ChipChangeDoesNotReloadAProjectFile) {
    wb.SelectInitialChip(1);
    const auto file = ProjectFileFromCurrentImage([](std::vector<uint8_t>& b) { b[80] = 0x42; });
    ASSERT_TRUE(Select("p.qvb", file).success);
    // Both chips have 112-byte images. Only the header is rebuilt for VB27A, while the loaded code
    // bytes stay.
    f.Choose("VB27A");
    EXPECT_EQ(wb.SelectedChipName(), "VB27A");
    EXPECT_EQ(wb.ProgrammingImage().size(), 112u);
    EXPECT_EQ(std::string(wb.ProgrammingImage().begin(), wb.ProgrammingImage().begin() + 7), "VB27A  ");
    EXPECT_EQ(wb.ProgrammingImage()[80], 0x42);  // the code stays
}

TEST_F(WorkbenchLoad, SelectFileReports) {
    wb.SelectInitialChip(0);
    // The extension's case does not matter: ".Hex" loads as HEX, as ".HEX" and ".hex" do
    // elsewhere.
    SelectFileReport hex = Select("a.Hex", ":0400000001020304F2\n:00000001FF\n");
    EXPECT_TRUE(hex.success);
    EXPECT_EQ(hex.statusText, "\r\n文件打开成功!\r\n\r\n请选择芯片配置或直接下载");
    EXPECT_EQ(hex.messageBoxText, "\r\n     文件打开成功!\r\n\r\n请确认芯片型号及选择芯片配置");
    EXPECT_TRUE(wb.SourceLoaded());

    // The sealed image from the HEX load serves as a valid project file for VB27A.
    const auto file = SealProjectFile(wb.ProgrammingImage());
    const SelectFileReport project = Select("a.qvb", file);
    EXPECT_TRUE(project.success);
    EXPECT_EQ(project.messageBoxText, std::nullopt);

    // A later failure keeps SourceLoaded.
    const SelectFileReport missing = wb.SelectSourceFile(f.dir() / "missing.hex");
    EXPECT_FALSE(missing.success);
    // The failed load clears the HEX flag but leaves SourceLoaded set from the earlier success.
    EXPECT_FALSE(wb.SourceIsHex());
    EXPECT_TRUE(wb.SourceLoaded());
}

TEST_F(WorkbenchLoad, BadRecordChecksumsAreWarnedAbout) {
    wb.SelectInitialChip(0);
    const SelectFileReport report =
        Select("bad.hex", ":0400000001020304F3\n:02000400AABB00\n:020006001122C5\n:00000001FF\n");
    ASSERT_TRUE(report.success);
    EXPECT_EQ(report.badChecksumRecords, 2u);
    EXPECT_EQ(report.statusText,
              "\r\n文件打开成功!\r\n\r\n请选择芯片配置或直接下载\r\n\r\n警告: 有 2 条记录校验和错误!");
    EXPECT_THAT(*report.messageBoxText, ::testing::EndsWith("\r\n\r\n警告: 有 2 条记录校验和错误!"));
    EXPECT_EQ(wb.ProgrammingImage()[80], 0x01);  // still loaded
    // The bad-checksum record at address 4 lands at image offset 80 + 4.
    EXPECT_EQ(wb.ProgrammingImage()[84], 0xAA);
}

TEST_F(WorkbenchLoad, EachSilentHexOutcomeGetsItsWarningLine) {
    wb.SelectInitialChip(0);
    // An entry point (type 05) after the data, then 2 bytes past a code
    // area of the chip's size, then configuration words above 64 KiB.
    const std::size_t codeBytes = wb.ImageByteCount() - 80;
    char pastEnd[64];
    // Builds a data record at address codeBytes − 2 = 0x001E. Its checksum is 0x100 − (04 + 00 +
    // 1E + 01+02+03+04) = 0x100 − 0x2C = 0xD4. Bytes 01 and 02 fit at 30 and 31, while 03 and 04
    // fall past the code area.
    std::snprintf(pastEnd, sizeof pastEnd, ":04%04zX0001020304%02zX\n", codeBytes - 2,
                  (0x100 - ((4 + (codeBytes - 2) / 256 + (codeBytes - 2) % 256 + 10) & 0xFF)) & 0xFF);
    const SelectFileReport report =
        Select("warn.hex", std::string(":0400000001020304F2\n") + pastEnd +
                               ":020000040030CA\n:02000800AABB91\n:0400000500001234B1\n:00000001FF\n");
    ASSERT_TRUE(report.success);
    EXPECT_EQ(report.warnings, (std::vector<std::string>{
                                   "警告: 有 2 个字节超出芯片代码区，已丢弃!",
                                   "警告: 有 4 个字节来自地址记录(类型02-05)，已写入代码区!",
                                   "警告: 有 2 个字节属于扩展地址(64K以上)，已按低16位地址写入代码区!"}));
    // Each warning follows a blank line in both the status text and the message box text.
    for (const std::string& warning : report.warnings) {
        EXPECT_THAT(report.statusText, ::testing::HasSubstr("\r\n\r\n" + warning));
        EXPECT_THAT(*report.messageBoxText, ::testing::HasSubstr("\r\n\r\n" + warning));
    }
}

TEST_F(WorkbenchLoad, EmptyHexFileLoadsNothing) {
    wb.SelectInitialChip(0);
    const ImageHeader header = wb.WorkingHeader();
    const std::vector<uint8_t> image = wb.ProgrammingImage();
    // An empty file reports success yet changes neither the header nor the image, and the
    // zero-length notice is the only status text.
    const SelectFileReport report = Select("empty.hex", "");
    EXPECT_TRUE(report.success);
    EXPECT_THAT(f.statusTexts, ElementsAre("File length is zero."));
    EXPECT_TRUE(wb.SourceIsHex());
    EXPECT_EQ(wb.WorkingHeader(), header);
    EXPECT_EQ(wb.ProgrammingImage(), image);
    // Nothing in it is a program: --strict refuses it.
    EXPECT_THAT(report.warnings, ElementsAre("警告: 没有文件结束记录(类型01)，文件可能不完整!",
                                             "警告: 没有数据记录，代码区未写入任何数据!"));
}

// A file cut short (head -c) or not HEX at all loads as before, with a
// warning line per sign, in the report and the HEX notice alike.
TEST_F(WorkbenchLoad, FilesThatAreNotWholeAreWarnedAbout) {
    wb.SelectInitialChip(0);
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> warnings;
    };
    // All cases share one bench. The last, whole file leaves 01 at offset 80, which the final
    // check relies on.
    const Case cases[] = {
        {"cut mid-record",
         ":0400000001020304F2\n:0400040005060708",
         {"警告: 有 1 条记录不完整(被截断)!", "警告: 没有文件结束记录(类型01)，文件可能不完整!"}},
        {"junk",
         ":zzzz\njunk\n",
         {"警告: 有 2 行不是HEX记录，已跳过!", "警告: 没有文件结束记录(类型01)，文件可能不完整!",
          "警告: 没有数据记录，代码区未写入任何数据!"}},
        {"end-of-file record only", ":00000001FF\n", {"警告: 没有数据记录，代码区未写入任何数据!"}},
        {"whole", ":0400000001020304F2\n:00000001FF\n", {}},
    };
    for (const Case& c : cases) {
        const SelectFileReport report = Select("s.hex", c.text);
        EXPECT_TRUE(report.success) << c.what;
        EXPECT_EQ(report.warnings, c.warnings) << c.what;
        std::string lines;
        // The expected warnings are appended in order, each after a blank line.
        for (const std::string& warning : c.warnings) lines += "\r\n\r\n" + warning;
        EXPECT_EQ(report.statusText, "\r\n文件打开成功!\r\n\r\n请选择芯片配置或直接下载" + lines) << c.what;
        EXPECT_EQ(report.messageBoxText, "\r\n     文件打开成功!\r\n\r\n请确认芯片型号及选择芯片配置" + lines)
            << c.what;
    }
    EXPECT_EQ(wb.ProgrammingImage()[80], 0x01);  // the loader's rules are unchanged
}

TEST_F(WorkbenchLoad, UnreadableOrOversizedSourceIsRefusedWithTheReason) {
    wb.SelectInitialChip(0);
    const auto big = f.Write("huge.hex", ":00000001FF");
    // resize_file makes a sparse file one byte over the limit, so the size check is met without
    // writing the bytes.
    std::filesystem::resize_file(big, limits::kMaxSourceFileBytes + 1);  // sparse
    std::filesystem::create_directories(f.dir() / "folder.hex");
    // The link target is never created, so the link points to nothing.
    std::filesystem::create_symlink(f.dir() / "nowhere.hex", f.dir() / "dangling.hex");
    const struct {
        std::filesystem::path path;
        std::string reason;
    } cases[] = {
        {big, "is larger than " + std::to_string(limits::kMaxSourceFileBytes) + " bytes"},
        {f.dir() / "folder.hex", "is a directory"},
        {f.dir() / "absent.qvb", "does not exist"},
        {f.dir() / "dangling.hex", "is a symbolic link to nothing"},
        {"/dev/zero", "is not a regular file (a device)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        f.statusTexts.clear();
        const SelectFileReport report = wb.SelectSourceFile(c.path);
        EXPECT_FALSE(report.success);
        EXPECT_EQ(report.readFailure, c.reason);
        const std::string why = c.path.string() + " " + c.reason;
        // The system's own texts stay, and the reason follows them.
        EXPECT_EQ(report.statusText, "\r\n文件未打开！\r\n\r\n QVB文件格式错误！\r\n\r\n" + why);
        EXPECT_EQ(report.messageBoxText, "\r\n  文件未打开！\r\n\r\n QVB文件格式错误！\r\n\r\n" + why);
        EXPECT_FALSE(wb.SourceIsHex());
        // A read failure sends nothing to the fixture's status texts; the reason goes only into
        // the report.
        EXPECT_TRUE(f.statusTexts.empty());
    }
    // A format failure is no read failure: its texts are the system's alone.
    const SelectFileReport broken = Select("broken.qvb", "not a project file");
    EXPECT_FALSE(broken.success);
    EXPECT_EQ(broken.readFailure, "");
    EXPECT_EQ(broken.statusText, "\r\n文件未打开！\r\n\r\n QVB文件格式错误！");
}

TEST_F(WorkbenchLoad, SourcePathKeepsItsCase) {
    wb.SelectInitialChip(0);
    const auto path = f.Write("Mixed/Demo.hex", ":00000001FF");
    ASSERT_TRUE(wb.SelectSourceFile(path).success);
    // The path reported back matches the written one, mixed case included.
    EXPECT_EQ(wb.SourcePath(), path.string());
}

TEST_F(WorkbenchLoad, SectionBytesPastTheHeaderStayOutOfTheCode) {
    testing::WorkbenchFixture g(
        {{.name = "L", .sizeWords = 4, .sectionVal = std::vector<uint8_t>(20, 0xAB)}});
    g.bench().SelectInitialChip(0);
    ASSERT_TRUE(g.bench().SelectSourceFile(g.Write("l.hex", ":00000001FF")).success);
    const auto& image = g.bench().ProgrammingImage();
    EXPECT_EQ(image[79], 0xAB);
    EXPECT_THAT(std::vector<uint8_t>(image.begin() + 80, image.end()),
                ElementsAre(0xFF, 0x3F, 0xFF, 0x3F, 0xFF, 0x3F, 0xFF, 0x3F));
}

TEST_F(WorkbenchLoad, ChipWithoutDefinitionKeepsTheTemplateName) {
    catalogue::DeviceCatalogue catalogue;
    // The chip is registered with an empty definition, so the bench falls back to its template
    // header.
    catalogue.Add({"NODEF", 84, 14}, {});
    tovrin::testing::TempDirectory dir;
    Workbench bench(dir.path(), catalogue);
    bench.SelectInitialChip(0);
    ASSERT_TRUE(bench.SelectSourceFile(dir.Write("n.hex", ":00000001FF")).success);
    // The name stays the template's "Q3L88XX" rather than NODEF.
    EXPECT_EQ(std::string(bench.ProgrammingImage().begin(), bench.ProgrammingImage().begin() + 7), "Q3L88XX");
    // The template's flags byte 0xFF shows every flag set; the build clears bit 7.
    EXPECT_EQ(bench.ProgrammingImage()[7], 0x7F);
}

TEST_F(WorkbenchLoad, ImplausibleImageSizesAreBounded) {
    catalogue::DeviceCatalogue catalogue;
    // A size of 10 is below the 80-byte header, and 0xFFFFFF88 lies far past kMaxImageByteCount.
    catalogue.Add({"TINY", 10, 14}, {});
    catalogue.Add({"HUGE", 0xFFFFFF88u, 14}, {});
    // The largest image the catalogue lists is taken whole, not cut to fewer
    // words than the chip list shows.
    catalogue.Add({"LARGEST", catalogue::kMaxImageByteCount, 14}, {});
    tovrin::testing::TempDirectory dir;
    Workbench bench(dir.path(), catalogue);
    bench.SelectInitialChip(0);
    // TINY's count is raised to 80, the header alone.
    EXPECT_EQ(bench.ImageByteCount(), 80u);
    bench.BuildHeader();
    // HUGE is capped at kMaxImageByteCount, and its image is allocated at that capped size.
    bench.SelectInitialChip(1);
    EXPECT_EQ(bench.ImageByteCount(), catalogue::kMaxImageByteCount);
    EXPECT_EQ(bench.ProgrammingImage().size(), catalogue::kMaxImageByteCount);
    bench.SelectInitialChip(2);
    // LARGEST, listed at exactly the cap, keeps its full count.
    EXPECT_EQ(bench.ImageByteCount(), catalogue::kMaxImageByteCount);
}

}  // namespace
}  // namespace tovrin::image

// Header controls, option bytes and the save decision of the Workbench.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <functional>
#include <utility>

#include "image/Checksums.h"
#include "image/ProjectFile.h"
#include "tests/image/WorkbenchFixture.h"

namespace tovrin::image {
namespace {

using ::testing::ElementsAre;
using testing::SealProjectFile;

// Q3L88 sits at catalogue position 0 and VB27A at position 1. Both have 16 words, with bit widths
// of 14 and 12.
class WorkbenchHeader : public ::testing::Test {
protected:
    testing::WorkbenchFixture f{{
        {.name = "Q3L88", .sizeWords = 16, .bitWidth = 14, .programSet = 0x0F},
        {.name = "VB27A", .sizeWords = 16, .bitWidth = 12, .programSet = 0x0F},
    }};
    Workbench& wb = f.bench();

    // Copies the half-open byte range [from, to) of the current programming image.
    std::vector<uint8_t> HeaderBytes(std::size_t from, std::size_t to) const {
        return {wb.ProgrammingImage().begin() + static_cast<std::ptrdiff_t>(from),
                wb.ProgrammingImage().begin() + static_cast<std::ptrdiff_t>(to)};
    }
    // The file holds one data record (01 02 03 04 at address 0) and the end record. An ASSERT
    // failing here only returns from this helper, not from the test.
    void LoadHex(std::string_view name = "DEMO.HEX") {
        ASSERT_TRUE(wb.SelectSourceFile(f.Write(name, ":0400000001020304F2\n:00000001FF\n")).success);
    }
    // The header is built first so that the sealed image reflects the current controls; reloading
    // it makes the source a project file.
    void LoadProject(std::string_view name = "demo.qvb") {
        wb.BuildHeader();
        ASSERT_TRUE(wb.SelectSourceFile(f.Write(name, SealProjectFile(wb.ProgrammingImage()))).success);
    }
};

TEST_F(WorkbenchHeader, BuildHeaderWritesTheControls) {
    wb.SelectInitialChip(0);
    // The carried flag has no control: only a loaded header clears it.
    wb.BuildHeader();
    std::vector<uint8_t> bytes = wb.ProgrammingImage();
    // Only bit 5 (test) is set. Loading this header clears every other flag, including the carried
    // one.
    bytes[7] = 0x20;  // test only
    ASSERT_TRUE(wb.SelectSourceFile(f.Write("carried.qvb", SealProjectFile(bytes))).success);
    ASSERT_FALSE(wb.Controls().carriedFlag);

    ASSERT_TRUE(wb.SetFlag(control::kVerifyCheckbox, true));
    ASSERT_TRUE(wb.SetFlag(control::kProgramCheckbox, false));
    ASSERT_TRUE(wb.SetFlag(control::kBlankCheckCheckbox, true));
    // Disabled without a test pattern, but asking for the value it shows changes nothing.
    ASSERT_TRUE(wb.SetFlag(control::kTestCheckbox, true));
    ASSERT_TRUE(wb.SetRollingCodeEnabled(true));
    ASSERT_TRUE(wb.SetAddressCount(4));
    const std::pair<int, const char*> fields[] = {
        {control::kAddress1, "1234"}, {control::kAddress2, "abcd"},         {control::kAddress3, "0001"},
        {control::kAddress4, "FFFF"}, {control::kInitialValue, "3FFFFFFF"}, {control::kStep, "00000001"}};
    for (const auto& [id, text] : fields) ASSERT_TRUE(wb.SetHexField(id, text)) << id;
    // Hex text is stored upper-cased.
    EXPECT_EQ(wb.Controls().addresses[1].Text(), "ABCD");
    wb.BuildHeader();
    // 0x2D is verify 0x01 | blank check 0x04 | rolling code 0x08 | test 0x20; program (0x02) was
    // switched off.
    EXPECT_EQ(wb.ProgrammingImage()[7], 0x2D);
    EXPECT_EQ(wb.ProgrammingImage()[11], 4);
    // Bytes 12–19 hold the four addresses as little-endian 16-bit values (0x1234 → 34 12, 0xABCD →
    // CD AB). Bytes 20–23 hold the initial value 0x3FFFFFFF as FF FF FF 3F, and bytes 24–27 hold
    // step 1 as 01 00 00 00.
    EXPECT_THAT(HeaderBytes(12, 28), ElementsAre(0x34, 0x12, 0xCD, 0xAB, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0x3F, 0x01, 0x00, 0x00, 0x00));
    // Bytes 32–47 form a block that the build always zeroes.
    EXPECT_EQ(HeaderBytes(32, 48), std::vector<uint8_t>(16, 0));
    const ImageHeader& h = wb.WorkingHeader();
    // The ROM checksum sits at offset 28 and the project-file checksum at 30. Both are computed
    // over the header together with the whole image.
    EXPECT_EQ(ReadLe16(h, 28), ComputeRomChecksum(h, wb.ProgrammingImage()));
    EXPECT_EQ(ReadLe16(h, 30), ComputeQvbChecksum(h, wb.ProgrammingImage()));
    EXPECT_EQ(wb.QvbChecksumText(), ChecksumText(ReadLe16(h, 30)));
    EXPECT_EQ(wb.RomChecksumText(), ChecksumText(ReadLe16(h, 28)));
    EXPECT_EQ(HeaderBytes(0, 80), std::vector<uint8_t>(h.begin(), h.end()));
    // The option buffer mirrors the 32 bytes from offset 48 to the end of the 80-byte header.
    EXPECT_EQ(wb.OptionByteBuffer(), HeaderBytes(48, 80));
}

TEST_F(WorkbenchHeader, ChangesTheControlsWouldNotAllowAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::size_t chip;
        bool rollingCode;
        std::function<Status(Workbench&)> change;
        const char* error;
    };
    const Case cases[] = {
        {"test without a pattern", 0, true,
         [](Workbench& b) { return b.SetFlag(control::kTestCheckbox, true); },
         "the function test cannot change: the chip's test pattern does not allow it"},
        {"no flag", 0, true, [](Workbench& b) { return b.SetFlag(control::kChipList, true); },
         "control 1029 is no programming-flag check box"},
        {"three addresses elsewhere", 1, true, [](Workbench& b) { return b.SetAddressCount(3); },
         "the rolling code cannot have 3 addresses: only the chip Q3L88 offers three or four addresses"},
        {"radio without rolling code", 0, false, [](Workbench& b) { return b.SetAddressCount(2); },
         "the rolling code cannot have 2 addresses: the rolling code is off"},
        {"five addresses", 0, true, [](Workbench& b) { return b.SetAddressCount(5); },
         "the rolling code has 1 to 4 addresses, not 5"},
        {"address beyond the count", 0, true,
         [](Workbench& b) { return b.SetHexField(control::kAddress2, "1234"); },
         "rolling-code address 2 cannot change: it lies beyond the chosen number of addresses"},
        {"edit without rolling code", 0, false,
         [](Workbench& b) { return b.SetHexField(control::kStep, "00000002"); },
         "the rolling-code step cannot change: the rolling code is off"},
        {"short text", 0, true, [](Workbench& b) { return b.SetHexField(control::kAddress1, "123"); },
         "rolling-code address 1 needs exactly 4 hexadecimal digits, not \"123\""},
        {"no digit", 0, true, [](Workbench& b) { return b.SetHexField(control::kInitialValue, "0000000G"); },
         "the rolling-code initial value needs exactly 8 hexadecimal digits, not \"0000000G\""},
        {"no edit", 0, true, [](Workbench& b) { return b.SetHexField(control::kStepLabel, "0000"); },
         "control 1115 is no hexadecimal edit"},
        {"long option block", 0, true,
         [](Workbench& b) { return b.TakeOptionBytes(std::vector<uint8_t>(33, 0)); },
         "the option block holds 32 bytes, not 33"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh fixture with default specs, so a refused change in one case
        // cannot affect the next. Q3L88 is at position 0 and VB27A at position 1.
        testing::WorkbenchFixture g({{.name = "Q3L88"}, {.name = "VB27A"}});
        Workbench& b = g.bench();
        b.SelectInitialChip(c.chip);
        ASSERT_TRUE(b.SetRollingCodeEnabled(c.rollingCode));
        const HeaderControls before = b.Controls();
        const std::vector<uint8_t> image = b.ProgrammingImage();
        // Every refusal must leave the controls and the image exactly as they were before the
        // attempted change.
        const Status status = c.change(b);
        ASSERT_FALSE(status) << c.what;
        EXPECT_EQ(status.error().message, c.error) << c.what;
        EXPECT_EQ(b.Controls().test, before.test) << c.what;
        EXPECT_EQ(b.Controls().addressCountIndex, before.addressCountIndex) << c.what;
        EXPECT_EQ(b.Controls().addresses[1].Text(), before.addresses[1].Text()) << c.what;
        EXPECT_EQ(b.Controls().step.Text(), before.step.Text()) << c.what;
        EXPECT_EQ(b.ProgrammingImage(), image) << c.what;
    }
}

TEST_F(WorkbenchHeader, CarriedBitsSurviveARoundTrip) {
    wb.SelectInitialChip(0);
    wb.BuildHeader();
    std::vector<uint8_t> bytes = wb.ProgrammingImage();
    // 0x10 is the carried flag, 0x40 is bit 6 and 0x01 is verify. All three must survive the
    // rebuild that follows loading.
    bytes[7] = 0x50 | 0x01;  // carried flag and bit 6, verify only
    // Offset 40 lies in the zero block, so its 0x99 is cleared on load.
    bytes[40] = 0x99;        // the zero block is cleared again
    ASSERT_TRUE(wb.SelectSourceFile(f.Write("c.qvb", SealProjectFile(bytes))).success);
    EXPECT_TRUE(wb.Controls().carriedFlag);
    EXPECT_EQ(wb.ProgrammingImage()[7], 0x51);
    EXPECT_EQ(wb.ProgrammingImage()[40], 0);
}

TEST_F(WorkbenchHeader, DisablingRollingCodeKeepsTheTexts) {
    wb.SelectInitialChip(0);
    ASSERT_TRUE(wb.SetRollingCodeEnabled(true));
    ASSERT_TRUE(wb.SetAddressCount(2));
    ASSERT_TRUE(wb.SetHexField(control::kAddress1, "1111"));
    ASSERT_TRUE(wb.SetHexField(control::kAddress2, "2222"));
    ASSERT_TRUE(wb.SetHexField(control::kInitialValue, "00000100"));

    // Switching the rolling code off disables the radios, labels and edits but leaves their texts
    // in place.
    ASSERT_TRUE(wb.SetRollingCodeEnabled(false));
    for (int id :
         {control::kOneAddress, control::kTwoAddresses, control::kThreeAddresses, control::kFourAddresses,
          control::kInitialValueLabel, control::kStepLabel, control::kAddress1, control::kAddress2,
          control::kAddress3, control::kAddress4, control::kInitialValue, control::kStep})
        EXPECT_FALSE(wb.StateOf(id).enabled) << id;
    EXPECT_EQ(wb.Controls().addresses[1].Text(), "2222");
    wb.BuildHeader();
    EXPECT_EQ(wb.ProgrammingImage()[7] & 0x08, 0);
    // The header is still written from the kept texts: 11 11 and 22 22 for the two addresses,
    // zeros for addresses 3 and 4, and initial value 0x100 as 00 01 00 00.
    EXPECT_THAT(HeaderBytes(12, 24), ElementsAre(0x11, 0x11, 0x22, 0x22, 0, 0, 0, 0, 0x00, 0x01, 0x00, 0x00));
}

TEST_F(WorkbenchHeader, FewerAddressesClearTheRestAtOnce) {
    wb.SelectInitialChip(0);  // exactly Q3L88: three addresses offered
    ASSERT_TRUE(wb.SetRollingCodeEnabled(true));
    ASSERT_TRUE(wb.SetAddressCount(3));
    EXPECT_TRUE(wb.StateOf(control::kThreeAddresses).enabled);
    ASSERT_TRUE(wb.SetHexField(control::kAddress2, "5678"));
    ASSERT_TRUE(wb.SetHexField(control::kAddress3, "1234"));
    // Lowering the count resets addresses 2 and 3 to "0000" immediately, not at the next build.
    ASSERT_TRUE(wb.SetAddressCount(1));
    EXPECT_EQ(wb.Controls().addresses[1].Text(), "0000");
    EXPECT_EQ(wb.Controls().addresses[2].Text(), "0000");
    ASSERT_TRUE(wb.SetAddressCount(3));  // raising it again brings nothing back
    EXPECT_EQ(wb.Controls().addresses[2].Text(), "0000");
    ASSERT_TRUE(wb.SetAddressCount(1));
    wb.BuildHeader();
    // Bytes 14–19 are addresses 2 to 4, all zero after the reset.
    EXPECT_EQ(HeaderBytes(14, 20), std::vector<uint8_t>(6, 0));
}

TEST_F(WorkbenchHeader, OnlyTheExactNameOffersFourAddresses) {
    // VB27A offers one or two addresses only.
    wb.SelectInitialChip(1);
    ASSERT_TRUE(wb.SetRollingCodeEnabled(true));
    EXPECT_TRUE(wb.StateOf(control::kTwoAddresses).enabled);
    EXPECT_FALSE(wb.StateOf(control::kThreeAddresses).enabled);
    EXPECT_FALSE(wb.StateOf(control::kFourAddresses).enabled);
}

TEST_F(WorkbenchHeader, ReceivedOptionBytesReachTheImageAtTheNextBuild) {
    wb.SelectInitialChip(0);
    wb.BuildHeader();
    const std::vector<uint8_t> oldOptions = HeaderBytes(48, 80);
    const std::string oldRom = wb.RomChecksumText();
    std::vector<uint8_t> options = wb.OptionByteBuffer();
    options[0] = 0x5A;
    options[3] = 0xC3;
    // Accepted option bytes update the buffer, the working header and the ROM checksum text at
    // once.
    ASSERT_TRUE(wb.TakeOptionBytes(options));
    EXPECT_EQ(wb.OptionByteBuffer(), options);
    // The programming image itself still holds the old options until BuildHeader runs.
    EXPECT_EQ(HeaderBytes(48, 80), oldOptions);
    EXPECT_EQ(wb.WorkingHeader()[48], 0x5A);
    EXPECT_NE(wb.RomChecksumText(), oldRom);
    // The configuration display begins with option byte 3 in hexadecimal.
    EXPECT_EQ(wb.ConfigurationDisplay().substr(0, 2), "C3");
    wb.BuildHeader();
    EXPECT_EQ(wb.ProgrammingImage()[48], 0x5A);
}

TEST_F(WorkbenchHeader, ShortOptionBufferChangesOnlyItsBytes) {
    wb.SelectInitialChip(0);
    wb.BuildHeader();
    const ImageHeader before = wb.WorkingHeader();
    // A buffer shorter than 32 bytes overwrites only its own length, here offsets 48 and 49.
    ASSERT_TRUE(wb.TakeOptionBytes(std::vector<uint8_t>{0x01, 0x02}));
    EXPECT_EQ(wb.WorkingHeader()[48], 0x01);
    EXPECT_EQ(wb.WorkingHeader()[49], 0x02);
    EXPECT_EQ(wb.WorkingHeader()[50], before[50]);
}

TEST_F(WorkbenchHeader, SaveDecision) {
    struct Case {
        const char* what;
        bool hexSource;
        bool changeAfterLoad;
        bool answer;
        bool expectAsked;
        SaveDecision expected;
    };
    // A project file is offered for overwrite only when its image changed after loading. A HEX
    // source is offered every time. Answering No continues without writing anything.
    const Case cases[] = {
        {"unchanged project file", false, false, true, false, SaveDecision::Continue},
        {"changed project file, Yes", false, true, true, true, SaveDecision::Saved},
        {"changed project file, No", false, true, false, true, SaveDecision::Continue},
        {"HEX source, Yes", true, false, true, true, SaveDecision::Saved},
        {"HEX source, No", true, false, false, true, SaveDecision::Continue},
    };
    for (const Case& c : cases) {
        // One 16-word Q3L88 keeps each case on the same chip.
        testing::WorkbenchFixture g({{.name = "Q3L88", .sizeWords = 16}});
        Workbench& b = g.bench();
        b.SelectInitialChip(0);
        if (c.hexSource) {
            ASSERT_TRUE(b.SelectSourceFile(g.Write("DEMO.HEX", ":00000001FF")).success);
        } else {
            b.BuildHeader();
            ASSERT_TRUE(
                b.SelectSourceFile(g.Write("DEMO.QVB", SealProjectFile(b.ProgrammingImage()))).success);
        }
        // Read before any save so that a declined or skipped save can be shown to leave DEMO.QVB
        // untouched.
        const auto projectBefore = tovrin::testing::ReadAll(g.dir() / "DEMO.QVB");
        if (c.changeAfterLoad) {
            // Flipping verify makes the built image differ from the one that was loaded.
            ASSERT_TRUE(b.SetFlag(control::kVerifyCheckbox, !b.Controls().verify));
        }
        b.BuildHeader();
        std::vector<std::string> questions;
        // The callback records each question and answers with the case's choice; only an overwrite
        // question is expected.
        const SaveDecision decision = b.DecideSave([&](Question kind, std::string_view q) {
            EXPECT_EQ(kind, Question::OverwriteSource);
            questions.emplace_back(q);
            return c.answer;
        });
        EXPECT_EQ(decision, c.expected) << c.what;
        EXPECT_EQ(questions.size(), c.expectAsked ? 1u : 0u) << c.what;
        if (c.expectAsked) {
            EXPECT_EQ(questions[0], "文件改变，是否覆盖源文件? ");
        }
        const auto projectAfter = tovrin::testing::ReadAll(g.dir() / "DEMO.QVB");
        if (decision == SaveDecision::Saved) {
            EXPECT_EQ(projectAfter, b.ProgrammingImage()) << c.what;
            // After a save, the stored checksum in bytes 30–31 becomes the saved checksum. Later
            // decisions compare against that value.
            EXPECT_EQ(b.SavedImageChecksum(), ReadLe16(b.WorkingHeader(), 30));
        } else {
            EXPECT_EQ(projectAfter, projectBefore) << c.what;
        }
    }
}

// Saving a HEX source writes DEMO.QVB beside it, but the HEX file stays the source. The next
// decision therefore asks again.
TEST_F(WorkbenchHeader, SavedHexSourceStaysTheSourceAndAsksAgain) {
    wb.SelectInitialChip(0);
    LoadHex("DEMO.HEX");
    wb.BuildHeader();
    EXPECT_EQ(wb.DecideSave([](Question, std::string_view) { return true; }), SaveDecision::Saved);
    EXPECT_TRUE(std::filesystem::exists(f.dir() / "DEMO.QVB"));
    EXPECT_EQ(wb.SourcePath(), (f.dir() / "DEMO.HEX").string());
    EXPECT_TRUE(wb.SourceIsHex());
    int asked = 0;
    wb.DecideSave([&](Question, std::string_view) { return ++asked, false; });
    EXPECT_EQ(asked, 1);
}

TEST_F(WorkbenchHeader, LowerCaseHexSourceIsSavedBesideItInLowerCase) {
    wb.SelectInitialChip(0);
    LoadHex("demo.hex");
    wb.BuildHeader();
    EXPECT_EQ(wb.DecideSave([](Question, std::string_view) { return true; }), SaveDecision::Saved);
    EXPECT_EQ(tovrin::testing::ReadAll(f.dir() / "demo.qvb"), wb.ProgrammingImage());
    // The target follows the source's lower-case extension; no upper-case variant appears beside
    // it.
    EXPECT_FALSE(std::filesystem::exists(f.dir() / "demo.QVB"));
}

TEST_F(WorkbenchHeader, SavedProjectFileReloadsToTheSameImage) {
    wb.SelectInitialChip(0);
    LoadHex("DEMO.HEX");
    ASSERT_TRUE(wb.SetFlag(control::kTestCheckbox, false));
    ASSERT_TRUE(wb.SetHexField(control::kInitialValue, "00ABCDEF"));
    wb.BuildHeader();
    const std::vector<uint8_t> sent = wb.ProgrammingImage();
    ASSERT_EQ(wb.DecideSave([](Question, std::string_view) { return true; }), SaveDecision::Saved);
    EXPECT_EQ(tovrin::testing::ReadAll(f.dir() / "DEMO.QVB"), sent);
    // Reloading the saved file makes it the source. Its checksum matches the saved one, so no
    // question is asked and ADD_FAILURE is never reached.
    ASSERT_TRUE(wb.SelectSourceFile(f.dir() / "DEMO.QVB").success);
    EXPECT_EQ(wb.ProgrammingImage(), sent);
    EXPECT_EQ(wb.DecideSave([](Question, std::string_view) { return ADD_FAILURE(), true; }),
              SaveDecision::Continue);
}

// The save writes its image while the process's file-size limit is 64 bytes.
TEST_F(WorkbenchHeader, FailedSaveLeavesTheOldFileAndAborts) {
    wb.SelectInitialChip(0);
    LoadHex("DEMO.HEX");
    const auto old = f.Write("DEMO.QVB", "old project");
    wb.BuildHeader();
    const uint16_t savedBefore = wb.SavedImageChecksum();

    // A file-size limit below the image makes the write itself fail.
    struct rlimit original {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // SIGXFSZ is ignored so that exceeding the limit fails the write instead of ending the
    // process.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = original;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const SaveDecision decision = wb.DecideSave([](Question, std::string_view) { return true; });
    // The limit and signal handler are restored before the expectations, so a failed check cannot
    // leave them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &original);
    signal(SIGXFSZ, previous);

    EXPECT_EQ(decision, SaveDecision::Abort);
    // The earlier file's eleven bytes must still be intact after the failed save.
    EXPECT_EQ(tovrin::testing::ReadAll(old),
              std::vector<uint8_t>({'o', 'l', 'd', ' ', 'p', 'r', 'o', 'j', 'e', 'c', 't'}));
    EXPECT_EQ(wb.SavedImageChecksum(), savedBefore);
}

TEST_F(WorkbenchHeader, SaveIntoAMissingFolderAborts) {
    wb.SelectInitialChip(0);
    LoadHex("sub/DEMO.HEX");
    // The folder is removed after loading, so writing DEMO.QVB beside the source fails and the
    // decision aborts.
    std::filesystem::remove_all(f.dir() / "sub");
    wb.BuildHeader();
    EXPECT_EQ(wb.DecideSave([](Question, std::string_view) { return true; }), SaveDecision::Abort);
}

TEST_F(WorkbenchHeader, NothingToSaveWithoutASource) {
    wb.SelectInitialChip(0);
    wb.BuildHeader();
    // With no source file there is nothing to overwrite, so no question is asked.
    EXPECT_EQ(wb.DecideSave([](Question, std::string_view) { return ADD_FAILURE(), true; }),
              SaveDecision::Continue);
}

TEST_F(WorkbenchHeader, DataBufferViewTakesTheCurrentChecksumAsSaved) {
    wb.SelectInitialChip(0);
    LoadProject();
    ASSERT_TRUE(wb.SetHexField(control::kStep, "00000002"));
    // Preparing the data-buffer view refreshes the option buffer from the image. It also records
    // the current checksum as saved, so the step change is no longer offered for saving.
    wb.PrepareDataBufferView();
    EXPECT_EQ(wb.OptionByteBuffer(), HeaderBytes(48, 80));
    EXPECT_EQ(wb.Controls().step.Text(), "00000002");
    wb.BuildHeader();
    EXPECT_EQ(wb.DecideSave([](Question, std::string_view) { return ADD_FAILURE(), true; }),
              SaveDecision::Continue);

    const auto copy = f.dir() / "copy.qvb";
    // SaveImageAs still writes the current image to the chosen path, whatever the saved checksum
    // is.
    ASSERT_TRUE(wb.SaveImageAs(copy));
    EXPECT_EQ(tovrin::testing::ReadAll(copy), wb.ProgrammingImage());
}

// Only a trailing ".hex", in any case, becomes ".qvb", each letter keeping the case of the letter
// it replaces. Any other path, including a bare "HEX" with no dot, is returned unchanged.
TEST(ProjectFile, TargetPaths) {
    const struct {
        const char* source;
        const char* target;
    } cases[] = {
        {"C:\\WORK\\DEMO.HEX", "C:\\WORK\\DEMO.QVB"},
        // The extension keeps its case letter by letter; the rest is untouched.
        {"/w/demo.hex", "/w/demo.qvb"},
        {"/W/DEMO.hex", "/W/DEMO.qvb"},
        {"/w/Demo.Hex", "/w/Demo.Qvb"},
        {"/w/Demo.HeX", "/w/Demo.QvB"},
        {"/w/demo.hEx", "/w/demo.qVb"},
        {"/w/hex.hex.HEX", "/w/hex.hex.QVB"},
        {"/w/demo.qvb", "/w/demo.qvb"},
        {"/w/DEMO.QVB", "/w/DEMO.QVB"},
        {"/w/demo", "/w/demo"},
        {"/w/demo.hex.bak", "/w/demo.hex.bak"},
        {"HEX", "HEX"},
        {".hex", ".qvb"},
        {".HEX", ".QVB"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectFileTarget(c.source).string(), c.target) << c.source;
}

TEST(LastSelectedChip, WrittenWithoutLineEnd) {
    tovrin::testing::TempDirectory dir;
    dir.Write("LastSelChip.TXT", "OLDNAME\r\n");
    // The old content and its CR LF are replaced by the bare name.
    ASSERT_TRUE(WriteLastSelectedChip(dir.path(), "Q3L88"));
    EXPECT_EQ(tovrin::testing::ReadAll(dir / "LastSelChip.TXT"),
              std::vector<uint8_t>({'Q', '3', 'L', '8', '8'}));
    // A folder that does not exist makes the write report failure.
    EXPECT_FALSE(WriteLastSelectedChip(dir / "missing", "Q3L88"));
}

TEST(DecodeHeader, NamesTheFields) {
    ImageHeader h{};
    std::copy_n("Q3L88  ", 7, h.begin());
    // 0x6B sets verify, program, rolling code, test and bit 6, leaving blank check (0x04) and
    // carried (0x10) clear.
    h[7] = 0x6B;
    h[8] = 0x34;
    h[9] = 0x12;
    // A stored count of 9 reads as index 3, the last of the four radios.
    h[11] = 9;
    h[20] = 0xFF;
    h[23] = 0x3F;
    h[48] = 0xAA;
    const DecodedHeader d = DecodeHeader(h);
    EXPECT_EQ(d.chipName, "Q3L88");
    EXPECT_TRUE(d.verify);
    EXPECT_TRUE(d.program);
    EXPECT_FALSE(d.blankCheck);
    EXPECT_TRUE(d.rollingCode);
    EXPECT_FALSE(d.carried);
    EXPECT_TRUE(d.test);
    EXPECT_TRUE(d.bit6);
    EXPECT_EQ(d.chipId, 0x1234);
    EXPECT_EQ(d.addressCountIndex, 3);
    // Bytes 20–23 are read little-endian: 0xFF at 20 and 0x3F at 23 give 0x3F0000FF.
    EXPECT_EQ(d.initialValue, 0x3F0000FFu);
    EXPECT_EQ(d.optionBlock[0], 0xAA);
}

}  // namespace
}  // namespace tovrin::image

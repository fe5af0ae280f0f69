// The main window's control states as the Workbench computes them, the
// download's preconditions, and the states after every path that ends a load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "image/ImageHeader.h"
#include "tests/image/WorkbenchFixture.h"

namespace tovrin::image {
namespace {

using namespace control;
using testing::SealProjectFile;

class WorkbenchStates : public ::testing::Test {
protected:
    testing::WorkbenchFixture f{{
        {.name = "VB27A", .sizeWords = 16, .bitWidth = 12, .programSet = 0x0F},
        {.name = "Q3L88", .sizeWords = 16, .bitWidth = 14, .programSet = 0x0F},
        {.name = "Q3L88A", .sizeWords = 40, .bitWidth = 14, .programSet = 0x0F},
    }};
    Workbench& wb = f.bench();

    // A project file of the chip at position with rolling code on or off and
    // stored address count (header byte 11).
    std::vector<uint8_t> ProjectFile(std::size_t position, bool rollingCode, uint8_t storedCount) {
        wb.SelectInitialChip(position);
        wb.BuildHeader();
        std::vector<uint8_t> bytes = wb.ProgrammingImage();
        bytes[header::kFlags] = rollingCode ? (bytes[header::kFlags] | flag::kRollingCode)
                                            : (bytes[header::kFlags] & ~flag::kRollingCode);
        bytes[header::kAddressCount] = storedCount;
        return SealProjectFile(bytes);
    }
    bool Load(std::string_view name, const std::vector<uint8_t>& bytes) {
        return wb.SelectSourceFile(f.Write(name, bytes)).success;
    }
};

// One character per control of the rolling-code group: radios 1031 1016
// 1015 1012, labels 1114 1115, edits 1041 1035 1036 1037 1040 1039.
// 'W' enabled and writable, 'c' disabled, read-only and cleared, 'r' disabled
// and read-only (text kept), 'e' enabled, '-' disabled.
std::string RollingCodeSummary(const Workbench& wb) {
    const int order[] = {kOneAddress,        kTwoAddresses, kThreeAddresses, kFourAddresses,
                         kInitialValueLabel, kStepLabel,    kAddress1,       kAddress2,
                         kAddress3,          kAddress4,     kInitialValue,   kStep};
    std::string summary;
    for (int id : order) {
        const ControlState state = wb.StateOf(id);
        const bool isEdit = id == kAddress1 || id == kAddress2 || id == kAddress3 || id == kAddress4 ||
                            id == kInitialValue || id == kStep;
        if (!isEdit)
            summary += state.enabled ? 'e' : '-';
        else if (state.enabled && !state.readOnly)
            summary += 'W';
        else if (!state.enabled && state.readOnly)
            summary += IsCleared(state) ? 'c' : 'r';
        else
            summary += '?';
        if (id == kFourAddresses || id == kStepLabel) summary += ' ';
    }
    return summary;
}

TEST_F(WorkbenchStates, RollingCodeGroupByFlagCountAndChip) {
    struct Case {
        std::size_t chip;  // 0 VB27A, 1 Q3L88 (the one chip with three and four addresses)
        bool rollingCode;
        uint8_t storedCount;
        const char* expected;
    };
    const Case cases[] = {
        {0, false, 1, "---- -- rrrrrr"}, {1, false, 4, "---- -- rrrrrr"}, {0, true, 1, "ee-- ee WcccWW"},
        {0, true, 2, "ee-- ee WWccWW"},  {0, true, 3, "ee-- ee WWWcWW"},  {0, true, 4, "ee-- ee WWWWWW"},
        {1, true, 1, "eeee ee WcccWW"},  {1, true, 3, "eeee ee WWWcWW"},  {1, true, 4, "eeee ee WWWWWW"},
        {2, true, 4, "ee-- ee WWWWWW"},  // Q3L88A is of the family, but not the chip itself
        {1, true, 0, "eeee ee WcccWW"},  // 0 stored reads as one address
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load("r.qvb", ProjectFile(c.chip, c.rollingCode, c.storedCount)));
        EXPECT_EQ(RollingCodeSummary(wb), c.expected)
            << "chip " << c.chip << " E=" << c.rollingCode << " count=" << int(c.storedCount);
    }
}

TEST_F(WorkbenchStates, TheListCoversEveryControlOnce) {
    const ControlStateList states = wb.ControlStates();
    std::vector<int> ids;
    for (const ControlState& state : states) ids.push_back(state.id);
    EXPECT_THAT(ids, ::testing::UnorderedElementsAre(
                         kDownloadButton, kChipChecksumButton, kSelectFileButton, kConfigurationButton,
                         kDataBufferButton, kPinTestButton, kFirmwareVersionList, kChipList, kVerifyCheckbox,
                         kBlankCheckCheckbox, kProgramCheckbox, kTestCheckbox, kRollingCodeEnable,
                         kOneAddress, kTwoAddresses, kThreeAddresses, kFourAddresses, kInitialValueLabel,
                         kStepLabel, kAddress1, kAddress2, kAddress3, kAddress4, kInitialValue, kStep));
    EXPECT_FALSE(wb.StateOf(kStatusLog).enabled);  // not in the list
}

// Buttons 1 and 3 and what a download holds off, by what the link tells.
TEST_F(WorkbenchStates, BurnerAndDownloadDecideTheButtonsAndTheSettings) {
    f.Write("Pats/Q3L88.pat", std::vector<uint8_t>(592, 0x03));
    wb.SelectInitialChip(1);
    ASSERT_TRUE(wb.SelectSourceFile(f.Write("a.hex", ":00000001FF\n")).success);
    ASSERT_TRUE(wb.SetAddressCount(2));
    struct Case {
        bool present;
        bool downloading;
        bool download;  // button 1
        bool checksum;  // button 3
        bool settings;  // the flags, 1034, the radios, the chip list and the writable edits
    };
    const Case cases[] = {
        {false, false, false, false, true},
        {true, false, true, true, true},
        {true, true, false, true, false},
        {false, true, false, false, false},  // until the outcome or the probe ends it
    };
    for (const Case& c : cases) {
        wb.SetBurnerPresent(c.present);
        wb.SetDownloadActive(c.downloading);
        const std::string what =
            "present " + std::to_string(c.present) + " downloading " + std::to_string(c.downloading);
        EXPECT_EQ(wb.StateOf(kDownloadButton).enabled, c.download) << what;
        EXPECT_EQ(wb.StateOf(kChipChecksumButton).enabled, c.checksum) << what;
        for (int id : {kVerifyCheckbox, kBlankCheckCheckbox, kProgramCheckbox, kTestCheckbox,
                       kRollingCodeEnable, kOneAddress, kTwoAddresses, kThreeAddresses, kFourAddresses,
                       kChipList, kAddress1, kAddress2, kInitialValue, kStep}) {
            EXPECT_EQ(wb.StateOf(id).enabled, c.settings) << what << " control " << id;
        }
        // The edits keep their texts and are never cleared by a download.
        EXPECT_FALSE(IsCleared(wb.StateOf(kAddress2))) << what;
        EXPECT_TRUE(IsCleared(wb.StateOf(kAddress3))) << what;
        for (int id : {kSelectFileButton, kConfigurationButton, kDataBufferButton, kPinTestButton})
            EXPECT_TRUE(wb.StateOf(id).enabled) << what << " control " << id;
        EXPECT_FALSE(wb.StateOf(kFirmwareVersionList).enabled);
    }
}

TEST_F(WorkbenchStates, NothingADownloadHoldsOffCanBeChangedWhileItRuns) {
    wb.SelectInitialChip(1);
    ASSERT_TRUE(wb.SelectSourceFile(f.Write("a.hex", ":00000001FF\n")).success);
    wb.SetDownloadActive(true);
    const HeaderControls before = wb.Controls();
    const std::vector<uint8_t> imageBefore = wb.ProgrammingImage();
    const std::vector<uint8_t> optionsBefore = wb.OptionByteBuffer();
    struct Case {
        std::function<Status()> change;
        const char* error;
    };
    const Case cases[] = {
        {[&] { return wb.SetFlag(kVerifyCheckbox, !before.verify); },
         "the programming flags cannot change: a download is under way"},
        {[&] { return wb.SetRollingCodeEnabled(!before.rollingCodeEnabled); },
         "the rolling code cannot be switched on or off: a download is under way"},
        {[&] { return wb.SetAddressCount(2); },
         "the rolling code cannot have 2 addresses: a download is under way"},
        {[&] { return wb.SetHexField(kAddress1, "1234"); },
         "rolling-code address 1 cannot change: a download is under way"},
        // A pin-test or option window left open hands its bytes back.
        {[&] { return wb.TakeOptionBytes(std::vector<uint8_t>(header::kOptionBlockLength, 0x55)); },
         "正在下载，下载结束前不能更改设置"},
    };
    for (const Case& c : cases) {
        const Status status = c.change();
        ASSERT_FALSE(status) << c.error;
        EXPECT_EQ(status.error().message, c.error);
    }
    EXPECT_EQ(wb.Controls().verify, before.verify);
    EXPECT_EQ(wb.Controls().addressCountIndex, before.addressCountIndex);
    EXPECT_EQ(wb.Controls().addresses[0].Text(), before.addresses[0].Text());
    EXPECT_EQ(wb.OptionByteBuffer(), optionsBefore);
    EXPECT_EQ(wb.ProgrammingImage(), imageBefore);
    EXPECT_FALSE(wb.MayChangeImage());
    // What the control already shows is no change.
    EXPECT_TRUE(wb.SetFlag(kVerifyCheckbox, before.verify));
    wb.SetDownloadActive(false);
    EXPECT_TRUE(wb.SetHexField(kAddress1, "1234"));
}

TEST_F(WorkbenchStates, MayDownloadSaysWhyNot) {
    testing::WorkbenchFixture empty({});
    Workbench& none = empty.bench();
    ASSERT_TRUE(none.SelectSourceFile(empty.Write("a.hex", ":00000001FF\n")).success);
    none.SetBurnerPresent(true);
    ASSERT_FALSE(none.MayDownload());
    EXPECT_EQ(none.MayDownload().error().message, "未选择芯片: Device 文件夹中没有可读的芯片定义");
    EXPECT_TRUE(none.StateOf(kDownloadButton).enabled);  // the click is refused with the reason

    EXPECT_EQ(wb.MayDownload().error().message, "未选择芯片: Device 文件夹中没有可读的芯片定义");
    wb.SelectInitialChip(0);
    EXPECT_TRUE(wb.MayDownload());
    wb.SetDownloadActive(true);
    EXPECT_EQ(wb.MayDownload().error().message, "a download is already under way");
}

// With no definitions the initial refresh clears the addresses beyond the
// first; the header holds what the edits show.
TEST_F(WorkbenchStates, WithoutDefinitionsTheHeaderHoldsTheClearedAddresses) {
    testing::WorkbenchFixture empty({});
    Workbench& none = empty.bench();
    for (int id : {kAddress2, kAddress3, kAddress4}) EXPECT_TRUE(IsCleared(none.StateOf(id))) << id;
    none.BuildHeader();
    const ImageHeader& h = none.WorkingHeader();
    EXPECT_EQ(ReadLe16(h, header::kAddresses[0]), 0x3FFF);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(ReadLe16(h, header::kAddresses[i]), 0) << i;
}

// Every way a load ends leaves states that follow from the Workbench's
// values: a rolling code that is on always has its radios and edits enabled
// (a project file cut short used to tick "滚码使能" with all of them disabled).
TEST_F(WorkbenchStates, EveryEndOfALoadLeavesConsistentStates) {
    const std::vector<uint8_t> project = ProjectFile(2, true, 1);  // saved for Q3L88A
    std::vector<uint8_t> cut = project;
    cut.resize(100);
    std::vector<uint8_t> bad = project;
    bad[header::kQvbChecksum] ^= 1;
    const std::string hex = ":00000001FF\n";
    struct Case {
        const char* what;
        std::function<bool()> load;
        bool loaded;
    };
    const Case cases[] = {
        {"hex", [&] { return Load("a.hex", std::vector<uint8_t>(hex.begin(), hex.end())); }, true},
        {"empty hex", [&] { return Load("e.hex", std::vector<uint8_t>{}); }, true},
        {"project", [&] { return Load("p.qvb", project); }, true},
        {"missing file", [&] { return wb.SelectSourceFile(f.dir() / "missing.qvb").success; }, false},
        {"no chip of that name", [&] { return Load("z.qvb", std::vector<uint8_t>(200, 'Z')); }, false},
        {"project cut to 100 bytes", [&] { return Load("cut.qvb", cut); }, false},
        {"checksum mismatch", [&] { return Load("bad.qvb", bad); }, false},
    };
    for (const Case& c : cases) {
        for (const bool rollingCodeBefore : {true, false}) {
            wb.SelectInitialChip(2);  // Q3L88A, rolling code on by its definition
            ASSERT_TRUE(wb.SetRollingCodeEnabled(rollingCodeBefore));
            const std::string what =
                std::string(c.what) + (rollingCodeBefore ? ", on before" : ", off before");
            EXPECT_EQ(c.load(), c.loaded) << what;
            const bool on = wb.Controls().rollingCodeEnabled;
            EXPECT_EQ(wb.StateOf(kOneAddress).enabled, on) << what;
            EXPECT_EQ(wb.StateOf(kTwoAddresses).enabled, on) << what;
            EXPECT_EQ(wb.StateOf(kAddress1).enabled, on) << what;
            EXPECT_EQ(wb.StateOf(kInitialValue).readOnly, !on) << what;
            EXPECT_TRUE(wb.StateOf(kRollingCodeEnable).enabled) << what;
            EXPECT_EQ(wb.StateOf(kChipList).enabled, wb.ChipListEnabled()) << what;
            EXPECT_EQ(wb.StateOf(kTestCheckbox).enabled, wb.PatternAllowsTest()) << what;
        }
    }
}

}  // namespace
}  // namespace tovrin::image

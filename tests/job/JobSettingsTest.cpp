// A job carries a download's settings whole: a station that takes them
// from the job builds the very bytes the engineer's options built.
#include "production/job/JobSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/DeviceCatalogue.h"
#include "image/ControlIds.h"
#include "image/DownloadPreparation.h"
#include "image/ImageForBurner.h"
#include "image/Workbench.h"
#include "production/StationConfig.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::production::job {
namespace {

using ::testing::HasSubstr;

// The engineer's folder and a station's, each with the chip and its pattern.
class JobSettingsTest : public ::testing::Test {
protected:
    // Registers the one chip both workbenches use, VB27C12, with an eight-byte header section at
    // offset 0, then gives each folder a 592-byte pattern for it.
    JobSettingsTest() {
        catalogue::ChipDefinition definition;
        definition.headerSections.push_back(
            {0, std::vector<uint8_t>{'V', 'B', '2', '7', 'C', '1', '2', 0x07}});
        catalogue_.Add({"VB27C12", 2 * 1024 + 80, 14}, definition);
        // The engineer's pattern is all 0x03 and the station's all 0x00, so equal patterns after
        // ApplyJob show the station used the job's copy.
        engineerDir_.Write("Pats/VB27C12.pat", std::vector<uint8_t>(592, 0x03));
        // A station whose pattern file differs: the job's pattern is what it sends.
        stationDir_.Write("Pats/VB27C12.pat", std::vector<uint8_t>(592, 0x00));
    }

    // The options a download takes, as a user sets them.
    void SetUpEngineer() {
        // A minimal HEX source file that the workbench loads as the image.
        const auto source = engineerDir_.Write("DEMO.HEX", ":0400000001020304F2\n:00000001FF\n");
        // Each setting is asserted, so a refused option fails here and not as a mismatch later.
        ASSERT_TRUE(engineer_.SelectInitialChip(0));
        ASSERT_TRUE(engineer_.SelectSourceFile(source).success);
        // Rolling code on, two addresses, a step and an initial value, and blank check off: the
        // station matches only if it takes each of these from the job.
        ASSERT_TRUE(engineer_.SetRollingCodeEnabled(true));
        ASSERT_TRUE(engineer_.SetAddressCount(2));
        ASSERT_TRUE(engineer_.SetHexField(control::kAddress2, "0123"));
        ASSERT_TRUE(engineer_.SetHexField(control::kStep, "00000003"));
        ASSERT_TRUE(engineer_.SetHexField(control::kInitialValue, "00000100"));
        ASSERT_TRUE(engineer_.SetFlag(control::kBlankCheckCheckbox, false));
    }

    // The terms MakeJob needs from outside the workbench; createdAt is in seconds since the epoch.
    JobTerms Terms() const {
        JobTerms terms;
        terms.name = "demo";
        terms.quantity = 10;
        terms.serialSeries = "default";
        terms.createdAt = 1'700'000'000;
        return terms;
    }

    testing::TempDirectory engineerDir_, stationDir_;
    catalogue::DeviceCatalogue catalogue_, emptyCatalogue_;
    // The workbenches come after the folders and catalogues because members are built in
    // declaration order and each workbench is given a folder's path and a catalogue.
    image::Workbench engineer_{engineerDir_.path(), catalogue_};
    image::Workbench station_{stationDir_.path(), catalogue_};
};

// The job goes through SerializeJob and LoadJobBytes before ApplyJob, so the station gets the
// document as it would from a file, not the in-memory original.
TEST_F(JobSettingsTest, TheStationBuildsTheBytesTheEngineersOptionsBuilt) {
    SetUpEngineer();
    auto made = MakeJob(engineer_, Terms());
    ASSERT_TRUE(made) << made.error().message;
    auto loaded = LoadJobBytes([&] {
        const std::string text = SerializeJob(*made);
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    ASSERT_TRUE(loaded) << loaded.error().message;
    ASSERT_TRUE(ApplyJob(station_, loaded->document, "demo.tovjob"));

    // The engineer's download is built from its own options; the station's must equal it byte for
    // byte.
    const burner::DownloadJob expected = image::JobFromWorkbench(engineer_);
    // The station builds its header from the applied settings before its download is taken.
    station_.BuildHeader();
    const burner::DownloadJob sent = image::JobFromWorkbench(station_);
    const auto same = [](std::span<const uint8_t> a, std::span<const uint8_t> b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    };
    EXPECT_TRUE(same(sent.Image(), expected.Image()));
    EXPECT_TRUE(same(sent.TestPattern(), expected.TestPattern()));
    EXPECT_TRUE(same(sent.TestPattern2(), expected.TestPattern2()));
    EXPECT_FALSE(sent.TestPattern().empty());
    // The image prepared for the burner, with the same argument 0x4000 on both sides, must match
    // as well.
    EXPECT_EQ(image::ImageForBurner(station_, 0x4000).bytes, image::ImageForBurner(engineer_, 0x4000).bytes);
    // The controls show what the engineer set, so the operator sees the job.
    EXPECT_FALSE(station_.Controls().blankCheck);
    // SetAddressCount(2) shows as index 1, the second choice of address count.
    EXPECT_EQ(station_.Controls().addressCountIndex, 1);
    EXPECT_EQ(station_.PatternAllowsTest(), engineer_.PatternAllowsTest());
}

// A station whose catalogue lacks the chip refuses the job and names the chip.
TEST_F(JobSettingsTest, AJobForAChipTheStationLacksIsRefused) {
    SetUpEngineer();
    auto made = MakeJob(engineer_, Terms());
    ASSERT_TRUE(made);
    image::Workbench bare{stationDir_.path(), emptyCatalogue_};
    Status applied = ApplyJob(bare, *made, "demo.tovjob");
    ASSERT_FALSE(applied);
    EXPECT_THAT(applied.error().message, HasSubstr("the job is for the chip VB27C12"));

    JobDocument wrongImage = *made;
    // A 10-byte test pattern is refused, with a message naming the 592 bytes the chip's pattern
    // holds.
    wrongImage.testPattern.resize(10);
    applied = ApplyJob(station_, wrongImage, "demo.tovjob");
    ASSERT_FALSE(applied);
    EXPECT_THAT(applied.error().message, HasSubstr("test pattern holds 592 bytes"));
}

// No SetUpEngineer here, so no source file is selected and MakeJob has no image to put in the job.
TEST_F(JobSettingsTest, NoJobIsMadeWithoutAnImage) {
    auto made = MakeJob(engineer_, Terms());
    EXPECT_FALSE(made);
}

// Operator mode: a table of every control of the main window.
TEST_F(JobSettingsTest, InOperatorModeOnlyDownloadTheChecksumAndTheViewsStay) {
    SetUpEngineer();
    auto made = MakeJob(engineer_, Terms());
    ASSERT_TRUE(made);
    ASSERT_TRUE(ApplyJob(station_, *made, "demo.tovjob"));
    station_.SetBurnerPresent(true);
    station_.SetOperatorMode(true);
    const struct {
        int id;
        bool enabled;
        bool readOnly;
    } expected[] = {
        {control::kDownloadButton, true, false},
        {control::kChipChecksumButton, true, false},
        {control::kConfigurationButton, true, false},
        {control::kDataBufferButton, true, false},
        {control::kPinTestButton, true, false},
        {control::kFirmwareVersionList, false, false},
        {control::kSelectFileButton, false, false},
        {control::kChipList, false, false},
        {control::kVerifyCheckbox, false, false},
        {control::kBlankCheckCheckbox, false, false},
        {control::kProgramCheckbox, false, false},
        {control::kTestCheckbox, false, false},
        {control::kRollingCodeEnable, false, false},
        {control::kOneAddress, false, false},
        {control::kTwoAddresses, false, false},
        {control::kThreeAddresses, false, false},
        {control::kFourAddresses, false, false},
        {control::kInitialValueLabel, true, false},
        {control::kStepLabel, true, false},
        {control::kAddress1, false, true},
        {control::kAddress2, false, true},
        {control::kAddress3, false, true},
        {control::kAddress4, false, true},
        {control::kInitialValue, false, true},
        {control::kStep, false, true},
    };
    const image::ControlStateList states = station_.ControlStates();
    // The count check keeps the table complete: a control added to the window fails here until it
    // is listed.
    EXPECT_EQ(states.size(), std::size(expected));
    for (const auto& e : expected) {
        const auto state = image::FindControlState(states, e.id);
        ASSERT_TRUE(state) << e.id;
        // Address, step and initial value fields are expected read-only but not enabled; the
        // option checkboxes, chip list and file button are disabled.
        EXPECT_EQ(state->enabled, e.enabled) << e.id;
        EXPECT_EQ(state->readOnly, e.readOnly) << e.id;
    }
    // What the controls would refuse, the operations refuse too.
    EXPECT_FALSE(station_.SetFlag(control::kVerifyCheckbox, false));
    EXPECT_FALSE(station_.SetHexField(control::kInitialValue, "00000200"));
    EXPECT_FALSE(station_.TakeOptionBytes(station_.OptionByteBuffer()));
    // The asker counts its calls; asked staying 0 shows DecideSave answers Continue without
    // asking.
    int asked = 0;
    EXPECT_EQ(station_.DecideSave([&](image::Question, std::string_view) { return ++asked > 0; }),
              image::SaveDecision::Continue);
    EXPECT_EQ(asked, 0);
    // Leaving operator mode lets the same operation through, so the refusal above came from the
    // mode.
    station_.SetOperatorMode(false);
    EXPECT_TRUE(station_.SetFlag(control::kVerifyCheckbox, false));
}

TEST(StationConfigTest, SettingsAreReadAndEveryBadLineIsNamed) {
    // Comment lines, blank lines, a CRLF ending and spaces around = are all accepted.
    auto config = ParseStationConfig("# line 3\n\nrequire-job = true\r\nreserve=50\n");
    ASSERT_TRUE(config) << config.error().message;
    EXPECT_TRUE(config->requireJob);
    EXPECT_EQ(config->reserve, 50u);
    // Empty text yields the defaults, here requireJob false.
    EXPECT_FALSE(ParseStationConfig("")->requireJob);

    const struct {
        const char* text;
        const char* reason;
    } bad[] = {
        {"require-job=yes", "line 1: require-job must be true or false"},
        {"\nrequire_job=true", "line 2: \"require_job\" is no setting"},
        {"reserve=-1", "line 1: reserve must be a whole number"},
        {"reserve=10x", "reserve must be a whole number"},
        {"reserve=99999999", "reserve must be a whole number"},
        {"require-job", "line 1: \"require-job\" is not key=value"},
    };
    for (const auto& b : bad) {
        auto parsed = ParseStationConfig(b.text);
        ASSERT_FALSE(parsed) << b.text;
        EXPECT_THAT(parsed.error().message, HasSubstr(b.reason)) << b.text;
    }
}

// A missing file yields the defaults; a bad one is refused with its path and line number before
// the reason, here for the misspelt "ture".
TEST(StationConfigTest, AMissingFileIsTheDefaultAndABadOneNamesItself) {
    testing::TempDirectory dir;
    auto missing = LoadStationConfig((dir / "station.conf").string());
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->requireJob);
    const auto path = dir.Write("station.conf", "require-job=ture\n");
    auto bad = LoadStationConfig(path.string());
    ASSERT_FALSE(bad);
    EXPECT_THAT(bad.error().message, HasSubstr(path.string() + " line 1"));
}

}  // namespace
}  // namespace tovrin::production::job

/*
 * Tests the two-step download preparation. BuildDownloadHeader fills in the header, then
 * AskDownloadQuestions puts the confirmation questions to a QuestionAsker and returns either a job
 * or a Preparation result with a reason. The fixture writes a catalogue of two chips, their
 * pattern files and a HEX source into a temporary directory, then loads a chip into a Workbench.
 * Questions go through ScriptedAsker, which logs each one with its kind. Any job that comes out is
 * sent over a BurnerLink on the simulated firmware, so what the burner holds can be compared with
 * the programming image and the saved project file.
 */
#include "image/DownloadPreparation.h"

#include <deque>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "burner/ProgressCaption.h"
#include "catalogue/DeviceCatalogue.h"
#include "image/ControlIds.h"
#include "image/ImageHeader.h"
#include "image/Workbench.h"
#include "tests/burner/LinkFixture.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::burner::testing {
namespace {

using image::kFtProgramQuestion;
using image::kOpenShortOffBit;
using image::kOpenShortOptionByte;
using image::kOpenShortWarning;
using image::Preparation;
using image::PreparedDownload;
using image::QuestionAsker;

// The window's two steps in one, with its hook between them.
PreparedDownload PrepareDownload(image::Workbench& workbench, QuestionAsker& asker,
                                 const std::function<void()>& headerBuilt = {}) {
    // A result other than Ready returns at once, so neither the hook nor any question runs; the
    // NoChip test depends on this.
    PreparedDownload built = image::BuildDownloadHeader(workbench);
    if (built.result != Preparation::Ready) return built;
    if (headerBuilt) headerBuilt();
    // When the header was built, its PreparedDownload is dropped and the questions' result is the
    // one returned.
    return image::AskDownloadQuestions(workbench, asker);
}

// Builds a definition whose one header section holds the name, padded with spaces or cut to seven
// bytes, then programSet: "Q3L88" becomes Q3L88, two spaces and 0x07, eight bytes in all, while
// "VB27C12" already fills the seven.
catalogue::ChipDefinition DefinitionFor(const std::string& name, uint8_t programSet) {
    catalogue::ChipDefinition definition;
    std::vector<uint8_t> bytes(name.begin(), name.end());
    bytes.resize(7, ' ');
    bytes.push_back(programSet);
    definition.headerSections.push_back({0, bytes});
    return definition;
}

// Answers in order; once used up every question gets defaultAnswer.
class ScriptedAsker final : public QuestionAsker {
public:
    std::deque<bool> answers;
    bool defaultAnswer = true;
    std::vector<std::string> questions;
    std::vector<image::Question> kinds;

    // Text and kind are logged before answering, so questions answered by defaultAnswer appear in
    // the logs too.
    bool Ask(image::Question kind, std::string_view text) override {
        questions.emplace_back(text);
        kinds.push_back(kind);
        if (answers.empty()) return defaultAnswer;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// A program directory with two chips, one of the Q3L88 family, a HEX source
// and test patterns for both, and the link on the in-process simulator.
class DownloadPreparationTest : public ::testing::Test {
protected:
    DownloadPreparationTest() {
        // Both chips get the same size, 2 * 1024 + 80 = 2128 bytes, and the same program-set byte
        // 0x07.
        for (const char* name : {"Q3L88", "VB27C12"})
            catalogue_.Add({name, 2 * 1024 + 80, 14}, DefinitionFor(name, 0x07));
        // 592 bytes is not a whole number of 32-byte packets; only the first 576 are sent, which
        // is why the first test expects 576 + 1280 pattern bytes.
        dir_.Write("Pats/Q3L88.pat", std::vector<uint8_t>(592, 0x03));
        dir_.Write("Pats/Q3L88.pat2", std::vector<uint8_t>(1280, 0x44));
        dir_.Write("Pats/VB27C12.pat", std::vector<uint8_t>(592, 0x03));
        source_ = dir_.Write("work/DEMO.HEX", ":0400000001020304F2\n:00000001FF\n");
    }

    // ASSERT_TRUE in a void helper returns only from the helper, so the calling test keeps running
    // after a failed selection. The asker is reset so that each loop pass starts with empty logs
    // and no scripted answers.
    void Load(std::size_t chip) {
        ASSERT_TRUE(bench_.SelectInitialChip(chip));
        ASSERT_TRUE(bench_.SelectSourceFile(source_).success);
        asker_ = ScriptedAsker{};
    }

    // Edits a copy of the option bytes and hands the whole buffer back, with kOpenShortOffBit set
    // in kOpenShortOptionByte.
    void SetOpenShortTestOff() {
        std::vector<uint8_t> options = bench_.OptionByteBuffer();
        options[kOpenShortOptionByte] |= kOpenShortOffBit;
        ASSERT_TRUE(bench_.TakeOptionBytes(options));
    }

    void SetProgramAndTest(bool program, bool test) {
        ASSERT_TRUE(bench_.SetFlag(control::kProgramCheckbox, program));
        ASSERT_TRUE(bench_.SetFlag(control::kTestCheckbox, test));
    }

    // Members are initialized in declaration order, so dir_ and catalogue_ must come before
    // bench_, which uses both, and firmware_ and device_ must come before link_.
    tovrin::testing::TempDirectory dir_;
    catalogue::DeviceCatalogue catalogue_;
    image::Workbench bench_{dir_.path(), catalogue_};
    std::filesystem::path source_;
    burnersim::BurnerFirmware firmware_;
    burnersim::SimulatorTransport device_{firmware_};
    ScriptedAsker asker_;
    BurnerLink link_{device_};
};

TEST_F(DownloadPreparationTest, QuestionsComeInTheirOrderThenTheJobIsTheImage) {
    Load(0);
    SetOpenShortTestOff();
    SetProgramAndTest(true, true);
    // Yes to the open-short warning and the FT question, no to overwriting the project file.
    asker_.answers = {true, true, false};
    const PreparedDownload prepared = PrepareDownload(bench_, asker_);
    ASSERT_EQ(prepared.result, Preparation::Ready);
    EXPECT_EQ(asker_.questions,
              (std::vector<std::string>{std::string(kOpenShortWarning), std::string(kFtProgramQuestion),
                                        std::string(image::kOverwriteSourceQuestion)}));
    EXPECT_EQ(asker_.kinds, (std::vector<image::Question>{image::Question::OpenShortWarning,
                                                          image::Question::FtProgramConfirm,
                                                          image::Question::OverwriteSource}));
    ASSERT_TRUE(prepared.job);
    const DownloadOutcome outcome = link_.Download(*prepared.job);
    EXPECT_EQ(outcome.outcome, ExchangeOutcome::Completed);
    EXPECT_EQ(firmware_.HeldImage(), bench_.ProgrammingImage());
    EXPECT_EQ(firmware_.HeldPatterns().size(), 576u + 1280u);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "work/DEMO.QVB"));  // No to saving
}

// The window shows the header's checksums between the two steps, before any
// question is asked.
TEST_F(DownloadPreparationTest, HeaderIsBuiltBeforeTheFirstQuestion) {
    Load(0);
    SetOpenShortTestOff();
    // Verify is flipped so that the built header has a control change to carry into the flags byte
    // checked at the end.
    ASSERT_TRUE(bench_.SetFlag(control::kVerifyCheckbox, !bench_.Controls().verify));
    std::string qvbAtHook;
    // 99 is left if the hook never runs.
    std::size_t questionsAtHook = 99;
    // The first question is declined, so preparation stops there; the checks show that the header
    // was already complete when the hook ran.
    asker_.defaultAnswer = false;
    PrepareDownload(bench_, asker_, [&] {
        qvbAtHook = bench_.QvbChecksumText();
        questionsAtHook = asker_.questions.size();
    });
    EXPECT_EQ(questionsAtHook, 0u);
    EXPECT_EQ(qvbAtHook, bench_.QvbChecksumText());
    EXPECT_EQ(bench_.ProgrammingImage()[image::header::kFlags],
              bench_.WorkingHeader()[image::header::kFlags]);
}

TEST_F(DownloadPreparationTest, DecliningAnyQuestionGivesNoJob) {
    for (const int declined : {0, 1}) {
        SCOPED_TRACE(declined);
        Load(0);
        SetOpenShortTestOff();
        SetProgramAndTest(true, true);
        // Pass 0 declines the open-short warning; pass 1 accepts it and declines the FT question.
        asker_.answers = declined == 0 ? std::deque<bool>{false} : std::deque<bool>{true, false};
        const PreparedDownload prepared = PrepareDownload(bench_, asker_);
        EXPECT_EQ(prepared.result, Preparation::Declined);
        EXPECT_FALSE(prepared.job);
        EXPECT_FALSE(prepared.reason.empty());
    }
}

TEST_F(DownloadPreparationTest, OpenShortWarningOnlyForTheFamilyAndFtOnlyWithProgram) {
    // questionsBeforeSave counts the questions asked before the overwrite question. Chip 1 gets
    // only the FT question with program on and none with it off. Chip 0 gets the open-short
    // warning, and the last case shows no FT question when the test box is off, even with program
    // on.
    const struct {
        std::size_t chip;
        bool program;
        bool test;
        std::size_t questionsBeforeSave;
    } cases[] = {{1, true, true, 1}, {1, false, true, 0}, {0, false, true, 1}, {0, true, false, 1}};
    for (const auto& c : cases) {
        // The traces 11, 10, 0 and 1 tell the four cases apart.
        SCOPED_TRACE(c.chip * 10 + c.program);
        Load(c.chip);
        SetOpenShortTestOff();
        SetProgramAndTest(c.program, c.test);
        asker_.defaultAnswer = false;  // No to everything
        // Yes to each earlier question so that the overwrite question is reached; the default no
        // then answers it.
        asker_.answers = std::deque<bool>(c.questionsBeforeSave, true);
        PrepareDownload(bench_, asker_);
        ASSERT_EQ(asker_.questions.size(), c.questionsBeforeSave + 1);
        EXPECT_EQ(asker_.questions.back(), image::kOverwriteSourceQuestion);
        EXPECT_EQ(asker_.questions.front() == kOpenShortWarning, c.chip == 0);
    }
}

TEST_F(DownloadPreparationTest, UnwritableProjectFileGivesNoJobAndSaysWhy) {
    Load(1);
    ASSERT_TRUE(bench_.SetFlag(control::kProgramCheckbox, false));
    // With the asker's default yes to every question the save is attempted, and a directory at
    // that path makes it fail with the reason checked below.
    std::filesystem::create_directories(dir_ / "work/DEMO.QVB");  // the target cannot be replaced
    const PreparedDownload prepared = PrepareDownload(bench_, asker_);
    EXPECT_EQ(prepared.result, Preparation::SaveFailed);
    EXPECT_FALSE(prepared.job);
    EXPECT_EQ(prepared.reason, "cannot save " + (dir_ / "work/DEMO.QVB").string() + ": it is a directory");
}

TEST_F(DownloadPreparationTest, SavedProjectFileIsTheImageSent) {
    Load(1);
    ASSERT_TRUE(bench_.SetFlag(control::kProgramCheckbox, false));
    const PreparedDownload prepared = PrepareDownload(bench_, asker_);
    ASSERT_TRUE(prepared.job);
    ASSERT_TRUE(link_.Download(*prepared.job).Succeeded());
    // The project file written during preparation is byte for byte what the burner was sent.
    EXPECT_EQ(tovrin::testing::ReadAll(dir_ / "work/DEMO.QVB"), firmware_.HeldImage());
}

// With no definition (an empty or unreadable Device folder) nothing is
// built, asked or made.
TEST(NoChipTest, DownloadWithoutAChipIsRefusedBeforeAnything) {
    tovrin::testing::TempDirectory dir;
    catalogue::DeviceCatalogue empty;
    image::Workbench bench(dir.path(), empty);
    // Kept to show that the refused download leaves the programming image untouched.
    const std::vector<uint8_t> before = bench.ProgrammingImage();
    ScriptedAsker asker;
    bool hookRan = false;
    const PreparedDownload prepared = PrepareDownload(bench, asker, [&] { hookRan = true; });
    EXPECT_EQ(prepared.result, Preparation::NoChip);
    EXPECT_EQ(prepared.reason, "未选择芯片: Device 文件夹中没有可读的芯片定义; nothing was sent");
    EXPECT_FALSE(prepared.job);
    EXPECT_FALSE(hookRan);
    EXPECT_TRUE(asker.questions.empty());
    EXPECT_EQ(bench.ProgrammingImage(), before);
}

TEST(ProgressCaptionTest, IsTheWindowsCaption) {
    // Both captions have two spaces after the colon, and the test checks them exactly.
    EXPECT_EQ(ProgressCaption(0, 67), "Progress :  0 / 67");
    EXPECT_EQ(ProgressCaption(66, 67), "Progress :  66 / 67");
}

}  // namespace
}  // namespace tovrin::burner::testing

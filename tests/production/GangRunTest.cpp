/*
 * Tests RunGangDownload, which programs several simulated burners from one Workbench. Each burner
 * gets the Workbench's image with its own rolling-code start, and the Workbench itself is left
 * unchanged. Each Burner pairs simulated firmware with a GangMember. The fixture's Workbench holds
 * a small chip, a HEX source and a pattern, with rolling codes starting at 0x100 and stepping by
 * 1. Recorder doubles stand in for the production store to check block drawing, journaling before
 * any packet, and failed flushes and journals, while a RecordKeeper gathers failures and audit-log
 * lines. Other tests cover duplicate burner identities, a declined question and a missing chip.
 */
#include "production/GangRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <fstream>
#include <memory>
#include <mutex>

#include "burnersim/BurnerFirmware.h"
#include "burnersim/SimulatorTransport.h"
#include "catalogue/DeviceCatalogue.h"
#include "image/ControlIds.h"
#include "image/ImageForBurner.h"
#include "image/ImageHeader.h"
#include "image/Workbench.h"
#include "platform/text/LittleEndian.h"
#include "tests/support/RecordingEvents.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::production {
namespace {

using ::testing::HasSubstr;

// Agrees to every question and counts how many were put, so a test can check that the gang asks
// once rather than once per burner.
class YesToAll final : public image::QuestionAsker {
public:
    int asked = 0;
    bool Ask(image::Question, std::string_view) override {
        ++asked;
        return true;
    }
};

// Bundles one simulated burner: firmware reporting the given identity, the transport that talks to
// it, its event recorder, and the GangMember reached through selector. Fields are built in
// declaration order, so firmware, simulator and events already exist when member is constructed
// from them; reordering the fields would hand member unbuilt objects.
struct Burner {
    explicit Burner(std::string selector, uint32_t id)
        : firmware(burnersim::FirmwareSettings{"FW", id, 0, false}),
          member(std::move(selector), simulator, events) {}
    burnersim::BurnerFirmware firmware;
    burnersim::SimulatorTransport simulator{firmware};
    burner::RecordingEvents events;
    GangMember member;
};

// A chip, a HEX source and a pattern in a program directory.
class GangRunTest : public ::testing::Test {
protected:
    // Sets up a 2128-byte (2 * 1024 + 80) chip with a header section at offset 0, a 592-byte
    // pattern and a four-byte HEX source. It then turns on rolling codes starting at 0x100 with
    // step 1 and clears the program box. BuildHeader runs after every setting, as the first test
    // does after changing the start, so the image reflects them.
    GangRunTest() {
        catalogue::ChipDefinition definition;
        definition.headerSections.push_back(
            {0, std::vector<uint8_t>{'V', 'B', '2', '7', 'C', '1', '2', 0x07}});
        catalogue_.Add({"VB27C12", 2 * 1024 + 80, 14}, definition);
        dir_.Write("Pats/VB27C12.pat", std::vector<uint8_t>(592, 0x03));
        const auto source = dir_.Write("DEMO.HEX", ":0400000001020304F2\n:00000001FF\n");
        EXPECT_TRUE(bench_.SelectInitialChip(0));
        EXPECT_TRUE(bench_.SelectSourceFile(source).success);
        EXPECT_TRUE(bench_.SetRollingCodeEnabled(true));
        EXPECT_TRUE(bench_.SetHexField(control::kStep, "00000001"));
        EXPECT_TRUE(bench_.SetHexField(control::kInitialValue, "00000100"));
        EXPECT_TRUE(bench_.SetFlag(control::kProgramCheckbox, false));
        bench_.BuildHeader();
    }

    // A std::deque keeps its elements in place when more are added at its ends, so these pointers
    // stay valid while the burners live.
    std::vector<GangMember*> Members(std::deque<Burner>& burners) {
        std::vector<GangMember*> members;
        for (Burner& b : burners) members.push_back(&b.member);
        return members;
    }

    tovrin::testing::TempDirectory dir_;
    catalogue::DeviceCatalogue catalogue_;
    image::Workbench bench_{dir_.path(), catalogue_};
    // Left empty, so records_ keeps no audit log.
    std::optional<AuditLog> noLog_;
    RecordKeeper records_{noLog_, nullptr, OperationFacts{"download", "VB27C12", std::nullopt, std::nullopt}};
};

// The image a burner gets is the one the Workbench would build with that
// start typed in, the Workbench itself is left as it was, and the facts its
// record takes are those of the bytes sent.
TEST_F(GangRunTest, EachBurnersImageIsTheWorkbenchsWithItsOwnStart) {
    const std::vector<uint8_t> before = bench_.ProgrammingImage();
    const image::BurnerImage made = image::ImageForBurner(bench_, 0x12345678);
    EXPECT_EQ(bench_.ProgrammingImage(), before);
    // The Workbench is changed only after ImageForBurner has been checked, so its rebuilt image is
    // the reference for the bytes and facts made earlier.
    ASSERT_TRUE(bench_.SetHexField(control::kInitialValue, "12345678"));
    bench_.BuildHeader();
    EXPECT_EQ(made.bytes, bench_.ProgrammingImage());
    const image::ImageFacts typedIn = image::FactsOfImage(bench_);
    EXPECT_EQ(made.facts.initialValue, 0x12345678u);
    EXPECT_EQ(made.facts.qvbChecksum, typedIn.qvbChecksum);
    EXPECT_EQ(made.facts.romChecksum, typedIn.romChecksum);
    EXPECT_EQ(made.facts.flags, typedIn.flags);
    EXPECT_EQ(made.facts.addresses, typedIn.addresses);
    // byteCount follows the bytes actually made, not a figure read back from the Workbench.
    EXPECT_EQ(made.facts.byteCount, made.bytes.size());
}

// Hands out consecutive blocks and keeps what the run records, as the
// production store would.
class CountingRecorder : public ProductionRecorder {
public:
    // Seeds next from initial on the first call only, so a later gang continues where the last one
    // stopped. Each request takes the current start and advances it by count * step. With initial
    // 0x100, count 10 and step 1, sim:a gets 0x100 and sim:b gets 0x10A, and the ids run 1, 2.
    Result<std::vector<SerialBlock>> DrawBlocks(const std::vector<SerialBlockRequest>& requests,
                                                uint32_t count, uint32_t step, uint32_t initial) override {
        std::vector<SerialBlock> blocks;
        if (!next) next = initial;
        for (const SerialBlockRequest& request : requests) {
            SerialBlock& block = blocks.emplace_back();
            block.id = ++lastId;
            block.series = "default";
            block.burner = request.burner;
            block.burnerId = request.burnerId;
            block.start = *next;
            block.count = count;
            block.step = step;
            block.time = "now";
            *next += count * step;
        }
        return blocks;
    }
    // The lock keeps records arriving from several members at once from interleaving on recorded.
    Status Record(const OperationRecord& record, const std::optional<SerialBlock>& block) override {
        std::lock_guard lock(mutex);
        recorded.emplace_back(record, block);
        return Status::Ok();
    }
    std::string Name() const override { return "counting"; }

    std::optional<uint32_t> next;
    int64_t lastId = 0;
    std::mutex mutex;
    std::vector<std::pair<OperationRecord, std::optional<SerialBlock>>> recorded;
};

TEST_F(GangRunTest, AGangWithAStoreGivesEachBurnerItsBlockAndLeavesTheWorkbench) {
    CountingRecorder store;
    RecordKeeper records{noLog_, &store, OperationFacts{"download", "VB27C12", std::nullopt, std::nullopt}};
    std::deque<Burner> burners;
    burners.emplace_back("sim:a", 0xA);
    burners.emplace_back("sim:b", 0xB);
    const auto members = Members(burners);
    const std::vector<uint8_t> before = bench_.ProgrammingImage();
    const std::string initial = bench_.Controls().initialValue.Text();
    YesToAll asker;
    // The options name the store and ask for 10 codes per burner, which is why the expected start
    // below advances by 10.
    const GangRunResult run = RunGangDownload(bench_, members, asker, {true, &store, 10}, records);
    EXPECT_EQ(run.stop, GangStop::None) << run.reason;
    EXPECT_EQ(asker.asked, 1);  // the save question, once for the gang
    uint32_t expectedStart = 0x100;
    for (Burner& b : burners) {
        EXPECT_TRUE(b.member.Outcome().ok) << b.member.Outcome().message;
        EXPECT_EQ(b.member.Outcome().verified, true);
        // Reads the start from the initial-value field of the image the firmware holds; the second
        // burner's is 0x10A.
        EXPECT_EQ(text::ReadLe32(b.firmware.HeldImage(), image::header::kInitialValue), expectedStart);
        EXPECT_EQ(b.firmware.HeldImage(), image::ImageForBurner(bench_, expectedStart).bytes);
        expectedStart += 10;
    }
    // Neither the Workbench's image nor its typed start may show any burner's block.
    EXPECT_EQ(bench_.ProgrammingImage(), before);
    EXPECT_EQ(bench_.Controls().initialValue.Text(), initial);
    // Each burner's record carries its own block, for the store to issue.
    ASSERT_EQ(store.recorded.size(), 2u);
    for (const auto& [record, block] : store.recorded) {
        ASSERT_TRUE(block);
        EXPECT_TRUE(record.ok);
        // The record's own copy of the block must agree with the block the store was handed.
        EXPECT_EQ(record.serialBlock->start, block->start);
        EXPECT_EQ(record.burner, block->burner);
    }
    EXPECT_TRUE(records.Failures().empty());
}

// A store that keeps records until the gang's end, then fails to commit
// them, as one whose server restarted mid-transaction or whose disk filled.
class FailingFlushRecorder final : public CountingRecorder {
public:
    // Fails on every call while Record still succeeds, so a gang ends with records the store
    // accepted but never committed.
    Status Flush() override { return Error{"server closed the connection unexpectedly"}; }
};

TEST_F(GangRunTest, RecordsTheStoreLostAreNamedOnTheConsoleAndInTheLog) {
    FailingFlushRecorder store;
    const auto logPath = dir_.path() / "audit.jsonl";
    auto opened = AuditLog::Open(logPath);
    ASSERT_TRUE(opened) << opened.error().message;
    std::optional<AuditLog> log(std::move(*opened));
    RecordKeeper records{log, &store, OperationFacts{"download", "VB27C12", std::nullopt, std::nullopt}};
    std::deque<Burner> burners;
    burners.emplace_back("sim:a", 0xA);
    burners.emplace_back("sim:b", 0xB);
    YesToAll asker;
    const GangRunResult run = RunGangDownload(bench_, Members(burners), asker, {false, &store, 10}, records);
    ASSERT_EQ(run.stop, GangStop::None) << run.reason;
    // At the gang's end the keeper flushes the store; the flush fails, and the held records become
    // one failure naming both burners.
    records.Flush();

    const auto failures = records.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr("[counting] server closed the connection unexpectedly"));
    // Block starts follow the drawing: 0x100 for the first burner, and 0x100 + 10 = 0x10A for the
    // second.
    EXPECT_THAT(failures[0], HasSubstr("sim:a: ok, block 1 (10 codes from 00000100"));
    EXPECT_THAT(failures[0], HasSubstr("sim:b: ok, block 2 (10 codes from 0000010A"));
    EXPECT_THAT(failures[0], HasSubstr(logPath.string()));

    std::ifstream in(logPath);
    std::string line, last;
    int lines = 0;
    while (std::getline(in, line)) last = line, ++lines;
    EXPECT_EQ(lines, 3);  // each burner's record, then what the store lost
    const auto notice = nlohmann::json::parse(last);
    EXPECT_EQ(notice["operation"], "store-failure");
    EXPECT_EQ(notice["store"], "counting");
    ASSERT_EQ(notice["unrecorded"].size(), 2u);
    // Members end in any order.
    const auto& lostB = notice["unrecorded"][notice["unrecorded"][0]["burner"] == "sim:b" ? 0 : 1];
    EXPECT_EQ(lostB["burner"], "sim:b");
    // sim:b drew second, so its block id is 2 and its start is 0x10A, written as eight hex digits.
    EXPECT_EQ(lostB["blockId"], 2);
    EXPECT_EQ(lostB["serialBlock"]["start"], "0000010A");

    // A later gang's flush does not name them again.
    records.Flush();
    // This flush still fails and adds an entry of its own, so there are two failures in all.
    EXPECT_EQ(records.Failures().size(), 2u);
    EXPECT_THAT(records.Failures()[1], ::testing::Not(HasSubstr("sim:a")));
}

// The gang's entries go to the journal together before any burner is sent
// a packet, and each burner's record keeps the id its entry was given, its
// outcome no longer unknown. A journal that cannot take them stops them all.
class JournalFullAfterOneGang final : public CountingRecorder {
public:
    // Accepts the first batch and keeps it; any call after that fails because begun is no longer
    // empty. A first call with no entries would leave begun empty, and the next batch would still
    // be taken.
    Status Begin(std::span<const OperationRecord> entries) override {
        std::lock_guard lock(mutex);
        if (!begun.empty()) return Error{"the station journal j: database or disk is full"};
        begun.assign(entries.begin(), entries.end());
        return Status::Ok();
    }
    std::vector<OperationRecord> begun;
};

TEST_F(GangRunTest, EntriesAreJournaledBeforeAnyPacketAndAFullJournalProgramsNothing) {
    JournalFullAfterOneGang store;
    RecordKeeper records{noLog_, &store, OperationFacts{"download", "VB27C12", std::nullopt, std::nullopt}};
    std::deque<Burner> burners;
    burners.emplace_back("sim:a", 0xA);
    burners.emplace_back("sim:b", 0xB);
    YesToAll asker;
    GangRunResult run = RunGangDownload(bench_, Members(burners), asker, {false, &store, 10}, records);
    ASSERT_EQ(run.stop, GangStop::None) << run.reason;

    ASSERT_EQ(store.begun.size(), 2u);
    ASSERT_EQ(store.recorded.size(), 2u);
    for (const OperationRecord& entry : store.begun) {
        // As journaled, an entry cannot yet know its outcome; its 32-character record id is what
        // ties it to its later record.
        EXPECT_TRUE(entry.outcomeUnknown);
        EXPECT_EQ(entry.recordId.size(), 32u);
        ASSERT_TRUE(entry.serialBlock);
        // Finds the record carrying this entry's id, whose outcome must now be known and whose
        // burner must match the entry's.
        const auto recorded = std::find_if(store.recorded.begin(), store.recorded.end(),
                                           [&](const auto& r) { return r.first.recordId == entry.recordId; });
        ASSERT_NE(recorded, store.recorded.end()) << entry.burner;
        EXPECT_FALSE(recorded->first.outcomeUnknown);
        EXPECT_EQ(recorded->first.burner, entry.burner);
    }

    // The next gang: the journal is full, so no burner gets a packet.
    const std::size_t before = burners[0].firmware.PacketsAccepted() + burners[1].firmware.PacketsAccepted();
    run = RunGangDownload(bench_, Members(burners), asker, {false, &store, 10}, records);
    ASSERT_EQ(run.stop, GangStop::None) << run.reason;
    EXPECT_EQ(burners[0].firmware.PacketsAccepted() + burners[1].firmware.PacketsAccepted(), before);
    for (Burner& burner : burners) {
        EXPECT_FALSE(burner.member.Outcome().ok);
        EXPECT_THAT(burner.member.Outcome().message, HasSubstr("could not be journaled"));
    }
    EXPECT_EQ(store.recorded.size(), 2u);  // nothing is recorded for the refused ones
    const auto failures = records.Failures();
    // There is one failure per burner of the refused gang, and each says that nothing was sent.
    ASSERT_EQ(failures.size(), 2u);
    for (const std::string& failure : failures)
        EXPECT_THAT(failure, HasSubstr("database or disk is full; nothing was sent to it"));
}

// sim:a and sim:a-again are different selectors, but both firmwares report identity 0xA. The run
// treats them as one burner and refuses both, while sim:b, with an identity of its own, still
// programs.
TEST_F(GangRunTest, OneBurnerUnderTwoSelectorsIsRefusedTheOthersGoOn) {
    std::deque<Burner> burners;
    burners.emplace_back("sim:a", 0xA);
    burners.emplace_back("sim:b", 0xB);
    burners.emplace_back("sim:a-again", 0xA);  // another model with the same identity stands for it
    const auto members = Members(burners);
    YesToAll asker;
    // With empty options and records_ holding no store, sim:b is expected to get the Workbench's
    // image as built, with start 0x100.
    const GangRunResult run = RunGangDownload(bench_, members, asker, {}, records_);
    EXPECT_EQ(run.stop, GangStop::None);
    for (const std::size_t same : {0u, 2u}) {
        const BurnerOutcome& o = burners[same].member.Outcome();
        EXPECT_FALSE(o.ok);
        EXPECT_THAT(o.message,
                    HasSubstr("one burner (identity 0000000A) is reached through sim:a, sim:a-again"));
        // Nothing reached either duplicate, not even a first packet.
        EXPECT_TRUE(burners[same].firmware.HeldImage().empty());
        EXPECT_EQ(burners[same].firmware.PacketsAccepted(), 0u);
    }
    EXPECT_TRUE(burners[1].member.Outcome().ok);
    EXPECT_EQ(burners[1].firmware.HeldImage(), bench_.ProgrammingImage());
}

// With the program and test boxes ticked, the run asks a question. NoToAll declines it, and the
// gang stops as Declined with no packet accepted.
TEST_F(GangRunTest, ADeclinedQuestionOrNoChipSendsNothing) {
    class NoToAll final : public image::QuestionAsker {
        bool Ask(image::Question, std::string_view) override { return false; }
    } no;
    ASSERT_TRUE(bench_.SetFlag(control::kProgramCheckbox, true));
    ASSERT_TRUE(bench_.SetFlag(control::kTestCheckbox, true));
    std::deque<Burner> burners;
    burners.emplace_back("sim:a", 0xA);
    const auto members = Members(burners);
    EXPECT_EQ(RunGangDownload(bench_, members, no, {}, records_).stop, GangStop::Declined);
    EXPECT_EQ(burners[0].firmware.PacketsAccepted(), 0u);

    catalogue::DeviceCatalogue empty;
    // A Workbench over an empty catalogue has no chip selected, so the run stops as NoChip before
    // talking to the burner.
    image::Workbench none(dir_.path(), empty);
    YesToAll yes;
    const GangRunResult refused = RunGangDownload(none, members, yes, {}, records_);
    EXPECT_EQ(refused.stop, GangStop::NoChip);
    EXPECT_EQ(burners[0].firmware.RequestsReceived(), 2u);  // the first run's probe only
}

}  // namespace
}  // namespace tovrin::production

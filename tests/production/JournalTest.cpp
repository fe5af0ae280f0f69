// The station journal on its own and with a store: what a station keeps
// until the store has it, and what it refuses to program without.
#include "production/journal/StationJournal.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "production/journal/Delivery.h"
#include "production/journal/JournalRecorder.h"
#include "production/store/ProductionStore.h"
#include "production/store/SqliteDatabase.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::production::journal {
namespace {

using testing::TempDirectory;

class JournalTest : public ::testing::Test {
protected:
    // Opens a store file in the temporary folder and keys journal rows to it by its display name.
    // It then draws one block each for sim:a and sim:b, which the tests use as blocks_[0] and
    // blocks_[1].
    void SetUp() override {
        auto location = store::ParseStoreLocation((folder_ / "line.db").string());
        ASSERT_TRUE(location);
        auto opened = store::ProductionStore::Open(*location);
        ASSERT_TRUE(opened) << opened.error().message;
        store_.emplace(std::move(*opened));
        key_ = StoreKey(store_->Display());
        auto drawn =
            store_->DrawBlocks({"default", 0x1000, 10, 1, "station-1", {{"sim:a", 1}, {"sim:b", 2}}});
        ASSERT_TRUE(drawn);
        blocks_ = *drawn;
    }

    // Each call opens the same file under state/ in the folder again, so separate opens see the
    // same rows.
    StationJournal Journal() {
        auto journal = StationJournal::Open(JournalPath());
        EXPECT_TRUE(journal) << journal.error().message;
        return std::move(*journal);
    }
    std::filesystem::path JournalPath() const { return folder_ / "state" / kJournalFileName; }

    // Builds a record with a fresh id. The ok argument sets only the ok flag and the message, and
    // every record gets the same rolling-code part.
    OperationRecord Record(const std::string& burner, std::optional<int64_t> blockId, bool ok) const {
        OperationRecord r;
        r.recordId = NewRecordId();
        r.station = "station-1";
        r.time = UtcTimestamp();
        r.operation = "download";
        r.chip = "demo";
        r.burner = burner;
        r.blockId = blockId;
        r.ok = ok;
        r.message = ok ? "downloaded" : "the burner went away";
        r.rollingCode = RollingCodeRecord{0x1000, 1, {0x10, 0x12}};
        return r;
    }

    // An empty query returns every stored operation; on error, the failure is recorded and an
    // empty list is returned.
    std::vector<OperationRecord> Stored() {
        auto all = store_->Operations({});
        EXPECT_TRUE(all);
        return all ? *all : std::vector<OperationRecord>{};
    }

    // Runs work in a child process that then ends; its exit status.
    static int InChild(const std::function<int()>& work) {
        // The child ends with _exit, which skips destructors and exit handlers, so the child's
        // copy of the fixture, including the temporary folder, is not torn down under the parent.
        const pid_t child = ::fork();
        if (child == 0) ::_exit(work());
        int status = 0;
        ::waitpid(child, &status, 0);
        // Returns -1 when the child did not exit normally, for example when a signal ended it.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempDirectory folder_;
    std::optional<store::ProductionStore> store_;
    std::string key_;
    std::vector<SerialBlock> blocks_;
};

TEST_F(JournalTest, EndedRecordsAreDeliveredOnceAndLeaveTheJournal) {
    StationJournal journal = Journal();
    OperationRecord ok = Record("sim:a", blocks_[0].id, true);
    OperationRecord failed = Record("sim:b", blocks_[1].id, false);
    for (const OperationRecord* r : {&ok, &failed}) {
        // Each record is begun and then ended, so both are complete and ready to deliver.
        ASSERT_TRUE(journal.Begin(*r, key_, std::string("job-7")));
        ASSERT_TRUE(journal.End(*r, key_));
    }
    auto report = DeliverWaiting(journal, *store_, key_);
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->delivered, 2u);
    EXPECT_EQ(report->stillWaiting, 0u);
    // A second delivery finds nothing, because delivered rows have left the journal.
    auto again = DeliverWaiting(journal, *store_, key_);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->delivered, 0u);

    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].recordId, ok.recordId);
    EXPECT_EQ(stored[1].burner, "sim:a");
    ASSERT_TRUE(stored[1].rollingCode);
    EXPECT_EQ(stored[1].rollingCode->addresses, (std::vector<uint16_t>{0x10, 0x12}));
    auto blocks = store_->Blocks(std::string("default"));
    ASSERT_TRUE(blocks);
    // The succeeded burner's block becomes issued, and the failed burner's block becomes void.
    EXPECT_EQ((*blocks)[0].state, kBlockIssued);
    EXPECT_EQ((*blocks)[1].state, kBlockVoid);
}

// A gang's members begin and end on their own threads at once; their rows
// share commits, and every one of them is kept.
TEST_F(JournalTest, MembersJournalingTogetherAreAllKept) {
    StationJournal journal = Journal();
    std::vector<OperationRecord> records;
    // The records have no blocks and alternate outcomes: even-numbered members succeed.
    for (int i = 0; i < 8; ++i)
        records.push_back(Record("sim:" + std::to_string(i), std::nullopt, i % 2 == 0));
    std::vector<std::thread> members;
    std::atomic<int> failures = 0;
    for (const OperationRecord& r : records)
        members.emplace_back([&journal, &failures, &r, this] {
            // Begin and End run concurrently on eight threads, and a failure from either one is
            // counted.
            if (!journal.Begin(r, key_, std::nullopt) || !journal.End(r, key_)) ++failures;
        });
    for (std::thread& t : members) t.join();
    EXPECT_EQ(failures, 0);
    auto report = DeliverWaiting(journal, *store_, key_);
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->delivered, records.size());
    EXPECT_EQ(Stored().size(), records.size());
}

// The entry journaled before the first packet outlives its process: it goes
// to the store as unknown, its block issued. A running gang's entries wait.
TEST_F(JournalTest, AnEntryWhoseStationDiedIsDeliveredAsUnknown) {
    // The child process begins this entry and exits without ending it, like a station that died
    // mid-download.
    const OperationRecord begun = Record("sim:a", blocks_[0].id, false);
    const int child = InChild([&] {
        auto journal = StationJournal::Open(JournalPath());
        return journal && journal->Begin(begun, key_, std::nullopt) ? 0 : 1;
    });
    ASSERT_EQ(child, 0);
    StationJournal journal = Journal();
    const OperationRecord running = Record("sim:b", blocks_[1].id, false);
    // This process's entry is begun too, but it is still running, so delivery leaves it waiting.
    ASSERT_TRUE(journal.Begin(running, key_, std::nullopt));

    auto report = DeliverWaiting(journal, *store_, key_);
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->delivered, 1u);
    EXPECT_EQ(report->stillWaiting, 1u);  // this process's own, still running
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].recordId, begun.recordId);
    EXPECT_EQ(OutcomeOf(stored[0]), kOutcomeUnknown);
    auto blocks = store_->Blocks(std::string("default"));
    ASSERT_TRUE(blocks);
    // The dead entry's block is issued even though its outcome is unknown; the running entry's
    // block stays reserved.
    EXPECT_EQ((*blocks)[0].state, kBlockIssued);
    EXPECT_EQ((*blocks)[1].state, kBlockReserved);
}

TEST_F(JournalTest, ARefusedRecordStaysAndHoldsBackNoOther) {
    StationJournal journal = Journal();
    OperationRecord stray = Record("sim:x", blocks_[1].id + 50, true);  // a block the store never drew
    OperationRecord good = Record("sim:a", blocks_[0].id, true);
    OperationRecord elsewhere = Record("sim:b", blocks_[1].id, true);
    // End is written without a matching Begin, and such rows wait for delivery all the same.
    ASSERT_TRUE(journal.End(stray, key_));
    ASSERT_TRUE(journal.End(good, key_));
    // Keyed to another store, this row is counted but not delivered to this one.
    ASSERT_TRUE(journal.End(elsewhere, "/another/line.db"));

    auto report = DeliverWaiting(journal, *store_, key_);
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->delivered, 1u);
    ASSERT_EQ(report->refused.size(), 1u);
    EXPECT_EQ(report->refused[0].record.recordId, stray.recordId);
    EXPECT_EQ(report->stillWaiting, 1u);
    EXPECT_EQ(report->forOtherStores, 1u);
    const std::string text = DescribeDelivery(*report, JournalPath().string());
    EXPECT_NE(text.find("the store refused sim:x ok, block " + std::to_string(*stray.blockId)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("stays in the journal"), std::string::npos) << text;
    ASSERT_EQ(Stored().size(), 1u);
    // Still there on the next try, still refused, never dropped.
    auto next = DeliverWaiting(journal, *store_, key_);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->refused.size(), 1u);
}

TEST_F(JournalTest, TheRecorderJournalsEachRecordAndDeliversAtTheGangsEnd) {
    StationJournal journal = Journal();
    // The recorder writes through the journal to this store, stamping its own series and station.
    JournalRecorder recorder(journal, &*store_, key_, "default", "station-9");
    auto drawn = recorder.DrawBlocks({{"sim:a", 1}}, 5, 1, 0);
    ASSERT_TRUE(drawn);
    OperationRecord r = Record("sim:a", std::nullopt, true);
    ASSERT_TRUE(recorder.Begin(std::span(&r, 1)));
    // The record has no block of its own, so Record is given the drawn one.
    ASSERT_TRUE(recorder.Record(r, drawn->front()));
    auto counts = journal.Counts(key_);
    ASSERT_TRUE(counts);
    // Before Flush, the record sits in the journal and is not yet in the store.
    EXPECT_EQ(counts->waiting, 1u);
    ASSERT_TRUE(recorder.Flush());
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    // The stored station is the recorder's, not the record's station-1, and the block id comes
    // from the drawn block.
    EXPECT_EQ(stored[0].station, "station-9");
    EXPECT_EQ(stored[0].blockId, drawn->front().id);
    EXPECT_EQ(journal.Counts(key_)->waiting, 0u);
}

// A station that cannot journal does not program: each way the journal
// can fail says why.
TEST_F(JournalTest, AJournalThatCannotBeWrittenIsRefusedWithTheReason) {
    {
        TempDirectory bad;
        // These 8192 bytes are not a journal database, so opening must fail and name the file.
        const auto corrupt = bad.Write("corrupt/" + std::string(kJournalFileName), std::string(8192, '\x5a'));
        auto opened = StationJournal::Open(corrupt);
        ASSERT_FALSE(opened);
        EXPECT_NE(opened.error().message.find("the station journal " + corrupt.string()), std::string::npos)
            << opened.error().message;
    }
    {
        { StationJournal journal = Journal(); }
        auto db = store::OpenSqliteDatabase(JournalPath().string(), "journal", false);
        ASSERT_TRUE(db);
        // Marks the file as written by a newer format version, which Open must refuse.
        ASSERT_TRUE((*db)->Execute("UPDATE journal_meta SET value = '9' WHERE name = 'version'"));
        auto opened = StationJournal::Open(JournalPath());
        ASSERT_FALSE(opened);
        EXPECT_NE(opened.error().message.find("newer Tovrin (journal version 9"), std::string::npos)
            << opened.error().message;
        // Restores the version so that the next block's Journal() can open the file again.
        ASSERT_TRUE((*db)->Execute("UPDATE journal_meta SET value = '1' WHERE name = 'version'"));
    }
    {
        StationJournal journal = Journal();
        // Another process holds the journal's write lock past the wait.
        auto holder = store::OpenSqliteDatabase(JournalPath().string(), "journal", false);
        ASSERT_TRUE(holder);
        ASSERT_TRUE((*holder)->Execute("BEGIN EXCLUSIVE"));
        // Begin must give up after its wait and report the lock instead of blocking.
        Status begun = journal.Begin(Record("sim:a", std::nullopt, false), key_, std::nullopt);
        ASSERT_FALSE(begun);
        EXPECT_NE(begun.error().message.find("locked"), std::string::npos) << begun.error().message;
        (*holder)->Rollback();
    }
}

// A full disk, on a small file system of the child's own.
TEST_F(JournalTest, AFullDiskRefusesTheEntry) {
    const std::filesystem::path small = folder_ / "small";
    std::filesystem::create_directories(small);
    const int child = InChild([&] {
        const std::string where = small.string();
        // The mount namespace is unshared and root made private, so the small tmpfs is seen only
        // by this child and goes away when the child exits. Returning 77 means this process may
        // not do so.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=256k") != 0)
            return 77;
        auto journal = StationJournal::Open(small / kJournalFileName);
        if (!journal) return 2;
        {
            std::ofstream filler(small / "filler", std::ios::binary);
            const std::string chunk(4096, 'x');
            // Writes 4 KiB chunks until the 256 KiB file system refuses more.
            while (filler.write(chunk.data(), chunk.size())) {
            }
        }
        OperationRecord r;
        r.recordId = NewRecordId();
        // A 64 KiB message cannot fit in what is left, so Begin must fail with a reason that
        // mentions full.
        r.message = std::string(64 * 1024, 'm');
        Status begun = journal->Begin(r, "store", std::nullopt);
        if (begun) return 3;
        return begun.error().message.find("full") != std::string::npos ? 0 : 4;
    });
    if (child == 77) GTEST_SKIP() << "NOT TESTED: this process may not mount a small file system of its own";
    EXPECT_EQ(child, 0) << "2: no journal; 3: written on a full disk; 4: another reason";
}

}  // namespace
}  // namespace tovrin::production::journal

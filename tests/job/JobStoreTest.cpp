// Jobs in the production store, and the quantity that holds across stations.
#include "production/store/Jobs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <thread>

#include "burnersim/BurnerFirmware.h"
#include "burnersim/SimulatorTransport.h"
#include "catalogue/DeviceCatalogue.h"
#include "image/ControlIds.h"
#include "image/Workbench.h"
#include "production/GangRun.h"
#include "production/store/ProductionStore.h"
#include "production/store/StoreJson.h"
#include "production/store/StoreRecorder.h"
#include "tests/postgres/PostgresTestServer.h"
#include "tests/support/RecordingEvents.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::production::store {
namespace {

using ::testing::HasSubstr;

// Each TEST_P runs once per storage engine.
enum class Engine { Sqlite, Postgres };

// Gives each instance a readable suffix, such as "/Sqlite", in place of its index.
std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}
// gtest calls this to print the parameter in failure messages.
void PrintTo(Engine engine, std::ostream* out) {
    *out << (engine == Engine::Sqlite ? "sqlite" : "postgresql");
}

// The stored jobs differ only by name, digest and quantity; every other field is fixed.
StoredJob Job(std::string name, std::string sha256, int64_t quantity) {
    StoredJob job;
    job.name = std::move(name);
    job.sha256 = std::move(sha256);
    job.workOrder = "WO-1";
    job.lot = "L1";
    job.quantity = quantity;
    job.created = "2026-12-01T00:00:00Z";
    job.signer = "engineer@example.com SHA256:x";
    job.document = "{}";
    job.signature = "-----BEGIN SSH SIGNATURE-----";
    return job;
}

class JobStoreTest : public ::testing::TestWithParam<Engine> {
protected:
    // SQLite keeps its store in a file in the test's temporary folder; PostgreSQL needs a running
    // server and skips the test without one.
    void SetUp() override {
        if (GetParam() == Engine::Sqlite) {
            location_ = *ParseStoreLocation((folder_ / "production.db").string());
            return;
        }
        std::string why;
        auto server = testing::PostgresTestServer::SharedUri(why);
        if (!server) GTEST_SKIP() << why;
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The database name is "j" plus the test name lowercased, with every other character made
        // '_', so "Race/Postgres" gives "jrace_postgres", then cut to 40 characters.
        std::string database = "j";
        for (char c : name)
            database += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '_';
        auto uri = testing::FreshDatabase(*server, database.substr(0, 40), why);
        ASSERT_TRUE(uri) << why;
        location_ = *ParseStoreLocation(*uri);
    }

    // Uses EXPECT_TRUE because gtest's ASSERT macros work only in functions returning void.
    ProductionStore OpenStore() {
        auto store = ProductionStore::Open(location_);
        EXPECT_TRUE(store) << (store ? "" : store.error().message);
        return std::move(*store);
    }

    testing::TempDirectory folder_;
    StoreLocation location_;
};

TEST_P(JobStoreTest, TheNewestPublishedVersionRunsUntilItsNameIsRetired) {
    ProductionStore store = OpenStore();
    // The flag marks whether a version is published; "ccc" is added unpublished and so never
    // counts as the newest.
    ASSERT_TRUE(store.AddJob(Job("remote", "aaa", 10), true));
    ASSERT_TRUE(store.AddJob(Job("remote", "bbb", 20), true));
    ASSERT_TRUE(store.AddJob(Job("remote", "ccc", 30), false));  // run from a file, never published
    ASSERT_TRUE(store.AddJob(Job("remote", "aaa", 99), true));   // again: nothing changes
    // The newest published version is "bbb": re-adding "aaa" neither moves it forward nor changes
    // its quantity of 10.
    auto newest = store.NewestPublishedJob("remote");
    ASSERT_TRUE(newest && *newest);
    EXPECT_EQ((*newest)->sha256, "bbb");
    auto first = store.JobByDigest("aaa");
    ASSERT_TRUE(first && *first);
    EXPECT_EQ((*first)->quantity, 10);

    // Retiring the name returns 3, one for each stored version, after which no version is current
    // and a hold on "bbb" is refused.
    auto retired = store.RetireJob("remote");
    ASSERT_TRUE(retired);
    EXPECT_EQ(*retired, 3);
    newest = store.NewestPublishedJob("remote");
    ASSERT_TRUE(newest);
    EXPECT_FALSE(*newest);
    auto held = store.HoldQuota("bbb", 1);
    ASSERT_FALSE(held);
    EXPECT_THAT(held.error().message, HasSubstr("was retired"));
}

TEST_P(JobStoreTest, OnlyAcceptedChipsUseTheQuantityAndTheRestComeBack) {
    ProductionStore store = OpenStore();
    ASSERT_TRUE(store.AddJob(Job("remote", "aaa", 5), true));
    // With a quantity of 5, the first hold gets all 4, the second only the 1 left, and a third is
    // refused while all 5 are held.
    EXPECT_EQ(*store.HoldQuota("aaa", 4), 4);
    EXPECT_EQ(*store.HoldQuota("aaa", 4), 1);
    auto refused = store.HoldQuota("aaa", 1);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message, HasSubstr("the job's quantity of 5 chips is reached"));
    EXPECT_THAT(refused.error().message, HasSubstr("5 of them are being programmed now"));
    // Settling 5 held with 3 accepted leaves accepted 3 and reserved 0, so a hold of 4 gets 2, the
    // 5 minus 3 left.
    ASSERT_TRUE(store.RecordOutcomes({}, QuotaSettlement{"aaa", 5, 3}));
    EXPECT_EQ(*store.HoldQuota("aaa", 4), 2);
    // After 2 more are accepted the count is 5; with none held, the refusal is exactly
    // QuotaReachedMessage(5), without the note about chips being programmed.
    ASSERT_TRUE(store.RecordOutcomes({}, QuotaSettlement{"aaa", 2, 2}));
    auto job = store.JobByDigest("aaa");
    EXPECT_EQ((*job)->accepted, 5);
    EXPECT_EQ((*job)->reserved, 0);
    EXPECT_EQ(store.HoldQuota("aaa", 1).error().message, QuotaReachedMessage(5));
}

// What the line view shows: each station's current job, and each job's bar.
TEST_P(JobStoreTest, TheLineViewNamesEachStationsJobAndEachJobsCount) {
    ProductionStore store = OpenStore();
    ASSERT_TRUE(store.AddJob(Job("remote", "aaa", 5), true));
    // Two chips are held and both accepted, so the job shows accepted 2.
    ASSERT_TRUE(store.RecordOutcomes({}, QuotaSettlement{"aaa", *store.HoldQuota("aaa", 2), 2}));
    OperationRecord record;
    record.time = "2026-12-01T00:00:00Z";
    record.operation = "download";
    record.chip = "Q3L88";
    record.burner = "sim";
    record.ok = true;
    for (const char* station : {"line-1", "line-2"}) {
        record.station = station;
        // reset clears the job left from the previous station, so only line-1's record names one.
        record.job.reset();
        if (std::string_view(station) == "line-1") record.job = JobReference{"remote", "aaa", "WO-1"};
        ASSERT_TRUE(store.RecordOperation(record));
    }
    auto stations = store.Stations("2026-01-01T00:00:00Z", 10);
    ASSERT_TRUE(stations);
    ASSERT_EQ(stations->stations.size(), 2u);
    // line-1 is expected first; its job appears as name, digest and work order.
    EXPECT_EQ(StationJson(stations->stations[0])["job"],
              nlohmann::ordered_json({{"name", "remote"}, {"sha256", "aaa"}, {"workOrder", "WO-1"}}));
    EXPECT_TRUE(StationJson(stations->stations[1])["job"].is_null());
    auto jobs = store.Jobs();
    ASSERT_TRUE(jobs && jobs->size() == 1);
    // The job's JSON lists its fields in this order and gives the count accepted, not the count
    // held.
    EXPECT_EQ(StoredJobJson(jobs->front()).dump(),
              R"({"name":"remote","sha256":"aaa","workOrder":"WO-1","lot":"L1","quantity":5,"accepted":2,)"
              R"("retired":false})");
}

// A store made by the previous version, with a record in it, is brought
// forward: the record stays, names no job, and jobs can be added.
TEST_P(JobStoreTest, AStoreOfTheSecondVersionIsMigrated) {
    {
        // The inner scope closes this store before the schema is rewound and the store opened
        // again.
        ProductionStore store = OpenStore();
        OperationRecord record;
        record.station = "station-1";
        record.time = "2026-12-01T00:00:00Z";
        record.operation = "download";
        record.chip = "Q3L88";
        record.burner = "sim";
        record.ok = true;
        ASSERT_TRUE(store.RecordOperation(record));
        auto db = testing::OpenStoreDatabase(location_);
        ASSERT_TRUE(db);
        // UndoSchemaAfter(db, 2) takes the store back to schema version 2 with the record in
        // place.
        Status undone = testing::UndoSchemaAfter(**db, 2);
        ASSERT_TRUE(undone) << undone.error().message;
    }
    // A read-only open refuses, since it cannot migrate; the read-write open below migrates.
    auto reader = ProductionStore::Open(location_, ProductionStore::Access::ReadOnly);
    ASSERT_FALSE(reader);
    EXPECT_THAT(reader.error().message, HasSubstr("schema version 2 needs migrating"));
    ProductionStore store = OpenStore();
    auto records = store.Operations({});
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_FALSE(records->front().job);
    EXPECT_TRUE(store.AddJob(Job("remote", "aaa", 5), true));
}

// Three stations of four burners each race for a quantity of 100; one
// burner of each fails its verification every time, and gives its chip back.
TEST_P(JobStoreTest, ThreeStationsRacingAQuantityOf100AcceptExactly100) {
    constexpr int kStations = 3, kBurners = 4, kQuantity = 100;
    {
        // The job is added and this store closed before the threads open their own.
        ProductionStore store = OpenStore();
        ASSERT_TRUE(store.AddJob(Job("remote", "race", kQuantity), true));
    }
    catalogue::DeviceCatalogue catalogue;
    catalogue::ChipDefinition definition;
    definition.headerSections.push_back({0, std::vector<uint8_t>{'V', 'B', '2', '7', 'C', '1', '2', 0x07}});
    catalogue.Add({"VB27C12", 2 * 1024 + 80, 14}, definition);
    const auto source = folder_.Write("DEMO.HEX", ":0400000001020304F2\n:00000001FF\n");
    folder_.Write("Pats/VB27C12.pat", std::vector<uint8_t>(592, 0x00));

    std::vector<std::string> stops(kStations);
    std::vector<std::thread> stations;
    for (int s = 0; s < kStations; ++s)
        stations.emplace_back([&, s] {
            // Each thread opens its own store and writes only stops[s], so the threads share no
            // object but the database.
            auto store = ProductionStore::Open(location_);
            if (!store) return void(stops[s] = store.error().message);
            image::Workbench bench(folder_.path(), catalogue);
            bench.SelectInitialChip(0);
            bench.SelectSourceFile(source);
            bench.SetRollingCodeEnabled(true);
            bench.SetHexField(control::kStep, "00000001");
            bench.SetHexField(control::kInitialValue, "00000100");
            StoreRecorder recorder(*store, "remote", "station-" + std::to_string(s));
            recorder.ForJob("race");
            // Members are built in declaration order, so firmware, simulator and events exist
            // before member is given the simulator and events.
            struct Burner {
                explicit Burner(std::string selector, uint32_t id, bool fails)
                    : firmware(burnersim::FirmwareSettings{"FW", id, 0, fails}),
                      member(std::move(selector), simulator, events) {}
                burnersim::BurnerFirmware firmware;
                burnersim::SimulatorTransport simulator{firmware};
                burner::RecordingEvents events;
                GangMember member;
            };
            for (int gang = 0; gang < 100; ++gang) {
                // A deque keeps each Burner in place as more are added, so the pointers in members
                // stay valid; the last burner of each gang fails its verification.
                std::deque<Burner> burners;
                std::vector<GangMember*> members;
                for (int b = 0; b < kBurners; ++b) {
                    // Burner ids s * 16 + b differ across stations: station 2, burner 3 is 35.
                    burners.emplace_back("sim:" + std::to_string(b), uint32_t(s * 16 + b), b == kBurners - 1);
                    members.push_back(&burners.back().member);
                }
                // Answers yes to every question the run asks.
                struct Yes final : image::QuestionAsker {
                    bool Ask(image::Question, std::string_view) override { return true; }
                } yes;
                const std::optional<AuditLog> noLog;
                OperationFacts facts;
                facts.operation = "download";
                facts.chip = "VB27C12";
                RecordKeeper records(noLog, &recorder, facts);
                const GangDownloadOptions options{true, &recorder, 1, QuotaReachedMessage(kQuantity)};
                const GangRunResult run = RunGangDownload(bench, members, yes, options, records);
                records.Flush();
                // With three of four burners passing, 100 gangs could accept 300 chips, so each
                // station is expected to stop on the quota message before its loop ends.
                if (run.stop != GangStop::None) return void(stops[s] = run.reason);
            }
        });
    for (auto& station : stations) station.join();
    for (const std::string& stop : stops) EXPECT_THAT(stop, HasSubstr(QuotaReachedMessage(kQuantity)));

    ProductionStore store = OpenStore();
    OperationFilter all;
    all.limit = 10'000;
    auto records = store.Operations(all);
    ASSERT_TRUE(records);
    int accepted = 0;
    // Counts accepted records across all stations; exactly 100 means no chip was accepted past the
    // quantity and none was lost.
    for (const OperationRecord& r : *records) accepted += r.ok ? 1 : 0;
    EXPECT_EQ(accepted, kQuantity);
    auto job = store.JobByDigest("race");
    EXPECT_EQ((*job)->accepted, kQuantity);
    EXPECT_EQ((*job)->reserved, 0);
    // After every settlement nothing stays held, and Overlaps() must report nothing.
    auto overlaps = store.Overlaps();
    EXPECT_TRUE(overlaps && overlaps->empty());
}

// Runs each test on both engines; the PostgreSQL cases skip when no server is found.
INSTANTIATE_TEST_SUITE_P(Engines, JobStoreTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         EngineName);

}  // namespace
}  // namespace tovrin::production::store

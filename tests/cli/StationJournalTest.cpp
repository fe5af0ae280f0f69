// The station journal as the line meets it: real tovrin-cli processes and
// simulator daemons, killed at random moments, and a store that goes away.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "tests/cli/CliRunner.h"
#include "tests/cli/SimulatorDaemon.h"
#include "tests/postgres/PostgresTestServer.h"

// Declared here so posix_spawn can hand the child this process's own environment.
extern char** environ;

namespace tovrin::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// A program folder of the station's own, so its journal is its own.
std::filesystem::path StationFolder(const TempDirectory& dir, const std::string& name) {
    // Each station gets its own copy of the samples and the hex file. copy_file throws if the
    // target exists, so a name may be used only once per dir.
    const std::filesystem::path folder = dir / name;
    std::filesystem::create_directories(folder);
    for (const char* item : {"Device", "Pats"})
        std::filesystem::copy(BuiltSamples() / item, folder / item, std::filesystem::copy_options::recursive);
    for (const char* item : {"Version.TXT", "demo.hex"})
        std::filesystem::copy_file(BuiltSamples() / item, folder / item);
    return folder;
}

// Builds a download that draws serials from a store: codes start at 00001000 and step by 1 with
// --serial-block 10, so the first block covers 00001000 to 00001009. extra is appended after these
// flags.
std::vector<std::string> Gang(const std::filesystem::path& station, const std::string& store,
                              const std::string& burner, const std::string& name,
                              std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"--program-dir",
                                          station.string(),
                                          "--burner",
                                          burner,
                                          "download",
                                          "--source",
                                          (station / "demo.hex").string(),
                                          "--yes",
                                          "--store",
                                          store,
                                          "--rolling-code",
                                          "1",
                                          "--initial",
                                          "00001000",
                                          "--step",
                                          "00000001",
                                          "--serial-block",
                                          "10",
                                          "--station",
                                          name};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// A command on the station's folder; a gang's arguments name it already.
ProcessResult Cli(const std::filesystem::path& station, std::vector<std::string> arguments) {
    // Gang arguments start with --program-dir, so they go to the binary as they are; anything else
    // is handed to RunCli with the station folder.
    if (!arguments.empty() && arguments[0] == "--program-dir")
        return RunProcess(BinaryDirectory() / "tovrin-cli", arguments, {}, {});
    return RunCli(station, std::move(arguments));
}

// Starts tovrin-cli with the arguments (their own --program-dir) and kills
// it with SIGKILL after `after`, unless it ended first.
void RunAndKill(const std::vector<std::string>& arguments, std::chrono::milliseconds after) {
    // The binary's full path is argv[0], and posix_spawn also takes it as the file to run.
    std::vector<std::string> all = {(BinaryDirectory() / "tovrin-cli").string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    // posix_spawn needs a null-terminated argv.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout and stderr go to /dev/null, so killed runs leave nothing in the test log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // An ASSERT in a void helper returns from it on failure, so no child is left to kill.
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const auto deadline = std::chrono::steady_clock::now() + after;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // Polls every 2 ms without blocking. A child that ends before the deadline is reaped here;
        // otherwise SIGKILL follows and a blocking waitpid reaps it, so no zombie is left.
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

// Throws if stdout is not a single JSON value.
json Json(const ProcessResult& run) {
    return json::parse(run.standardOutput);
}

// After a final sync: every block a burner may have been sent has exactly
// one record, no record is stored twice, and no code is in two blocks.
void ExpectOneRecordPerBlock(const std::filesystem::path& station, const std::string& store) {
    // serials check must pass on its own before the records are counted.
    const ProcessResult check = Cli(station, {"serials", "check", "--store", store});
    EXPECT_EQ(check.exitCode, 0) << check.standardOutput << check.standardError;
    const ProcessResult blocks = Cli(station, {"serials", "--store", store, "--json"});
    ASSERT_EQ(blocks.exitCode, 0) << blocks.standardError;
    // The limit is far above what any test writes, so all records are seen.
    const ProcessResult history = Cli(station, {"history", "--store", store, "--json", "--limit", "100000"});
    ASSERT_EQ(history.exitCode, 0) << history.standardError;
    // Counts records per block id. Records with a null blockId are still checked for duplicate ids
    // but are counted against no block.
    std::map<int64_t, int> recordsOfBlock;
    std::set<std::string> recordIds;
    const json answer = Json(history);
    for (const json& r : answer["operations"]) {
        if (!r["blockId"].is_null()) ++recordsOfBlock[r["blockId"].get<int64_t>()];
        ASSERT_TRUE(r.contains("recordId"));
        EXPECT_TRUE(recordIds.insert(r["recordId"].get<std::string>()).second) << r.dump();
    }
    const json listed = Json(blocks);
    for (const json& b : listed) {
        // operator[] adds a zero count for a block that no record named, so a missing record shows
        // as 0 rather than as an error.
        const int64_t id = b["id"];
        // A block still reserved was drawn and never begun: nothing was sent.
        if (b["state"] == "reserved") {
            EXPECT_EQ(recordsOfBlock[id], 0) << b.dump();
        } else {
            EXPECT_EQ(recordsOfBlock[id], 1) << b.dump();
        }
    }
}

TEST(StationJournal, AStationKilledMidDownloadLeavesAnUnknownRecordThatSyncDelivers) {
    TempDirectory dir;
    // --latency-ms 20 slows the simulator, so the kill at 1.5 s lands partway through the
    // download.
    Daemon slow(dir, "slow", {"--id", "00000051", "--latency-ms", "20"});
    ASSERT_TRUE(WaitForSocket(slow.socket));
    const auto station = StationFolder(dir, "station");
    const std::string store = (dir / "line.db").string();
    // Long enough to be past the first packet, short of the last.
    RunAndKill(Gang(station, store, slow.Selector(), "line-1"), std::chrono::milliseconds(1500));

    // The killed run's record reaches the store only through this sync, which reports delivering
    // one record.
    const ProcessResult sync = Cli(station, {"store", "sync", "--store", store});
    ASSERT_EQ(sync.exitCode, 0) << sync.standardError;
    EXPECT_THAT(sync.standardOutput, HasSubstr("delivered 1 record(s)"));
    const json history = Json(Cli(station, {"history", "--store", store, "--json"}));
    ASSERT_EQ(history["operations"].size(), 1u);
    // A run killed mid-download is recorded with outcome unknown, and its block counts as issued.
    EXPECT_EQ(history["operations"][0]["outcome"], "unknown");
    EXPECT_EQ(history["operations"][0]["station"], "line-1");
    const json blocks = Json(Cli(station, {"serials", "--store", store, "--json"}));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]["state"], "issued");
    // 00001003 lies in the first block, 00001000 to 00001009, so trace finds this record.
    const ProcessResult trace = Cli(station, {"trace", "00001003", "--store", store});
    EXPECT_THAT(trace.standardOutput, HasSubstr("outcome  unknown"));
    const ProcessResult text = Cli(station, {"history", "--store", store});
    EXPECT_THAT(text.standardOutput, HasSubstr("UNKNOWN"));
    // Delivered once: a second sync has nothing to send.
    EXPECT_THAT(Cli(station, {"store", "sync", "--store", store}).standardOutput,
                HasSubstr("delivered 0 record(s)"));
}

TEST(StationJournal, BadReservesAreRefusedPlainly) {
    TempDirectory dir;
    const auto station = StationFolder(dir, "station");
    const std::string store = (dir / "line.db").string();
    // Zero and negative reserves are usage errors with exit 2.
    for (const char* reserve : {"0", "-2"}) {
        const ProcessResult run = Cli(station, Gang(station, store, "sim", "s", {"--reserve", reserve}));
        EXPECT_EQ(run.exitCode, 2) << reserve;
        EXPECT_THAT(run.standardError, HasSubstr("keep at least 1 block")) << reserve;
    }
    // More blocks than the series has codes left for.
    std::vector<std::string> nearTheEnd = Gang(station, store, "sim", "s", {"--reserve", "5"});
    // Stops one short of the end so nearTheEnd[i + 1] is always in range.
    for (std::size_t i = 0; i + 1 < nearTheEnd.size(); ++i)
        if (nearTheEnd[i] == "--initial") nearTheEnd[i + 1] = "FFFFFFD0";
    // From FFFFFFD0 to FFFFFFFF there are 48 codes, fewer than the 50 that five blocks of 10 need.
    // The request therefore fails with exit 1 rather than as a usage error.
    const ProcessResult full = Cli(station, nearTheEnd);
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_THAT(full.standardError, HasSubstr("--reserve 5: "));
    EXPECT_THAT(full.standardError, HasSubstr("32-bit end"));
}

// Under the sanitizers every process starts several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kKillLoopGangs = 40;
#else
constexpr int kKillLoopGangs = 200;
#endif

// Kill -9 at random moments through a run of gangs; after a final sync every
// chip that may carry codes has exactly one record.
void KillLoop(const std::string& store, const TempDirectory& dir) {
    // TOVRIN_KILL_LOOP_GANGS overrides the count. atoi yields 0 for text that is not a number, and
    // then no gang runs before the check.
    const char* countText = std::getenv("TOVRIN_KILL_LOOP_GANGS");
    const int gangs = countText ? std::atoi(countText) : kKillLoopGangs;
    Daemon a(dir, "a", {"--id", "00000061"});
    Daemon b(dir, "b", {"--id", "00000062"});
    ASSERT_TRUE(WaitForSocket(a.socket));
    ASSERT_TRUE(WaitForSocket(b.socket));
    const auto station = StationFolder(dir, "station");
    // A fixed seed brings the same kill moments back on every run, so a failure can be repeated.
    std::mt19937 random(20261213);
    // Each gang is killed after 5 to 250 ms, both ends included, unless it ends sooner.
    std::uniform_int_distribution<int> moment(5, 250);
    // Both daemons are joined by a comma into one --burner selector.
    for (int i = 0; i < gangs; ++i)
        RunAndKill(Gang(station, store, a.Selector() + "," + b.Selector(), "line-k"),
                   std::chrono::milliseconds(moment(random)));
    // One sync after all the kills delivers every journaled record before counting.
    const ProcessResult sync = Cli(station, {"store", "sync", "--store", store});
    ASSERT_EQ(sync.exitCode, 0) << sync.standardError;
    ExpectOneRecordPerBlock(station, store);
}

TEST(StationJournal, KilledAtRandomMomentsOnSqliteNoRecordIsLostOrDoubled) {
    TempDirectory dir;
    KillLoop((dir / "line.db").string(), dir);
}

TEST(StationJournal, KilledAtRandomMomentsOnPostgresNoRecordIsLostOrDoubled) {
    std::string why;
    auto server = PostgresTestServer::SharedUri(why);
    // The test is skipped, not failed, when no PostgreSQL server is available; why says what was
    // missing.
    if (!server) GTEST_SKIP() << why;
    auto uri = FreshDatabase(*server, "killloop", why);
    ASSERT_TRUE(uri) << why;
    TempDirectory dir;
    KillLoop(*uri, dir);
}

// Three stations keep programming from their reserves while the database
// is stopped, and every record arrives once it is back.
TEST(StationJournal, ThreeStationsProgramFromTheirReservesThroughAnOutage) {
    PostgresTestServer server;
    if (!server.Uri()) GTEST_SKIP() << server.Why();
    std::string why;
    auto uri = FreshDatabase(*server.Uri(), "outage", why);
    ASSERT_TRUE(uri) << why;
    TempDirectory dir;
    std::vector<std::unique_ptr<Daemon>> daemons;
    std::vector<std::filesystem::path> stations;
    for (int i = 0; i < 3; ++i) {
        daemons.push_back(std::make_unique<Daemon>(
            dir, "d" + std::to_string(i), std::vector<std::string>{"--id", "0000007" + std::to_string(i)}));
        ASSERT_TRUE(WaitForSocket(daemons.back()->socket));
        stations.push_back(StationFolder(dir, "station-" + std::to_string(i)));
    }
    const auto gang = [&](int i) {
        return Cli(stations[i], Gang(stations[i], *uri, daemons[i]->Selector(), "line-" + std::to_string(i),
                                     {"--reserve", "4"}));
    };
    // One gang per station while the database is up leaves each station with a reserve of 4 held
    // blocks, 3 × 4 = 12 in all.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(gang(i).exitCode, 0) << gang(i).standardError;
    const json held = Json(Cli(stations[0], {"serials", "--store", *uri, "--json"}));
    // The count is taken through stations[0], but the store is shared, so it lists the blocks of
    // all three stations.
    EXPECT_EQ(std::count_if(held.begin(), held.end(), [](const json& b) { return b["state"] == "held"; }),
              12);

    // From here the stations can reach no store and must draw on their held blocks.
    ASSERT_TRUE(server.Stop());
    const char* secondsText = std::getenv("TOVRIN_OUTAGE_SECONDS");
    // TOVRIN_OUTAGE_SECONDS overrides the 60 s outage.
    const auto outage = std::chrono::seconds(secondsText ? std::atoi(secondsText) : 60);
    const auto until = std::chrono::steady_clock::now() + outage;
    std::vector<int> programmed(3, 0);
    std::vector<std::thread> lines;
    for (int i = 0; i < 3; ++i)
        lines.emplace_back([&, i] {
            // Four blocks each: the fifth gang finds the reserve spent.
            while (std::chrono::steady_clock::now() < until) {
                const ProcessResult run = gang(i);
                // Once the reserve is spent, every run fails with this message. The thread then
                // waits 500 ms and tries again until the outage ends.
                if (run.exitCode != 0) {
                    EXPECT_THAT(run.standardError, HasSubstr("reserve of series default holds 0 block(s)"));
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    continue;
                }
                EXPECT_THAT(run.standardError, HasSubstr("programming from this station's reserve"));
                // Each thread writes only its own element, and the values are read after join.
                ++programmed[i];
            }
        });
    for (std::thread& line : lines) line.join();
    // Records are checked only after the server is back and each station has synced.
    ASSERT_TRUE(server.Start());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(programmed[i], 4) << "station " << i;
        const ProcessResult sync = Cli(stations[i], {"store", "sync", "--store", *uri});
        EXPECT_EQ(sync.exitCode, 0) << sync.standardError;
    }
    const json history = Json(Cli(stations[0], {"history", "--store", *uri, "--json", "--limit", "1000"}));
    // 3 gangs before the outage plus 3 × 4 from the reserves.
    EXPECT_EQ(history["operations"].size(), 3u + 12u);
    ExpectOneRecordPerBlock(stations[0], *uri);
}

// Three stations run gangs while the primary is killed and the synchronous
// standby promoted: each goes on within 10 s, and no code is issued twice.
TEST(StationJournal, StationsGoOnWhenTheStandbyIsPromoted) {
    PostgresReplicaPair pair;
    if (!pair.Uri()) GTEST_SKIP() << pair.Why();
    std::string why;
    auto uri = FreshDatabase(*pair.Uri(), "failover", why);
    ASSERT_TRUE(uri) << why;
    TempDirectory dir;
    std::vector<std::unique_ptr<Daemon>> daemons;
    std::vector<std::filesystem::path> stations;
    for (int i = 0; i < 3; ++i) {
        daemons.push_back(std::make_unique<Daemon>(
            dir, "f" + std::to_string(i), std::vector<std::string>{"--id", "0000008" + std::to_string(i)}));
        ASSERT_TRUE(WaitForSocket(daemons.back()->socket));
        stations.push_back(StationFolder(dir, "station-" + std::to_string(i)));
    }
    using Clock = std::chrono::steady_clock;
    // killed and done are shared with the running threads, so they are atomic. firstAfter[i] is
    // written only by thread i and read after join.
    std::atomic<bool> killed{false}, done{false};
    std::vector<Clock::time_point> killedAt(1), firstAfter(3);
    std::vector<std::thread> lines;
    for (int i = 0; i < 3; ++i)
        lines.emplace_back([&, i] {
            while (!done) {
                // Read before the gang starts, so a run begun before the kill never counts as
                // going on after it.
                const bool afterKill = killed;
                const ProcessResult run = Cli(stations[i], Gang(stations[i], *uri, daemons[i]->Selector(),
                                                                "line-" + std::to_string(i)));
                // Only the first success after the kill is kept.
                if (run.exitCode == 0 && afterKill && firstAfter[i] == Clock::time_point{})
                    firstAfter[i] = Clock::now();
            }
        });
    // Two seconds of normal gangs run before the primary is killed.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // killedAt is set before killed, so no thread can note a success earlier than it.
    killedAt[0] = Clock::now();
    killed = true;
    ASSERT_TRUE(pair.KillPrimary());
    ASSERT_TRUE(pair.Promote());
    // Waits 12 s after the kill, longer than the 10 s each station is allowed.
    std::this_thread::sleep_for(std::chrono::seconds(12));
    done = true;
    for (std::thread& line : lines) line.join();
    for (int i = 0; i < 3; ++i) {
        // A default time_point means the station never succeeded after the kill.
        ASSERT_NE(firstAfter[i], Clock::time_point{}) << "station " << i << " never went on";
        EXPECT_LE(firstAfter[i] - killedAt[0], std::chrono::seconds(10)) << "station " << i;
        const ProcessResult sync = Cli(stations[i], {"store", "sync", "--store", *uri});
        EXPECT_EQ(sync.exitCode, 0) << sync.standardError;
    }
    ExpectOneRecordPerBlock(stations[0], *uri);
}

}  // namespace
}  // namespace tovrin::testing

// What the station journal costs. A gang of eight journals an entry before
// each burner starts and its record as it ends, each synced, then hands the
// records over; that work, timed here in-process on the same disk, is set
// beside the wall time of a real gang of eight (tovrin-cli against
// tovrin-burnersim daemons pacing 1 ms a report). Goal: under 1 %.
// A second benchmark times store sync of 10,000 waiting records into an
// SQLite store, every record with a block of its own.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <latch>
#include <thread>
#include <vector>

#include "bench/production/BenchScratch.h"
#include "platform/system/ProgramDirectory.h"
#include "production/journal/Delivery.h"
#include "production/journal/StationJournal.h"
#include "production/store/ProductionStore.h"

extern char** environ;

namespace {

using namespace tovrin::production;
using namespace tovrin::production::journal;
using Clock = std::chrono::steady_clock;

constexpr int kGangSize = 8;
constexpr double kJournalShareGoal = 0.01;
constexpr int kWaitingRecords = 10'000;

pid_t Start(const std::filesystem::path& program, std::vector<std::string> argv) {
    argv.insert(argv.begin(), program.string());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

OperationRecord Record(std::optional<int64_t> blockId) {
    OperationRecord r;
    r.recordId = NewRecordId();
    r.station = "bench-1";
    r.time = UtcTimestamp();
    r.operation = "download";
    r.chip = "demo";
    r.burner = "sim:bench";
    r.ok = true;
    r.message = "downloaded and verified";
    r.rollingCode = RollingCodeRecord{0x1000, 1, {0x10, 0x12}};
    r.blockId = blockId;
    return r;
}

// A gang of eight's journal work as the gang does it: the entries of all
// its burners in one write before the first packet, then each member's
// record from its own thread as it ends; paced by the same burners, the
// members end together. Timed is what the journal holds the gang back: the
// entries, the members' ends until the last record is synced, and what
// delivery adds around the store's own transaction. The members' threads
// are the gang's own, so they are started before the clock.
double JournalWorkOfAGang(StationJournal& journal) {
    std::vector<OperationRecord> records;
    for (int i = 0; i < kGangSize; ++i) records.push_back(Record(std::nullopt));
    std::atomic<int> failures = 0;
    std::latch ending(kGangSize + 1);
    std::vector<std::thread> members;
    for (const OperationRecord& r : records)
        members.emplace_back([&journal, &failures, &ending, &r] {
            ending.arrive_and_wait();
            if (!journal.End(r, "bench")) ++failures;
        });
    const auto start = Clock::now();
    if (!journal.Begin(records, "bench", std::nullopt)) failures += 1;
    const auto entries = Clock::now() - start;
    const auto endsStart = Clock::now();
    ending.arrive_and_wait();
    for (std::thread& t : members) t.join();
    const auto ends = Clock::now() - endsStart;
    const auto deliveryStart = Clock::now();
    auto ready = journal.Deliverable("bench");
    if (!ready || failures > 0) return -1;
    std::vector<std::string> ids;
    for (const OperationRecord& r : *ready) ids.push_back(r.recordId);
    if (!journal.Forget(ids) || !journal.WaitingByStation("bench")) return -1;
    return std::chrono::duration<double>(entries + ends + (Clock::now() - deliveryStart)).count();
}

double GangWallTime(const std::filesystem::path& binaries, const std::string& selectors) {
    const auto start = Clock::now();
    const pid_t pid =
        Start(binaries / "tovrin-cli", {"--program-dir", binaries.string(), "--burner", selectors, "download",
                                        "--source", (binaries / "demo.hex").string(), "--yes"});
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_JournalShareOfAGangOfEight(benchmark::State& state) {
    const std::filesystem::path binaries = tovrin::ExecutableDirectory();
    const auto folder = tovrin::bench::Scratch("journal-gang");
    std::vector<pid_t> daemons;
    std::string selectors;
    for (int i = 0; i < kGangSize; ++i) {
        const auto socket = folder / ("burner" + std::to_string(i) + ".sock");
        char id[16];
        std::snprintf(id, sizeof id, "%08X", 0xB0 + i);
        daemons.push_back(Start(binaries / "tovrin-burnersim",
                                {"--socket", socket.string(), "--latency-ms", "1", "--id", id}));
        selectors.append(i ? "," : "").append("sim:").append(socket.string());
        for (int wait = 0; wait < 2000 && !std::filesystem::exists(socket); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto journal = StationJournal::Open(folder / kJournalFileName);
    std::vector<double> gang, work;
    for (auto _ : state) {
        if (!journal) break;
        gang.push_back(GangWallTime(binaries, selectors));
        work.push_back(JournalWorkOfAGang(*journal));
        if (gang.back() < 0 || work.back() < 0) break;
    }
    for (const pid_t pid : daemons) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    if (!journal || gang.empty() || gang.back() < 0 || work.back() < 0) {
        state.SkipWithError("the gang or the journal failed");
        return;
    }
    const double share = Median(work) / Median(gang);
    state.counters["gang_ms"] = 1e3 * Median(gang);
    state.counters["journal_ms"] = 1e3 * Median(work);
    state.counters["journal_share"] = share;
    state.counters["share_to_goal"] = share / kJournalShareGoal;  // under 1 meets it
}
BENCHMARK(BM_JournalShareOfAGangOfEight)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_StoreSyncOfTenThousandRecords(benchmark::State& state) {
    std::vector<double> seconds;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = tovrin::bench::Scratch("journal-sync") / std::to_string(round++);
        std::filesystem::create_directories(folder);
        auto location = store::ParseStoreLocation((folder / "line.db").string());
        auto opened = store::ProductionStore::Open(*location);
        auto journal = StationJournal::Open(folder / kJournalFileName);
        if (!opened || !journal) {
            state.SkipWithError("no store or journal");
            return;
        }
        store::DrawRequest draw{"default", 0x1000, 10, 1, "bench-1", {}};
        draw.burners.assign(kWaitingRecords, SerialBlockRequest{"sim:bench", std::nullopt});
        auto blocks = opened->DrawBlocks(draw);
        const std::string key = StoreKey(opened->Display());
        for (int i = 0; blocks && i < kWaitingRecords; ++i)
            if (!journal->End(Record((*blocks)[static_cast<std::size_t>(i)].id), key))
                blocks = tovrin::Error{"journal"};
        if (!blocks) {
            state.SkipWithError("the records could not be made");
            return;
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        auto delivered = DeliverWaiting(*journal, *opened, key);
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (!delivered || delivered->delivered != static_cast<std::size_t>(kWaitingRecords)) {
            state.SkipWithError("the sync did not deliver every record");
            return;
        }
    }
    state.counters["sync_s"] = Median(seconds);
    state.counters["records_per_s"] = kWaitingRecords / Median(seconds);
}
BENCHMARK(BM_StoreSyncOfTenThousandRecords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

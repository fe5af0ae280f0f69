// Costs that follow the work, not the store: tovrin-cli run as a line
// engineer runs it against SQLite stores of 10k, 100k and 1M operations
// (and as many serial blocks), the same 2,000 records falling within the
// last day in each. Each benchmark prints its wall time and peak memory
// and its ratio to the goal:
//   history --since today (and its yields): 1M within 2x of 10k;
//   serials check, serials, serials --json: under 1 s and 50 MB at 1M;
//   store export of 1M operations: under 5 s, memory flat (1M vs 10k);
//   an operation's JSON: under 5 us (in process).
// The stores take a while to write; they are kept in TOVRIN_BENCH_CACHE
// (default: /var/tmp/tovrin-bench-stores), named by size and schema version,
// and made again only when missing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/production/BenchStoreFill.h"
#include "platform/system/ProgramDirectory.h"
#include "production/store/ProductionStore.h"
#include "production/store/Schema.h"
#include "production/store/StoreJson.h"
#include "tests/support/StoreDatabase.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace store = tovrin::production::store;

constexpr int64_t kToday = 2'000;
constexpr double kSerialsGoalSeconds = 1.0;
constexpr double kSerialsGoalMib = 50.0;
constexpr double kExportGoalSeconds = 5.0;
constexpr double kJsonGoalMicroseconds = 5.0;
constexpr double kGrowthGoal = 2.0;  // 1M against 10k, the same work asked

struct Finished {
    int status = -1;
    double seconds = 0;
    double peakMib = 0;
};

Finished Run(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{(tovrin::ExecutableDirectory() / "tovrin-cli").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Finished finished;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return finished;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return finished;
    finished.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finished.peakMib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return finished;
}

fs::path CacheFolder() {
    const char* chosen = std::getenv("TOVRIN_BENCH_CACHE");
    return chosen && *chosen ? fs::path(chosen) : fs::path("/var/tmp/tovrin-bench-stores");
}

// The store of `operations` records, written once per day (the last day's
// records must be today's) and schema version; the reason when it fails.
std::string StoreOf(int64_t operations, std::string& why) {
    char day[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(day, sizeof day, "%Y%m%d", std::gmtime(&now));
    const fs::path path = CacheFolder() / ("ops" + std::to_string(operations) + "-v" +
                                           std::to_string(store::kSchemaVersion) + "-" + day + ".db");
    if (fs::exists(path)) return path.string();
    fs::create_directories(CacheFolder());
    const fs::path partial = path.string() + ".partial";
    fs::remove(partial);
    const auto location = *store::ParseStoreLocation(partial.string());
    {
        auto opened = store::ProductionStore::Open(location);
        if (!opened) return why = opened.error().message, std::string();
        auto database = tovrin::testing::OpenStoreDatabase(location);
        if (!database) return why = database.error().message, std::string();
        if (auto failed = tovrin::bench::FillStore(**database, operations, kToday))
            return why = *failed, std::string();
        (void)(*database)->Query("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    fs::rename(partial, path);
    return path.string();
}

std::string Today() {
    char day[32];
    const std::time_t yesterday = std::time(nullptr) - 24 * 3600;
    std::strftime(day, sizeof day, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&yesterday));
    return day;
}

// Times a command on a store of each size (the state's range), reporting the
// median wall time, the peak memory, and its ratio to the goal the caller
// names: "growth" (against the 10k store's time), or seconds and MiB.
void Command(benchmark::State& state, const std::vector<std::string>& arguments, double goalSeconds,
             double goalMib) {
    static std::map<std::vector<std::string>, double> smallest;
    std::string why;
    const std::string path = StoreOf(state.range(0), why);
    if (path.empty()) return state.SkipWithError(why.c_str());
    std::vector<std::string> full = arguments;
    full.insert(full.end(), {"--store", path});
    std::vector<double> seconds;
    double peak = 0;
    for (auto _ : state) {
        const Finished run = Run(full);
        if (run.status != 0) return state.SkipWithError("tovrin-cli failed");
        seconds.push_back(run.seconds);
        peak = std::max(peak, run.peakMib);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    state.counters["wall_ms"] = median * 1e3;
    state.counters["peak_mib"] = peak;
    if (state.range(0) == 10'000) smallest[arguments] = median;
    if (goalSeconds > 0) state.counters["time_to_goal"] = median / goalSeconds;
    if (goalMib > 0) state.counters["memory_to_goal"] = peak / goalMib;
    if (goalSeconds == 0 && smallest.count(arguments))
        state.counters["to_10k_over_goal"] = median / smallest[arguments] / kGrowthGoal;
}

void History(benchmark::State& state) {
    Command(state, {"history", "--since", Today(), "--limit", "50"}, 0, 0);
}
void HistoryJson(benchmark::State& state) {
    Command(state, {"history", "--json", "--since", Today(), "--limit", "1000"}, 0, 0);
}
void SerialsCheck(benchmark::State& state) {
    Command(state, {"serials", "check"}, kSerialsGoalSeconds, kSerialsGoalMib);
}
void SerialsList(benchmark::State& state) {
    Command(state, {"serials"}, kSerialsGoalSeconds, kSerialsGoalMib);
}
void SerialsJson(benchmark::State& state) {
    Command(state, {"serials", "--json"}, kSerialsGoalSeconds, kSerialsGoalMib);
}
void Export(benchmark::State& state) {
    Command(state, {"store", "export"}, state.range(0) == 1'000'000 ? kExportGoalSeconds : 0, 0);
}

// One operation's JSON as the export and the line view write it.
void OperationJson(benchmark::State& state) {
    tovrin::production::OperationRecord r;
    r.id = 123456;
    r.station = "station-3";
    r.blockId = 123456;
    r.time = "2026-12-13T08:00:00Z";
    r.host = "host";
    r.user = "line";
    r.version = "1.4.0";
    r.operation = "download";
    r.chip = "QV1004";
    r.source = "/srv/images/demo.hex";
    r.sourceSha256 = std::string(64, 'a');
    r.imageBytes = 4096;
    r.qvbChecksum = 0x1234;
    r.romChecksum = 0xBEEF;
    r.rollingCode = tovrin::production::RollingCodeRecord{0x1000, 1, {0x10, 0x11}};
    r.burner = "sim:/run/burner3";
    r.burnerId = 3;
    r.firmware = "sim 1.0";
    r.ok = true;
    r.message = "download complete";
    r.packets = 64;
    r.ms = 800;
    std::string text;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        text.clear();
        store::JsonWriter json(text);
        store::WriteOperationJson(json, r);
        benchmark::DoNotOptimize(text.data());
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["us_per_operation"] = us;
    state.counters["to_goal"] = us / kJsonGoalMicroseconds;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(History)->Apply(Sizes);
BENCHMARK(HistoryJson)->Apply(Sizes);
BENCHMARK(SerialsCheck)->Apply(Sizes);
BENCHMARK(SerialsList)->Apply(Sizes);
BENCHMARK(SerialsJson)->Apply(Sizes);
BENCHMARK(Export)->Apply(Sizes);
BENCHMARK(OperationJson);

}  // namespace

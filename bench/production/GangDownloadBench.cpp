// A gang download of the demo image to eight simulator daemons beside the
// same download to one of them, each iteration running both, one after the
// other in alternating order, so that both meet the same machine load. The programs run as a
// line engineer runs them: tovrin-cli against tovrin-burnersim daemons
// pacing 1 ms a report. The gang's wall time should stay within 1.1 times
// the single download's; each added burner costs its thread, transport and
// link; the image is shared unless serial blocks give each its own.
// A second benchmark times the same gang with and without a production
// store (SQLite) drawing a block per burner and recording each.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/ProgramDirectory.h"

extern char** environ;

namespace {

constexpr int kGangSize = 8;
// The demo download's floor at 1 ms a report: 125 packets of one OUT and one
// IN report each (as bench/burner's DownloadBench counts them), 2 ms a packet.
constexpr double kDemoFloorSeconds = 0.250;
// Goals: the whole process within 1.03 times that floor; the store, records
// and serial blocks together, under 1 % of the gang's wall time.
constexpr double kSingleToFloorGoal = 1.03;
constexpr double kStoreSharePercentGoal = 1.0;

struct Finished {
    int status = -1;
    long maxRssKib = 0;
    double seconds = 0;
};

// Starts program with its output thrown away; -1 when it cannot start.
pid_t Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Runs program to its end: its exit status, wall time and peak resident set.
Finished Run(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    Finished finished;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Start(program, arguments);
    if (pid < 0) return finished;
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return finished;
    finished.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finished.maxRssKib = usage.ru_maxrss;
    return finished;
}

// Simulator daemons on sockets of their own, stopped when the object goes.
class Daemons {
public:
    Daemons(const std::filesystem::path& binaries, int count) {
        folder_ =
            std::filesystem::temp_directory_path() / ("tovrin-gang-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        for (int i = 0; i < count; ++i) {
            const auto socket = folder_ / ("burner" + std::to_string(i) + ".sock");
            char id[16];
            std::snprintf(id, sizeof id, "%08X", 0xA0 + i);
            pids_.push_back(Start(binaries / "tovrin-burnersim",
                                  {"--socket", socket.string(), "--latency-ms", "1", "--id", id}));
            selectors_.push_back("sim:" + socket.string());
            sockets_.push_back(socket);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (const auto& socket : sockets_)
            while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Daemons() {
        for (const pid_t pid : pids_) {
            if (pid <= 0) continue;
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    bool Ready() const {
        for (const auto& socket : sockets_)
            if (!std::filesystem::exists(socket)) return false;
        return true;
    }
    // The first n burners as one --burner list.
    std::string Selector(int n) const {
        std::string list;
        for (int i = 0; i < n; ++i) list += (i ? "," : "") + selectors_[static_cast<std::size_t>(i)];
        return list;
    }

private:
    std::filesystem::path folder_;
    std::vector<pid_t> pids_;
    std::vector<std::string> selectors_;
    std::vector<std::filesystem::path> sockets_;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_GangOfEightBesideOneBurner(benchmark::State& state) {
    const std::filesystem::path binaries = tovrin::ExecutableDirectory();
    Daemons daemons(binaries, kGangSize);
    if (!daemons.Ready()) {
        state.SkipWithError("the simulator daemons did not start");
        return;
    }
    const auto download = [&](int burners) {
        return Run(binaries / "tovrin-cli",
                   {"--program-dir", binaries.string(), "--burner", daemons.Selector(burners), "download",
                    "--source", (binaries / "demo.hex").string(), "--yes"});
    };
    std::vector<double> single, gang;
    long singleRss = 0, gangRss = 0;
    bool gangFirst = false;
    for (auto _ : state) {
        // Alternating which goes first keeps a warm cache or a busy moment
        // of the machine from always favouring the same side.
        Finished one, eight;
        if (gangFirst) eight = download(kGangSize);
        one = download(1);
        if (!gangFirst) eight = download(kGangSize);
        gangFirst = !gangFirst;
        if (one.status != 0 || eight.status != 0) {
            state.SkipWithError("a download failed");
            return;
        }
        single.push_back(one.seconds);
        gang.push_back(eight.seconds);
        singleRss = std::max(singleRss, one.maxRssKib);
        gangRss = std::max(gangRss, eight.maxRssKib);
    }
    // Medians: other work on the machine lengthens single runs at random.
    const double singleMedian = Median(single), gangMedian = Median(gang);
    state.counters["single_ms"] = 1e3 * singleMedian;
    state.counters["gang_ms"] = 1e3 * gangMedian;
    state.counters["gang_to_single"] = gangMedian / singleMedian;
    state.counters["single_to_floor"] = singleMedian / kDemoFloorSeconds;
    state.counters["single_to_floor_over_goal"] = singleMedian / kDemoFloorSeconds / kSingleToFloorGoal;
    state.counters["single_peak_rss_kib"] = static_cast<double>(singleRss);
    state.counters["gang_peak_rss_kib"] = static_cast<double>(gangRss);
    state.counters["kib_per_added_burner"] = static_cast<double>(gangRss - singleRss) / (kGangSize - 1);
}
BENCHMARK(BM_GangOfEightBesideOneBurner)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

// What the store adds to a gang download of eight burners, rolling code on:
// its records alone (--store), and its records with a serial block drawn for
// each burner (--serial-block), which also gives each burner an image of its
// own. The three runs take turns, so that all meet the same machine load.
void BM_GangWithAndWithoutAStore(benchmark::State& state) {
    const std::filesystem::path binaries = tovrin::ExecutableDirectory();
    Daemons daemons(binaries, kGangSize);
    if (!daemons.Ready()) {
        state.SkipWithError("the simulator daemons did not start");
        return;
    }
    const auto store =
        std::filesystem::temp_directory_path() / ("tovrin-gang-store-" + std::to_string(::getpid()));
    enum Mode { kPlain, kRecords, kBlocks };
    const auto download = [&](Mode mode) {
        std::vector<std::string> arguments = {"--program-dir",
                                              binaries.string(),
                                              "--burner",
                                              daemons.Selector(kGangSize),
                                              "download",
                                              "--source",
                                              (binaries / "demo.hex").string(),
                                              "--yes",
                                              "--rolling-code",
                                              "1",
                                              "--initial",
                                              "00001000",
                                              "--step",
                                              "00000001"};
        if (mode != kPlain) arguments.insert(arguments.end(), {"--store", store.string()});
        if (mode == kBlocks) arguments.insert(arguments.end(), {"--serial-block", "1000"});
        return Run(binaries / "tovrin-cli", arguments);
    };
    std::vector<double> seconds[3];
    int first = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 3; ++turn) {
            const Mode mode = static_cast<Mode>((first + turn) % 3);
            const Finished run = download(mode);
            if (run.status != 0) {
                state.SkipWithError("a download failed");
                return;
            }
            seconds[mode].push_back(run.seconds);
        }
        first = (first + 1) % 3;
    }
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(store.string() + suffix);
    // The gang's own wall time wanders by more than the store adds, so each
    // turn's store runs are set against the plain run of the same turn.
    const auto addedBy = [&](Mode mode) {
        std::vector<double> added;
        for (std::size_t i = 0; i < seconds[kPlain].size(); ++i)
            added.push_back(seconds[mode][i] - seconds[kPlain][i]);
        return Median(added);
    };
    const double plain = Median(seconds[kPlain]);
    state.counters["without_store_ms"] = 1e3 * plain;
    state.counters["records_added_ms"] = 1e3 * addedBy(kRecords);
    state.counters["records_and_blocks_added_ms"] = 1e3 * addedBy(kBlocks);
    state.counters["records_share_percent"] = 100.0 * addedBy(kRecords) / plain;
    state.counters["records_and_blocks_share_percent"] = 100.0 * addedBy(kBlocks) / plain;
    state.counters["store_share_over_goal"] = 100.0 * addedBy(kBlocks) / plain / kStoreSharePercentGoal;
}
BENCHMARK(BM_GangWithAndWithoutAStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(41);

}  // namespace

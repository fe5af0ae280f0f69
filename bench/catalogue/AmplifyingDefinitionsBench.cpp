// A folder of 1,000 short definitions that each declare 65535 option words:
// loading it must stay within a small multiple of the folder's size. Each
// load runs in a child process, so that its peak resident set is its own.
// Goal: under 0.5 s and under 100 MB peak, for the catalogue load and for
// `tovrin-cli chips` over the same folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/CatalogueLoader.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kDeviceFiles = 1000;
// 58 bytes: all 65535 words sit at position 0 (OptAddr and OptStart default to 0).
constexpr std::string_view kAmplifyingDefinition =
    "[General]\nChipID=466\n[Option]\nOptWords=65535\n[ROM]\nSize=8\n";

class AmplifyingFolder {
public:
    AmplifyingFolder() {
        std::string pattern = (fs::temp_directory_path() / "tovrin-amplify-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        path_ = pattern;
        fs::create_directories(path_ / "Device");
        for (int chip = 0; chip < kDeviceFiles; ++chip) {
            std::ofstream(path_ / "Device" / (std::string("A").append(std::to_string(chip)).append(".dev")),
                          std::ios::binary)
                << kAmplifyingDefinition;
        }
    }
    ~AmplifyingFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const AmplifyingFolder& Folder() {
    static const AmplifyingFolder folder;
    return folder;
}

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    long peakRssKib = 0;
};

// Waits for the child and takes its wall time and peak resident set.
ChildRun Finish(pid_t pid, std::chrono::steady_clock::time_point start) {
    ChildRun run;
    int status = 0;
    struct rusage usage {};
    if (pid <= 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakRssKib = usage.ru_maxrss;
    return run;
}

void Report(benchmark::State& state, const std::vector<ChildRun>& runs) {
    double seconds = 0;
    long peak = 0;
    for (const ChildRun& run : runs) {
        seconds = std::max(seconds, run.seconds);
        peak = std::max(peak, run.peakRssKib);
    }
    state.counters["worst_seconds"] = seconds;
    state.counters["peak_rss_mib"] = static_cast<double>(peak) / 1024.0;
    state.counters["folder_kib"] = static_cast<double>(kDeviceFiles * kAmplifyingDefinition.size()) / 1024.0;
    if (seconds >= 0.5 || peak >= 100 * 1024) state.SkipWithError("beyond the goal of 0.5 s and 100 MB");
}

void BM_LoadAmplifyingFolder(benchmark::State& state) {
    if (Folder().path().empty()) return state.SkipWithError("no temporary folder");
    std::vector<ChildRun> runs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const auto load = tovrin::catalogue::LoadCatalogue({Folder().path() / "Device"},
                                                               Folder().path() / "LastSelChip.TXT");
            ::_exit(load.catalogue.Size() == kDeviceFiles && load.skipped.empty() ? 0 : 1);
        }
        runs.push_back(Finish(pid, start));
        if (!runs.back().ok) return state.SkipWithError("the load failed");
    }
    Report(state, runs);
}
BENCHMARK(BM_LoadAmplifyingFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The whole command a user ran, when it was built beside this bench.
void BM_ChipsCommandOverAmplifyingFolder(benchmark::State& state) {
    const fs::path cli = fs::read_symlink("/proc/self/exe").parent_path() / "tovrin-cli";
    if (!fs::exists(cli)) return state.SkipWithError("tovrin-cli is not built");
    if (Folder().path().empty()) return state.SkipWithError("no temporary folder");
    std::vector<ChildRun> runs;
    for (auto _ : state) {
        std::vector<std::string> argv{cli.string(), "--program-dir", Folder().path().string(), "chips"};
        std::vector<char*> pointers;
        for (std::string& a : argv) pointers.push_back(a.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        const int failed = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        runs.push_back(Finish(failed == 0 ? pid : -1, start));
        if (!runs.back().ok) return state.SkipWithError("tovrin-cli chips failed");
    }
    Report(state, runs);
}
BENCHMARK(BM_ChipsCommandOverAmplifyingFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

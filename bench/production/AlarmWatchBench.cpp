// One check of the line view's alarm watch with 200 stations over 1,000,000
// operations (TOVRIN_BENCH_OPERATIONS sets another count), on SQLite and
// PostgreSQL: the one question it asks now, and beside it the questions it
// asked before (the station list, then each station's last operations), so
// the two costs are read from the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/production/BenchScratch.h"
#include "bench/production/BenchStoreFill.h"
#include "production/store/ProductionStore.h"
#include "production/store/QueryTime.h"
#include "tests/support/StoreDatabase.h"

namespace {

namespace store = tovrin::production::store;
using tovrin::bench::FillStore;
using tovrin::bench::kFilledHours;

constexpr int64_t kDefaultOperations = 1'000'000;
constexpr int kStations = 200;
// The watch's defaults: the last 50 operations, stations seen within a day.
constexpr int64_t kWindow = 50;
constexpr int64_t kHorizonSeconds = 24 * 3600;

// Unset, zero, negative or unparsable text (atoll gives 0) falls back to 1,000,000.
int64_t Operations() {
    const char* asked = std::getenv("TOVRIN_BENCH_OPERATIONS");
    const long long count = asked ? std::atoll(asked) : 0;
    return count > 0 ? count : kDefaultOperations;
}

// One engine's filled store, or, when `store` is empty, why it could not be made.
struct Prepared {
    std::optional<store::ProductionStore> store;
    std::string why;
};

// Fills each engine's store on first use and keeps the outcome, a failure included, so later
// benchmarks on that engine reuse it without filling or retrying.
Prepared& StoreOn(bool postgres) {
    static std::map<bool, Prepared> stores;
    auto found = stores.find(postgres);
    if (found != stores.end()) return found->second;
    Prepared& prepared = stores[postgres];
    // Always computed, which also makes the scratch folder; for PostgreSQL the server's URI
    // replaces it.
    std::string where = (tovrin::bench::Scratch("alarm-bench") / "line.db").string();
    if (postgres) {
        auto uri = tovrin::bench::ScratchPostgresUri("alarm-bench");
        // The comma expression stores the reason, then returns `prepared`.
        if (!uri) return prepared.why = "no PostgreSQL server could be started", prepared;
        where = *uri;
    }
    const auto location = *store::ParseStoreLocation(where);
    auto opened = store::ProductionStore::Open(location);
    if (!opened) return prepared.why = opened.error().message, prepared;
    const auto started = std::chrono::steady_clock::now();
    auto database = tovrin::testing::OpenStoreDatabase(location);
    if (!database) return prepared.why = database.error().message, prepared;
    const int64_t operations = Operations();
    // Today's share keeps the month's hourly rate: 1,000,000 * 24 / 744 = 32,258 operations fall
    // in the last day.
    if (auto failed = FillStore(**database, operations, operations * 24 / kFilledHours, kStations))
        return prepared.why = *failed, prepared;
    // ANALYZE refreshes PostgreSQL's planner statistics after the bulk fill, so the timed queries
    // are planned against the filled tables.
    if (postgres) (void)(*database)->Query("ANALYZE");
    std::fprintf(stderr, "%s: %lld operations written in %.1f s\n", postgres ? "postgresql" : "sqlite",
                 static_cast<long long>(operations),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    // Opened before the fill, but kept only once the fill has succeeded.
    prepared.store.emplace(std::move(*opened));
    return prepared;
}

// Recomputed from the clock at every call: the start of the last 24 hours, in the store's time
// text.
std::string Horizon() {
    return store::StoreTimeText(static_cast<int64_t>(std::time(nullptr)) - kHorizonSeconds);
}

// What one check asks now.
bool OneQuestion(store::ProductionStore& s) {
    auto works = s.RecentWorks(Horizon(), kWindow);
    return works && !works->empty();
}

// What one check asked before: the stations, then each one's last operations.
bool QuestionPerStation(store::ProductionStore& s) {
    auto stations = s.Stations(Horizon(), store::kMaxStations);
    if (!stations || stations->stations.empty()) return false;
    for (const store::StationSummary& summary : stations->stations) {
        // Stations with no last operation or no counted operations have no window to read and are
        // passed over.
        if (!summary.last || summary.ok + summary.failed == 0) continue;
        store::OperationFilter window;
        window.station = summary.station;
        window.limit = kWindow;
        // Only a refused query fails the check; an empty result for a station still counts.
        if (!s.Operations(window)) return false;
    }
    return true;
}

void Check(benchmark::State& state, bool postgres, bool (*check)(store::ProductionStore&)) {
    Prepared& prepared = StoreOn(postgres);
    if (!prepared.store) {
        state.SkipWithError(prepared.why.c_str());
        return;
    }
    for (auto _ : state) {
        if (!check(*prepared.store)) {
            state.SkipWithError("the store's answer was empty or refused");
            return;
        }
    }
}

// Runs during static initialization, before the benchmark main, registering four benchmarks: both
// checks on each engine, with the engine captured by value.
const int kRegistered = [] {
    for (bool postgres : {false, true}) {
        const std::string engine = postgres ? "Postgres/" : "Sqlite/";
        benchmark::RegisterBenchmark(
            (engine + "alarm_check_one_question").c_str(),
            [postgres](benchmark::State& state) { Check(state, postgres, OneQuestion); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            (engine + "alarm_check_question_per_station").c_str(),
            [postgres](benchmark::State& state) { Check(state, postgres, QuestionPerStation); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return 0;
}();

}  // namespace

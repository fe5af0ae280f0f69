// The line view's answers with 1,000,000 operations (and as many serial
// blocks) in the store, on SQLite and PostgreSQL in the same run: each
// request the screen makes, timed over HTTP on loopback, with its 95th
// percentile; and the whole page's requests one after another.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/production/BenchScratch.h"
#include "bench/production/BenchStoreFill.h"
#include "production/lineview/LineServer.h"
#include "production/store/ProductionStore.h"
#include "tests/support/StoreDatabase.h"

namespace {

namespace fs = std::filesystem;
namespace store = tovrin::production::store;
namespace lineview = tovrin::production::lineview;
using tovrin::Status;

constexpr int64_t kOperations = 1'000'000;
// A page of a thousand operations, at the 95th percentile.
constexpr double kPageGoalMs = 20.0;

const fs::path& Scratch() {
    return tovrin::bench::Scratch("lineview-bench");
}
std::optional<std::string> PostgresUri() {
    return tovrin::bench::ScratchPostgresUri("lineview-bench");
}

struct Engine {
    std::unique_ptr<lineview::LineServer> server;
    std::thread serving;
    std::string why;
};

Engine& Prepared(bool postgres) {
    static std::map<bool, Engine> engines;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto found = engines.find(postgres);
    if (found != engines.end()) return found->second;
    Engine& engine = engines[postgres];
    std::string where;
    if (postgres) {
        auto uri = PostgresUri();
        if (!uri) return engine.why = "no PostgreSQL server could be started", engine;
        where = *uri;
    } else {
        // TOVRIN_BENCH_KEEP=FOLDER keeps the SQLite store there, for timing
        // the page in a browser afterwards (page-load.mjs).
        const char* keep = std::getenv("TOVRIN_BENCH_KEEP");
        where = ((keep && *keep ? fs::path(keep) : Scratch()) / "line.db").string();
        fs::remove(where);
    }
    const auto location = *store::ParseStoreLocation(where);
    {
        auto opened = store::ProductionStore::Open(location);
        if (!opened) return engine.why = opened.error().message, engine;
        const auto started = std::chrono::steady_clock::now();
        auto database = tovrin::testing::OpenStoreDatabase(location);
        if (!database) return engine.why = database.error().message, engine;
        if (auto failed = tovrin::bench::FillStore(**database, kOperations, 0))
            return engine.why = *failed, engine;
        // What autovacuum would do after such a load.
        if (postgres) (void)(*database)->Query("ANALYZE");
        std::fprintf(stderr, "%s: %lld operations written in %.1f s\n", postgres ? "postgresql" : "sqlite",
                     static_cast<long long>(kOperations),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    auto server = lineview::LineServer::Create({location, "127.0.0.1", 0, std::nullopt});
    if (!server) return engine.why = server.error().message, engine;
    engine.server = std::move(*server);
    if (Status bound = engine.server->Bind(); !bound) return engine.why = bound.error().message, engine;
    engine.serving = std::thread([&engine] { engine.server->Run(); });
    std::atexit([] {
        for (auto& [postgres, engine] : engines) {
            if (engine.server) engine.server->Stop();
            if (engine.serving.joinable()) engine.serving.join();
        }
    });
    return engine;
}

// goalMs: the 95th percentile asked for, 0 for none.
void Report(benchmark::State& state, std::vector<double>& ms, double goalMs) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["max_ms"] = ms.back();
    if (goalMs > 0) state.counters["p95_to_goal"] = state.counters["p95_ms"] / goalMs;
}

void Request(benchmark::State& state, bool postgres, const std::vector<std::string>& paths, double goalMs) {
    Engine& engine = Prepared(postgres);
    if (!engine.server) {
        state.SkipWithError(engine.why.c_str());
        return;
    }
    httplib::Client client("127.0.0.1", engine.server->Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        for (const std::string& path : paths) {
            auto result = client.Get(path.c_str());
            if (!result || result->status != 200) {
                state.SkipWithError((path + " failed").c_str());
                return;
            }
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    Report(state, ms, goalMs);
}

const std::vector<std::pair<std::string, std::vector<std::string>>>& Screens() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> screens = {
        {"stations", {"/api/v1/stations"}},
        {"operations_page", {"/api/v1/operations?limit=100"}},
        {"operations_1000", {"/api/v1/operations?limit=1000"}},
        {"operations_deep_page", {"/api/v1/operations?limit=100&before=500000"}},
        {"operations_station_failed", {"/api/v1/operations?station=station-3&outcome=failed&limit=100"}},
        {"operations_chip_since", {"/api/v1/operations?chip=QV2008&since=2026-12-01&limit=1000"}},
        {"series", {"/api/v1/series"}},
        {"yield_24h", {"/api/v1/yield?hours=24"}},
        {"trace", {"/api/v1/trace/" + std::string("7A120")}},
        {"page_complete",
         {"/", "/line.css", "/uplot.css", "/uplot.js", "/line.js", "/api/v1/stations",
          "/api/v1/operations?limit=100", "/api/v1/series", "/api/v1/yield?hours=24"}},
    };
    return screens;
}

const int kRegistered = [] {
    for (bool postgres : {false, true})
        for (const auto& [name, paths] : Screens())
            benchmark::RegisterBenchmark(
                ((postgres ? "Postgres/" : "Sqlite/") + name).c_str(),
                [postgres, paths = paths, goal = name == "operations_1000" ? kPageGoalMs : 0.0](
                    benchmark::State& state) { Request(state, postgres, paths, goal); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(1.0);
    return 0;
}();

}  // namespace

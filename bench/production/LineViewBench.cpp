// The line view's answers with 10,000,000 operations (and as many serial
// blocks) from 200 stations in the store, on SQLite and PostgreSQL in the
// same run, while 100 event-stream clients hold their streams open: each
// request the screen makes, timed over HTTP on loopback, with its 95th
// percentile and its ratio to the 50 ms goal; the whole page's requests one
// after another; and the process's peak memory. TOVRIN_BENCH_OPERATIONS
// sets another count. The SQLite store is kept in TOVRIN_BENCH_CACHE
// (default ~/.cache/tovrin-bench) and reused by the next run; so is a
// PostgreSQL one on a server TOVRIN_BENCH_POSTGRES names.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
using tovrin::bench::FillStore;
using tovrin::bench::kFilledHours;

constexpr int64_t kDefaultOperations = 10'000'000;
constexpr int kStations = 200;
constexpr double kGoalMs = 50.0;
// A page of a thousand operations has a tighter goal of its own.
constexpr double kThousandGoalMs = 20.0;
constexpr const char* kThousandScreen = "operations_1000";
constexpr int kEventClients = 100;

int64_t Operations() {
    const char* asked = std::getenv("TOVRIN_BENCH_OPERATIONS");
    const long long count = asked ? std::atoll(asked) : 0;
    return count > 0 ? count : kDefaultOperations;
}

// Where a filled SQLite store waits for the next run: filling ten million
// rows takes minutes, asking them questions seconds.
fs::path CachedStore() {
    const char* cache = std::getenv("TOVRIN_BENCH_CACHE");
    const char* home = std::getenv("HOME");
    const fs::path folder = cache && *cache
                                ? fs::path(cache)
                                : fs::path(home && *home ? home : "/tmp") / ".cache" / "tovrin-bench";
    fs::create_directories(folder);
    return folder / ("line-" + std::to_string(Operations()) + "-" + std::to_string(kStations) + ".db");
}

std::optional<std::string> PostgresUri() {
    // TOVRIN_BENCH_POSTGRES=URI takes a server of one's own, whose filled
    // store the next run reuses as the SQLite one is.
    if (const char* given = std::getenv("TOVRIN_BENCH_POSTGRES"); given && *given) return std::string(given);
    return tovrin::bench::ScratchPostgresUri("lineview-bench");
}

// A month of the line, every record's block beside it; the finished fill
// is marked so a later run takes the cached store as it is.
std::optional<std::string> Fill(store::SqlDatabase& db) {
    const int64_t operations = Operations();
    if (auto failed = FillStore(db, operations, operations * 24 / kFilledHours, kStations)) return failed;
    if (auto done = db.Query("CREATE TABLE bench_done (operations BIGINT)"); !done)
        return done.error().message;
    return std::nullopt;
}

// True when a store holds a finished fill from an earlier run.
bool Filled(store::SqlDatabase& db) {
    auto done = db.Query("SELECT COUNT(*) FROM bench_done");
    return done.ok();
}

struct Engine {
    std::unique_ptr<lineview::LineServer> server;
    std::thread serving;
    std::string why;
    std::vector<std::thread> listeners;
    std::atomic<int> streaming{0}, refused{0};
    std::atomic<bool> stop{false};
};

// kEventClients browsers' event streams, held open while the questions are
// timed; those past the server's limit are refused with 503 and counted.
void OpenEventClients(Engine& engine) {
    for (int i = 0; i < kEventClients; ++i) {
        engine.listeners.emplace_back([&engine] {
            httplib::Client client("127.0.0.1", engine.server->Port());
            client.set_read_timeout(3600, 0);
            auto result = client.Get(
                "/api/v1/events",
                [&](const httplib::Response& response) {
                    if (response.status == 200)
                        ++engine.streaming;
                    else
                        ++engine.refused;
                    return response.status == 200;
                },
                [&](const char*, std::size_t) { return !engine.stop; });
            (void)result;
        });
    }
    // Waits until every client has its answer (or ten seconds have passed):
    // the time that takes is itself a figure.
    const auto started = std::chrono::steady_clock::now();
    while (engine.streaming + engine.refused < kEventClients &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::fprintf(
        stderr, "%d event streams open, %d refused with 503, after %.0f ms\n", engine.streaming.load(),
        engine.refused.load(),
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
}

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
        where = keep && *keep ? (fs::path(keep) / "line.db").string() : CachedStore().string();
    }
    const auto location = *store::ParseStoreLocation(where);
    {
        auto opened = store::ProductionStore::Open(location);
        if (!opened) return engine.why = opened.error().message, engine;
        const auto started = std::chrono::steady_clock::now();
        // Counting ten million rows takes longer than a question may: the
        // fill's connection waits up to an hour.
        auto database = tovrin::testing::OpenStoreDatabase(
            postgres ? *store::ParseStoreLocation(where + "&options=-c%20statement_timeout%3D3600000")
                     : location);
        if (!database) return engine.why = database.error().message, engine;
        if (Filled(**database)) {
            std::fprintf(stderr, "%s: the store filled by an earlier run: %s\n",
                         postgres ? "postgresql" : "sqlite", where.c_str());
        } else if (auto failed = Fill(**database)) {
            if (!postgres) fs::remove(where);
            return engine.why = *failed, engine;
        }
        // What autovacuum would do after such a load.
        if (postgres) (void)(*database)->Query("ANALYZE");
        std::fprintf(stderr, "%s: %lld operations written in %.1f s\n", postgres ? "postgresql" : "sqlite",
                     static_cast<long long>(Operations()),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    auto server = lineview::LineServer::Create({location, "127.0.0.1", 0, std::nullopt});
    if (!server) return engine.why = server.error().message, engine;
    engine.server = std::move(*server);
    if (Status bound = engine.server->Bind(); !bound) return engine.why = bound.error().message, engine;
    engine.serving = std::thread([&engine] { engine.server->Run(); });
    OpenEventClients(engine);
    std::atexit([] {
        for (auto& [postgres, engine] : engines) {
            engine.stop = true;
            if (engine.server) engine.server->Stop();
            for (auto& listener : engine.listeners) listener.join();
            if (engine.serving.joinable()) engine.serving.join();
        }
    });
    return engine;
}

void Report(benchmark::State& state, const std::string& name, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["max_ms"] = ms.back();
    const double goal = name == kThousandScreen ? kThousandGoalMs : kGoalMs;
    state.counters["p95_to_goal"] = state.counters["p95_ms"] / goal;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::fprintf(stderr, "%s: p95 %.1f ms, %.2f of the %.0f ms goal; peak memory %.0f MiB\n", name.c_str(),
                 static_cast<double>(state.counters["p95_ms"]),
                 static_cast<double>(state.counters["p95_to_goal"]), goal,
                 static_cast<double>(state.counters["peak_rss_mib"]));
}

void Request(benchmark::State& state, const std::string& name, bool postgres,
             const std::vector<std::string>& paths) {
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
    Report(state, name, ms);
}

const std::vector<std::pair<std::string, std::vector<std::string>>>& Screens() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> screens = {
        {"stations", {"/api/v1/stations"}},
        {"operations_page", {"/api/v1/operations?limit=100"}},
        {kThousandScreen, {"/api/v1/operations?limit=1000"}},
        {"operations_deep_page", {"/api/v1/operations?limit=100&before=500000"}},
        {"operations_station_failed", {"/api/v1/operations?station=station-3&outcome=failed&limit=100"}},
        {"operations_csv_station_day", {"/api/v1/operations.csv?station=station-42&since=24h"}},
        {"view", {"/api/v1/view"}},
        {"alarms", {"/api/v1/alarms"}},
        {"operations_chip_since", {"/api/v1/operations?chip=QV2008&since=2026-12-01&limit=1000"}},
        {"series", {"/api/v1/series"}},
        {"yield_24h", {"/api/v1/yield?hours=24"}},
        {"trace", {"/api/v1/trace/" + std::string("7A120")}},
        {"page_complete",
         {"/", "/line.css", "/uplot.css", "/uplot.js", "/line.js", "/api/v1/stations",
          "/api/v1/operations?limit=100", "/api/v1/series", "/api/v1/yield?hours=24", "/api/v1/view",
          "/api/v1/alarms"}},
    };
    return screens;
}

const int kRegistered = [] {
    for (bool postgres : {false, true})
        for (const auto& [name, paths] : Screens())
            benchmark::RegisterBenchmark(
                ((postgres ? "Postgres/" : "Sqlite/") + name).c_str(),
                [postgres, name = (postgres ? "Postgres/" : "Sqlite/") + name,
                 paths = paths](benchmark::State& state) { Request(state, name, postgres, paths); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(1.0);
    return 0;
}();

}  // namespace

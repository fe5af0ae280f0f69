// Serial-block draws per second with 1, 8 and 32 clients drawing at once,
// on SQLite and on PostgreSQL in the same run. Each client has its own
// connection, as each station does. Also a serial ledger's import at two
// sizes ten times apart: its time per block must not grow with the ledger.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/production/BenchScratch.h"
#include "production/store/ProductionStore.h"

namespace {

namespace fs = std::filesystem;
namespace store = tovrin::production::store;

const fs::path& Scratch() {
    return tovrin::bench::Scratch("store-bench");
}
std::optional<std::string> PostgresUri() {
    return tovrin::bench::ScratchPostgresUri("store-bench");
}

// The shared server's store, or an SQLite file of that name in the
// scratch folder; nothing, with the benchmark skipped, when it cannot open.
std::optional<store::ProductionStore> OpenStore(benchmark::State& state, bool postgres,
                                                const std::string& sqliteName) {
    std::string where = (Scratch() / sqliteName).string();
    if (postgres) {
        auto uri = PostgresUri();
        if (!uri) {
            state.SkipWithError("no PostgreSQL server could be started");
            return std::nullopt;
        }
        where = *uri;
    }
    auto opened = store::ProductionStore::Open(*store::ParseStoreLocation(where));
    if (!opened) {
        state.SkipWithError(opened.error().message.c_str());
        return std::nullopt;
    }
    return std::move(*opened);
}

void Draws(benchmark::State& state, bool postgres) {
    auto opened = OpenStore(state, postgres, "draws.db");
    if (!opened) return;
    store::DrawRequest request;
    request.series = "bench-" + std::to_string(state.threads());
    request.count = 100;
    request.step = 1;
    request.station = "bench";
    request.burners = {{"sim:bench", std::nullopt}};
    for (auto _ : state) {
        auto drawn = opened->DrawBlocks(request);
        if (!drawn) {
            state.SkipWithError(drawn.error().message.c_str());
            break;
        }
        // A series fills after 2^32 / 100 draws; start another long before.
        if (drawn->front().start > 0xF0000000u) request.series += "+";
    }
    state.SetItemsProcessed(state.iterations());
}

void SqliteDraws(benchmark::State& state) {
    Draws(state, false);
}
void PostgresDraws(benchmark::State& state) {
    Draws(state, true);
}

void LedgerImport(benchmark::State& state, bool postgres) {
    const auto blocks = static_cast<std::size_t>(state.range(0));
    std::string ledger = "{\"blocks\": [";
    for (std::size_t i = 0; i < blocks; ++i)
        ledger.append(i ? "," : "")
            .append("{\"start\": ")
            .append(std::to_string(i * 100))
            .append(", \"count\": 100, \"step\": 1}");
    ledger += "]}";
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string series = "import-" + std::to_string(blocks) + "-" + std::to_string(round++);
        auto opened = OpenStore(state, postgres, series + ".db");
        if (!opened) return;
        state.ResumeTiming();
        auto imported = opened->ImportLedger(ledger, series, "bench");
        if (!imported) {
            state.SkipWithError(imported.error().message.c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(blocks));
}

void SqliteLedgerImport(benchmark::State& state) {
    LedgerImport(state, false);
}
void PostgresLedgerImport(benchmark::State& state) {
    LedgerImport(state, true);
}

}  // namespace

BENCHMARK(SqliteLedgerImport)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PostgresLedgerImport)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SqliteDraws)->Threads(1)->Threads(8)->Threads(32)->UseRealTime()->MinTime(2.0);
BENCHMARK(PostgresDraws)->Threads(1)->Threads(8)->Threads(32)->UseRealTime()->MinTime(2.0);

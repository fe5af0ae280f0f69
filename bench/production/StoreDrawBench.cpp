// Serial-block draws per second with 1, 8 and 32 clients drawing at once,
// on SQLite and on PostgreSQL in the same run. Each client has its own
// connection, as each station does.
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

void Draws(benchmark::State& state, bool postgres) {
    std::string where;
    if (postgres) {
        auto uri = PostgresUri();
        if (!uri) {
            state.SkipWithError("no PostgreSQL server could be started");
            return;
        }
        where = *uri;
    } else {
        where = (Scratch() / "draws.db").string();
    }
    auto opened = store::ProductionStore::Open(*store::ParseStoreLocation(where));
    if (!opened) {
        state.SkipWithError(opened.error().message.c_str());
        return;
    }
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

}  // namespace

BENCHMARK(SqliteDraws)->Threads(1)->Threads(8)->Threads(32)->UseRealTime()->MinTime(2.0);
BENCHMARK(PostgresDraws)->Threads(1)->Threads(8)->Threads(32)->UseRealTime()->MinTime(2.0);

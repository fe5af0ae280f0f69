// Fills a production store the way a line's stations would, for the line
// view's browser tests: `init STORE`, `showcase STORE` (the README's
// pictures), `gang STORE STATION`, or
// `fresh-postgres NAME` to print a new database's URI on the test server.
#include <cstdio>
#include <iostream>
#include <string>

#include "production/store/ProductionStore.h"
#include "tests/lineview/LineFill.h"
#include "tests/postgres/PostgresTestServer.h"

namespace {

namespace store = tovrin::production::store;
using tovrin::testing::GangRecord;
using tovrin::testing::RecordGang;
using tovrin::testing::UtcSecondsAgo;

using tovrin::Status;

constexpr int kSkip = 77;

int Fail(const std::string& message) {
    std::cerr << "lineview_fill: " << message << "\n";
    return 1;
}

int Init(store::ProductionStore& productionStore) {
    // Three stations and one whose name is markup, a gang every 40 minutes
    // over the last day, each burner failing now and then.
    const char* stations[] = {"assembly-1", "assembly-2", "rework", "<img src=x onerror=alert(1)>"};
    unsigned seed = 7;
    for (int step = 36; step >= 0; --step) {
        for (int s = 0; s < 4; ++s) {
            if (s == 3 && step % 6 != 0) continue;
            GangRecord gang{stations[s], UtcSecondsAgo(step * 2400 + s * 300), {}};
            gang.chip = s == 2 ? "QV2008" : "QV1004";
            gang.series = s == 2 ? "rework" : "default";
            for (int b = 0; b < 4; ++b) {
                seed = seed * 1103515245u + 12345u;
                gang.okay.push_back((seed >> 16) % (s == 1 ? 5 : 12) != 0);
            }
            if (Status recorded = RecordGang(productionStore, gang); !recorded)
                return Fail(recorded.error().message);
        }
    }
    // A block closed with codes to spare leaves a gap on its series' bar.
    auto blocks = productionStore.Blocks(std::string("default"));
    if (!blocks) return Fail(blocks.error().message);
    for (const auto& block : *blocks)
        if (block.state == store::kBlockIssued && block.id % 5 == 0)
            if (Status closed = productionStore.CloseBlock(block.id, block.count / 2, "lot ended"); !closed)
                return Fail(closed.error().message);
    return 0;
}

// A line as a supervisor sees it, for the README's pictures: six stations
// with plain names, two products, one station below amber, one gone quiet.
int Showcase(store::ProductionStore& productionStore) {
    struct Station {
        const char* name;
        const char* chip;
        const char* series;
        unsigned failOneIn;  // a burner fails about once in this many
        int quietSteps;      // the last gangs it did not run
    };
    const Station stations[] = {{"line-1", "QV1004", "remote", 80, 0}, {"line-2", "QV1004", "remote", 60, 0},
                                {"line-3", "QV2008", "garage", 70, 0}, {"line-4", "QV2008", "garage", 14, 0},
                                {"line-5", "QV1004", "remote", 6, 0},  {"line-6", "QV2008", "garage", 50, 5}};
    unsigned seed = 11;
    for (int step = 70; step >= 0; --step) {
        for (std::size_t s = 0; s < std::size(stations); ++s) {
            const Station& station = stations[s];
            if (step < station.quietSteps) continue;
            GangRecord gang{station.name, UtcSecondsAgo(step * 600 + static_cast<int64_t>(s) * 45), {}};
            gang.chip = station.chip;
            gang.series = station.series;
            gang.burnerPrefix = "usb:TVR-" + std::to_string(s + 1) + "0";
            for (int b = 0; b < 4; ++b) {
                seed = seed * 1103515245u + 12345u;
                gang.okay.push_back((seed >> 16) % station.failOneIn != 0);
            }
            if (Status recorded = RecordGang(productionStore, gang); !recorded)
                return Fail(recorded.error().message);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "fresh-postgres" && argc == 3) {
        std::string why;
        auto server = tovrin::testing::PostgresTestServer::SharedUri(why);
        if (!server) return std::cerr << "lineview_fill: " << why << "\n", kSkip;
        auto uri = tovrin::testing::FreshDatabase(*server, argv[2], why);
        if (!uri) return Fail(why);
        std::cout << *uri << "\n";
        return 0;
    }
    if ((command != "init" && command != "showcase") || argc != 3) {
        if (command != "gang" || argc != 4)
            return Fail(
                "usage: lineview_fill init STORE | showcase STORE | gang STORE STATION | fresh-postgres "
                "NAME");
    }
    auto location = store::ParseStoreLocation(argv[2]);
    if (!location) return Fail(location.error().message);
    auto opened = store::ProductionStore::Open(*location);
    if (!opened) return Fail(opened.error().message);
    if (command == "init") return Init(*opened);
    if (command == "showcase") return Showcase(*opened);
    Status recorded = RecordGang(*opened, {argv[3], UtcSecondsAgo(0), {true, true}});
    return recorded ? 0 : Fail(recorded.error().message);
}

#include "production/store/ProductionStore.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "production/store/PostgresDatabase.h"
#include "production/store/SqlParts.h"
#include "production/store/SqliteDatabase.h"
#include "tests/postgres/PostgresTestServer.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::production::store {
namespace {

using testing::TempDirectory;

enum class Engine { Sqlite, Postgres };

std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}
// Names the engine in CTest's listing instead of its bytes.
void PrintTo(Engine engine, std::ostream* out) {
    *out << (engine == Engine::Sqlite ? "sqlite" : "postgresql");
}

// Each test gets an empty store of its own on the engine under test.
class StoreTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::Sqlite) {
            location_ = *ParseStoreLocation((folder_ / "production.db").string());
            return;
        }
        std::string why;
        auto server = testing::PostgresTestServer::SharedUri(why);
        if (!server) GTEST_SKIP() << why;
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string database = "t";
        for (char c : name)
            database += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '_';
        auto uri = testing::FreshDatabase(*server, database.substr(0, 40), why);
        ASSERT_TRUE(uri) << why;
        location_ = *ParseStoreLocation(*uri);
    }

    // The store's database on a connection of the test's own, to edit by hand.
    SqlDatabase& ByHand() {
        if (!byHand_) {
            auto opened = testing::OpenStoreDatabase(location_);
            EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
            byHand_ = std::move(*opened);
        }
        return *byHand_;
    }

    ProductionStore OpenStore() {
        auto store = ProductionStore::Open(location_);
        EXPECT_TRUE(store) << (store ? "" : store.error().message);
        return std::move(*store);
    }

    static DrawRequest Draw(uint32_t count, uint32_t step, std::size_t burners,
                            std::string series = "default", uint32_t initial = 0) {
        DrawRequest request;
        request.series = std::move(series);
        request.initial = initial;
        request.count = count;
        request.step = step;
        request.station = "station-1";
        for (std::size_t i = 0; i < burners; ++i)
            request.burners.push_back({"sim:" + std::to_string(i), 0x1000u + i});
        return request;
    }

    // Takes an open store back to an older schema, as stores in the field are.
    void UndoSchemaAfter(int version) {
        Status undone = testing::UndoSchemaAfter(ByHand(), version);
        ASSERT_TRUE(undone) << undone.error().message;
    }

    TempDirectory folder_;
    StoreLocation location_;
    std::unique_ptr<SqlDatabase> byHand_;
};

TEST_P(StoreTest, BlocksFollowEachOtherWithinAndAcrossDrawsAndSeriesKeepTheirOwnCounter) {
    ProductionStore store = OpenStore();
    auto first = store.DrawBlocks(Draw(100, 1, 3, "default", 0x1000));
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_EQ(first->size(), 3u);
    EXPECT_EQ((*first)[0].start, 0x1000u);
    EXPECT_EQ((*first)[1].start, 0x1000u + 100);
    EXPECT_EQ((*first)[2].start, 0x1000u + 200);
    EXPECT_EQ((*first)[2].state, kBlockReserved);
    EXPECT_EQ((*first)[1].burnerId, 0x1001u);

    // The initial value matters only for a new series.
    auto second = store.DrawBlocks(Draw(10, 4, 1, "default", 0));
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)[0].start, 0x1000u + 300);
    auto other = store.DrawBlocks(Draw(10, 1, 1, "other-product", 0x500));
    ASSERT_TRUE(other);
    EXPECT_EQ((*other)[0].start, 0x500u);

    auto listed = store.Blocks(std::string("default"));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 4u);
    EXPECT_EQ(listed->back().step, 4u);
    EXPECT_EQ(listed->back().station, "station-1");
}

TEST_P(StoreTest, NoBlockPassesTheThirtyTwoBitEnd) {
    ProductionStore store = OpenStore();
    // Three blocks of 16 from 2^32 - 48 fit exactly; the series is then full.
    auto fits = store.DrawBlocks(Draw(16, 1, 3, "default", 0xFFFFFFD0u));
    ASSERT_TRUE(fits) << fits.error().message;
    EXPECT_EQ(fits->back().Last(), 0xFFFFFFFFu);
    auto past = store.DrawBlocks(Draw(1, 1, 1));
    ASSERT_FALSE(past);
    EXPECT_NE(past.error().message.find("32-bit end"), std::string::npos) << past.error().message;

    // A gang whose last member would not fit gets nothing at all.
    auto partial = store.DrawBlocks(Draw(0x10, 0x10, 2, "wide", 0xFFFFFF00u));
    ASSERT_FALSE(partial);
    auto wide = store.Blocks(std::string("wide"));
    ASSERT_TRUE(wide);
    EXPECT_TRUE(wide->empty());
    auto one = store.DrawBlocks(Draw(0x10, 0x10, 1, "wide", 0xFFFFFF00u));
    ASSERT_TRUE(one) << one.error().message;
    EXPECT_EQ(one->front().start, 0xFFFFFF00u);
}

TEST_P(StoreTest, BlocksWhoseLastCodeWouldOverflowAreRefusedAndTheCounterStays) {
    ProductionStore store = OpenStore();
    auto huge = store.DrawBlocks(Draw(0xFFFFFFFFu, 0xFFFFFFFFu, 1, "default", 0x10));
    ASSERT_FALSE(huge);
    EXPECT_NE(huge.error().message.find("32-bit end"), std::string::npos) << huge.error().message;
    for (std::string_view ledger : {
             R"({"blocks": [{"start": 16, "count": 4294967295, "step": 4294967295}]})",
             R"({"blocks": [{"start": 0, "count": 4294967296, "step": 1}]})",
             R"({"blocks": [{"start": 5, "count": 1, "step": 4294967296}]})",
             R"({"blocks": [{"start": 4294967295, "count": 2, "step": 1}]})",
             R"({"blocks": [{"start": 18446744073709551615, "count": 2, "step": 9223372036854775808}]})",
         }) {
        auto imported = store.ImportLedger(ledger, "default", "s");
        ASSERT_FALSE(imported) << ledger;
        EXPECT_NE(imported.error().message.find("within 32 bits"), std::string::npos)
            << imported.error().message;
    }
    auto normal = store.DrawBlocks(Draw(4, 1, 1, "default", 0x10));
    ASSERT_TRUE(normal) << normal.error().message;
    EXPECT_EQ(normal->front().start, 0x10u);
    auto blocks = store.Blocks(std::nullopt);
    ASSERT_TRUE(blocks);
    EXPECT_EQ(blocks->size(), 1u);

    // The widest blocks that do fit are taken.
    ASSERT_TRUE(store.ImportLedger(R"({"blocks": [{"start": 4294967295, "count": 1, "step": 4294967295}]})",
                                   "top", "s"));
    auto whole = store.DrawBlocks(Draw(0xFFFFFFFFu, 1, 1, "whole", 0));
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(whole->front().Last(), 0xFFFFFFFEu);
}

TEST_P(StoreTest, ALedgerIsCheckedWholeAndGoesInBeyondOneTransaction) {
    ProductionStore store = OpenStore();
    ASSERT_TRUE(store.DrawBlocks(Draw(100, 1, 1, "default", 1000)));
    struct Case {
        std::string_view ledger;
        std::string_view says;
    };
    const Case refused[] = {
        {R"({"blocks": [{"start": 500, "count": 10, "step": 1}, {"start": 0, "count": 501, "step": 1}]})",
         "meet"},
        {R"({"blocks": [{"start": 0, "count": 10, "step": 1}, {"start": 1090, "count": 5, "step": 1}]})",
         "meets block"},
    };
    for (const Case& c : refused) {
        auto imported = store.ImportLedger(c.ledger, "default", "s");
        ASSERT_FALSE(imported) << c.ledger;
        EXPECT_NE(imported.error().message.find(c.says), std::string::npos) << imported.error().message;
        EXPECT_NE(imported.error().message.find("nothing was imported"), std::string::npos);
    }
    auto before = store.Blocks(std::nullopt);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->size(), 1u);

    // Given out of order, more blocks than one transaction takes.
    const std::size_t count = kLedgerBlocksPerTransaction * 2 + 7;
    std::string ledger = R"({"blocks": [)";
    for (std::size_t i = count; i-- > 0;)
        ledger +=
            R"({"start": )" + std::to_string(2000 + i * 10) + R"(, "count": 10, "step": 1})" + (i ? "," : "");
    ledger += "]}";
    auto imported = store.ImportLedger(ledger, "default", "s");
    ASSERT_TRUE(imported) << imported.error().message;
    EXPECT_EQ(*imported, count);
    auto next = store.DrawBlocks(Draw(1, 1, 1));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->front().start, 2000 + count * 10);
    auto overlaps = store.Overlaps();
    ASSERT_TRUE(overlaps);
    EXPECT_TRUE(overlaps->empty());
}

TEST_P(StoreTest, BadDrawsAreRefusedWithAReason) {
    ProductionStore store = OpenStore();
    struct Case {
        DrawRequest request;
        std::string_view says;
    };
    const Case cases[] = {
        {Draw(0, 1, 1), "at least one"},
        {Draw(5, 0, 1), "step of 0"},
        {Draw(5, 1, 1, "line 1; DROP TABLE serial_blocks"), "only letters"},
        {Draw(5, 1, 1, ""), "needs a name"},
        {Draw(5, 1, 1, std::string(65, 'a')), "at most"},
    };
    for (const Case& c : cases) {
        auto drawn = store.DrawBlocks(c.request);
        ASSERT_FALSE(drawn) << c.says;
        EXPECT_NE(drawn.error().message.find(c.says), std::string::npos) << drawn.error().message;
    }
    auto blocks = store.Blocks(std::nullopt);
    ASSERT_TRUE(blocks);
    EXPECT_TRUE(blocks->empty());
}

TEST_P(StoreTest, ACounterSetBackByHandStillHandsOutFreshCodes) {
    ProductionStore store = OpenStore();
    ASSERT_TRUE(store.DrawBlocks(Draw(100, 1, 2, "default", 1000)));
    ASSERT_TRUE(ByHand().Execute("UPDATE serial_series SET next_start = 0"));
    auto again = store.DrawBlocks(Draw(100, 1, 1));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->front().start, 1200u);
    auto overlaps = store.Overlaps();
    ASSERT_TRUE(overlaps);
    EXPECT_TRUE(overlaps->empty());
}

TEST_P(StoreTest, CheckFindsBlocksThatMeet) {
    ProductionStore store = OpenStore();
    auto drawn = store.DrawBlocks(Draw(100, 1, 3, "default", 0));
    ASSERT_TRUE(drawn);
    // An edit by hand that makes the second block reach into the third.
    ASSERT_TRUE(
        ByHand().Execute("UPDATE serial_blocks SET code_count = 101 WHERE id = $1", {(*drawn)[1].id}));
    auto overlaps = store.Overlaps();
    ASSERT_TRUE(overlaps);
    ASSERT_EQ(overlaps->size(), 1u);
    EXPECT_EQ((*overlaps)[0].first, (*drawn)[1].id);
    EXPECT_EQ((*overlaps)[0].second, (*drawn)[2].id);
}

OperationRecord Record(bool ok, std::string burner) {
    OperationRecord r;
    r.time = "2026-12-13T08:00:00Z";
    r.host = "host";
    r.user = "user";
    r.version = "1";
    r.operation = "download";
    r.chip = "Q3L88\xB0\xA1";  // 8-bit text, as the catalogue names chips
    r.source = "demo.hex";
    r.sourceSha256 = std::string(64, 'a');
    r.imageBytes = 4096;
    r.qvbChecksum = 0xBFD9;
    r.romChecksum = 0x1234;
    r.flags = 0x21;
    r.rollingCode = RollingCodeRecord{0x1000, 4, {0x0010, 0x0012}};
    r.burner = std::move(burner);
    r.burnerId = 0x20131002;
    r.firmware = "TOVRIN-SIM V1.00";
    r.ok = ok;
    r.message = ok ? "downloaded" : "the burner went away";
    r.packets = 125;
    r.resends = 1;
    r.ms = 250;
    r.verified = ok;
    return r;
}

TEST_P(StoreTest, ABlockMovesThroughItsLifeOnlyForward) {
    ProductionStore store = OpenStore();
    auto drawn = store.DrawBlocks(Draw(50, 1, 2));
    ASSERT_TRUE(drawn);
    const int64_t good = (*drawn)[0].id, bad = (*drawn)[1].id;
    const auto outcome = [&](int64_t blockId, bool ok) {
        OperationRecord record = Record(ok, "sim:0");
        record.station = "station-1";
        record.blockId = blockId;
        return store.RecordOutcomes(std::span(&record, 1));
    };
    EXPECT_TRUE(outcome(good, true));
    EXPECT_TRUE(outcome(bad, false));
    EXPECT_FALSE(outcome(bad, true));              // void stays void
    EXPECT_FALSE(store.CloseBlock(good, 51, ""));  // more than it holds
    EXPECT_TRUE(store.CloseBlock(good, 20, "shift ended"));
    EXPECT_FALSE(store.CloseBlock(good, 20, ""));  // closed once
    EXPECT_FALSE(outcome(99999, true));

    auto blocks = store.Blocks(std::nullopt);
    ASSERT_TRUE(blocks);
    EXPECT_EQ((*blocks)[0].state, kBlockClosed);
    EXPECT_EQ((*blocks)[0].used, 20u);
    EXPECT_EQ((*blocks)[0].reason, "shift ended");
    EXPECT_EQ((*blocks)[1].state, kBlockVoid);
    EXPECT_EQ((*blocks)[1].reason, "the burner went away");
}

TEST_P(StoreTest, TraceFindsTheBlockAndTheOperationBehindACode) {
    ProductionStore store = OpenStore();
    auto drawn = store.DrawBlocks(Draw(10, 4, 2, "default", 0x1000));
    ASSERT_TRUE(drawn);
    OperationRecord record = Record(true, "sim:1");
    record.station = "station-1";
    record.blockId = (*drawn)[1].id;
    auto recorded = store.RecordOperation(record);
    ASSERT_TRUE(recorded) << recorded.error().message;

    struct Case {
        uint32_t code;
        std::optional<int64_t> block;
    };
    const Case cases[] = {
        {0x1000, (*drawn)[0].id},      {0x1000 + 36, (*drawn)[0].id},
        {0x1000 + 40, (*drawn)[1].id}, {0x1000 + 41, std::nullopt},  // between two codes of a step-4 block
        {0x1000 + 80, std::nullopt},                                 // past the last block
        {0x0FFF, std::nullopt},
    };
    for (const Case& c : cases) {
        auto trace = store.TraceCode(c.code, std::nullopt);
        ASSERT_TRUE(trace) << trace.error().message;
        ASSERT_EQ(!trace->empty(), c.block.has_value()) << c.code;
        if (c.block) {
            EXPECT_EQ(trace->front().block.id, *c.block) << c.code;
        }
    }
    auto traced = store.TraceCode(0x1000 + 44, std::string("default"));
    ASSERT_TRUE(traced && traced->size() == 1);
    ASSERT_TRUE(traced->front().operation);
    const OperationRecord& r = *traced->front().operation;
    EXPECT_EQ(r.station, "station-1");
    EXPECT_EQ(r.burnerId, 0x20131002u);
    EXPECT_EQ(r.qvbChecksum, 0xBFD9);
    EXPECT_EQ(r.rollingCode->addresses, (std::vector<uint16_t>{0x0010, 0x0012}));
    EXPECT_EQ(r.verified, true);
    EXPECT_EQ(r.chip, "Q3L88\xEF\xBF\xBD\xEF\xBF\xBD");  // stored as valid UTF-8
    auto elsewhere = store.TraceCode(0x1000, std::string("other"));
    ASSERT_TRUE(elsewhere);
    EXPECT_TRUE(elsewhere->empty());
}

// A trace looks back only as far as the widest block spans; a wide block
// far below many narrow ones must still be found, in every part of it.
// Products share codes: a trace names every series' block, newest first,
// and --series narrows it to one.
TEST_P(StoreTest, TraceListsTheBlockOfEverySeriesThatHoldsTheCode) {
    ProductionStore store = OpenStore();
    auto first = store.DrawBlocks(Draw(100, 1, 1, "remote", 0x5000));
    auto second = store.DrawBlocks(Draw(100, 1, 1, "garage", 0x5000));
    ASSERT_TRUE(first && second);
    auto both = store.TraceCode(0x5000 + 7, std::nullopt);
    ASSERT_TRUE(both) << both.error().message;
    ASSERT_EQ(both->size(), 2u);
    EXPECT_EQ((*both)[0].block.series, "garage");
    EXPECT_EQ((*both)[1].block.series, "remote");
    auto one = store.TraceCode(0x5000 + 7, std::string("remote"));
    ASSERT_TRUE(one && one->size() == 1);
    EXPECT_EQ(one->front().block.id, (*first)[0].id);
}

TEST_P(StoreTest, TraceFindsAWideBlockFarBelowTheCode) {
    ProductionStore store = OpenStore();
    auto wide = store.DrawBlocks(Draw(1'000'000, 3, 1, "wide", 0x100));
    ASSERT_TRUE(wide);
    auto narrow = store.DrawBlocks(Draw(10, 1, 20, "narrow", 0x400000));
    ASSERT_TRUE(narrow);
    const int64_t wideId = (*wide)[0].id;
    for (const uint32_t code : {0x100u, 0x100u + 3 * 500'000, 0x100u + 3 * 999'999}) {
        auto trace = store.TraceCode(code, std::nullopt);
        ASSERT_TRUE(trace) << trace.error().message;
        ASSERT_EQ(trace->size(), 1u) << code;
        EXPECT_EQ(trace->front().block.id, wideId) << code;
    }
    auto past = store.TraceCode(0x100u + 3 * 1'000'000, std::nullopt);
    ASSERT_TRUE(past);
    EXPECT_TRUE(past->empty());
    auto inNarrow = store.TraceCode(0x400000 + 15, std::nullopt);
    ASSERT_TRUE(inNarrow && inNarrow->size() == 1);
    EXPECT_EQ(inNarrow->front().block.id, (*narrow)[1].id);
}

TEST_P(StoreTest, HistoryIsNewestFirstAndYieldsCountPerStation) {
    ProductionStore store = OpenStore();
    const auto at = [](OperationRecord record, std::string station) {
        record.station = std::move(station);
        return record;
    };
    OperationRecord early = Record(true, "sim:1");
    early.time = "2026-12-12T08:00:00Z";
    ASSERT_TRUE(store.RecordOperation(at(early, "A")));
    ASSERT_TRUE(store.RecordOperation(at(Record(false, "sim:2"), "A")));
    ASSERT_TRUE(store.RecordOperation(at(Record(true, "sim:3"), "B")));

    auto all = store.Operations({});
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[0].burner, "sim:3");
    OperationFilter todayAtA;
    todayAtA.since = "2026-12-13T00:00:00Z";
    todayAtA.station = "A";
    auto today = store.Operations(todayAtA);
    ASSERT_TRUE(today);
    ASSERT_EQ(today->size(), 1u);
    EXPECT_FALSE((*today)[0].ok);
    // A page the newest records fill, and one they cannot: the same rows
    // as a walk of the whole period would give.
    OperationFilter newestToday, failedToday;
    newestToday.since = failedToday.since = "2026-12-13T00:00:00Z";
    newestToday.limit = 1;
    failedToday.ok = false;
    auto newest = store.Operations(newestToday);
    auto failed = store.Operations(failedToday);
    ASSERT_TRUE(newest && failed);
    ASSERT_EQ(newest->size(), 1u);
    EXPECT_EQ(newest->front().burner, "sim:3");
    ASSERT_EQ(failed->size(), 1u);
    EXPECT_EQ(failed->front().burner, "sim:2");
    OperationFilter firstTwo;
    firstTwo.limit = 2;
    auto limited = store.Operations(firstTwo);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->size(), 2u);

    auto yields = store.Yields(std::nullopt);
    ASSERT_TRUE(yields);
    ASSERT_EQ(yields->size(), 2u);
    EXPECT_EQ((*yields)[0].station, "A");
    EXPECT_EQ((*yields)[0].ok, 1);
    EXPECT_EQ((*yields)[0].failed, 1);
    EXPECT_EQ((*yields)[1].ok, 1);

    std::vector<std::string> exported;
    ASSERT_TRUE(store.ForEachOperation([&](const OperationRecord& op) {
        exported.push_back(op.burner);
        return true;
    }));
    EXPECT_EQ(exported, (std::vector<std::string>{"sim:1", "sim:2", "sim:3"}));
}

// Yields and series totals as the records and blocks themselves give them,
// to hold the store's kept counts against.
class CountedByHand {
public:
    explicit CountedByHand(SqlDatabase& db) : db_(db) {}

    std::vector<StationYield> Yields(const std::optional<std::string>& since, std::vector<int> cuts,
                                     bool byHour) {
        cuts.push_back(0);
        std::sort(cuts.begin(), cuts.end());
        std::map<std::pair<std::string, std::string>, StationYield> byPiece;  // (piece, station)
        auto rows = db_.Query("SELECT recorded, station, outcome FROM operations");
        EXPECT_TRUE(rows);
        for (const SqlRow& row : rows ? *rows : std::vector<SqlRow>{}) {
            const std::string recorded = Text(row, 0);
            if (since && recorded < *since) continue;
            std::string piece;
            if (byHour) {
                const int minute = std::stoi(recorded.substr(14, 2));
                int start = 0;
                for (int cut : cuts)
                    if (cut <= minute) start = cut;
                piece = recorded.substr(0, 13) + ":" + (start < 10 ? "0" : "") + std::to_string(start);
            }
            StationYield& y = byPiece[{piece, Text(row, 1)}];
            y.station = Text(row, 1), y.hour = piece;
            (Text(row, 2) == "ok" ? y.ok : y.failed) += 1;
        }
        std::vector<StationYield> yields;
        for (auto& [key, y] : byPiece) yields.push_back(y);
        return yields;
    }

    std::map<std::string, std::vector<int64_t>> Series() {
        std::map<std::string, std::vector<int64_t>> totals;  // blocks, reserved, issued, used, voided, gap
        auto rows = db_.Query("SELECT series, state, code_count, COALESCE(used, 0) FROM serial_blocks");
        EXPECT_TRUE(rows);
        for (const SqlRow& row : rows ? *rows : std::vector<SqlRow>{}) {
            auto& t = totals[Text(row, 0)];
            t.resize(6);
            const std::string state = Text(row, 1);
            const int64_t codes = Integer(row, 2), used = Integer(row, 3);
            t[0] += 1;
            if (state == "reserved") t[1] += codes;
            if (state == "issued") t[2] += codes;
            if (state == "closed") t[3] += used, t[5] += codes - used;
            if (state == "void") t[4] += codes;
        }
        return totals;
    }

private:
    SqlDatabase& db_;
};

std::string Shown(const std::vector<StationYield>& yields) {
    std::string text;
    for (const StationYield& y : yields)
        text += y.hour + " " + y.station + " " + std::to_string(y.ok) + "/" + std::to_string(y.failed) + "\n";
    return text;
}

// The counts the store keeps as rows change must be the rows' own, however
// the rows got there: recorded, settled, closed, or edited and deleted by
// hand, and in a store that had rows before it kept counts.
TEST_P(StoreTest, KeptCountsAreTheRecordsAndBlocksOwnWhateverChangesThem) {
    ProductionStore store = OpenStore();
    auto drawn = store.DrawBlocks(Draw(10, 1, 4));
    ASSERT_TRUE(drawn) << drawn.error().message;
    auto second = store.DrawBlocks(Draw(5, 2, 2, "boards"));
    ASSERT_TRUE(second) << second.error().message;
    // Records on the edges of every quarter hour, over three hours and two stations.
    std::vector<OperationRecord> records;
    int n = 0;
    for (const char* hour : {"07", "08", "09"})
        for (const char* minute : {"00", "14", "15", "29", "30", "44", "45", "59"}) {
            OperationRecord r = Record(n % 3 != 0, "sim:" + std::to_string(n % 4));
            r.time = std::string("2026-12-13T") + hour + ":" + minute + ":" + (n % 2 ? "59" : "00") + "Z";
            r.station = n % 2 ? "station-2" : "station-1";
            if (n < 4) r.blockId = (*drawn)[n].id;
            records.push_back(r);
            ++n;
        }
    ASSERT_TRUE(store.RecordOutcomes(records));
    ASSERT_TRUE(store.CloseBlock((*drawn)[1].id, 3, "end of lot"));
    SqlDatabase& db = ByHand();
    for (const char* edit :
         {"DELETE FROM operations WHERE id = 5", "UPDATE operations SET outcome = 'failed' WHERE id = 6",
          "UPDATE operations SET recorded = '2026-12-13T09:50:00Z', station = 'station-3' WHERE id = 7",
          "UPDATE serial_blocks SET station = 'station-9' WHERE id = 3",
          "DELETE FROM serial_blocks WHERE series = 'boards' AND start_code = (SELECT MIN(start_code) FROM"
          " serial_blocks WHERE series = 'boards')"})
        ASSERT_TRUE(db.Execute(edit)) << edit;

    const auto check = [](ProductionStore& s, CountedByHand expected) {
        for (const std::optional<std::string>& since :
             {std::optional<std::string>{}, std::optional<std::string>{"2026-12-13T08:00:00Z"},
              std::optional<std::string>{"2026-12-13T07:29:59Z"},
              std::optional<std::string>{"2026-12-14T00:00:00Z"}}) {
            const std::string label = since.value_or("always");
            auto whole = s.Yields(since);
            ASSERT_TRUE(whole) << whole.error().message;
            EXPECT_EQ(Shown(*whole), Shown(expected.Yields(since, {}, false))) << label;
            if (!since) continue;
            // Whole hours, half and quarter hours, and a cut the counts cannot split.
            for (const std::vector<int>& cuts :
                 {std::vector<int>{}, std::vector<int>{30}, std::vector<int>{45}, std::vector<int>{15, 45},
                  std::vector<int>{20}}) {
                auto hourly = s.YieldByHour(*since, cuts);
                ASSERT_TRUE(hourly) << hourly.error().message;
                EXPECT_EQ(Shown(*hourly), Shown(expected.Yields(since, cuts, true)))
                    << label << " cut at " << (cuts.empty() ? 0 : cuts.front());
            }
        }
        auto series = s.Series();
        ASSERT_TRUE(series) << series.error().message;
        std::map<std::string, std::vector<int64_t>> totals;
        for (const SeriesSummary& t : *series)
            totals[t.series] = {t.blocks, t.reserved, t.issued, t.used, t.voided, t.gap};
        EXPECT_EQ(totals, expected.Series());
    };
    check(store, CountedByHand(db));

    // A store from before the counts gets them from its rows.
    UndoSchemaAfter(5);
    byHand_.reset();
    ProductionStore migrated = OpenStore();
    check(migrated, CountedByHand(ByHand()));
}

TEST_P(StoreTest, TheOldLedgerIsImportedOnce) {
    ProductionStore store = OpenStore();
    const std::string ledger = R"({"next": 300, "blocks": [
        {"burner": "usb:A", "burnerId": "00001002", "start": 100, "count": 100, "step": 1, "time": "t1"},
        {"burner": "usb:B", "burnerId": null, "start": 200, "count": 50, "step": 2, "time": "t2"}]})";
    auto imported = store.ImportLedger(ledger, "default", "station-1");
    ASSERT_TRUE(imported) << imported.error().message;
    EXPECT_EQ(*imported, 2u);
    auto blocks = store.Blocks(std::nullopt);
    ASSERT_TRUE(blocks);
    EXPECT_EQ((*blocks)[0].burnerId, 0x1002u);
    EXPECT_EQ((*blocks)[1].state, kBlockIssued);
    auto next = store.DrawBlocks(Draw(10, 1, 1));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->front().start, 300u);

    auto twice = store.ImportLedger(ledger, "default", "station-1");
    ASSERT_FALSE(twice);
    EXPECT_NE(twice.error().message.find("nothing was imported"), std::string::npos);
    for (std::string_view bad :
         {"[]", "{\"blocks\": [{\"start\": -1, \"count\": 1, \"step\": 1}]}",
          "{\"blocks\": [{\"start\": 4294967295, \"count\": 2, \"step\": 1}]}", "not json"})
        EXPECT_FALSE(store.ImportLedger(bad, "fresh", "s")) << bad;
}

TEST_P(StoreTest, AStoreOfANewerVersionIsRefusedAndLeftAlone) {
    { ProductionStore store = OpenStore(); }
    {
        ProductionStore store = OpenStore();
        ASSERT_TRUE(ByHand().Execute("UPDATE tovrin_store SET value = '7' WHERE name = 'schema_version'"));
    }
    auto refused = ProductionStore::Open(location_);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("newer Tovrin (schema version 7"), std::string::npos)
        << refused.error().message;
}

// A store left at the first schema (made here by undoing the later
// migrations) is read-only refused, then brought forward with its blocks kept.
TEST_P(StoreTest, AStoreOfTheFirstVersionIsMigratedForward) {
    int64_t drawnId = 0;
    {
        ProductionStore store = OpenStore();
        auto drawn = store.DrawBlocks(Draw(10, 1, 1, "default", 0x2000));
        ASSERT_TRUE(drawn);
        drawnId = (*drawn)[0].id;
        UndoSchemaAfter(1);
    }
    auto reader = ProductionStore::Open(location_, ProductionStore::Access::ReadOnly);
    ASSERT_FALSE(reader);
    EXPECT_NE(reader.error().message.find("schema version 1 needs migrating"), std::string::npos)
        << reader.error().message;

    ProductionStore store = OpenStore();
    auto version = ByHand().Query("SELECT value FROM tovrin_store WHERE name = 'schema_version'");
    ASSERT_TRUE(version && version->size() == 1);
    EXPECT_EQ(std::get<std::string>(version->front().at(0)), std::to_string(kSchemaVersion));
    auto trace = store.TraceCode(0x2000 + 9, std::nullopt);
    ASSERT_TRUE(trace && trace->size() == 1);
    EXPECT_EQ(trace->front().block.id, drawnId);
}

// A store of the second schema (its time index on the time alone) is
// brought forward: the index widened, every record kept.
TEST_P(StoreTest, AStoreOfTheSecondVersionIsMigratedForward) {
    {
        ProductionStore store = OpenStore();
        OperationRecord record = Record(true, "sim:1");
        record.station = "station-1";
        ASSERT_TRUE(store.RecordOperation(record));
        UndoSchemaAfter(2);
    }
    byHand_.reset();
    auto reader = ProductionStore::Open(location_, ProductionStore::Access::ReadOnly);
    ASSERT_FALSE(reader);
    EXPECT_NE(reader.error().message.find("schema version 2 needs migrating"), std::string::npos)
        << reader.error().message;

    ProductionStore store = OpenStore();
    auto version = ByHand().Query("SELECT value FROM tovrin_store WHERE name = 'schema_version'");
    ASSERT_TRUE(version && version->size() == 1);
    EXPECT_EQ(std::get<std::string>(version->front().at(0)), std::to_string(kSchemaVersion));
    auto index =
        ByHand().Query(GetParam() == Engine::Sqlite
                           ? "SELECT sql FROM sqlite_master WHERE name = 'operations_by_time'"
                           : "SELECT indexdef FROM pg_indexes WHERE indexname = 'operations_by_time'");
    ASSERT_TRUE(index && index->size() == 1);
    EXPECT_NE(std::get<std::string>(index->front().at(0)).find("recorded, station, outcome"),
              std::string::npos);
    OperationFilter since;
    since.since = "2026-12-13T00:00:00Z";
    auto listed = store.Operations(since);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front().burner, "sim:1");
}

// A store of the second schema, as stores in the field are: its records
// have no id and keep none; new records are delivered once however often
// they are sent.
TEST_P(StoreTest, AStoreOfTheSecondVersionTakesRecordIdsAndStoresEachOnce) {
    int64_t blockId = 0;
    {
        ProductionStore store = OpenStore();
        auto drawn = store.DrawBlocks(Draw(10, 1, 2, "default", 0x3000));
        ASSERT_TRUE(drawn);
        blockId = (*drawn)[0].id;
        OperationRecord old;
        old.station = "station-1";
        old.time = "2026-12-01T10:00:00Z";
        old.operation = "checksum";
        ASSERT_TRUE(store.RecordOperation(old));
        UndoSchemaAfter(2);
    }
    byHand_.reset();
    ProductionStore store = OpenStore();
    auto version = ByHand().Query("SELECT value FROM tovrin_store WHERE name = 'schema_version'");
    ASSERT_TRUE(version && version->size() == 1);
    EXPECT_EQ(std::get<std::string>(version->front().at(0)), std::to_string(kSchemaVersion));

    OperationRecord record;
    record.station = "station-1";
    record.time = "2026-12-02T10:00:00Z";
    record.operation = "download";
    record.ok = true;
    record.blockId = blockId;
    record.recordId = NewRecordId();
    OperationRecord unknown = record;
    unknown.ok = false;
    unknown.outcomeUnknown = true;
    unknown.blockId = blockId + 1;
    unknown.recordId = NewRecordId();
    const std::vector<OperationRecord> gang{record, unknown};
    ASSERT_TRUE(store.RecordOutcomes(gang));
    // Sent again, as after a crash between the store's commit and the
    // journal's: nothing changes, and the blocks are not touched twice.
    ASSERT_TRUE(store.RecordOutcomes(gang));

    auto all = store.Operations({});
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ(all->back().recordId, "");  // the old record
    EXPECT_EQ((*all)[0].recordId, unknown.recordId);
    EXPECT_TRUE((*all)[0].outcomeUnknown);
    EXPECT_EQ(OutcomeOf((*all)[0]), kOutcomeUnknown);
    auto blocks = store.Blocks(std::string("default"));
    ASSERT_TRUE(blocks && blocks->size() == 2);
    // An unknown outcome may have put the codes on a chip: never void.
    for (const SerialBlock& block : *blocks) EXPECT_EQ(block.state, kBlockIssued) << block.id;

    // A record whose block the store does not know is refused whole.
    OperationRecord stray = record;
    stray.recordId = NewRecordId();
    stray.blockId = blockId + 100;
    EXPECT_FALSE(store.RecordOutcomes(std::span(&stray, 1)));
    auto after = store.Operations({});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size(), 3u);
}

// What the line view shows of a station: the records it last said were
// waiting, since when it has been silent, and the blocks it holds.
TEST_P(StoreTest, StationsShowWaitingRecordsSilenceAndReserves) {
    ProductionStore store = OpenStore();
    DrawRequest held = Draw(25, 1, 3, "default", 0x4000);
    held.state = std::string(kBlockHeld);
    ASSERT_TRUE(store.DrawBlocks(held));
    OperationRecord record;
    record.station = "station-1";
    record.time = "2026-12-02T10:00:00Z";
    record.operation = "download";
    record.recordId = NewRecordId();
    ASSERT_TRUE(store.RecordOutcomes(std::span(&record, 1)));
    OperationRecord other = record;
    other.station = "station-2";
    other.recordId = NewRecordId();
    ASSERT_TRUE(store.RecordOutcomes(std::span(&other, 1)));
    ASSERT_TRUE(store.NoteStationContact("station-1", 7));
    ASSERT_TRUE(store.NoteStationContact("station-2", 0));
    // station-2 last spoke long ago.
    ASSERT_TRUE(
        ByHand().Execute("UPDATE station_contacts SET contact = '2026-01-01T00:00:00Z'"
                         " WHERE station = 'station-2'"));

    auto list = store.Stations("2026-01-01T00:00:00Z", 10);
    ASSERT_TRUE(list) << list.error().message;
    ASSERT_EQ(list->stations.size(), 2u);
    const StationSummary& one = list->stations[0];
    EXPECT_EQ(one.waiting, 7);
    EXPECT_FALSE(one.offlineSince);
    ASSERT_EQ(one.reserves.size(), 1u);
    EXPECT_EQ(one.reserves[0].series, "default");
    EXPECT_EQ(one.reserves[0].blocks, 3);
    EXPECT_EQ(one.reserves[0].codesLeft, 75);
    const StationSummary& two = list->stations[1];
    EXPECT_EQ(two.waiting, 0);
    EXPECT_EQ(two.offlineSince, "2026-01-01T00:00:00Z");
    EXPECT_TRUE(two.reserves.empty());

    // A held block is settled by its record like a reserved one, and its
    // codes stay out of every later draw.
    auto blocks = store.Blocks(std::string("default"));
    ASSERT_TRUE(blocks && blocks->size() == 3);
    OperationRecord fromReserve = record;
    fromReserve.recordId = NewRecordId();
    fromReserve.ok = true;
    fromReserve.blockId = blocks->front().id;
    ASSERT_TRUE(store.RecordOutcomes(std::span(&fromReserve, 1)));
    auto next = store.DrawBlocks(Draw(10, 1, 1));
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)[0].start, 0x4000u + 75);
    auto after = store.Blocks(std::string("default"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->front().state, kBlockIssued);
    auto overlaps = store.Overlaps();
    ASSERT_TRUE(overlaps);
    EXPECT_TRUE(overlaps->empty());
}

TEST_P(StoreTest, AnotherProgramsDatabaseIsRefused) {
    {
        auto database = GetParam() == Engine::Sqlite
                            ? OpenSqliteDatabase(location_.target, location_.display, false)
                            : Result<std::unique_ptr<SqlDatabase>>(Error{"unused"});
        if (GetParam() == Engine::Postgres) {
            ProductionStore store = OpenStore();
            ASSERT_TRUE(ByHand().Execute("DROP TABLE tovrin_store"));
        } else {
            ASSERT_TRUE(database);
            ASSERT_TRUE((*database)->Execute("CREATE TABLE invoices (id INTEGER)"));
        }
    }
    auto refused = ProductionStore::Open(location_);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("not a Tovrin production store"), std::string::npos)
        << refused.error().message;
}

TEST_P(StoreTest, ConcurrentDrawersNeverOverlap) {
    { ProductionStore store = OpenStore(); }
    constexpr int kProcesses = 20, kDraws = 5, kGang = 3;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
            auto store = ProductionStore::Open(location_);
            if (!store) ::_exit(3);
            for (int d = 0; d < kDraws; ++d)
                if (!store->DrawBlocks(Draw(7, 3, kGang, "default", 0))) ::_exit(4);
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ProductionStore store = OpenStore();
    auto blocks = store.Blocks(std::nullopt);
    ASSERT_TRUE(blocks);
    EXPECT_EQ(blocks->size(), std::size_t{kProcesses * kDraws * kGang});
    auto overlaps = store.Overlaps();
    ASSERT_TRUE(overlaps);
    EXPECT_TRUE(overlaps->empty());
}

TEST_P(StoreTest, DrawersKilledMidDrawLeaveAStoreThatOpensWithoutOverlaps) {
    { ProductionStore store = OpenStore(); }
    for (int round = 0; round < 6; ++round) {
        std::vector<pid_t> children;
        for (int p = 0; p < 4; ++p) {
            const pid_t child = ::fork();
            if (child == 0) {
                auto store = ProductionStore::Open(location_);
                if (!store) ::_exit(3);
                for (;;) (void)store->DrawBlocks(Draw(5, 1, 2));
            }
            children.push_back(child);
        }
        ::usleep(static_cast<useconds_t>(30'000 + round * 20'000));
        for (pid_t child : children) ::kill(child, SIGKILL);
        for (pid_t child : children) ::waitpid(child, nullptr, 0);
    }
    ProductionStore store = OpenStore();
    auto overlaps = store.Overlaps();
    ASSERT_TRUE(overlaps) << overlaps.error().message;
    EXPECT_TRUE(overlaps->empty());
    auto blocks = store.Blocks(std::nullopt);
    ASSERT_TRUE(blocks);
    // The counter is past every block a killed drawer committed.
    auto next = store.DrawBlocks(Draw(5, 1, 1));
    ASSERT_TRUE(next);
    for (const SerialBlock& block : *blocks) EXPECT_GT(next->front().start, block.Last());
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

// Stores written by earlier builds hold texts that went through the log's
// JSON with bad bytes replaced; a text stored now must come out the same.
TEST(StoreTextTest, BadBytesBecomeTheReplacementCharacterExactlyAsInTheLog) {
    const auto asTheLogWritesIt = [](const std::string& text) {
        const std::string quoted =
            nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return nlohmann::json::parse(quoted).get<std::string>();
    };
    const std::string cases[] = {
        "plain ASCII",
        "\xE4\xB8\xAD\xE6\x96\x87",      // valid three-byte characters
        "Q3L88\xB0\xA1",                 // GBK bytes
        "\xC0\xAF\xE0\x80\xAF",          // overlong forms
        "\xED\xA0\x80x",                 // a surrogate
        "\xF4\x90\x80\x80\xF0\x9F\x98",  // past U+10FFFF, then cut short at the end
        "\xE4\xB8x\xE4",                 // cut short in the middle and at the end
        "\x80\xBF\xFE\xFF",              // lone continuation bytes and bytes never used
        std::string("nul\0inside", 10),
    };
    for (const std::string& text : cases) EXPECT_EQ(AsUtf8(text), asTheLogWritesIt(text)) << text;
}

TEST(SqliteStoreTest, FilesThatAreNotAWritableStoreAreRefusedWithTheirReason) {
    TempDirectory folder;
    const auto text = folder.Write("notes.txt", std::string(4096, 'x'));
    auto notSqlite = ProductionStore::Open(*ParseStoreLocation(text.string()));
    ASSERT_FALSE(notSqlite);
    EXPECT_NE(notSqlite.error().message.find("not a database"), std::string::npos)
        << notSqlite.error().message;
    EXPECT_NE(notSqlite.error().message.find(text.string()), std::string::npos);

    auto missingFolder =
        ProductionStore::Open(*ParseStoreLocation((folder / "no/such/production.db").string()));
    ASSERT_FALSE(missingFolder);

    const auto db = folder / "production.db";
    { ASSERT_TRUE(ProductionStore::Open(*ParseStoreLocation(db.string()))); }
    auto readOnly =
        ProductionStore::Open(*ParseStoreLocation(db.string()), ProductionStore::Access::ReadOnly);
    ASSERT_TRUE(readOnly) << readOnly.error().message;
    EXPECT_FALSE(readOnly->DrawBlocks(DrawRequest{"default", 0, 1, 1, "s", {{"b", std::nullopt}}}));
}

std::string FileBytes(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = testing::ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

// Runs `open` in a child and gives its exit status, or -1 when it had not
// finished after ten seconds (it was killed).
int InChild(const std::function<int()>& open) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(open());
    for (int waited = 0; waited < 1000; ++waited) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        ::usleep(10'000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return -1;
}

// Another program's database (in its own rollback-journal mode) is refused
// by a writer before anything is written: not even the switch to WAL.
TEST(SqliteStoreTest, AForeignDatabaseIsRefusedUntouched) {
    const struct {
        const char* what;
        std::vector<std::string> sql;
        const char* says;
    } cases[] = {
        {"another program's tables", {"CREATE TABLE invoices (id INTEGER)"}, "not a Tovrin production store"},
        {"a newer Tovrin's store",
         {"CREATE TABLE tovrin_store (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
          "INSERT INTO tovrin_store VALUES ('application', 'tovrin'), ('schema_version', '99')"},
         "written by a newer Tovrin"},
    };
    for (const auto& c : cases) {
        TempDirectory folder;
        const auto path = folder / "theirs.db";
        {
            auto database = OpenSqliteDatabase(path.string(), "theirs", false);
            ASSERT_TRUE(database);
            ASSERT_TRUE((*database)->Query("PRAGMA journal_mode=DELETE"));
            for (const std::string& statement : c.sql) ASSERT_TRUE((*database)->Execute(statement)) << c.what;
        }
        const auto sideFiles = [&] {
            std::vector<std::string> found;
            for (const char* suffix : {"-wal", "-shm", "-journal"})
                if (std::filesystem::exists(path.string() + suffix)) found.push_back(suffix);
            return found;
        };
        ASSERT_EQ(sideFiles(), std::vector<std::string>{}) << c.what;
        const std::string before = FileBytes(path);

        auto refused = ProductionStore::Open(*ParseStoreLocation(path.string()));
        ASSERT_FALSE(refused) << c.what;
        EXPECT_NE(refused.error().message.find(c.says), std::string::npos) << refused.error().message;
        EXPECT_EQ(FileBytes(path), before) << c.what;
        EXPECT_EQ(sideFiles(), std::vector<std::string>{}) << c.what;
    }
}

// A FIFO would hold the open until a writer came; a link or a folder is no
// store either. Readers and writers refuse each at once, naming what it is.
TEST(SqliteStoreTest, AnythingButARegularFileIsRefusedBeforeItIsOpened) {
    TempDirectory folder;
    const auto fifo = folder / "store.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto real = folder / "real.db";
    { ASSERT_TRUE(ProductionStore::Open(*ParseStoreLocation(real.string()))); }
    const auto link = folder / "link.db";
    std::filesystem::create_symlink(real, link);
    const auto directory = folder / "store.d";
    std::filesystem::create_directory(directory);
    const struct {
        std::filesystem::path path;
        const char* says;
    } cases[] = {{fifo, "a FIFO"}, {link, "a symbolic link"}, {directory, "a folder"}};
    for (const auto& c : cases) {
        for (auto access : {ProductionStore::Access::ReadOnly, ProductionStore::Access::ReadWrite}) {
            // 1: refused with the reason, 2: refused with another, 3: opened.
            const int outcome = InChild([&] {
                auto opened = ProductionStore::Open(*ParseStoreLocation(c.path.string()), access);
                if (opened) return 3;
                const std::string& message = opened.error().message;
                return message.find(c.says) != std::string::npos &&
                               message.find("not a regular file") != std::string::npos
                           ? 1
                           : 2;
            });
            EXPECT_EQ(outcome, 1) << c.path
                                  << (access == ProductionStore::Access::ReadOnly ? " read" : " write")
                                  << " (-1: still waiting after ten seconds)";
        }
    }
}

// A store on a read-only mount (root ignores permission bits, a mount does
// not): every reader opens it, whether or not the station left its
// write-ahead log and index beside it.
TEST(SqliteStoreTest, AReaderReadsAStoreItCannotWriteBeside) {
    enum class Beside { Nothing, LogAndIndex, LogWithoutIndex };
    const struct {
        const char* what;
        Beside beside;
        bool reads;
    } cases[] = {
        {"the store alone", Beside::Nothing, true},
        {"its log and index", Beside::LogAndIndex, true},
        {"a log of its own without the index", Beside::LogWithoutIndex, false},
    };
    for (const auto& c : cases) {
        TempDirectory folder;
        const auto path = (folder / "ro" / "production.db");
        std::filesystem::create_directories(path.parent_path());
        const StoreLocation location = *ParseStoreLocation(path.string());
        {
            auto store = ProductionStore::Open(location);
            ASSERT_TRUE(store) << store.error().message;
            ASSERT_TRUE(store->DrawBlocks(DrawRequest{"default", 0, 5, 1, "s", {{"b", std::nullopt}}}));
            if (c.beside == Beside::Nothing) {
                auto byHand = testing::OpenStoreDatabase(location);
                ASSERT_TRUE(byHand && (*byHand)->Query("PRAGMA wal_checkpoint(TRUNCATE)"));
            }
        }
        ASSERT_TRUE(std::filesystem::exists(path.string() + "-wal"));
        if (c.beside != Beside::LogAndIndex) std::filesystem::remove(path.string() + "-shm");
        if (c.beside == Beside::Nothing) std::filesystem::remove(path.string() + "-wal");

        // 0: read the block, 1: refused with the reason, 2: other failure,
        // 77: no private read-only mount could be made.
        const std::string folderText = path.parent_path().string();
        const int outcome = InChild([&] {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(folderText.c_str(), folderText.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, folderText.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return 77;
            if (::access(folderText.c_str(), W_OK) == 0) return 77;
            auto store = ProductionStore::Open(location, ProductionStore::Access::ReadOnly);
            if (!store) return store.error().message.find("write-ahead log") != std::string::npos ? 1 : 2;
            auto blocks = store->Blocks(std::nullopt);
            return blocks && blocks->size() == 1 && blocks->front().count == 5 ? 0 : 2;
        });
        if (outcome == 77)
            GTEST_SKIP() << "NOT TESTED: this process may not make a private read-only bind mount";
        EXPECT_EQ(outcome, c.reads ? 0 : 1) << c.what;
    }
}

// A server of the test's own, to stop, restart or freeze, and a store on
// it that has drawn its first block.
class PostgresPrivateServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Uri()) GTEST_SKIP() << server.Why();
    }
    // The URI's query may add settings, as a site's may.
    std::optional<ProductionStore> OpenAndDraw(const std::string& settings = "") {
        const std::string& uri = *server.Uri();
        auto store = ProductionStore::Open(*ParseStoreLocation(
            settings.empty() ? uri : uri + (uri.find('?') == std::string::npos ? "?" : "&") + settings));
        if (!store) {
            ADD_FAILURE() << store.error().message;
            return std::nullopt;
        }
        if (auto drawn = store->DrawBlocks(request); !drawn) {
            ADD_FAILURE() << drawn.error().message;
            return std::nullopt;
        }
        return std::move(*store);
    }

    testing::PostgresTestServer server;
    DrawRequest request{"default", 0, 10, 1, "s", {{"b", std::nullopt}}};
};

TEST_F(PostgresPrivateServerTest, AServerThatGoesAwayFailsTheDrawAndComesBack) {
    auto store = OpenAndDraw();
    ASSERT_TRUE(store);
    ASSERT_TRUE(server.Stop());
    auto down = store->DrawBlocks(request);
    ASSERT_FALSE(down);
    EXPECT_NE(down.error().message.find("postgresql://"), std::string::npos) << down.error().message;
    ASSERT_TRUE(server.Start());
    auto back = store->DrawBlocks(request);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back->front().start, 10u);
}

TEST_F(PostgresPrivateServerTest, AnIdleConnectionToARestartedServerIsMadeAgainAtItsNextStatement) {
    auto store = OpenAndDraw();
    ASSERT_TRUE(store);
    ASSERT_TRUE(server.Stop());
    ASSERT_TRUE(server.Start());
    auto again = store->DrawBlocks(request);
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(again->front().start, 10u);

    // A reader stays a reader on its new session.
    auto reader =
        ProductionStore::Open(*ParseStoreLocation(*server.Uri()), ProductionStore::Access::ReadOnly);
    ASSERT_TRUE(reader) << reader.error().message;
    ASSERT_TRUE(server.Stop());
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(reader->Blocks(std::nullopt));
    EXPECT_FALSE(reader->DrawBlocks(request));
}

TEST_F(PostgresPrivateServerTest, AFrozenServerFailsAStatementWithinItsTimeOut) {
    // The URI sets the time-out, as a site may.
    auto store = OpenAndDraw("options=-c%20statement_timeout%3D1000");
    ASSERT_TRUE(store);
    // The store's own session: the one other client of the test's database.
    auto byHand = testing::OpenStoreDatabase(*ParseStoreLocation(*server.Uri()));
    ASSERT_TRUE(byHand) << byHand.error().message;
    auto backend = (*byHand)->Query(
        "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()"
        " AND backend_type = 'client backend'");
    ASSERT_TRUE(backend && !backend->empty());
    const pid_t pid = static_cast<pid_t>(*AsInteger(backend->front().at(0)));

    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    const auto started = std::chrono::steady_clock::now();
    auto frozen = store->DrawBlocks(request);
    const auto waited = std::chrono::steady_clock::now() - started;
    kill(pid, SIGCONT);
    ASSERT_FALSE(frozen);
    EXPECT_NE(frozen.error().message.find("no answer"), std::string::npos) << frozen.error().message;
    EXPECT_LT(waited, std::chrono::seconds(20));

    auto thawed = store->DrawBlocks(request);
    ASSERT_TRUE(thawed) << thawed.error().message;
    EXPECT_EQ(thawed->front().start, 10u);
}

// A migration reads every row once, which on a large store takes longer
// than any question may: a schema change lifts the statement time-out, and
// only for itself.
TEST(PostgresStoreTest, ASchemaChangeAloneRunsWithoutTheStatementTimeOut) {
    std::string why;
    auto server = testing::PostgresTestServer::SharedUri(why);
    if (!server) GTEST_SKIP() << why;
    auto uri = testing::FreshDatabase(*server, "schema_change_time", why);
    ASSERT_TRUE(uri) << why;
    const std::string shortTimeOut =
        *uri + (uri->find('?') == std::string::npos ? "?" : "&") + "options=-c%20statement_timeout%3D200";
    auto opened = OpenPostgresDatabase(shortTimeOut, "postgresql://test", false);
    ASSERT_TRUE(opened) << opened.error().message;
    SqlDatabase& db = **opened;
    const std::string longer = "SELECT pg_sleep(0.6)";
    EXPECT_FALSE(db.Query(longer));
    ASSERT_TRUE(db.BeginSchemaChange());
    auto slept = db.Query(longer);
    EXPECT_TRUE(slept) << slept.error().message;
    ASSERT_TRUE(db.Commit());
    EXPECT_FALSE(db.Query(longer));
}

TEST(PostgresStoreTest, AnUnreachableServerFailsWithinTheConnectTimeout) {
    TempDirectory folder;
    const auto started = std::chrono::steady_clock::now();
    auto store = ProductionStore::Open(
        *ParseStoreLocation("postgresql:///tovrin?host=" + folder.path().string() + "&user=nobody"));
    ASSERT_FALSE(store);
    EXPECT_NE(store.error().message.find("postgresql:///tovrin"), std::string::npos) << store.error().message;
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::seconds(kDefaultConnectTimeoutSeconds + 5));
}

TEST(StoreLocationTest, NamesTheEngineAndNeverShowsAPassword) {
    struct Case {
        std::string_view text;
        StoreLocation::Engine engine;
        std::string_view target;
        std::string_view display;
    };
    using E = StoreLocation::Engine;
    const Case cases[] = {
        {"line.db", E::Sqlite, "line.db", "sqlite:line.db"},
        {"sqlite:/var/lib/line.db", E::Sqlite, "/var/lib/line.db", "sqlite:/var/lib/line.db"},
        {"postgresql://line-db/tovrin", E::Postgres, "postgresql://line-db/tovrin",
         "postgresql://line-db/tovrin"},
        {"postgres://op:s3cret@line-db:5432/tovrin", E::Postgres, "postgres://op:s3cret@line-db:5432/tovrin",
         "postgres://op@line-db:5432/tovrin"},
        {"postgresql://line-db/tovrin?password=s3cret&sslmode=require", E::Postgres,
         "postgresql://line-db/tovrin?password=s3cret&sslmode=require",
         "postgresql://line-db/tovrin?sslmode=require"},
        {"postgresql://op:p%40ss@db/tovrin?password=x", E::Postgres,
         "postgresql://op:p%40ss@db/tovrin?password=x", "postgresql://op@db/tovrin"},
    };
    for (const Case& c : cases) {
        auto location = ParseStoreLocation(c.text);
        ASSERT_TRUE(location) << c.text;
        EXPECT_EQ(location->engine, c.engine) << c.text;
        EXPECT_EQ(location->target, c.target) << c.text;
        EXPECT_EQ(location->display, c.display) << c.text;
    }
    EXPECT_FALSE(ParseStoreLocation(""));
    EXPECT_FALSE(ParseStoreLocation("sqlite:"));
}

TEST(StoreLocationTest, PasswordsLeaveTheProcessCommandLine) {
    std::string program = "tovrin-cli", store = "--store", uri = "postgresql://op:s3cret@db/tovrin",
                joined = "--store=postgres://op:pw@db/t?password=x", plain = "sqlite:op:pw@line.db";
    char* argv[] = {program.data(), store.data(), uri.data(), joined.data(), plain.data()};
    HidePasswordsInArguments(5, argv);
    EXPECT_STREQ(argv[2], "postgresql://op@db/tovrin");
    EXPECT_STREQ(argv[3], "--store=postgres://op@db/t");
    EXPECT_STREQ(argv[4], "sqlite:op:pw@line.db");  // a file name is not a URI
    EXPECT_EQ(uri.find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace tovrin::production::store

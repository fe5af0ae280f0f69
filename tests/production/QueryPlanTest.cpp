// Every question the readers ask (history, yields, trace, serials, the line
// view) is answered from an index, never by reading a whole table: the
// planner's own words for a full scan fail the test on either engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "production/store/LineQueries.h"
#include "production/store/Operations.h"
#include "production/store/ProductionStore.h"
#include "production/store/SeriesBlocks.h"
#include "tests/postgres/PostgresTestServer.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::production::store {
namespace {

enum class Engine { Sqlite, Postgres };

// Passes every statement on to the store's database and keeps its text.
class RecordingDatabase final : public SqlDatabase {
public:
    explicit RecordingDatabase(SqlDatabase& inner) : inner_(inner) {}
    Status Each(std::string_view sql, const SqlParams& params,
                const std::function<bool(const SqlRow&)>& visit) override {
        statements.push_back({std::string(sql), params});
        return inner_.Each(sql, params, visit);
    }
    Status BeginWrite() override { return inner_.BeginWrite(); }
    Status BeginSchemaChange() override { return inner_.BeginSchemaChange(); }
    Status Commit() override { return inner_.Commit(); }
    Status BeginUnsyncedWrite() override { return inner_.BeginUnsyncedWrite(); }
    void Rollback() override { inner_.Rollback(); }
    Result<std::vector<std::string>> TableNames() override { return inner_.TableNames(); }
    std::string_view RowIdColumn() const override { return inner_.RowIdColumn(); }
    std::vector<std::string> RowTrigger(std::string_view name, std::string_view event, std::string_view table,
                                        std::string_view body) const override {
        return inner_.RowTrigger(name, event, table, body);
    }
    std::vector<std::string> DropTrigger(std::string_view name) const override {
        return inner_.DropTrigger(name);
    }
    const std::string& Display() const override { return inner_.Display(); }

    struct Statement {
        std::string sql;
        SqlParams params;
    };
    std::vector<Statement> statements;

protected:
    Result<std::vector<SqlRow>> Run(std::string_view sql, const SqlParams& params) override {
        statements.push_back({std::string(sql), params});
        return inner_.Query(sql, params);
    }

private:
    SqlDatabase& inner_;
};

// One question, and whether its answer is the whole table by definition
// (every series' totals, the overlap check over all blocks, a count), where
// reading it all is the work asked for.
struct Question {
    std::string name;
    std::function<bool(SqlDatabase&)> ask;
    bool wholeTable = false;
};

std::vector<Question> Questions() {
    const std::string since = "2026-12-13T00:00:00Z";
    const auto operations = [](OperationFilter filter) {
        return [filter](SqlDatabase& db) { return Operations(db, filter).ok(); };
    };
    OperationFilter period, periodAtStation, station, page, newer, window, chipInPeriod, stationsNextPage;
    period.since = since;
    periodAtStation.since = since, periodAtStation.station = "station-1";
    station.station = "station-1";
    page.before = 100;
    newer.after = 2;
    window.since = since, window.until = "2026-12-14T00:00:00Z";
    chipInPeriod.since = since, chipInPeriod.chip = "QV2008";
    stationsNextPage = periodAtStation, stationsNextPage.before = 5;
    return {
        {"history --since", operations(period)},
        {"history --since --station", operations(periodAtStation)},
        {"history --station", operations(station)},
        {"history and operations?limit", operations(OperationFilter{})},
        {"operations?before", operations(page)},
        {"events after an id", operations(newer)},
        {"operations?since&until", operations(window)},
        {"operations?chip&since", operations(chipInPeriod)},
        {"operations.csv?station&since, a later page", operations(stationsNextPage)},
        {"yields since", [since](SqlDatabase& db) { return Yields(db, since).ok(); }},
        {"yields by hour", [since](SqlDatabase& db) { return YieldsByHour(db, since, {}).ok(); }},
        {"yields by hours cut at two minutes",
         [since](SqlDatabase& db) {
             return YieldsByHour(db, since, std::vector<int>{15, 45}).ok();
         }},
        {"trace", [](SqlDatabase& db) { return BlocksHolding(db, 0x1003, std::nullopt).ok(); }},
        {"trace --series", [](SqlDatabase& db) { return BlocksHolding(db, 0x1003, "default").ok(); }},
        {"trace's operation", [](SqlDatabase& db) { return LatestOfBlock(db, 1).ok(); }},
        {"serials", [](SqlDatabase& db) { return Blocks(db, std::nullopt).ok(); }},
        {"serials --series", [](SqlDatabase& db) { return Blocks(db, "default").ok(); }},
        {"serials --series: widths", [](SqlDatabase& db) { return BlockExtentOf(db, "default").ok(); }},
        {"store export",
         [](SqlDatabase& db) {
             return ForEachOperation(db, [](const OperationRecord&) { return true; }).ok();
         }},
        {"line view stations", [since](SqlDatabase& db) { return Stations(db, since, 50).ok(); }},
        {"alarm watch", [since](SqlDatabase& db) { return RecentWorks(db, since, 50).ok(); }},
        {"line view newest id", [](SqlDatabase& db) { return NewestOperationId(db).ok(); }},
        {"serials check: count", [](SqlDatabase& db) { return BlockCount(db).ok(); }, true},
        {"serials check: overlaps", [](SqlDatabase& db) { return Overlaps(db).ok(); }, true},
        {"serials: widths", [](SqlDatabase& db) { return BlockExtentOf(db, std::nullopt).ok(); }, true},
        {"line view series", [](SqlDatabase& db) { return Series(db).ok(); }, true},
    };
}

class QueryPlanTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::Sqlite) {
            location_ = *ParseStoreLocation((folder_.path() / "production.db").string());
        } else {
            std::string why;
            auto server = testing::PostgresTestServer::SharedUri(why);
            if (!server) GTEST_SKIP() << why;
            auto uri = testing::FreshDatabase(*server, "query_plans", why);
            ASSERT_TRUE(uri) << why;
            location_ = *ParseStoreLocation(*uri);
        }
        auto store = ProductionStore::Open(location_);
        ASSERT_TRUE(store) << store.error().message;
        Fill(*store);
    }

    // A few stations' records and blocks, so that every table has rows.
    static void Fill(ProductionStore& store) {
        DrawRequest draw;
        draw.count = 10;
        draw.station = "station-1";
        for (int burner = 0; burner < 4; ++burner)
            draw.burners.push_back({"sim:" + std::to_string(burner), {}});
        auto drawn = store.DrawBlocks(draw);
        ASSERT_TRUE(drawn) << drawn.error().message;
        std::vector<OperationRecord> records;
        for (std::size_t i = 0; i < drawn->size(); ++i) {
            OperationRecord r;
            r.time = "2026-12-13T0" + std::to_string(i) + ":00:00Z";
            r.station = "station-" + std::to_string(i % 2 + 1);
            r.operation = "download";
            r.burner = (*drawn)[i].burner;
            r.ok = i % 3 != 0;
            r.blockId = (*drawn)[i].id;
            records.push_back(r);
        }
        ASSERT_TRUE(store.RecordOutcomes(records));
    }

    // The plan's text, one line per step.
    std::string Plan(SqlDatabase& db, const RecordingDatabase::Statement& statement) {
        const bool sqlite = GetParam() == Engine::Sqlite;
        auto rows = db.Query((sqlite ? "EXPLAIN QUERY PLAN " : "EXPLAIN ") + statement.sql, statement.params);
        EXPECT_TRUE(rows) << statement.sql << ": " << (rows ? "" : rows.error().message);
        std::string plan;
        if (!rows) return plan;
        for (const SqlRow& row : *rows) plan += AsText(row.at(sqlite ? 3 : 0)).value_or("") + "\n";
        return plan;
    }

    testing::TempDirectory folder_;
    StoreLocation location_;
};

// SQLite's "SCAN t" reads every row of t, in the table's order or an
// index's ("SCAN t USING INDEX i" walks all of i); only a walk of the ids in
// order that stops at a LIMIT, with no condition to skip rows and nothing
// to sort, reads just the rows it hands over.
bool SqliteFullScan(const std::string& plan, const std::string& sql) {
    const bool walksIdsToALimit =
        sql.find(" WHERE ") == std::string::npos && sql.find(" ORDER BY id") != std::string::npos &&
        sql.find(" LIMIT ") != std::string::npos && plan.find("TEMP B-TREE") == std::string::npos;
    // So does such a walk made a table of its own, whose rows the conditions
    // read afterwards: one of them is allowed.
    int boundedWalks = sql.find("FROM operations ORDER BY id DESC LIMIT ") != std::string::npos ? 1 : 0;
    for (std::size_t at = 0; (at = plan.find("SCAN ", at)) != std::string::npos; at += 5) {
        const std::string step = plan.substr(at, plan.find('\n', at) - at);
        // A common table expression's own rows ("SCAN s") are no table.
        const bool table = step.starts_with("SCAN operations") || step.starts_with("SCAN serial_") ||
                           step.starts_with("SCAN operation_hours");
        if (!table) continue;
        const bool walk = step.find(" USING ") == std::string::npos;
        if (walk && boundedWalks > 0) {
            --boundedWalks;
            continue;
        }
        if (!(walksIdsToALimit && walk)) return true;
    }
    return false;
}

TEST_P(QueryPlanTest, EveryReadersQuestionIsAnsweredFromAnIndex) {
    auto opened = testing::OpenStoreDatabase(location_);
    ASSERT_TRUE(opened) << opened.error().message;
    SqlDatabase& db = **opened;
    // PostgreSQL plans a scan of a small table whatever its indexes; told
    // that scans cost a fortune, it still takes one where no index serves.
    if (GetParam() == Engine::Postgres) {
        ASSERT_TRUE(db.Execute("SET enable_seqscan = off"));
    }
    for (const Question& question : Questions()) {
        RecordingDatabase recording(db);
        ASSERT_TRUE(question.ask(recording)) << question.name;
        ASSERT_FALSE(recording.statements.empty()) << question.name;
        if (question.wholeTable) continue;
        for (const auto& statement : recording.statements) {
            const std::string plan = Plan(db, statement);
            const bool full = GetParam() == Engine::Sqlite ? SqliteFullScan(plan, statement.sql)
                                                           : plan.find("Seq Scan") != std::string::npos;
            EXPECT_FALSE(full) << question.name << " reads a whole table:\n" << statement.sql << "\n" << plan;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryPlanTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace tovrin::production::store

/*
 * Fills a store with synthetic history through SQL run in the database itself: a table of hour
 * prefixes, then operations and their serial blocks generated slice by slice from a recursive
 * number series. Running-count triggers are dropped first and rebuilt last, with the counts
 * computed once from the finished rows. Each statement goes through one helper that turns a failed
 * query into its message, and the first failure ends the fill with that message.
 */
#include "bench/production/BenchStoreFill.h"

#include <algorithm>
#include <ctime>

#include "production/store/RunningCounts.h"

namespace tovrin::bench {
namespace {

namespace store = production::store;

constexpr int64_t kFillSlice = 1'000'000;

// Formats an instant in UTC as %Y-%m-%dT%H; SQL appends the minutes and seconds later.
std::string Hour(std::time_t at) {
    std::tm utc{};
    gmtime_r(&at, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H", &utc);
    return text;
}

// The hour (0 .. kFilledHours - 1) of record n.i: the older records over
// the first 30 days, the last `today` over the final 24 hours.
std::string HourOfRecord(int64_t operations, int64_t today) {
    // With 1,000,000 operations and 32,258 today: older is 967,742 and oldHours 720, so record 1
    // gets hour 0, record 967,742 gets 967,741 * 720 / 967,742 = 719, record 967,743 gets 720 and
    // record 1,000,000 gets 720 + 32,257 * 24 / 32,258 = 743. The `> 0 ? : 1` guards avoid
    // dividing by zero when today is 0 or covers every record.
    const std::string older = std::to_string(operations - today);
    const std::string recent = std::to_string(today > 0 ? today : 1);
    const std::string oldHours = std::to_string(kFilledHours - 24);
    return "CASE WHEN n.i <= " + older + " THEN (n.i - 1) * " + oldHours + " / " +
           std::to_string(operations - today > 0 ? operations - today : 1) + " ELSE " + oldHours +
           " + (n.i - " + older + " - 1) * 24 / " + recent + " END";
}

}  // namespace

std::optional<std::string> FillStore(store::SqlDatabase& db, int64_t operations, int64_t today,
                                     int stations) {
    // Stations are dealt out by record number: with 200 stations, record 201 goes to station-1.
    const std::string station = "'station-' || CAST(n.i % " + std::to_string(stations) + " AS TEXT)";
    auto run = [&](const std::string& sql,
                   const store::SqlParams& params = {}) -> std::optional<std::string> {
        auto done = db.Query(sql, params);
        if (!done) return done.error().message;
        return std::nullopt;
    };
    // The kept counts are made once from the finished fill, as a migration
    // makes them: counted row by row, a bulk fill takes many times longer.
    for (const auto& trigger : store::RunningCountTriggers())
        for (const std::string& statement : db.DropTrigger(trigger.name))
            if (auto failed = run(statement)) return failed;
    // Maps an hour index to its text prefix, so the generated SQL looks up each record's hour
    // instead of formatting times itself.
    if (auto failed = run("CREATE TABLE bench_hours (h BIGINT PRIMARY KEY, prefix TEXT NOT NULL)"))
        return failed;
    if (Status began = db.BeginWrite(); !began) return began.error().message;
    const std::time_t now = std::time(nullptr);
    // Index h lies kFilledHours - 1 - h hours before now: the last index is the current hour,
    // index 0 is 743 hours back. All inserts share one write transaction.
    for (int h = 0; h < kFilledHours; ++h)
        if (auto failed = run("INSERT INTO bench_hours (h, prefix) VALUES ($1, $2)",
                              {int64_t{h}, Hour(now - (kFilledHours - 1 - h) * 3600)}))
            return failed;
    if (Status committed = db.Commit(); !committed) return committed.error().message;
    // The minute is n.i % 60, zero-padded: record 65 gets minute 05, so its time ends :05:00Z.
    const std::string time =
        "(SELECT prefix FROM bench_hours WHERE h = " + HourOfRecord(operations, today) +
        ") || ':' || CASE WHEN n.i % 60 < 10 THEN '0' ELSE '' END || CAST(n.i % 60 AS TEXT) "
        "|| ':00Z'";
    // Blocks start at 4096 and take 100 codes each, so the next free code is 4096 + operations *
    // 100; a single operation's block holds 4096 to 4195 and leaves 4196.
    if (auto failed = run("INSERT INTO serial_series (name, next_start, created) VALUES ('default', " +
                          std::to_string(4096 + operations * 100) + ", '2026-11-01T00:00:00Z')"))
        return failed;
    // In slices: one statement of ten million rows outlasts the longest a
    // client waits for a server's answer.
    for (int64_t first = 1; first <= operations; first += kFillSlice) {
        // With 2,500,000 operations the slices are 1..1,000,000, 1,000,001..2,000,000 and
        // 2,000,001..2,500,000.
        const int64_t last = std::min(operations, first + kFillSlice - 1);
        const std::string numbers = "WITH RECURSIVE n (i) AS (SELECT CAST(" + std::to_string(first) +
                                    " AS BIGINT) UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                    std::to_string(last) + ")";
        // Block id equals record number; every 17th block is void, otherwise every 5th is closed
        // with 60 codes used, and the rest are issued.
        if (auto failed = run(
                numbers +
                " INSERT INTO serial_blocks (id, series, start_code, code_count, step, state, station, "
                "burner, "
                "burner_id, drawn, used, reason, changed) SELECT n.i, 'default', 4096 + (n.i - 1) * 100, "
                "100, 1,"
                " CASE WHEN n.i % 17 = 0 THEN 'void' WHEN n.i % 5 = 0 THEN 'closed' ELSE 'issued' END,"
                " " +
                station + ", 'sim:/run/burner' || CAST(n.i % 4 AS TEXT), n.i % 4, " + time +
                ", CASE WHEN n.i % 17 <> 0 AND n.i % 5 = 0 THEN 60 ELSE NULL END, '', " + time + " FROM n"))
            return failed;
        // Each operation points at the block of its own number and has outcome failed when n.i %
        // 17 = 0, the same records whose blocks are void; every third record is chip QV2008.
        if (auto failed = run(
                numbers +
                " INSERT INTO operations (id, recorded, station, host, user_name, version, operation, chip, "
                "source, source_sha256, image_bytes, qvb_checksum, rom_checksum, flags, rolling_start, "
                "rolling_step, rolling_addresses, burner, burner_id, firmware, outcome, message, packets, "
                "resends, ms, verified, block_id) SELECT n.i, " +
                time + ", " + station +
                ", 'host', 'line', 'bench', 'download',"
                " CASE WHEN n.i % 3 = 0 THEN 'QV2008' ELSE 'QV1004' END, '/srv/images/demo.hex', 'aa', 4096, "
                "4660, 48879, 0, 4096 + (n.i - 1) * 100, 1, '0010,0011', 'sim:/run/burner' || CAST(n.i % 4 "
                "AS "
                "TEXT), n.i % 4, 'sim 1.0', CASE WHEN n.i % 17 = 0 THEN 'failed' ELSE 'ok' END, 'download "
                "complete', 64, 0, 800, NULL, n.i FROM n"))
            return failed;
    }
    for (const std::string& statement : store::RunningCountsFromRows())
        if (auto failed = run(statement)) return failed;
    // Triggers are recreated only after the counts are built from the rows.
    for (const auto& trigger : store::RunningCountTriggers())
        for (const std::string& statement :
             db.RowTrigger(trigger.name, trigger.event, trigger.table, trigger.body))
            if (auto failed = run(statement)) return failed;
    return std::nullopt;
}

}  // namespace tovrin::bench

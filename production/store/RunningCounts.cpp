#include "production/store/RunningCounts.h"

#include <algorithm>
#include <functional>

#include "production/OperationRecord.h"
#include "production/SerialBlocks.h"

namespace tovrin::production::store {
namespace {

// A record's hour is its time's first 13 characters (2026-12-13T08), its
// minute the two after the colon; text both engines cut alike.
constexpr int kQuarters = 4;
constexpr int kMinutesPerQuarter = 15;

// A station's hour is one row, its counts a column per outcome and quarter
// hour: a gang's records (one station, one moment) change one row, so two
// writers of a station never wait for each other's rows in opposite orders.
enum class Counted { Ok, Failed };
constexpr Counted kCounted[] = {Counted::Ok, Counted::Failed};

std::string Column(Counted counted, int q) {
    return (counted == Counted::Ok ? "ok" : "failed") + std::to_string(q);
}

// Whether an outcome (of row `row`, or a record's own) is counted as `counted`.
std::string IsCounted(Counted counted, const std::string& outcome) {
    return outcome + (counted == Counted::Ok ? " = '" : " <> '") + std::string(kOutcomeOk) + "'";
}

// Minutes of an hour (0 to 59) as a time writes them: two digits.
std::string MinutesText(int m) {
    return {static_cast<char>('0' + m / 10 % 10), static_cast<char>('0' + m % 10)};
}

// Whether a record's minute (of time `time`) falls in quarter q.
std::string InQuarter(int q, const std::string& time) {
    const std::string minute = "SUBSTR(" + time + ", 15, 2)";
    std::string test;
    if (q > 0) test = minute + " >= '" + MinutesText(q * kMinutesPerQuarter) + "'";
    if (q + 1 < kQuarters)
        test +=
            (test.empty() ? "" : " AND ") + minute + " < '" + MinutesText((q + 1) * kMinutesPerQuarter) + "'";
    return test;
}

// Every count column, in one order.
std::string CountColumns() {
    std::string columns;
    for (Counted counted : kCounted)
        for (int q = 0; q < kQuarters; ++q) columns += ", " + Column(counted, q);
    return columns;
}

// Adds (or takes away) one row of `row` (NEW or OLD) to its hour's counts.
std::string CountOperation(const std::string& row, int sign) {
    std::string values, sums;
    for (Counted counted : kCounted)
        for (int q = 0; q < kQuarters; ++q) {
            const std::string column = Column(counted, q);
            values += ", CASE WHEN " + IsCounted(counted, row + ".outcome") + " AND " +
                      InQuarter(q, row + ".recorded") + " THEN " + std::to_string(sign) + " ELSE 0 END";
            sums += std::string(sums.empty() ? "" : ", ") + column + " = operation_hours." + column +
                    " + excluded." + column;
        }
    return "INSERT INTO operation_hours (hour, station" + CountColumns() + ") VALUES (SUBSTR(" + row +
           ".recorded, 1, 13), " + row + ".station" + values +
           ") ON CONFLICT (hour, station) DO UPDATE SET " + sums + ";";
}

// Adds (or takes away) one block of `row` to its series', station's and state's counts.
std::string CountBlock(const std::string& row, int sign) {
    const std::string s = sign < 0 ? "-" : "";
    return "INSERT INTO block_counts (series, station, state, blocks, codes, used) VALUES (" + row +
           ".series, " + row + ".station, " + row + ".state, " + s + "1, " + s + row + ".code_count, " + s +
           "COALESCE(" + row +
           ".used, 0)) ON CONFLICT (series, station, state) DO UPDATE SET blocks = block_counts.blocks +"
           " excluded.blocks, codes = block_counts.codes + excluded.codes, used = block_counts.used +"
           " excluded.used;";
}

// Where each piece of an hour begins: 0 and the cuts, in order.
std::vector<int> PieceStarts(std::span<const int> cuts) {
    std::vector<int> starts(cuts.begin(), cuts.end());
    std::erase_if(starts, [](int m) { return m < 1 || m > 59; });
    starts.push_back(0);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

// The minutes text of the piece a record's minute falls in: the latest cut
// at or before it, else the hour's start; '00' when there is no cut.
std::string PieceOfRecord(const std::vector<int>& starts) {
    if (starts.size() < 2) return "'00'";
    std::string text = "CASE";
    for (auto m = starts.rbegin(); *m != 0; ++m)
        text += " WHEN SUBSTR(recorded, 15, 2) >= '" + MinutesText(*m) + "' THEN '" + MinutesText(*m) + "'";
    return text + " ELSE '00' END";
}

std::string Placeholder(SqlParams& params, std::string value) {
    params.push_back(std::move(value));
    std::string placeholder = "$";
    placeholder += std::to_string(params.size());
    return placeholder;
}

// The records' own counts, from the time index: for cuts the hourly counts
// cannot split, and for the part of an hour a period starts within.
std::string RecordYieldSql(const std::string& where, const std::vector<int>& starts, bool byHour) {
    // Grouped by outcome first: grouped by station first, the planner walks
    // the whole station index instead of the period's rows by time.
    const std::string counts =
        ", CASE WHEN " + IsCounted(Counted::Ok, "outcome") + " THEN COUNT(*) ELSE 0 END AS ok, CASE WHEN " +
        IsCounted(Counted::Ok, "outcome") + " THEN 0 ELSE COUNT(*) END AS failed FROM operations";
    if (!byHour)
        return "SELECT station, '' AS hour, '' AS minutes" + counts + where + " GROUP BY outcome, station";
    const std::string hour = "SUBSTR(recorded, 1, 13)", piece = PieceOfRecord(starts);
    return "SELECT station, " + hour + " AS hour, " + piece + " AS minutes" + counts + where +
           " GROUP BY outcome, " + hour + (starts.size() > 1 ? ", " + piece : "") + ", station";
}

}  // namespace

std::vector<std::string> RunningCountTables() {
    std::string counts;
    for (Counted counted : kCounted)
        for (int q = 0; q < kQuarters; ++q) counts += ", " + Column(counted, q) + " BIGINT NOT NULL";
    return {
        "CREATE TABLE operation_hours (hour TEXT NOT NULL, station TEXT NOT NULL" + counts +
            ", PRIMARY KEY (hour, station))",
        "CREATE TABLE block_counts (series TEXT NOT NULL, station TEXT NOT NULL, state TEXT NOT NULL,"
        " blocks BIGINT NOT NULL, codes BIGINT NOT NULL, used BIGINT NOT NULL,"
        " PRIMARY KEY (series, station, state))",
    };
}

std::vector<std::string> RunningCountsFromRows() {
    std::string filled;
    for (Counted counted : kCounted)
        for (int q = 0; q < kQuarters; ++q)
            filled += ", SUM(CASE WHEN " + IsCounted(counted, "outcome") + " AND " +
                      InQuarter(q, "recorded") + " THEN 1 ELSE 0 END)";
    return {
        "DELETE FROM operation_hours",
        "INSERT INTO operation_hours (hour, station" + CountColumns() +
            ") SELECT SUBSTR(recorded, 1, 13), station" + filled +
            " FROM operations GROUP BY SUBSTR(recorded, 1, 13), station",
        "DELETE FROM block_counts",
        "INSERT INTO block_counts (series, station, state, blocks, codes, used) SELECT series, station, "
        "state,"
        " COUNT(*), SUM(code_count), SUM(COALESCE(used, 0)) FROM serial_blocks GROUP BY series, station, "
        "state",
    };
}

std::vector<RowTriggerText> RunningCountTriggers() {
    return {
        {"operations_counted", "INSERT", "operations", CountOperation("NEW", 1)},
        {"operations_uncounted", "DELETE", "operations", CountOperation("OLD", -1)},
        {"operations_recounted", "UPDATE OF recorded, station, outcome", "operations",
         CountOperation("OLD", -1) + " " + CountOperation("NEW", 1)},
        {"serial_blocks_counted", "INSERT", "serial_blocks", CountBlock("NEW", 1)},
        {"serial_blocks_uncounted", "DELETE", "serial_blocks", CountBlock("OLD", -1)},
        {"serial_blocks_recounted", "UPDATE OF series, station, state, code_count, used", "serial_blocks",
         CountBlock("OLD", -1) + " " + CountBlock("NEW", 1)},
    };
}

std::string YieldRowsSql(const std::optional<std::string>& since, std::span<const int> cuts, bool byHour,
                         SqlParams& params) {
    const std::vector<int> starts = byHour ? PieceStarts(cuts) : std::vector<int>{0};
    const bool onQuarters =
        std::all_of(starts.begin(), starts.end(), [](int m) { return m % kMinutesPerQuarter == 0; });
    std::vector<std::string> parts;
    std::string countsFrom;
    if (!onQuarters) {
        parts.push_back(
            RecordYieldSql(since ? " WHERE recorded >= " + Placeholder(params, *since) : "", starts, byHour));
    } else if (since) {
        const std::string hour = since->substr(0, 13);
        // Records of the first hour from `since` on are read as records,
        // unless the period starts with the hour; ';' sorts just after ':'.
        if (since->size() > 13 && since->substr(13) != ":00:00Z") {
            const std::string from = Placeholder(params, *since);
            parts.push_back(RecordYieldSql(
                " WHERE recorded >= " + from + " AND recorded < " + Placeholder(params, hour + ";"), starts,
                byHour));
            countsFrom = " WHERE hour > " + Placeholder(params, hour);
        } else {
            countsFrom = " WHERE hour >= " + Placeholder(params, hour);
        }
    }
    if (onQuarters) {
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const int end = i + 1 < starts.size() ? starts[i + 1] : 60;
            std::string ok, failed;
            for (int q = starts[i] / kMinutesPerQuarter; q < end / kMinutesPerQuarter; ++q) {
                ok += (ok.empty() ? "" : " + ") + Column(Counted::Ok, q);
                failed += (failed.empty() ? "" : " + ") + Column(Counted::Failed, q);
            }
            // A station's hour is one row already: by hour, nothing needs grouping.
            if (!byHour) ok = "SUM(" + ok + ")", failed = "SUM(" + failed + ")";
            const std::string any = ok + " + " + failed + " <> 0";
            const std::string where = countsFrom.empty() ? " WHERE " : countsFrom + " AND ";
            parts.push_back("SELECT station, " + std::string(byHour ? "hour" : "''") + " AS hour, '" +
                            (byHour ? MinutesText(starts[i]) : "") + "' AS minutes, " + ok + " AS ok, " +
                            failed + " AS failed FROM operation_hours" +
                            (byHour ? where + any : countsFrom + " GROUP BY station HAVING " + any));
        }
    }
    std::string sql;
    for (const std::string& part : parts) sql += (sql.empty() ? "" : " UNION ALL ") + part;
    return "SELECT station, hour, minutes, ok, failed FROM (" + sql +
           ") AS y ORDER BY hour, minutes, station";
}

std::string SeriesCountsSql() {
    const auto codesIn = [](std::string_view state, std::string_view codes, std::string_view name) {
        return ", SUM(CASE WHEN state = '" + std::string(state) + "' THEN " + std::string(codes) +
               " ELSE 0 END) AS " + std::string(name);
    };
    return "SELECT series AS name, SUM(blocks) AS blocks" + codesIn(kBlockReserved, "codes", "reserved") +
           codesIn(kBlockIssued, "codes", "issued") + codesIn(kBlockClosed, "used", "used") +
           codesIn(kBlockVoid, "codes", "voided") + codesIn(kBlockClosed, "codes - used", "gap") +
           " FROM block_counts GROUP BY series";
}

}  // namespace tovrin::production::store

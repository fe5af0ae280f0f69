#include "production/store/RunningCounts.h"

#include <algorithm>
#include <functional>

#include "production/SerialBlocks.h"

namespace tovrin::production::store {
namespace {

// A record's hour is its time's first 13 characters (2026-12-13T08), its
// minute the two after the colon; text both engines cut alike.
constexpr int kQuarters = 4;
constexpr int kMinutesPerQuarter = 15;

std::string Quarter(int q) {
    return "q" + std::to_string(q);
}

std::string MinutesText(int m) {
    return (m < 10 ? "0" : "") + std::to_string(m);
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

// Adds (or takes away) one row of `row` (NEW or OLD) to its hour's counts.
std::string CountOperation(const std::string& row, int sign) {
    std::string columns = "hour, station, outcome", values, sums;
    for (int q = 0; q < kQuarters; ++q) {
        columns += ", " + Quarter(q);
        values += ", CASE WHEN " + InQuarter(q, row + ".recorded") + " THEN " + std::to_string(sign) +
                  " ELSE 0 END";
        sums += std::string(q ? ", " : "") + Quarter(q) + " = operation_hours." + Quarter(q) +
                " + excluded." + Quarter(q);
    }
    return "INSERT INTO operation_hours (" + columns + ") VALUES (SUBSTR(" + row + ".recorded, 1, 13), " +
           row + ".station, " + row + ".outcome" + values +
           ") ON CONFLICT (hour, station, outcome) DO UPDATE SET " + sums + ";";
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
    return "$" + std::to_string(params.size());
}

// The records' own counts, from the time index: for cuts the hourly counts
// cannot split, and for the part of an hour a period starts within.
std::string RecordYieldSql(const std::string& where, const std::vector<int>& starts, bool byHour) {
    if (!byHour)
        return "SELECT station, '' AS hour, '' AS minutes, outcome, COUNT(*) AS n FROM operations" + where +
               " GROUP BY outcome, station";
    const std::string hour = "SUBSTR(recorded, 1, 13)", piece = PieceOfRecord(starts);
    // Grouped by outcome first: grouped by station first, the planner walks
    // the whole station index instead of the period's rows by time.
    return "SELECT station, " + hour + " AS hour, " + piece +
           " AS minutes, outcome, COUNT(*) AS n FROM operations" + where + " GROUP BY outcome, " + hour +
           (starts.size() > 1 ? ", " + piece : "") + ", station";
}

}  // namespace

std::vector<std::string> RunningCountTables() {
    std::string quarters;
    for (int q = 0; q < kQuarters; ++q) quarters += ", " + Quarter(q) + " BIGINT NOT NULL";
    return {
        "CREATE TABLE operation_hours (hour TEXT NOT NULL, station TEXT NOT NULL, outcome TEXT NOT NULL" +
            quarters + ", PRIMARY KEY (hour, station, outcome))",
        "CREATE TABLE block_counts (series TEXT NOT NULL, station TEXT NOT NULL, state TEXT NOT NULL,"
        " blocks BIGINT NOT NULL, codes BIGINT NOT NULL, used BIGINT NOT NULL,"
        " PRIMARY KEY (series, station, state))",
    };
}

std::vector<std::string> RunningCountsFromRows() {
    std::string columns = "hour, station, outcome", filled;
    for (int q = 0; q < kQuarters; ++q) {
        columns += ", " + Quarter(q);
        filled += ", SUM(CASE WHEN " + InQuarter(q, "recorded") + " THEN 1 ELSE 0 END)";
    }
    return {
        "DELETE FROM operation_hours",
        "INSERT INTO operation_hours (" + columns + ") SELECT SUBSTR(recorded, 1, 13), station, outcome" +
            filled + " FROM operations GROUP BY SUBSTR(recorded, 1, 13), station, outcome",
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
            std::string codes;
            for (int q = starts[i] / kMinutesPerQuarter; q < end / kMinutesPerQuarter; ++q)
                codes += (codes.empty() ? "" : " + ") + Quarter(q);
            // An hour, station and outcome is one row already: by hour,
            // nothing needs grouping.
            const std::string count = byHour ? codes : "SUM(" + codes + ")";
            const std::string where = countsFrom.empty() ? " WHERE " : countsFrom + " AND ";
            parts.push_back("SELECT station, " + std::string(byHour ? "hour" : "''") + " AS hour, '" +
                            (byHour ? MinutesText(starts[i]) : "") + "' AS minutes, outcome, " + count +
                            " AS n FROM operation_hours" +
                            (byHour ? where + count + " <> 0"
                                    : countsFrom + " GROUP BY station, outcome HAVING " + count + " <> 0"));
        }
    }
    std::string sql;
    for (const std::string& part : parts) sql += (sql.empty() ? "" : " UNION ALL ") + part;
    return "SELECT station, hour, minutes, outcome, n FROM (" + sql +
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

#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "production/store/SqlDatabase.h"

// Counts the store keeps as rows change, by triggers in the database, so a
// day's yield or a series' totals read a few thousand rows, not millions,
// and no writer (a station, an import, another program) can forget them.
namespace tovrin::production::store {

struct RowTriggerText {
    std::string name;
    std::string event;
    std::string table;
    std::string body;
};

// The count tables; the counts made afresh from the rows stored (when the
// triggers were not there to keep them); the triggers that keep them.
std::vector<std::string> RunningCountTables();
std::vector<std::string> RunningCountsFromRows();
std::vector<RowTriggerText> RunningCountTriggers();

// The question for a period's yields: rows of station, hour, piece minutes,
// ok and failed counts, in hour, minutes and station order (hour and minutes
// empty unless by hour). `cuts` are the minutes where pieces of an hour
// begin. Whole hours come from the hourly counts; the hour a period starts
// within, and cuts off the quarter hours (which the counts cannot split),
// from the records themselves.
std::string YieldRowsSql(const std::optional<std::string>& since, std::span<const int> cuts, bool byHour,
                         SqlParams& params);

// Per series (name): its blocks, and codes reserved, issued, used, voided
// and left as a gap, each a column of that name.
std::string SeriesCountsSql();

}  // namespace tovrin::production::store

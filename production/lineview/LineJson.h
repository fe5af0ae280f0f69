#pragma once

#include <nlohmann/json.hpp>

#include <vector>

#include "production/lineview/LineQueries.h"
#include "production/store/ProductionStore.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {

// The keys match tovrin-cli's --json output where they mean the same thing:
// operations, blocks and traces are store/StoreJson.h's.
using store::BlockJson;
using store::OperationJson;
using store::TraceJson;
nlohmann::ordered_json StationJson(const StationSummary& station);
nlohmann::ordered_json SeriesJson(const SeriesSummary& series);
// Hours as rows of the chart: one list of hours and, per station, its counts.
nlohmann::ordered_json YieldJson(const std::string& since, const std::vector<std::string>& hours,
                                 const std::vector<HourlyYield>& yields);

// Stored texts need not be UTF-8: bad bytes become U+FFFD, never a lost answer.
std::string JsonText(const nlohmann::ordered_json& value);

}  // namespace tovrin::production::lineview

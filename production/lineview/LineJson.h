#pragma once

#include <nlohmann/json.hpp>

#include <vector>

#include "production/lineview/LineQueries.h"
#include "production/store/ProductionStore.h"

namespace tovrin::production::lineview {

// The keys match tovrin-cli's --json output where they mean the same thing:
// an operation is the audit log's line plus station, blockId and its id.
nlohmann::ordered_json OperationJson(const store::StoredOperation& operation);
nlohmann::ordered_json BlockJson(const store::StoredBlock& block);
nlohmann::ordered_json StationJson(const StationSummary& station);
nlohmann::ordered_json SeriesJson(const SeriesSummary& series);
nlohmann::ordered_json TraceJson(uint32_t code, const store::Trace& trace);
// Hours as rows of the chart: one list of hours and, per station, its counts.
nlohmann::ordered_json YieldJson(const std::string& since, const std::vector<std::string>& hours,
                                 const std::vector<HourlyYield>& yields);

// Stored texts need not be UTF-8: bad bytes become U+FFFD, never a lost answer.
std::string JsonText(const nlohmann::ordered_json& value);

}  // namespace tovrin::production::lineview

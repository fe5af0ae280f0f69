#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "production/RecordJson.h"
#include "production/store/JsonWriter.h"
#include "production/store/ProductionStore.h"

// The store's rows as JSON, one shape for tovrin-cli's --json output and
// the line view's API: an operation is the audit log's line plus its id,
// station and blockId, so jq recipes written for the log read both.
namespace tovrin::production::store {

using production::JsonText;

nlohmann::ordered_json OperationJson(const OperationRecord& operation);
nlohmann::ordered_json BlockJson(const SerialBlock& block);
// The same, written straight into a writer: the bytes dump would give,
// without a tree per row (an export or a page of a thousand rows).
void WriteOperationJson(JsonWriter& json, const OperationRecord& operation);
void WriteBlockJson(JsonWriter& json, const SerialBlock& block);
nlohmann::ordered_json TraceJson(uint32_t code, const Trace& trace);
// The newest holding block's trace as TraceJson has it, and under "blocks"
// every holding block with its operation, newest first. traces is not empty.
nlohmann::ordered_json TracesJson(uint32_t code, const std::vector<Trace>& traces);

// The line view's own answers; their keys match the CLI's where they mean
// the same thing.
nlohmann::ordered_json StationJson(const StationSummary& station);
nlohmann::ordered_json SeriesJson(const SeriesSummary& series);
// {"name", "sha256", "workOrder", "lot", "quantity", "accepted", "retired"}: a job on the line view.
nlohmann::ordered_json StoredJobJson(const StoredJob& job);
// Hours as rows of the chart: one list of hours and, per station, its counts.
nlohmann::ordered_json YieldJson(const std::string& since, const std::vector<std::string>& hours,
                                 const std::vector<StationYield>& yields);

}  // namespace tovrin::production::store

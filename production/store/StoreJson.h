#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

#include "production/store/ProductionStore.h"

// The store's rows as JSON, one shape for tovrin-cli's --json output and
// the line view's API: an operation is the audit log's line plus its id,
// station and blockId, so jq recipes written for the log read both.
namespace tovrin::production::store {

nlohmann::ordered_json OperationJson(const StoredOperation& operation);
nlohmann::ordered_json BlockJson(const StoredBlock& block);
nlohmann::ordered_json TraceJson(uint32_t code, const Trace& trace);

}  // namespace tovrin::production::store

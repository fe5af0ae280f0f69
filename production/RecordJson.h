#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "platform/system/Result.h"

#include "production/OperationRecord.h"
#include "production/SerialBlocks.h"

// Records as JSON, written straight from the types: the audit log's line,
// and the keys the store's JSON shares with it.
namespace tovrin::production {

// The audit log's keys of a record, in the log's order, appended to json.
void AddAuditFields(nlohmann::ordered_json& json, const OperationRecord& record);
// A record's serial block as the log writes it: start, count and step.
nlohmann::ordered_json SerialBlockJson(const SerialBlock& block);
// {"name", "sha256", "workOrder"}
nlohmann::ordered_json JobJson(const JobReference& job);

// A record read back from its audit-log line; keys it lacks stay empty.
// The station and the store's numbers are not in the line.
Result<OperationRecord> RecordFromAuditJson(std::string_view text);

// Texts from outside (a firmware string, a path) need not be UTF-8: bad
// bytes become U+FFFD, which keeps the JSON valid instead of losing it.
std::string JsonText(const nlohmann::ordered_json& value);

}  // namespace tovrin::production

#include "production/store/StoreJson.h"

#include <cstdio>

namespace tovrin::production::store {
namespace {

using nlohmann::ordered_json;

std::string Hex8(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

}  // namespace

ordered_json OperationJson(const StoredOperation& operation) {
    ordered_json json = {{"id", operation.id}};
    const ordered_json line = ordered_json::parse(AuditLine(operation.record));
    for (const auto& [key, value] : line.items()) json[key] = value;
    json["station"] = operation.station;
    json["blockId"] = operation.blockId ? ordered_json(*operation.blockId) : ordered_json();
    return json;
}

ordered_json BlockJson(const StoredBlock& b) {
    ordered_json json = {
        {"id", b.id},         {"series", b.series},
        {"start", b.start},   {"count", b.count},
        {"step", b.step},     {"last", b.Last()},
        {"state", b.state},   {"station", b.station},
        {"burner", b.burner}, {"burnerId", b.burnerId ? ordered_json(Hex8(*b.burnerId)) : ordered_json()},
        {"time", b.time}};
    json["used"] = b.used ? ordered_json(*b.used) : ordered_json();
    json["reason"] = b.reason;
    return json;
}

ordered_json TraceJson(uint32_t code, const Trace& trace) {
    ordered_json json = {{"code", code}, {"block", BlockJson(trace.block)}};
    json["operation"] = trace.operation ? OperationJson(*trace.operation) : ordered_json();
    return json;
}

}  // namespace tovrin::production::store

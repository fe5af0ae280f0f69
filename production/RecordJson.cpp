#include "production/RecordJson.h"

#include "platform/text/HexText.h"

namespace tovrin::production {
namespace {

using nlohmann::ordered_json;
using text::HexDigitsOf;

template <class T, class F>
ordered_json OrNull(const std::optional<T>& value, F&& convert) {
    return value ? ordered_json(convert(*value)) : ordered_json();
}

std::string Hex4(uint16_t value) {
    return HexDigitsOf(value, 4);
}
std::string Hex8(uint32_t value) {
    return HexDigitsOf(value, 8);
}
std::string Same(const std::string& text) {
    return text;
}

ordered_json RollingCodeJson(const std::optional<RollingCodeRecord>& rolling) {
    if (!rolling) return ordered_json();
    ordered_json addresses = ordered_json::array();
    for (uint16_t a : rolling->addresses) addresses.push_back(Hex4(a));
    return {{"start", Hex8(rolling->start)}, {"step", Hex8(rolling->step)}, {"addresses", addresses}};
}

}  // namespace

void AddAuditFields(ordered_json& json, const OperationRecord& r) {
    json["time"] = r.time;
    json["host"] = r.host;
    json["user"] = r.user;
    json["version"] = r.version;
    json["operation"] = r.operation;
    json["chip"] = r.chip;
    json["source"] = OrNull(r.source, Same);
    json["sourceSha256"] = OrNull(r.sourceSha256, Same);
    json["imageBytes"] = r.imageBytes;
    json["qvbChecksum"] = OrNull(r.qvbChecksum, Hex4);
    json["romChecksum"] = OrNull(r.romChecksum, Hex4);
    json["flags"] = HexDigitsOf(r.flags, 2);
    json["rollingCode"] = RollingCodeJson(r.rollingCode);
    json["burner"] = r.burner;
    json["burnerId"] = OrNull(r.burnerId, Hex8);
    json["firmware"] = OrNull(r.firmware, Same);
    json["outcome"] = OutcomeWord(r.ok);
    json["message"] = r.message;
    json["packets"] = r.packets;
    json["resends"] = r.resends;
    json["ms"] = r.ms;
    if (r.verified) json["verified"] = *r.verified;
    if (r.serialBlock) json["serialBlock"] = SerialBlockJson(*r.serialBlock);
    if (r.job) json["job"] = JobJson(*r.job);
}

ordered_json JobJson(const JobReference& job) {
    return {{"name", job.name}, {"sha256", job.sha256}, {"workOrder", job.workOrder}};
}

ordered_json SerialBlockJson(const SerialBlock& block) {
    return {{"start", Hex8(block.start)}, {"count", block.count}, {"step", Hex8(block.step)}};
}

std::string JsonText(const ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tovrin::production

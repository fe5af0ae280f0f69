/*
 * Turns an OperationRecord into the audit log's JSON keys and reads such a line back.
 * AddAuditFields writes every key in one fixed order, with codes, checksums and flags as hex text
 * and unset optionals as null, or, for the four trailing keys, left out. RecordFromAuditJson
 * reverses this key by key, and takes a missing, mistyped or unreadable key as that field's empty
 * value rather than as an error. SerialBlockJson and JobJson are shared by the writer and by
 * callers that build other JSON, and JsonText dumps any of it on one line.
 */
#include "production/RecordJson.h"

#include <charconv>

#include "platform/text/HexText.h"

namespace tovrin::production {
namespace {

using nlohmann::ordered_json;
using text::HexDigitsOf;

// An empty optional becomes JSON null; otherwise convert chooses how the value is written, so one
// helper serves text, 16-bit and 32-bit fields alike.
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

// Start and step are written as 8 hex digits and each address as 4, in the header's order. An
// absent rolling code is null, which RecordFromAuditJson reads back as absent.
ordered_json RollingCodeJson(const std::optional<RollingCodeRecord>& rolling) {
    if (!rolling) return ordered_json();
    ordered_json addresses = ordered_json::array();
    for (uint16_t a : rolling->addresses) addresses.push_back(Hex4(a));
    return {{"start", Hex8(rolling->start)}, {"step", Hex8(rolling->step)}, {"addresses", addresses}};
}

}  // namespace

// ordered_json keeps insertion order, so this order is the line's key order. A key already in json
// is overwritten where it stands. The last four keys are written only when set, so a line without
// them reads back with those fields empty or absent.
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
    // outcomeUnknown outranks ok, so an entry journaled before the burner ran and never answered
    // reads unknown even if ok is set.
    json["outcome"] = OutcomeOf(r);
    json["message"] = r.message;
    json["packets"] = r.packets;
    json["resends"] = r.resends;
    json["ms"] = r.ms;
    if (r.verified) json["verified"] = *r.verified;
    if (r.serialBlock) json["serialBlock"] = SerialBlockJson(*r.serialBlock);
    if (r.job) json["job"] = JobJson(*r.job);
    if (!r.recordId.empty()) json["recordId"] = r.recordId;
}

ordered_json JobJson(const JobReference& job) {
    return {{"name", job.name}, {"sha256", job.sha256}, {"workOrder", job.workOrder}};
}

namespace {

// The whole string must be hex digits that fit T. from_chars takes no "0x" prefix or sign, and a
// value too large for T, such as "100" for uint8_t, gives result_out_of_range. A non-string also
// yields nullopt.
template <class T>
std::optional<T> HexValue(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    T number{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number, 16);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return number;
}

template <class T>
std::optional<T> HexField(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    return found == json.end() ? std::nullopt : HexValue<T>(*found);
}

std::optional<std::string> TextField(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Only a JSON integer counts; a float such as 3.5, a string or a missing key gives T{}, which is
// 0.
template <class T>
T NumberField(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    return found != json.end() && found->is_number_integer() ? found->get<T>() : T{};
}

}  // namespace

// parse is called without exceptions, so bad JSON comes back discarded and fails the object check.
// Past that check nothing is refused.
Result<OperationRecord> RecordFromAuditJson(std::string_view text) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return Error{"a record that is not a JSON object"};
    OperationRecord r;
    r.time = TextField(j, "time").value_or("");
    r.host = TextField(j, "host").value_or("");
    r.user = TextField(j, "user").value_or("");
    r.version = TextField(j, "version").value_or("");
    r.operation = TextField(j, "operation").value_or("");
    r.chip = TextField(j, "chip").value_or("");
    r.source = TextField(j, "source");
    r.sourceSha256 = TextField(j, "sourceSha256");
    r.imageBytes = NumberField<std::size_t>(j, "imageBytes");
    r.qvbChecksum = HexField<uint16_t>(j, "qvbChecksum");
    r.romChecksum = HexField<uint16_t>(j, "romChecksum");
    r.flags = HexField<uint8_t>(j, "flags").value_or(0);
    if (const auto rolling = j.find("rollingCode"); rolling != j.end() && rolling->is_object()) {
        RollingCodeRecord& code = r.rollingCode.emplace();
        code.start = HexField<uint32_t>(*rolling, "start").value_or(0);
        code.step = HexField<uint32_t>(*rolling, "step").value_or(0);
        // Addresses that are not hex text are dropped one at a time, so the list may come back
        // shorter than it was written.
        if (const auto list = rolling->find("addresses"); list != rolling->end() && list->is_array())
            for (const auto& a : *list)
                if (const auto address = HexValue<uint16_t>(a)) code.addresses.push_back(*address);
    }
    r.burner = TextField(j, "burner").value_or("");
    r.burnerId = HexField<uint32_t>(j, "burnerId");
    r.firmware = TextField(j, "firmware");
    // Any other outcome word, a missing one included, reads as failed: ok and outcomeUnknown both
    // stay false.
    const std::string outcome = TextField(j, "outcome").value_or("");
    r.ok = outcome == kOutcomeOk;
    r.outcomeUnknown = outcome == kOutcomeUnknown;
    r.message = TextField(j, "message").value_or("");
    r.packets = NumberField<std::size_t>(j, "packets");
    r.resends = NumberField<std::size_t>(j, "resends");
    r.ms = NumberField<int64_t>(j, "ms");
    if (const auto verified = j.find("verified"); verified != j.end() && verified->is_boolean())
        r.verified = verified->get<bool>();
    if (const auto block = j.find("serialBlock"); block != j.end() && block->is_object()) {
        SerialBlock& b = r.serialBlock.emplace();
        b.start = HexField<uint32_t>(*block, "start").value_or(0);
        // count is a plain number while start and step are hex, as SerialBlockJson writes them.
        b.count = NumberField<uint32_t>(*block, "count");
        b.step = HexField<uint32_t>(*block, "step").value_or(0);
    }
    if (const auto job = j.find("job"); job != j.end() && job->is_object())
        r.job = JobReference{TextField(*job, "name").value_or(""), TextField(*job, "sha256").value_or(""),
                             TextField(*job, "workOrder").value_or("")};
    r.recordId = TextField(j, "recordId").value_or("");
    return r;
}

ordered_json SerialBlockJson(const SerialBlock& block) {
    return {{"start", Hex8(block.start)}, {"count", block.count}, {"step", Hex8(block.step)}};
}

std::string JsonText(const ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tovrin::production

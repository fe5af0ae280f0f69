/*
 * Turns store records into JSON in two ways: ordered_json values built whole, and streamed writes
 * through a JsonWriter for operations and blocks. Keys come in a fixed order, and optionals that
 * are absent are mostly written as null rather than left out. The summary builders for traces and
 * stations reuse OperationJson and BlockJson, so an operation nested in a trace or station has the
 * same shape as one on its own.
 */
#include "production/store/StoreJson.h"

#include <map>
#include <utility>

#include "platform/text/HexText.h"

namespace tovrin::production::store {

using nlohmann::ordered_json;

// Key order is id, then the audit fields, then station and blockId; blockId is null when the
// operation has no block.
ordered_json OperationJson(const OperationRecord& operation) {
    ordered_json json = {{"id", operation.id}};
    AddAuditFields(json, operation);
    json["station"] = operation.station;
    json["blockId"] = operation.blockId ? ordered_json(*operation.blockId) : ordered_json();
    return json;
}

namespace {

using text::HexDigitsOf;

// Writes the value through write, or a JSON null when it is empty, so the key the caller already
// wrote always gets a value.
template <class T, class Write>
void OrNull(JsonWriter& json, const std::optional<T>& value, Write&& write) {
    if (value)
        write(*value);
    else
        json.Null();
}

void WriteRollingCode(JsonWriter& json, const RollingCodeRecord& rolling) {
    json.BeginObject();
    json.Key("start");
    // Fixed widths: eight hex digits for start and step, four for each address.
    json.String(HexDigitsOf(rolling.start, 8));
    json.Key("step");
    json.String(HexDigitsOf(rolling.step, 8));
    json.Key("addresses");
    json.BeginArray();
    for (uint16_t address : rolling.addresses) json.String(HexDigitsOf(address, 4));
    json.EndArray();
    json.EndObject();
}

// The audit log's keys, in its order (AddAuditFields).
void WriteAuditFields(JsonWriter& json, const OperationRecord& r) {
    const auto text = [&json](const std::string& value) { json.String(value); };
    const auto hex4 = [&json](uint16_t value) { json.String(HexDigitsOf(value, 4)); };
    // The comma operator keeps each key and its value on one line. Key must be followed by exactly
    // one value write.
    json.Key("time"), json.String(r.time);
    json.Key("host"), json.String(r.host);
    json.Key("user"), json.String(r.user);
    json.Key("version"), json.String(r.version);
    json.Key("operation"), json.String(r.operation);
    json.Key("chip"), json.String(r.chip);
    // Optional fields written through OrNull always keep their key, as null when absent. By
    // contrast, verified, serialBlock, job and recordId below are left out entirely when absent.
    json.Key("source"), OrNull(json, r.source, text);
    json.Key("sourceSha256"), OrNull(json, r.sourceSha256, text);
    json.Key("imageBytes"), json.Integer(static_cast<int64_t>(r.imageBytes));
    json.Key("qvbChecksum"), OrNull(json, r.qvbChecksum, hex4);
    json.Key("romChecksum"), OrNull(json, r.romChecksum, hex4);
    json.Key("flags"), json.String(HexDigitsOf(r.flags, 2));
    json.Key("rollingCode"), OrNull(json, r.rollingCode, [&json](const RollingCodeRecord& rolling) {
        WriteRollingCode(json, rolling);
    });
    json.Key("burner"), json.String(r.burner);
    json.Key("burnerId"), OrNull(json, r.burnerId, [&json](uint32_t id) { json.String(HexDigitsOf(id, 8)); });
    json.Key("firmware"), OrNull(json, r.firmware, text);
    json.Key("outcome"), json.String(OutcomeOf(r));
    json.Key("message"), json.String(r.message);
    json.Key("packets"), json.Integer(static_cast<int64_t>(r.packets));
    json.Key("resends"), json.Integer(static_cast<int64_t>(r.resends));
    json.Key("ms"), json.Integer(r.ms);
    if (r.verified) json.Key("verified"), json.Bool(*r.verified);
    if (const auto& block = r.serialBlock) {
        json.Key("serialBlock");
        json.BeginObject();
        json.Key("start"), json.String(HexDigitsOf(block->start, 8));
        json.Key("count"), json.Integer(block->count);
        json.Key("step"), json.String(HexDigitsOf(block->step, 8));
        json.EndObject();
    }
    if (const auto& job = r.job) {
        json.Key("job");
        json.BeginObject();
        json.Key("name"), json.String(job->name);
        json.Key("sha256"), json.String(job->sha256);
        json.Key("workOrder"), json.String(job->workOrder);
        json.EndObject();
    }
    // An empty recordId counts as none and is omitted.
    if (!r.recordId.empty()) json.Key("recordId"), json.String(r.recordId);
}

}  // namespace

// This is the streamed counterpart of OperationJson: id first, then the audit fields, then station
// and blockId, which is null when there is no block.
void WriteOperationJson(JsonWriter& json, const OperationRecord& operation) {
    json.BeginObject();
    json.Key("id"), json.Integer(operation.id);
    WriteAuditFields(json, operation);
    json.Key("station"), json.String(operation.station);
    json.Key("blockId"), OrNull(json, operation.blockId, [&json](int64_t id) { json.Integer(id); });
    json.EndObject();
}

// Numbers here stay JSON integers, unlike the hex text used for the audit fields; last comes from
// the block's own Last().
void WriteBlockJson(JsonWriter& json, const SerialBlock& b) {
    json.BeginObject();
    json.Key("id"), json.Integer(b.id);
    json.Key("series"), json.String(b.series);
    json.Key("start"), json.Integer(b.start);
    json.Key("count"), json.Integer(b.count);
    json.Key("step"), json.Integer(b.step);
    json.Key("last"), json.Integer(b.Last());
    json.Key("state"), json.String(b.state);
    json.Key("station"), json.String(b.station);
    json.Key("burner"), json.String(b.burner);
    json.Key("burnerId"), OrNull(json, b.burnerId, [&json](uint32_t id) { json.String(HexDigitsOf(id, 8)); });
    json.Key("time"), json.String(b.time);
    json.Key("used"), OrNull(json, b.used, [&json](uint32_t used) { json.Integer(used); });
    json.Key("reason"), json.String(b.reason);
    json.EndObject();
}

// Same keys in the same order as WriteBlockJson. used and reason are assigned after the
// initializer list, and ordered_json keeps insertion order, so they still come last.
ordered_json BlockJson(const SerialBlock& b) {
    ordered_json json = {
        {"id", b.id},
        {"series", b.series},
        {"start", b.start},
        {"count", b.count},
        {"step", b.step},
        {"last", b.Last()},
        {"state", b.state},
        {"station", b.station},
        {"burner", b.burner},
        {"burnerId", b.burnerId ? ordered_json(text::HexDigitsOf(*b.burnerId, 8)) : ordered_json()},
        {"time", b.time}};
    json["used"] = b.used ? ordered_json(*b.used) : ordered_json();
    json["reason"] = b.reason;
    return json;
}

ordered_json TraceJson(uint32_t code, const Trace& trace) {
    ordered_json json = {{"code", code}, {"block", BlockJson(trace.block)}};
    // A trace without an operation still has the key, set to null.
    json["operation"] = trace.operation ? OperationJson(*trace.operation) : ordered_json();
    return json;
}

ordered_json StationJson(const StationSummary& s) {
    ordered_json json = {{"station", s.station},
                         {"ok", s.ok},
                         {"failed", s.failed},
                         {"last", s.last ? OperationJson(*s.last) : ordered_json()},
                         // The job of the station's newest operation: what it runs now.
                         {"job", s.last && s.last->job ? JobJson(*s.last->job) : ordered_json()}};
    // waiting and offlineSince are null when unknown. reserves is always an array, empty for a
    // station holding none.
    json["waiting"] = s.waiting ? ordered_json(*s.waiting) : ordered_json();
    json["offlineSince"] = s.offlineSince ? ordered_json(*s.offlineSince) : ordered_json();
    ordered_json reserves = ordered_json::array();
    for (const ReserveSummary& r : s.reserves)
        reserves.push_back({{"series", r.series}, {"blocks", r.blocks}, {"codesLeft", r.codesLeft}});
    json["reserves"] = std::move(reserves);
    return json;
}

// retired is reported only as true or false; its value itself is not written.
ordered_json StoredJobJson(const StoredJob& j) {
    return {
        {"name", j.name},         {"sha256", j.sha256},     {"workOrder", j.workOrder},        {"lot", j.lot},
        {"quantity", j.quantity}, {"accepted", j.accepted}, {"retired", j.retired.has_value()}};
}

// The voided count is written under the key "void".
ordered_json SeriesJson(const SeriesSummary& s) {
    return {{"series", s.series},     {"created", s.created}, {"next", s.next}, {"blocks", s.blocks},
            {"reserved", s.reserved}, {"issued", s.issued},   {"used", s.used}, {"void", s.voided},
            {"gap", s.gap},           {"left", s.left}};
}

// Builds a station-by-hour grid. hours gives the columns in order, and each station gets ok and
// failed arrays of that length. For example, hours ["10","11"] and one yield for station A at "11"
// with 3 ok gives A an ok array of [0,3].
ordered_json YieldJson(const std::string& since, const std::vector<std::string>& hours,
                       const std::vector<StationYield>& yields) {
    std::map<std::string, std::size_t> column;
    for (std::size_t i = 0; i < hours.size(); ++i) column[hours[i]] = i;
    std::map<std::string, std::pair<std::vector<int64_t>, std::vector<int64_t>>> byStation;
    for (const StationYield& y : yields) {
        auto at = column.find(y.hour);
        // A yield whose hour is not one of the columns is dropped.
        if (at == column.end()) continue;
        auto& [ok, failed] = byStation[y.station];
        // The arrays are sized on a station's first yield; later yields for the same station and
        // hour add to the same cell.
        if (ok.empty()) ok.assign(hours.size(), 0), failed.assign(hours.size(), 0);
        ok[at->second] += y.ok;
        failed[at->second] += y.failed;
    }
    ordered_json stations = ordered_json::array();
    // Stations come out sorted by name, since std::map iterates in key order.
    for (auto& [station, counts] : byStation)
        stations.push_back({{"station", station}, {"ok", counts.first}, {"failed", counts.second}});
    return {{"since", since}, {"hours", hours}, {"stations", stations}};
}

// traces must not be empty. The top level repeats the first trace, and blocks lists every trace,
// the first included, each without its own code key.
ordered_json TracesJson(uint32_t code, const std::vector<Trace>& traces) {
    ordered_json json = TraceJson(code, traces.front());
    ordered_json blocks = ordered_json::array();
    for (const Trace& t : traces) {
        ordered_json one = TraceJson(code, t);
        one.erase("code");
        blocks.push_back(std::move(one));
    }
    json["blocks"] = std::move(blocks);
    return json;
}

}  // namespace tovrin::production::store

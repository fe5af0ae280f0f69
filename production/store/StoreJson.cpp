#include "production/store/StoreJson.h"

#include <map>
#include <utility>

#include "platform/text/HexText.h"

namespace tovrin::production::store {

using nlohmann::ordered_json;

ordered_json OperationJson(const OperationRecord& operation) {
    ordered_json json = {{"id", operation.id}};
    AddAuditFields(json, operation);
    json["station"] = operation.station;
    json["blockId"] = operation.blockId ? ordered_json(*operation.blockId) : ordered_json();
    return json;
}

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
    json["operation"] = trace.operation ? OperationJson(*trace.operation) : ordered_json();
    return json;
}

ordered_json StationJson(const StationSummary& s) {
    return {{"station", s.station},
            {"ok", s.ok},
            {"failed", s.failed},
            {"last", s.last ? OperationJson(*s.last) : ordered_json()}};
}

ordered_json SeriesJson(const SeriesSummary& s) {
    return {{"series", s.series},     {"created", s.created}, {"next", s.next}, {"blocks", s.blocks},
            {"reserved", s.reserved}, {"issued", s.issued},   {"used", s.used}, {"void", s.voided},
            {"gap", s.gap},           {"left", s.left}};
}

ordered_json YieldJson(const std::string& since, const std::vector<std::string>& hours,
                       const std::vector<StationYield>& yields) {
    std::map<std::string, std::size_t> column;
    for (std::size_t i = 0; i < hours.size(); ++i) column[hours[i]] = i;
    std::map<std::string, std::pair<std::vector<int64_t>, std::vector<int64_t>>> byStation;
    for (const StationYield& y : yields) {
        auto at = column.find(y.hour);
        if (at == column.end()) continue;
        auto& [ok, failed] = byStation[y.station];
        if (ok.empty()) ok.assign(hours.size(), 0), failed.assign(hours.size(), 0);
        ok[at->second] += y.ok;
        failed[at->second] += y.failed;
    }
    ordered_json stations = ordered_json::array();
    for (auto& [station, counts] : byStation)
        stations.push_back({{"station", station}, {"ok", counts.first}, {"failed", counts.second}});
    return {{"since", since}, {"hours", hours}, {"stations", stations}};
}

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

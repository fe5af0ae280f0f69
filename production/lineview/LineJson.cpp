/*
 * Turns the line view's summaries into the JSON objects its endpoints send, and renders JSON as
 * text. Station and series summaries map field by field onto fixed keys. YieldJson reshapes flat
 * rows, one per station and hour, into one count list per station whose positions line up with the
 * hours list.
 */
#include "production/lineview/LineJson.h"

#include <map>

namespace tovrin::production::lineview {
using nlohmann::ordered_json;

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
                       const std::vector<HourlyYield>& yields) {
    std::map<std::string, std::size_t> column;
    // Maps each hour name to its position; with a repeated name the later position wins.
    for (std::size_t i = 0; i < hours.size(); ++i) column[hours[i]] = i;
    std::map<std::string, std::pair<std::vector<int64_t>, std::vector<int64_t>>> byStation;
    for (const HourlyYield& y : yields) {
        auto at = column.find(y.hour);
        // Rows for an hour not in the list are skipped.
        if (at == column.end()) continue;
        auto& [ok, failed] = byStation[y.station];
        // Lists are sized on a station's first row, so each has hours.size() entries: with three
        // hours, one row of 4 ok in the second gives ok [0,4,0]. Rows for the same hour add up.
        if (ok.empty()) ok.assign(hours.size(), 0), failed.assign(hours.size(), 0);
        ok[at->second] += y.ok;
        failed[at->second] += y.failed;
    }
    ordered_json stations = ordered_json::array();
    // std::map iteration gives the stations sorted by name.
    for (auto& [station, counts] : byStation)
        stations.push_back({{"station", station}, {"ok", counts.first}, {"failed", counts.second}});
    return {{"since", since}, {"hours", hours}, {"stations", stations}};
}

std::string JsonText(const ordered_json& value) {
    // Compact output with no indent; invalid UTF-8 is replaced, not thrown.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tovrin::production::lineview

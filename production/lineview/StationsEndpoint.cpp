/*
 * Answers the stations seen since a moment, read in the factory's zone. Parameters accepts only
 * since and limit. since defaults to the start of today by the zone's clock, and limit defaults to
 * kDefaultStations, within 1 to kMaxStations. The store is asked through the pool, and the reply
 * echoes the moment used and whether the list was cut at the limit.
 */
#include "production/lineview/Endpoints.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/LocalTime.h"
#include "production/lineview/Parameters.h"
#include "production/lineview/StorePool.h"
#include "production/store/QueryTime.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {
namespace {

using nlohmann::ordered_json;
using store::kMaxStations;
using store::ProductionStore;
using store::StationJson;
using store::StationList;

constexpr std::size_t kDefaultStations = 200;

void AnswerStations(StorePool& pool, const zone::TimeZone& zone, const httplib::Request& request,
                    httplib::Response& response) {
    Parameters parameters(request, {"since", "limit"});
    const auto asked = parameters.Since("since", zone);
    // Without since, midnight of today by the zone's clock is written as the store's time text, so
    // both cases hand the store the same kind of string.
    const std::string since =
        asked ? *asked : store::StoreTimeText(StartOfToday(zone, store::ClockNow(zone).now));
    // A limit given outside 1 to kMaxStations is left to Parameters to handle; only an absent
    // limit takes the default.
    const std::size_t limit =
        parameters.Integer<std::size_t>("limit", 1, kMaxStations).value_or(kDefaultStations);
    auto stations =
        pool.Ask<StationList>([&](ProductionStore& store) { return store.Stations(since, limit); });
    if (!stations) return SendError(response, 503, stations.error().message);
    ordered_json list = ordered_json::array();
    for (const auto& station : stations->stations) list.push_back(StationJson(station));
    // Stations by name: a truncated list holds the first `limit` of them.
    const auto moment = store::ParseQueryMoment(since, {});
    // The echoed since is parsed again so it can be shown in the zone. If it does not parse, the
    // text sent to the store is shown as it stands.
    const std::string shown = moment ? ZonedText(zone, *moment) : since;
    SendJson(response, {{"since", shown}, {"stations", list}, {"truncated", stations->truncated}});
}

}  // namespace

httplib::Server::Handler StationsEndpoint(StorePool& pool, const zone::TimeZone& zone) {
    return [&pool, &zone](const httplib::Request& request, httplib::Response& response) {
        AnswerStations(pool, zone, request, response);
    };
}

}  // namespace tovrin::production::lineview

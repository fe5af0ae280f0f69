/*
 * Answers hourly yield for the last hours hours. The default is 24 and the range is 1 to
 * kMaxHours, a week of 168. HourlyYield does the work on a pooled store connection.
 */
#include "production/lineview/Endpoints.h"
#include "production/lineview/HourlyYield.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/Parameters.h"
#include "production/lineview/StorePool.h"
#include "production/store/QueryTime.h"

namespace tovrin::production::lineview {
namespace {

using store::ProductionStore;

constexpr int kMaxHours = 7 * 24;

void AnswerYield(StorePool& pool, const zone::TimeZone& zone, const httplib::Request& request,
                 httplib::Response& response) {
    Parameters parameters(request, {"hours"});
    const int hours = parameters.Integer<int>("hours", 1, kMaxHours).value_or(24);
    // The moment is read once before the query from the zone's clock, so HourlyYield works from
    // one fixed now even if the query waits for a connection.
    const int64_t now = store::ClockNow(zone).now;
    auto answer = pool.Ask<nlohmann::ordered_json>(
        [&](ProductionStore& store) { return HourlyYield(store, zone, hours, now); });
    // A store failure answers 503 with the store's message; otherwise the JSON HourlyYield built
    // is sent as it is.
    if (!answer) return SendError(response, 503, answer.error().message);
    SendJson(response, *answer);
}

}  // namespace

httplib::Server::Handler YieldEndpoint(StorePool& pool, const zone::TimeZone& zone) {
    return [&pool, &zone](const httplib::Request& request, httplib::Response& response) {
        AnswerYield(pool, zone, request, response);
    };
}

}  // namespace tovrin::production::lineview

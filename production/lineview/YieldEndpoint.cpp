#include "production/lineview/Endpoints.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/LocalTime.h"
#include "production/lineview/Parameters.h"
#include "production/lineview/StorePool.h"
#include "production/store/QueryTime.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {
namespace {

using store::ProductionStore;
using store::StationYield;
using store::YieldJson;

constexpr int kMaxHours = 7 * 24;

void AnswerYield(StorePool& pool, const zone::TimeZone& zone, const httplib::Request& request,
                 httplib::Response& response) {
    Parameters parameters(request, {"hours"});
    const int hours = parameters.Integer<int>("hours", 1, kMaxHours).value_or(24);
    int64_t sinceUtc = 0;
    const auto list = LastHours(hours, store::ClockNow(zone).now, sinceUtc);
    const std::string since = store::StoreTimeText(sinceUtc);
    auto yields =
        pool.Ask<std::vector<StationYield>>([&](ProductionStore& store) { return store.YieldByHour(since); });
    if (!yields) return SendError(response, 503, yields.error().message);
    auto answer = YieldJson(since, list, *yields);
    answer["since"] = ZonedText(zone, sinceUtc);
    SendJson(response, answer);
}

}  // namespace

httplib::Server::Handler YieldEndpoint(StorePool& pool, const zone::TimeZone& zone) {
    return [&pool, &zone](const httplib::Request& request, httplib::Response& response) {
        AnswerYield(pool, zone, request, response);
    };
}

}  // namespace tovrin::production::lineview

#include "production/lineview/Endpoints.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/Parameters.h"
#include "production/lineview/StorePool.h"
#include "production/lineview/UtcTime.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {
namespace {

using store::ProductionStore;
using store::StationYield;
using store::YieldJson;

constexpr int kMaxHours = 7 * 24;

void AnswerYield(StorePool& pool, const httplib::Request& request, httplib::Response& response) {
    Parameters parameters(request, {"hours"});
    const int hours = parameters.Integer<int>("hours", 1, kMaxHours).value_or(24);
    std::string since;
    const auto list = LastHours(hours, since);
    auto yields =
        pool.Ask<std::vector<StationYield>>([&](ProductionStore& store) { return store.YieldByHour(since); });
    if (!yields) return SendError(response, 503, yields.error().message);
    SendJson(response, YieldJson(since, list, *yields));
}

}  // namespace

httplib::Server::Handler YieldEndpoint(StorePool& pool) {
    return [&pool](const httplib::Request& request, httplib::Response& response) {
        AnswerYield(pool, request, response);
    };
}

}  // namespace tovrin::production::lineview

#include "production/lineview/Endpoints.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/Parameters.h"
#include "production/lineview/StorePool.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {
namespace {

using nlohmann::ordered_json;
using store::kMaxPageRows;
using store::OperationFilter;
using store::OperationJson;
using store::ProductionStore;

OperationFilter FilterOf(const httplib::Request& request, const zone::TimeZone& zone) {
    Parameters parameters(request, {"station", "outcome", "chip", "since", "until", "before", "limit"});
    OperationFilter filter;
    filter.station = parameters.Text("station");
    if (auto outcome = parameters.Text("outcome")) {
        if (*outcome != "ok" && *outcome != "failed") throw BadRequest{"outcome: ok or failed"};
        filter.ok = *outcome == "ok";
    }
    filter.chip = parameters.Text("chip");
    filter.since = parameters.Since("since", zone);
    filter.until = parameters.Time("until", zone);
    filter.before = parameters.Integer<int64_t>("before", 1, INT64_MAX);
    filter.limit = parameters.Integer<std::size_t>("limit", 1, kMaxPageRows).value_or(100);
    return filter;
}

void AnswerOperations(StorePool& pool, const zone::TimeZone& zone, const httplib::Request& request,
                      httplib::Response& response) {
    const OperationFilter filter = FilterOf(request, zone);
    auto operations = pool.Ask<std::vector<OperationRecord>>(
        [&](ProductionStore& store) { return store.Operations(filter); });
    if (!operations) return SendError(response, 503, operations.error().message);
    ordered_json list = ordered_json::array();
    for (const auto& operation : *operations) list.push_back(OperationJson(operation));
    // A full page may have more behind it: the next one starts below its last id.
    const bool full = operations->size() == filter.limit;
    SendJson(response,
             {{"operations", list}, {"next", full ? ordered_json(operations->back().id) : ordered_json()}});
}

}  // namespace

httplib::Server::Handler OperationsEndpoint(StorePool& pool, const zone::TimeZone& zone) {
    return [&pool, &zone](const httplib::Request& request, httplib::Response& response) {
        AnswerOperations(pool, zone, request, response);
    };
}

}  // namespace tovrin::production::lineview

#include "production/lineview/Endpoints.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/Parameters.h"
#include "production/lineview/StorePool.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {
namespace {

using store::kMaxPageRows;
using store::OperationFilter;
using store::ProductionStore;

OperationFilter FilterOf(const httplib::Request& request) {
    Parameters parameters(request, {"station", "outcome", "chip", "since", "until", "before", "limit"});
    OperationFilter filter;
    filter.station = parameters.Text("station");
    if (auto outcome = parameters.Text("outcome")) {
        if (*outcome != "ok" && *outcome != "failed") throw BadRequest{"outcome: ok or failed"};
        filter.ok = *outcome == "ok";
    }
    filter.chip = parameters.Text("chip");
    filter.since = parameters.Time("since");
    filter.until = parameters.Time("until");
    filter.before = parameters.Integer<int64_t>("before", 1, INT64_MAX);
    filter.limit = parameters.Integer<std::size_t>("limit", 1, kMaxPageRows).value_or(100);
    return filter;
}

void AnswerOperations(StorePool& pool, const httplib::Request& request, httplib::Response& response) {
    const OperationFilter filter = FilterOf(request);
    auto operations = pool.Ask<std::vector<OperationRecord>>(
        [&](ProductionStore& store) { return store.Operations(filter); });
    if (!operations) return SendError(response, 503, operations.error().message);
    // Written straight from the records: a tree per row cost more than the query.
    std::string text;
    store::JsonWriter json(text);
    json.BeginObject();
    json.Key("operations");
    json.BeginArray();
    for (const auto& operation : *operations) store::WriteOperationJson(json, operation);
    json.EndArray();
    // A full page may have more behind it: the next one starts below its last id.
    json.Key("next");
    if (operations->size() == filter.limit)
        json.Integer(operations->back().id);
    else
        json.Null();
    json.EndObject();
    SendJsonText(response, std::move(text));
}

}  // namespace

httplib::Server::Handler OperationsEndpoint(StorePool& pool) {
    return [&pool](const httplib::Request& request, httplib::Response& response) {
        AnswerOperations(pool, request, response);
    };
}

}  // namespace tovrin::production::lineview

/*
 * Serves the job list as JSON. The handler asks the store pool for every stored job, converts each
 * with the store's job JSON, and answers with the list under "jobs". When the store cannot answer,
 * the reply is a 503 that carries the store's message.
 */
#include "production/lineview/Endpoints.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/Parameters.h"
#include "production/lineview/StorePool.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {
namespace {

using nlohmann::ordered_json;
using store::ProductionStore;
using store::StoredJob;

// Every job with its quantity and how many chips were accepted, for a bar each.
void AnswerJobs(StorePool& pool, const httplib::Request& request, httplib::Response& response) {
    Parameters parameters(request, {});
    // Runs on the pool's store; the result is either the job vector or the error used below.
    auto jobs = pool.Ask<std::vector<StoredJob>>([](ProductionStore& store) { return store.Jobs(); });
    if (!jobs) return SendError(response, 503, jobs.error().message);
    ordered_json list = ordered_json::array();
    for (const auto& job : *jobs) list.push_back(store::StoredJobJson(job));
    SendJson(response, {{"jobs", list}});
}

}  // namespace

httplib::Server::Handler JobsEndpoint(StorePool& pool) {
    // The pool is captured by reference, so it must outlive every server that holds this handler.
    return [&pool](const httplib::Request& request, httplib::Response& response) {
        AnswerJobs(pool, request, response);
    };
}

}  // namespace tovrin::production::lineview

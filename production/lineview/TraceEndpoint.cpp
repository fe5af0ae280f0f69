/*
 * Answers a trace of one code. The code comes from the route's first capture as 1 to 8 hexadecimal
 * digits, and the results can be limited to a series parameter. An unreadable code throws
 * BadRequest. A store failure answers 503. An empty result answers 404 with the store's message
 * and the code. Otherwise TracesJson builds the reply from the traces.
 */
#include <optional>
#include <string>

#include "platform/text/HexText.h"
#include "production/lineview/Endpoints.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/Parameters.h"
#include "production/lineview/StorePool.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {
namespace {

using store::ProductionStore;
using store::TracesJson;

void AnswerTrace(StorePool& pool, const httplib::Request& request, httplib::Response& response) {
    Parameters parameters(request, {"series"});
    const auto code = text::ParseHexCode(request.matches[1].str());
    if (!code) throw BadRequest{"code: 1 to 8 hexadecimal digits"};
    const auto series = parameters.Text("series");
    // series goes to TraceCode as Parameters returned it, whether or not the request gave one.
    auto traces = pool.Ask<std::vector<store::Trace>>(
        [&](ProductionStore& store) { return store.TraceCode(*code, series); });
    if (!traces) return SendError(response, 503, traces.error().message);
    // An empty list means no block holds the code, not a failure, so it gets its own 404 rather
    // than the 503 above.
    if (traces->empty())
        return SendJson(response, {{"error", store::NoBlockHoldsMessage(*code, series)}, {"code", *code}},
                        404);
    SendJson(response, TracesJson(*code, *traces));
}

}  // namespace

httplib::Server::Handler TraceEndpoint(StorePool& pool) {
    return [&pool](const httplib::Request& request, httplib::Response& response) {
        AnswerTrace(pool, request, response);
    };
}

}  // namespace tovrin::production::lineview

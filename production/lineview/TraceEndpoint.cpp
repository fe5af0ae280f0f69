#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "production/lineview/Endpoints.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/LineJson.h"
#include "production/lineview/Parameters.h"
#include "production/lineview/StorePool.h"

namespace tovrin::production::lineview {
namespace {

using store::ProductionStore;

std::optional<uint32_t> ParseCode(std::string_view text) {
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void AnswerTrace(StorePool& pool, const httplib::Request& request, httplib::Response& response) {
    Parameters parameters(request, {"series"});
    const auto code = ParseCode(request.matches[1].str());
    if (!code) throw BadRequest{"code: 1 to 8 hexadecimal digits"};
    const auto series = parameters.Text("series");
    auto trace = pool.Ask<std::optional<store::Trace>>(
        [&](ProductionStore& store) { return store.TraceCode(*code, series); });
    if (!trace) return SendError(response, 503, trace.error().message);
    if (!*trace) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", *code);
        return SendJson(
            response,
            {{"error", std::string("no serial block") + (series ? " of series " + *series : std::string()) +
                           " holds the rolling code " + hex},
             {"code", *code}},
            404);
    }
    SendJson(response, TraceJson(*code, **trace));
}

}  // namespace

httplib::Server::Handler TraceEndpoint(StorePool& pool) {
    return [&pool](const httplib::Request& request, httplib::Response& response) {
        AnswerTrace(pool, request, response);
    };
}

}  // namespace tovrin::production::lineview

/*
 * Serves the store's series summaries as JSON, built once and shared by all requests until the
 * text is older than kSeriesMaxAge. SeriesEndpoint gives its handler a SharedAnswer through a
 * shared_ptr, so every copy of the handler reuses the same text, build time and mutex. Each
 * request takes the mutex, rebuilds the text through the pool when there is none or it is stale,
 * and sends the stored text.
 */
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "production/lineview/Endpoints.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/Parameters.h"
#include "production/lineview/StorePool.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {
namespace {

using nlohmann::ordered_json;
using store::JsonText;
using store::ProductionStore;
using store::SeriesJson;
using store::SeriesSummary;

// Summing every block of a large store takes most of a second: all clients
// share one answer, remade when it is older than this.
constexpr auto kSeriesMaxAge = std::chrono::seconds(10);

// Text stays empty until the first successful build; made is only meaningful once text is set.
struct SharedAnswer {
    std::mutex mutex;
    std::optional<std::string> text;
    std::chrono::steady_clock::time_point made;
};

void AnswerSeries(StorePool& pool, SharedAnswer& shared, const httplib::Request& request,
                  httplib::Response& response) {
    Parameters parameters(request, {});
    // The lock is held across the store query too, so requests that arrive while the text is stale
    // wait for one rebuild rather than each summing the store.
    std::lock_guard lock(shared.mutex);
    const auto now = std::chrono::steady_clock::now();
    if (!shared.text || now - shared.made > kSeriesMaxAge) {
        auto series =
            pool.Ask<std::vector<SeriesSummary>>([&](ProductionStore& store) { return store.Series(); });
        // A failed query answers 503 and leaves text and made as they were, so a stale text is not
        // sent in its place and the next request tries again.
        if (!series) return SendError(response, 503, series.error().message);
        ordered_json list = ordered_json::array();
        for (const auto& s : *series) list.push_back(SeriesJson(s));
        shared.text = JsonText({{"series", list}});
        // made is the moment read before the query, so the time a slow rebuild takes counts toward
        // the ten seconds.
        shared.made = now;
    }
    response.set_header("Cache-Control", "no-store");
    response.set_content(*shared.text, "application/json; charset=utf-8");
}

}  // namespace

httplib::Server::Handler SeriesEndpoint(StorePool& pool) {
    auto shared = std::make_shared<SharedAnswer>();
    return [&pool, shared](const httplib::Request& request, httplib::Response& response) {
        AnswerSeries(pool, *shared, request, response);
    };
}

}  // namespace tovrin::production::lineview

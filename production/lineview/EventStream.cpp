/*
 * Serves the server-sent event stream of new operations. OpenStream picks a starting id from
 * Last-Event-ID, the after parameter or the store's newest, counts the stream against
 * kMaxEventStreams, and hands an EventStream to httplib's chunked provider. httplib then calls
 * Round again and again; each round after the first waits out the poll, asks the pool for
 * operations past the cursor and writes them as events, moving the cursor. The pool's generation
 * tells a round that the store file was replaced, so the cursor is reset and the client told. The
 * shared open counter drops when httplib finishes the stream.
 */
#include <chrono>
#include <memory>
#include <thread>

#include "production/lineview/Endpoints.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/Parameters.h"
#include "production/lineview/StorePool.h"
#include "production/store/StoreJson.h"

namespace tovrin::production::lineview {
namespace {

using store::JsonText;
using store::kMaxPageRows;
using store::OperationFilter;
using store::OperationJson;
using store::ProductionStore;

// A round runs about every 400 ms, with eight checks 50 ms apart for a departed client; a comment
// line goes out when nothing was written for 15 s.
constexpr auto kEventPoll = std::chrono::milliseconds(400);
constexpr auto kLeaveCheck = std::chrono::milliseconds(50);
constexpr auto kHeartbeat = std::chrono::seconds(15);

Result<int64_t> NewestId(StorePool& pool) {
    return pool.Ask<int64_t>(
        [](ProductionStore& store) -> Result<int64_t> { return store.NewestOperationId(); });
}

// One client's stream: each round sends what was recorded after its cursor.
class EventStream {
public:
    EventStream(StorePool& pool, const std::atomic<bool>& stopping, int64_t cursor, uint64_t generation)
        : pool_(pool), stopping_(stopping), cursor_(cursor), generation_(generation) {}

    // False ends the stream.
    bool Round(httplib::DataSink& sink) {
        if (!greeted_) {
            greeted_ = true;
            // The first round only sets the browser's reconnect delay to 2000 ms.
            return Send(sink, "retry: 2000\n\n");
        }
        if (!AwaitRound(sink)) return false;
        OperationFilter filter;
        filter.after = cursor_;
        // At most kMaxPageRows a round; the rest follow on later rounds, as the cursor moves to
        // the last id sent.
        filter.limit = kMaxPageRows;
        auto operations = pool_.Ask<std::vector<OperationRecord>>(
            [&](ProductionStore& store) { return store.Operations(filter); });
        if (!operations) {
            // The store is away: say so, and try again on the next round.
            return Send(sink, "event: unavailable\ndata: " +
                                  JsonText({{"error", operations.error().message}}) + "\n\n");
        }
        // Checked after the query: rows read from a replaced store carry the other file's ids, so
        // they are discarded.
        if (const uint64_t now = pool_.Generation(); now != generation_) return StartAfresh(sink, now);
        for (const auto& operation : *operations) {
            // Moved before the write, so the cursor matches the last id attempted even when the
            // write fails and the stream ends.
            cursor_ = operation.id;
            if (!Send(sink, "id: " + std::to_string(operation.id) +
                                "\nevent: operation\ndata: " + JsonText(OperationJson(operation)) + "\n\n"))
                return false;
        }
        if (std::chrono::steady_clock::now() - lastWrite_ > kHeartbeat) return Send(sink, ":\n\n");
        return true;
    }

private:
    bool Send(httplib::DataSink& sink, const std::string& text) {
        // Any write, event or heartbeat, restarts the heartbeat clock.
        lastWrite_ = std::chrono::steady_clock::now();
        return sink.write(text.data(), text.size());
    }

    // Waits out the poll interval; false once the client left or the server stops.
    bool AwaitRound(httplib::DataSink& sink) const {
        for (auto waited = std::chrono::milliseconds(0); waited < kEventPoll; waited += kLeaveCheck) {
            // A client that left frees its slot now, not at the next heartbeat.
            if (stopping_ || !sink.is_writable()) return false;
            std::this_thread::sleep_for(kLeaveCheck);
        }
        return true;
    }

    // Another store file: its ids are not the old one's, so go on from its
    // newest and tell the client to start afresh.
    bool StartAfresh(httplib::DataSink& sink, uint64_t generation) {
        auto newest = NewestId(pool_);
        // When the newest id cannot be read, the old generation is kept and the next round tries
        // again.
        if (!newest) return true;
        generation_ = generation;
        cursor_ = *newest;
        return Send(sink, "event: replaced\ndata: {}\n\n");
    }

    StorePool& pool_;
    const std::atomic<bool>& stopping_;
    int64_t cursor_;
    uint64_t generation_;
    bool greeted_ = false;
    std::chrono::steady_clock::time_point lastWrite_ = std::chrono::steady_clock::now();
};

void OpenStream(StorePool& pool, const std::atomic<bool>& stopping,
                const std::shared_ptr<std::atomic<int>>& open, const httplib::Request& request,
                httplib::Response& response) {
    Parameters parameters(request, {"after"});
    // Absent means starting from the store's newest operation.
    std::optional<int64_t> after = parameters.Integer<int64_t>("after", 0, INT64_MAX);
    // A browser that reconnects says where it was.
    if (auto last = Number<int64_t>(request.get_header_value("Last-Event-ID")); last && *last >= 0)
        after = *last;
    // Taken before the newest id is read, so a replacement in between is caught by the first
    // round.
    const uint64_t generation = pool.Generation();
    if (!after) {
        auto newest = NewestId(pool);
        if (!newest) return SendError(response, 503, newest.error().message);
        after = *newest;
    }
    // Incremented first and undone on refusal, so concurrent openings cannot together pass
    // kMaxEventStreams.
    if (++*open > kMaxEventStreams) {
        --*open;
        return SendError(response, 503, "too many open event streams");
    }
    auto stream = std::make_shared<EventStream>(pool, stopping, *after, generation);
    // Tells a buffering reverse proxy to pass events through at once.
    response.set_header("X-Accel-Buffering", "no");
    // The provider holds the stream by shared pointer; the release callback frees the slot however
    // the stream ends.
    response.set_chunked_content_provider(
        "text/event-stream", [stream](std::size_t, httplib::DataSink& sink) { return stream->Round(sink); },
        [open](bool) { --*open; });
}

}  // namespace

httplib::Server::Handler EventsEndpoint(StorePool& pool, const std::atomic<bool>& stopping) {
    // One counter per endpoint, shared by every request it serves.
    auto open = std::make_shared<std::atomic<int>>(0);
    return [&pool, &stopping, open](const httplib::Request& request, httplib::Response& response) {
        OpenStream(pool, stopping, open, request, response);
    };
}

}  // namespace tovrin::production::lineview

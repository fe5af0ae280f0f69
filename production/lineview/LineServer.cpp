/*
 * Builds and runs the line view's HTTP server. Create refuses a non-loopback address that has no
 * token, and a store the pool cannot open; the constructor then sets limits and response headers,
 * starts the alarm watch and registers the routes. Every request first passes the token check in
 * the pre-routing handler. API handlers are wrapped in Guarded and read the store through the
 * shared pool, and the page's built-in files are served as they are. Bind must come before Run,
 * which returns at once when nothing is bound; Stop, also run by the destructor, sets the flag the
 * event stream reads and shuts the server down.
 */
#include "production/lineview/LineServer.h"

#include <httplib.h>

#include <chrono>
#include <iostream>

#include "production/lineview/AlarmCommand.h"
#include "production/lineview/AlarmWatch.h"
#include "production/lineview/Endpoints.h"
#include "production/lineview/GatedServer.h"
#include "production/lineview/JsonAnswer.h"
#include "production/lineview/PageFiles.h"
#include "production/lineview/PageTexts.h"
#include "production/lineview/Parameters.h"
#include "production/lineview/StorePool.h"

namespace tovrin::production::lineview {
namespace {

// Every API route below is registered under this prefix, e.g. /api/v1/stations.
constexpr std::string_view kApi = "/api/v1";
// Threads serve requests; event streams may hold only some of them, so
// questions always find a free one. A thread waiting on a stream costs
// its stack's address space, not memory.
constexpr std::size_t kThreads = kMaxEventStreams + 24;
// Checked at compile time, so a change to kMaxEventStreams or to the margin can never let streams
// take every worker.
static_assert(kMaxEventStreams < static_cast<int>(kThreads));
// A client that reads nothing for this long is dropped.
constexpr auto kIoTimeout = std::chrono::seconds(5);
// httplib refuses a request body longer than 64 KiB before any handler sees it.
constexpr std::size_t kMaxRequestBody = 64 * 1024;

// No inline script or style: stored texts reach the page only as text, and
// this stops anything that slipped through from running.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

}  // namespace

// The checks return an error here instead of throwing from the constructor. The address check runs
// before anything is built; the store check runs after, because it needs the pool.
Result<std::unique_ptr<LineServer>> LineServer::Create(ServeOptions options) {
    if (!IsLoopback(options.host) && !options.token)
        return Error{"listening on " + options.host +
                     " reaches other machines: give --token-file FILE, or listen on 127.0.0.1"};
    // Built with new rather than make_unique because the constructor is private.
    std::unique_ptr<LineServer> server(new LineServer(std::move(options)));
    // On failure the half-built server is destroyed here, and its destructor runs Stop.
    if (Status ready = server->pool_->Check(); !ready) return ready.error();
    return server;
}

// Members initialise in declaration order, and zone_ and pool_ read options_ after it has been
// moved in, so options_ must stay declared first. Without a configured zone, the machine's local
// zone is used.
LineServer::LineServer(ServeOptions options)
    : options_(std::move(options)),
      zone_(options_.view.timeZone ? *options_.view.timeZone : zone::TimeZone::Local()),
      pool_(std::make_unique<StorePool>(options_.store)),
      server_(std::make_unique<GatedServer>(GateLimits{.requestDeadline = options_.requestDeadline,
                                                       .keepAliveIdle = kIoTimeout,
                                                       .ioTimeout = kIoTimeout,
                                                       .workers = kThreads})) {
    server_->set_payload_max_length(kMaxRequestBody);
    // Small answers go out at once instead of waiting for the client's ACK.
    server_->set_tcp_nodelay(true);
    // Sent with every answer, errors and page files included: the page cannot be framed, sniffed
    // as another type, or leak its address in a Referer.
    server_->set_default_headers({{"Content-Security-Policy", kContentSecurityPolicy},
                                  {"X-Content-Type-Options", "nosniff"},
                                  {"Referrer-Policy", "no-referrer"},
                                  {"X-Frame-Options", "DENY"}});
    // With no alarm command, alarmCommand_ stays null and the watch is handed a null pointer. With
    // no log, the command's lines go to stderr.
    if (options_.alarmCommand) {
        auto log =
            options_.log ? options_.log : [](const std::string& line) { std::cerr << line << std::endl; };
        alarmCommand_ = std::make_unique<AlarmCommand>(*options_.alarmCommand, options_.alarmTimeout, log);
    }
    // The watch takes pool_ and alarmCommand_, so it must be built after both; Route uses alarms_,
    // so it must be built before Route runs.
    alarms_ = std::make_unique<AlarmWatch>(*pool_, options_.view, options_.alarmPeriod, alarmCommand_.get());
    Route();
}

LineServer::~LineServer() {
    Stop();
}

// Port 0 lets the system pick a port, which is read back into port_. A failed bind leaves port_
// not positive, so Run then returns at once.
Status LineServer::Bind() {
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.host);
        if (port_ <= 0) return Error{"cannot listen on " + options_.host};
        server_->WidenBacklog();
        return Status::Ok();
    }
    // An explicit port either binds exactly or fails; port_ is set only on success.
    if (!server_->bind_to_port(options_.host, options_.port))
        return Error{"cannot listen on " + options_.host + ":" + std::to_string(options_.port) +
                     " (in use, or not an address of this machine)"};
    port_ = options_.port;
    server_->WidenBacklog();
    return Status::Ok();
}

// listen_after_bind blocks and serves until Stop is called from another thread.
void LineServer::Run() {
    if (port_ > 0) server_->listen_after_bind();
}

// stopping_ is set first so the event stream, which is handed this flag, can end while the server
// shuts down. Stop may run twice: once from a caller and again from the destructor.
void LineServer::Stop() {
    stopping_ = true;
    if (alarms_) alarms_->Stop();
    if (server_) {
        server_->stop();
        server_->Shutdown();
    }
}

void LineServer::Route() {
    httplib::Server& s = *server_;
    // Runs before routing. A request that RefuseIfNotAllowed has already answered is Handled and
    // goes no further; all others go on to the routes.
    s.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return RefuseIfNotAllowed(request, response, options_.token)
                   ? httplib::Server::HandlerResponse::Handled
                   : httplib::Server::HandlerResponse::Unhandled;
    });
    // Only a bare 404 from an unmatched path becomes a JSON error, and a 404 a handler wrote with
    // a body is kept. The path is quoted through Printable.
    s.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (response.status == 404 && response.body.empty())
            SendError(response, 404, "no such path: " + Printable(request.path));
    });

    const std::string api(kApi);
    s.Get(api + "/stations", Guarded(StationsEndpoint(*pool_, zone_)));
    s.Get(api + "/operations", Guarded(OperationsEndpoint(*pool_, zone_)));
    s.Get(api + "/operations.csv", Guarded(OperationsCsvEndpoint(*pool_, zone_)));
    s.Get(api + "/series", Guarded(SeriesEndpoint(*pool_)));
    // The capture may be empty, and it takes anything except a slash.
    s.Get(api + R"(/trace/([^/]*))", Guarded(TraceEndpoint(*pool_)));
    s.Get(api + "/yield", Guarded(YieldEndpoint(*pool_, zone_)));
    s.Get(api + "/jobs", Guarded(JobsEndpoint(*pool_)));
    s.Get(api + "/view", Guarded(ViewEndpoint(options_.view)));
    s.Get(api + "/alarms", Guarded(AlarmsEndpoint(*alarms_)));
    s.Get(api + "/texts", Guarded(TextsEndpoint(options_.english)));
    // At most 18 digits, so the id fits a signed 64-bit integer; longer or non-numeric ids get 404
    // before reaching the handler.
    s.Post(api + R"(/alarms/([0-9]{1,18})/acknowledge)", Guarded(AcknowledgeEndpoint(*alarms_)));
    // The stream handler holds stopping_ by reference, so it sees Stop.
    s.Get(api + "/events", Guarded(EventsEndpoint(*pool_, stopping_)));

    // Each file is captured by reference into the span that PageFiles returns, so those elements
    // must outlive the server.
    for (const PageFile& file : PageFiles()) {
        s.Get(std::string(file.path), [&file](const httplib::Request&, httplib::Response& response) {
            // no-cache makes the browser revalidate every time, so a rebuilt program's page is not
            // shown stale.
            response.set_header("Cache-Control", "no-cache");
            response.set_content(std::string(file.bytes), std::string(file.contentType));
        });
    }
}

}  // namespace tovrin::production::lineview

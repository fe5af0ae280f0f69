#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/system/Result.h"
#include "production/lineview/Authentication.h"
#include "production/lineview/ListenAddress.h"
#include "production/lineview/ViewSettings.h"
#include "production/store/StoreLocation.h"

namespace tovrin::production::lineview {

class GatedServer;
class StorePool;

struct ServeOptions {
    store::StoreLocation store;
    std::string host{kDefaultHost};
    int port = kDefaultPort;  // 0: any free port (tests)
    // Required for any address but loopback; then every request carries it.
    std::optional<std::string> token;
    // The longest a client may take to send a request, however it trickles in.
    std::chrono::milliseconds requestDeadline{std::chrono::seconds(10)};
    ViewSettings view{};
};

// The line view: the JSON API, the event stream and the page, read-only.
class LineServer {
public:
    // Refuses a non-loopback address without a token, and a store that
    // cannot be opened now.
    static Result<std::unique_ptr<LineServer>> Create(ServeOptions options);
    ~LineServer();

    // Binds; Port() then tells the port even when 0 was asked for.
    Status Bind();
    int Port() const { return port_; }
    // Serves until Stop(); returns at once when not bound.
    void Run();
    void Stop();

private:
    explicit LineServer(ServeOptions options);
    void Route();

    ServeOptions options_;
    zone::TimeZone zone_;
    int port_ = 0;
    std::unique_ptr<StorePool> pool_;
    std::unique_ptr<GatedServer> server_;
    std::atomic<bool> stopping_{false};
};

}  // namespace tovrin::production::lineview

#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system/Result.h"
#include "production/lineview/Authentication.h"
#include "production/lineview/ListenAddress.h"
#include "production/lineview/ViewSettings.h"
#include "production/store/StoreLocation.h"

namespace tovrin::production::lineview {

class AlarmCommand;
class AlarmWatch;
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
    // Run with each new alarm's JSON on stdin, killed after alarmTimeout.
    std::optional<std::string> alarmCommand{};
    std::chrono::milliseconds alarmTimeout{std::chrono::seconds(10)};
    // How often the store is looked at for alarms.
    std::chrono::milliseconds alarmPeriod{std::chrono::seconds(30)};
    // Where the server says what went wrong out of any request's sight.
    std::function<void(const std::string&)> log{};
    // The English of the page's texts; without it the page stays Chinese.
    std::function<std::string(std::string_view)> english{};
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
    std::unique_ptr<AlarmCommand> alarmCommand_;
    std::unique_ptr<AlarmWatch> alarms_;
    std::atomic<bool> stopping_{false};
};

}  // namespace tovrin::production::lineview

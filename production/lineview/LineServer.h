#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/system/Result.h"
#include "production/store/StoreLocation.h"

namespace tovrin::production::lineview {

class GatedServer;
class StorePool;

inline constexpr std::string_view kDefaultHost = "127.0.0.1";
inline constexpr int kDefaultPort = 8470;

struct ServeOptions {
    store::StoreLocation store;
    std::string host{kDefaultHost};
    int port = kDefaultPort;  // 0: any free port (tests)
    // Required for any address but loopback; then every request carries it.
    std::optional<std::string> token;
    // The longest a client may take to send a request, however it trickles in.
    std::chrono::milliseconds requestDeadline{std::chrono::seconds(10)};
};

// True for 127.0.0.0/8, ::1 and localhost: listening there reaches no one
// but this machine.
bool IsLoopback(std::string_view host);

// HOST:PORT, [V6]:PORT or PORT alone; port 0 takes any free one.
Result<std::pair<std::string, int>> ParseListen(std::string_view text);

// The token from its file: the first line, at least kMinTokenLength long.
inline constexpr std::size_t kMinTokenLength = 16;
Result<std::string> ReadTokenFile(const std::string& path);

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
    int port_ = 0;
    std::unique_ptr<StorePool> pool_;
    std::unique_ptr<GatedServer> server_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> streams_{0};
    std::mutex seriesMutex_;
    std::optional<std::string> seriesAnswer_;
    std::chrono::steady_clock::time_point seriesTime_;
};

}  // namespace tovrin::production::lineview

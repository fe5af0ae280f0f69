#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tovrin::production::lineview {

struct GateLimits {
    // From a request's first byte (or a new connection's arrival) to its
    // last header line, however slowly it trickles in.
    std::chrono::milliseconds requestDeadline{10000};
    std::chrono::milliseconds keepAliveIdle{5000};
    std::chrono::milliseconds ioTimeout{5000};
    std::size_t workers = 24;
    // Connections still sending their request; past this the oldest is dropped.
    std::size_t maxWaiting = 512;
    // Whole requests waiting for a worker; past this one is refused at once.
    std::size_t maxQueued = 256;
    std::size_t maxHeadBytes = 16 * 1024;
    std::size_t maxRequestsPerConnection = 100;
    // Connections the kernel holds until they are accepted: every browser of
    // a line reconnects at once after a restart, and the library's 5 drops
    // the rest's first try, which then waits a second or more for its next.
    int backlog = 512;
};

// An HTTP server whose workers only ever see whole request heads: one
// thread gathers every connection's head with a deadline, so slow or silent
// clients hold a socket, never a worker, and cannot keep others waiting.
class GatedServer : public httplib::Server {
public:
    explicit GatedServer(GateLimits limits);
    ~GatedServer() override;
    GatedServer(const GatedServer&) = delete;
    GatedServer& operator=(const GatedServer&) = delete;

    // Closes every connection and joins the threads; after httplib's stop().
    void Shutdown();
    // After a bind: the listening socket takes limits.backlog connections.
    void WidenBacklog();

private:
    struct Waiting {
        std::string bytes;
        std::chrono::steady_clock::time_point deadline;
        std::chrono::steady_clock::time_point requestDeadline;
        bool begun = false;
        std::size_t served = 0;
        uint64_t arrival = 0;
    };
    struct Ready {
        int fd = -1;
        std::string bytes;
        std::chrono::steady_clock::time_point deadline;
        std::size_t served = 0;
    };

    // Called on the accepting thread for each new connection.
    bool process_and_close_socket(socket_t sock) override;
    void Admit(int fd, std::string bytes, std::size_t served);
    void Gather();
    // With gateMutex_ held: reads what fd sent, and hands on a whole head.
    void Receive(int fd);
    // With gateMutex_ held: closes connections past their deadline.
    void DropOverdue();
    void Work();
    void Serve(Ready ready);
    bool Dispatch(int fd, Waiting& waiting);
    void Drop(int fd);

    const GateLimits limits_;
    int epoll_ = -1;
    std::atomic<int> listening_{-1};
    int wake_ = -1;
    std::mutex gateMutex_;
    std::unordered_map<int, Waiting> waiting_;
    uint64_t arrivals_ = 0;
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::deque<Ready> ready_;
    std::atomic<bool> stopping_{false};
    std::thread gatherer_;
    std::vector<std::thread> workers_;
};

}  // namespace tovrin::production::lineview

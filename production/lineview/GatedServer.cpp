#include "production/lineview/GatedServer.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "production/lineview/GatheredStream.h"

namespace tovrin::production::lineview {
namespace {

using Clock = std::chrono::steady_clock;

// Runs each accepted connection's task on the accepting thread: the task
// only hands the socket to the gate, so accepting never waits for a worker.
class AtOnce final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> task) override { task(); }
    void shutdown() override {}
};

bool HeadComplete(const std::string& bytes) {
    return bytes.find("\r\n\r\n") != std::string::npos || bytes.find("\n\n") != std::string::npos;
}

// A last word to a client that is being dropped, if its socket takes it now.
void SayAndClose(int fd, std::string_view answer) {
    if (!answer.empty()) send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    // Unread bytes would turn the close into a reset that loses the answer;
    // a client that keeps flooding gets the reset after a bounded read.
    char sink[4096];
    for (int i = 0; i < 16 && recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
    close(fd);
}

constexpr std::string_view kTimedOut =
    "HTTP/1.1 408 Request Timeout\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kTooLarge =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr std::string_view kBusy =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\nConnection: close\r\n\r\n";

}  // namespace

GatedServer::GatedServer(GateLimits limits) : limits_(limits) {
    new_task_queue = [] { return new AtOnce; };
    // The library listens with its own backlog and keeps the socket to
    // itself: note it here, where the library hands it over before binding.
    set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        listening_ = sock;
    });
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    gatherer_ = std::thread([this] { Gather(); });
    for (std::size_t i = 0; i < limits_.workers; ++i) workers_.emplace_back([this] { Work(); });
}

void GatedServer::WidenBacklog() {
    // Listening again on a listening socket only sets its backlog.
    if (const int fd = listening_; fd >= 0) (void)::listen(fd, limits_.backlog);
}

GatedServer::~GatedServer() {
    Shutdown();
    close(epoll_);
    close(wake_);
}

void GatedServer::Shutdown() {
    if (stopping_.exchange(true)) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t woken = ::write(wake_, &one, sizeof one);
    queued_.notify_all();
    if (gatherer_.joinable()) gatherer_.join();
    for (std::thread& worker : workers_) worker.join();
    std::lock_guard lock(gateMutex_);
    for (auto& [fd, waiting] : waiting_) close(fd);
    waiting_.clear();
    for (Ready& ready : ready_) close(ready.fd);
    ready_.clear();
}

bool GatedServer::process_and_close_socket(socket_t sock) {
    Admit(sock, {}, 0);
    return true;
}

void GatedServer::Admit(int fd, std::string bytes, std::size_t served) {
    if (stopping_) {
        close(fd);
        return;
    }
    const auto now = Clock::now();
    Waiting waiting;
    waiting.bytes = std::move(bytes);
    waiting.served = served;
    waiting.begun = served == 0 || !waiting.bytes.empty();
    // A new connection has its deadline from now; a kept-alive one may idle
    // a while first, and its deadline starts with its next request's first byte.
    waiting.requestDeadline = now + limits_.requestDeadline;
    waiting.deadline = waiting.begun ? waiting.requestDeadline : now + limits_.keepAliveIdle;
    if (HeadComplete(waiting.bytes)) {
        Dispatch(fd, waiting);
        return;
    }
    std::lock_guard lock(gateMutex_);
    if (waiting_.size() >= limits_.maxWaiting) {
        // The one that has waited longest goes: a flood of idle connections
        // then delays no fresh client, which sends its request at once.
        auto oldest = std::min_element(waiting_.begin(), waiting_.end(), [](const auto& a, const auto& b) {
            return a.second.arrival < b.second.arrival;
        });
        epoll_ctl(epoll_, EPOLL_CTL_DEL, oldest->first, nullptr);
        SayAndClose(oldest->first, kBusy);
        waiting_.erase(oldest);
    }
    waiting.arrival = ++arrivals_;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
        close(fd);
        return;
    }
    waiting_.emplace(fd, std::move(waiting));
}

void GatedServer::Gather() {
    constexpr int kMaxEvents = 64;
    epoll_event events[kMaxEvents];
    while (!stopping_) {
        const int count = epoll_wait(epoll_, events, kMaxEvents, 100);
        std::lock_guard lock(gateMutex_);
        for (int i = 0; i < count; ++i) Receive(events[i].data.fd);
        DropOverdue();
    }
}

void GatedServer::Receive(int fd) {
    auto at = waiting_.find(fd);
    if (fd == wake_ || at == waiting_.end()) return;
    Waiting& waiting = at->second;
    char chunk[4096];
    const ssize_t got = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (got <= 0) {
        Drop(fd);
        return;
    }
    if (!waiting.begun) {
        waiting.begun = true;
        waiting.requestDeadline = Clock::now() + limits_.requestDeadline;
        waiting.deadline = waiting.requestDeadline;
    }
    waiting.bytes.append(chunk, static_cast<std::size_t>(got));
    if (HeadComplete(waiting.bytes)) {
        epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        Waiting whole = std::move(waiting);
        waiting_.erase(at);
        Dispatch(fd, whole);
    } else if (waiting.bytes.size() > limits_.maxHeadBytes) {
        epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        SayAndClose(fd, kTooLarge);
        waiting_.erase(at);
    }
}

void GatedServer::DropOverdue() {
    const auto now = Clock::now();
    for (auto at = waiting_.begin(); at != waiting_.end();) {
        if (at->second.deadline > now) {
            ++at;
            continue;
        }
        epoll_ctl(epoll_, EPOLL_CTL_DEL, at->first, nullptr);
        SayAndClose(at->first, at->second.bytes.empty() ? std::string_view{} : kTimedOut);
        at = waiting_.erase(at);
    }
}

void GatedServer::Drop(int fd) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    waiting_.erase(fd);
}

bool GatedServer::Dispatch(int fd, Waiting& waiting) {
    {
        std::lock_guard lock(queueMutex_);
        if (!stopping_ && ready_.size() < limits_.maxQueued) {
            ready_.push_back({fd, std::move(waiting.bytes), waiting.requestDeadline, waiting.served});
            queued_.notify_one();
            return true;
        }
    }
    SayAndClose(fd, kBusy);
    return false;
}

void GatedServer::Work() {
    for (;;) {
        Ready ready;
        {
            std::unique_lock lock(queueMutex_);
            queued_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
            if (stopping_) return;
            ready = std::move(ready_.front());
            ready_.pop_front();
        }
        Serve(std::move(ready));
    }
}

void GatedServer::Serve(Ready ready) {
    GatheredStream stream(ready.fd, std::move(ready.bytes), ready.deadline, limits_.ioTimeout);
    const bool last = ready.served + 1 >= limits_.maxRequestsPerConnection || stopping_;
    bool closed = false;
    const bool answered = process_request(stream, last, closed, nullptr);
    if (!answered || closed || last || stream.Expired() || stopping_) {
        SayAndClose(ready.fd, {});
        return;
    }
    Admit(ready.fd, stream.Rest(), ready.served + 1);
}

}  // namespace tovrin::production::lineview

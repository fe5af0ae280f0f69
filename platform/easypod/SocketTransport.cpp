/*
 * Talks to the burner simulator daemon over a Unix sequenced-packet socket, where each send and
 * recv carries one whole message. Open first checks that the match names the daemon's one burner.
 * It then connects on a non-blocking socket, retrying while the backlog is full until the connect
 * time-out, and waits for the greeting before storing the descriptor in fd_. WriteReport and
 * ReadReport need that descriptor and bound each transfer with a poll. Failures become
 * HidOpenStatus or HidReadStatus values, with the reason in lastError_.
 */
#include "platform/easypod/SocketTransport.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/easypod/EasyPod.h"

namespace tovrin::easypod {

namespace {

// Between attempts to connect to a daemon whose backlog is full.
constexpr std::chrono::milliseconds kConnectRetry{5};

int PollMilliseconds(std::chrono::milliseconds timeout) {
    // poll treats a negative value as waiting forever, so a negative time-out becomes 0, which
    // returns at once; values above INT_MAX are clamped because poll takes an int.
    if (timeout.count() < 0) return 0;
    return timeout.count() > INT_MAX ? INT_MAX : static_cast<int>(timeout.count());
}

// Waits for the event; false on time-out or a broken socket.
bool WaitFor(int fd, short event, std::chrono::milliseconds timeout, bool& timedOut) {
    pollfd entry{fd, event, 0};
    timedOut = false;
    for (;;) {
        const int ready = ::poll(&entry, 1, PollMilliseconds(timeout));
        if (ready < 0 && errno == EINTR) continue;
        // A time-out is flagged only when poll returned 0; a ready socket without the wanted
        // event, such as a hang-up, counts as broken with timedOut false.
        if (ready == 0) timedOut = true;
        return ready > 0 && (entry.revents & event) != 0;
    }
}

std::string SystemError(std::string_view what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

SocketTransport::SocketTransport(std::filesystem::path socketPath, std::chrono::milliseconds connectTimeout)
    : socketPath_(std::move(socketPath)), connectTimeout_(connectTimeout) {}

SocketTransport::~SocketTransport() {
    Close();
}

HidOpenStatus SocketTransport::Open(const HidDeviceMatch& match) {
    Close();
    lastError_.clear();
    // The daemon is one burner and nothing else.
    if (match.vendorId != kBurnerVendorId || match.productId != kBurnerProductId || match.index != 1) {
        lastError_ = "the simulator daemon is one burner only";
        return HidOpenStatus::NotFound;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath_.string();
    // sun_path must also hold the terminating NUL, hence the >= test.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        lastError_ = "socket path is empty or too long: " + path;
        return HidOpenStatus::Failed;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // Non-blocking throughout: a connect to a full backlog would otherwise
    // wait without end. Every later wait is a poll with its own time-out.
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
        lastError_ = SystemError("socket", errno);
        return HidOpenStatus::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + connectTimeout_;
    // The time left is measured afresh at each use, so the connect retries and the greeting wait
    // share one deadline.
    const auto remaining = [deadline] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                     std::chrono::steady_clock::now());
    };
    const std::string timeoutText = std::to_string(connectTimeout_.count()) + " ms";
    while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        // A Unix socket's full backlog: try again until the time-out.
        if (error == EAGAIN && remaining().count() > 0) {
            std::this_thread::sleep_for(std::min(kConnectRetry, remaining()));
            continue;
        }
        lastError_ = error == EAGAIN ? "the simulator daemon took no connection within " + timeoutText
                                     : SystemError("connect " + path, error);
        // A missing socket file or a refused connection is mapped to NotFound, so a daemon that is
        // not running looks like an unplugged burner.
        if (error == EACCES || error == EPERM) return HidOpenStatus::AccessDenied;
        if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR) return HidOpenStatus::NotFound;
        return HidOpenStatus::Failed;
    }
    // Queued is not taken: the daemon greets a connection it took.
    bool timedOut = false;
    // The greeting wait gets whatever is left of the same deadline, clamped at zero so that poll
    // returns at once.
    if (!WaitFor(fd.get(), POLLIN, std::max(remaining(), std::chrono::milliseconds(0)), timedOut)) {
        lastError_ = timedOut ? "the simulator daemon took no connection within " + timeoutText
                              : "the simulator daemon went away";
        // A time-out is reported as Failed, while a daemon that hung up is reported as NotFound.
        return timedOut ? HidOpenStatus::Failed : HidOpenStatus::NotFound;
    }
    std::array<char, kHidReportSize> greeting{};
    ssize_t got;
    do {
        got = ::recv(fd.get(), greeting.data(), greeting.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got == 0) {  // closed without a greeting: its burner cannot be opened
        lastError_ = "the simulator daemon's burner is not there";
        return HidOpenStatus::NotFound;
    }
    // Both the length and the content must match the greeting exactly; anything else on the socket
    // means it is not the daemon.
    if (got != static_cast<ssize_t>(kDaemonGreeting.size()) ||
        std::string_view(greeting.data(), kDaemonGreeting.size()) != kDaemonGreeting) {
        lastError_ = got < 0 ? SystemError("recv", errno) : path + " is not the simulator daemon";
        return HidOpenStatus::Failed;
    }
    // fd_ is set only after the greeting arrives; every earlier return lets the local UniqueFd
    // close the socket.
    fd_ = std::move(fd);
    return HidOpenStatus::Opened;
}

bool SocketTransport::WriteReport(const HidReport& report, std::chrono::milliseconds timeout) {
    if (!fd_) {
        lastError_ = "the simulator daemon is not connected";
        return false;
    }
    bool timedOut = false;
    if (!WaitFor(fd_.get(), POLLOUT, timeout, timedOut)) {
        lastError_ =
            timedOut ? "the simulator daemon took no report within " + std::to_string(timeout.count()) + " ms"
                     : "the simulator daemon went away";
        return false;
    }
    ssize_t sent;
    do {
        // MSG_NOSIGNAL makes a vanished daemon show up as EPIPE instead of raising SIGPIPE in this
        // process.
        sent = ::send(fd_.get(), report.data(), report.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        lastError_ = errno == EPIPE || errno == ECONNRESET ? "the simulator daemon went away"
                                                           : SystemError("send", errno);
        return false;
    }
    if (sent != static_cast<ssize_t>(report.size())) {
        lastError_ =
            "short write: " + std::to_string(sent) + " of " + std::to_string(report.size()) + " bytes";
        return false;
    }
    return true;
}

HidReadStatus SocketTransport::ReadReport(HidReport& report, std::chrono::milliseconds timeout) {
    if (!fd_) {
        lastError_ = "the simulator daemon is not connected";
        return HidReadStatus::Failed;
    }
    bool timedOut = false;
    if (!WaitFor(fd_.get(), POLLIN, timeout, timedOut)) {
        if (timedOut) {
            lastError_ = "no reply within " + std::to_string(timeout.count()) + " ms";
            return HidReadStatus::TimedOut;
        }
        lastError_ = "the simulator daemon went away";
        return HidReadStatus::Failed;
    }
    // Zero-filling means a message shorter than a report leaves the remaining bytes zero.
    report.fill(0);
    ssize_t got;
    do {
        got = ::recv(fd_.get(), report.data(), report.size(), 0);
    } while (got < 0 && errno == EINTR);
    // Any positive length counts as a report, even one shorter than 64 bytes.
    if (got > 0) return HidReadStatus::Received;
    // Zero bytes is the daemon closing the connection: the burner is gone.
    lastError_ = got == 0 ? "the simulator daemon went away" : SystemError("recv", errno);
    return HidReadStatus::Failed;
}

void SocketTransport::Close() {
    // After this, writes and reads fail as not connected until Open succeeds again.
    fd_.reset();
}

}  // namespace tovrin::easypod

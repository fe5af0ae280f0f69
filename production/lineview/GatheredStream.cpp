/*
 * An httplib stream over one accepted socket whose request head the gate has already read: reads
 * hand out those held bytes first and only then go to the socket. A socket read polls for input
 * within a budget, the smaller of the I/O timeout and the time left before the request deadline,
 * and then does a non-blocking recv. When that wait fails after the deadline has passed, the
 * stream is marked expired. Writes wait only the I/O timeout, and is_writable also reports false
 * once the peer has hung up.
 */
#include "production/lineview/GatheredStream.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace tovrin::production::lineview {
namespace {

// Turns a duration into a poll timeout clamped to 0 through one hour; a deadline already 2 s past
// gives -2000 ms, clamped to 0, so poll returns at once instead of taking a negative value as no
// timeout.
int Milliseconds(GatheredStream::Clock::duration duration) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    return static_cast<int>(std::clamp<int64_t>(ms, 0, 60 * 60 * 1000));
}

// An address of another family leaves the text empty, so ip becomes "" and port keeps the value it
// had.
void Describe(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

}  // namespace

bool GatheredStream::is_readable() const {
    // Held bytes make the stream readable without touching the socket.
    return offset_ < bytes_.size() || Wait(POLLIN, ReadBudget());
}

bool GatheredStream::is_writable() const {
    // The zero-wait hangup check comes first, so a gone client fails at once instead of after a
    // write wait.
    return !PeerGone() && Wait(POLLOUT, ioTimeout_);
}

ssize_t GatheredStream::read(char* ptr, size_t size) {
    if (offset_ < bytes_.size()) {
        const std::size_t n = std::min(size, bytes_.size() - offset_);
        std::memcpy(ptr, bytes_.data() + offset_, n);
        offset_ += n;
        return static_cast<ssize_t>(n);
    }
    // With a 5 s I/O timeout and 10 s left, a silent client fails this read after 5 s without
    // being marked expired; only a wait that ends past the deadline sets expired_.
    if (!Wait(POLLIN, ReadBudget())) {
        expired_ = Clock::now() >= deadline_;
        return -1;
    }
    // A closed peer gives 0 here, and a failed recv gives -1.
    return recv(fd_, ptr, size, MSG_DONTWAIT);
}

ssize_t GatheredStream::write(const char* ptr, size_t size) {
    if (!Wait(POLLOUT, ioTimeout_)) return -1;
    return send(fd_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
}

void GatheredStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) Describe(address, ip, port);
}

void GatheredStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) Describe(address, ip, port);
}

GatheredStream::Clock::duration GatheredStream::ReadBudget() const {
    // Can be negative once the deadline has passed; Milliseconds then clamps it to 0.
    return std::min<Clock::duration>(ioTimeout_, deadline_ - Clock::now());
}

bool GatheredStream::Wait(short events, Clock::duration timeout) const {
    pollfd p{fd_, events, 0};
    // The asked event must be among revents, so an error or hangup alone reports false.
    return poll(&p, 1, Milliseconds(timeout)) > 0 && (p.revents & events) != 0;
}

bool GatheredStream::PeerGone() const {
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    // POLLIN is asked only so the hangup bits are reported; pending data alone does not count as
    // gone.
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace tovrin::production::lineview

#pragma once

#include <httplib.h>

#include <chrono>
#include <string>

namespace tovrin::production::lineview {

// The socket as httplib reads and writes it: first the bytes the gate
// gathered, then the socket, with every read bounded by the request's deadline.
class GatheredStream final : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    GatheredStream(int fd, std::string bytes, Clock::time_point deadline, Clock::duration ioTimeout)
        : fd_(fd), bytes_(std::move(bytes)), deadline_(deadline), ioTimeout_(ioTimeout) {}

    bool is_readable() const override;
    // False as soon as the client hung up: a long answer (the event stream)
    // stops at once instead of at its next failed write.
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

    bool Expired() const { return expired_; }
    // What the client sent beyond this request: the next one's start.
    std::string Rest() const { return bytes_.substr(offset_); }

private:
    Clock::duration ReadBudget() const;
    bool Wait(short events, Clock::duration timeout) const;
    bool PeerGone() const;

    int fd_;
    std::string bytes_;
    std::size_t offset_ = 0;
    Clock::time_point deadline_;
    Clock::duration ioTimeout_;
    bool expired_ = false;
};

}  // namespace tovrin::production::lineview

#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "platform/easypod/HidTransport.h"
#include "platform/system/UniqueFd.h"

namespace tovrin::easypod {

// How long opening may take: a daemon whose backlog is full, or that never
// takes the connection, is a burner that does not answer.
inline constexpr std::chrono::milliseconds kDaemonConnectTimeout{2000};

// The daemon's first message on a connection it took, once its burner is
// open; a connection still waiting in its backlog gets nothing.
inline constexpr std::string_view kDaemonGreeting = "TOVRIN-BURNERSIM";

// The simulator daemon on a Unix sequenced-packet socket: opening the device
// is connecting and waiting for the daemon's greeting, every further message
// is one 64-byte report each way, and a daemon that is not running is a
// burner that is not plugged in.
class SocketTransport final : public HidTransport {
public:
    explicit SocketTransport(std::filesystem::path socketPath,
                             std::chrono::milliseconds connectTimeout = kDaemonConnectTimeout);
    ~SocketTransport() override;
    SocketTransport(const SocketTransport&) = delete;
    SocketTransport& operator=(const SocketTransport&) = delete;

    HidOpenStatus Open(const HidDeviceMatch& match) override;
    bool WriteReport(const HidReport& report, std::chrono::milliseconds timeout) override;
    HidReadStatus ReadReport(HidReport& report, std::chrono::milliseconds timeout) override;
    void Close() override;
    std::string LastError() const override { return lastError_; }

private:
    std::filesystem::path socketPath_;
    std::chrono::milliseconds connectTimeout_;
    UniqueFd fd_;
    std::string lastError_;
};

}  // namespace tovrin::easypod

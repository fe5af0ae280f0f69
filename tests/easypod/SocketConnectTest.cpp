// Opening the simulator daemon's socket ends within the connect time-out,
// whatever the listener does with the connection.
#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/easypod/EasyPod.h"
#include "platform/easypod/SocketTransport.h"
#include "platform/system/UniqueFd.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::easypod {
namespace {

using namespace std::chrono_literals;

// The device that each Open asks for.
const HidDeviceMatch kBurner{kBurnerVendorId, kBurnerProductId, 1};

sockaddr_un AddressOf(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path, so the zeroed last byte always ends the string;
    // a longer path is cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A listener that never accepts. With fill, its backlog is then filled by
// other clients, so that further connects are refused at once with EAGAIN.
struct SilentListener {
    SilentListener(const std::filesystem::path& path, bool fill) {
        const sockaddr_un address = AddressOf(path);
        listener = UniqueFd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        EXPECT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // A backlog of 0, and accept is never called.
        EXPECT_EQ(::listen(listener.get(), 0), 0);
        if (!fill) return;
        // Stops at the first refused connect, since that shows the backlog is full.
        for (int i = 0; i < 8; ++i) {
            UniqueFd client(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                break;
            // The clients stay open so that their pending connections keep the backlog taken.
            clients.push_back(std::move(client));
        }
    }
    UniqueFd listener;
    std::vector<UniqueFd> clients;
};

TEST(SocketConnectTest, ADaemonThatTakesNoConnectionIsNoBurnerWithinTheTimeOut) {
    for (const bool backlogFull : {false, true}) {
        SCOPED_TRACE(backlogFull ? "backlog full" : "never accepts");
        tovrin::testing::TempDirectory dir;
        const auto path = dir / "burner.sock";
        SilentListener listener(path, backlogFull);
        // A 200 ms time-out: the bounds check that Open waits about that long but never hangs, and
        // both listener modes end as Failed with the same message.
        SocketTransport transport(path, 200ms);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(transport.Open(kBurner), HidOpenStatus::Failed);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_GE(took, 190ms);
        EXPECT_LT(took, 2s);
        EXPECT_EQ(transport.LastError(), "the simulator daemon took no connection within 200 ms");
    }
}

TEST(SocketConnectTest, NoDaemonIsNoBurnerAtOnce) {
    tovrin::testing::TempDirectory dir;
    // With no socket file at all, Open reports NotFound instead of Failed.
    SocketTransport transport(dir / "none.sock");
    EXPECT_EQ(transport.Open(kBurner), HidOpenStatus::NotFound);
}

}  // namespace
}  // namespace tovrin::easypod

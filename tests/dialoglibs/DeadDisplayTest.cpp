// A host with no display to reach gets 0 from every export and goes on;
// Qt alone would end the host process. Each case runs the plain C host in
// a process of its own, with the display variables of the case only.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::testing {
namespace {

// Runs a host with every display variable unset but those given.
ProcessResult RunHost(const char* host, const std::vector<std::string>& display, const std::string& keys,
                      const std::vector<std::string>& hostArguments) {
    std::vector<std::string> arguments;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                                 "XDG_SESSION_TYPE", "QT_QPA_PLATFORM_PLUGIN_PATH", "XDG_RUNTIME_DIR"})
        arguments.insert(arguments.end(), {"-u", variable});
    arguments.push_back("LIBHOST_KEYS=" + keys);
    arguments.insert(arguments.end(), display.begin(), display.end());
    arguments.push_back(host);
    arguments.insert(arguments.end(), hostArguments.begin(), hostArguments.end());
    return RunProcess("/usr/bin/env", arguments);
}

void ExpectRefusedWithoutAbort(const std::vector<std::string>& display, const std::string& what) {
    for (const char* library : {TOVRIN_PICKWELL_LIBRARY, TOVRIN_RYL_LIBRARY}) {
        const bool pickwell = library == std::string(TOVRIN_PICKWELL_LIBRARY);
        const ProcessResult run = RunHost(
            TOVRIN_PLAIN_LIBHOST, display, "",
            pickwell ? std::vector<std::string>{"pickwell", library}
                     : std::vector<std::string>{"ryl", library, "/nonexistent/options.ini", "1", "5"});
        EXPECT_EQ(run.exitCode, 0) << what << ": " << run.standardError;
        EXPECT_EQ(run.standardOutput.substr(0, 10), "result: 0\n") << what;
    }
}

TEST(DeadDisplay, EveryExportReturnsZeroWhenNoDisplayCanBeReached) {
    TempDirectory runtime;
    const struct {
        const char* what;
        std::vector<std::string> display;
    } cases[] = {
        {"no display at all", {}},
        {"an X display nobody serves", {"DISPLAY=:55"}},
        {"a platform plugin that does not exist", {"QT_QPA_PLATFORM=bogus"}},
        {"two platforms, neither reachable", {"QT_QPA_PLATFORM=bogus;xcb", "DISPLAY=:55"}},
        {"a Wayland display with no compositor",
         {"WAYLAND_DISPLAY=wayland-tovrin-none", "XDG_RUNTIME_DIR=" + runtime.path().string()}},
        {"a Wayland session without a runtime folder",
         {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0"}},
    };
    for (const auto& c : cases) ExpectRefusedWithoutAbort(c.display, c.what);
}

TEST(DeadDisplay, AnOffscreenPlatformStillShowsTheDialog) {
    TempDirectory dir;
    const ProcessResult run = RunHost(TOVRIN_LIBHOST, {"QT_QPA_PLATFORM=offscreen"}, "ok",
                                      {"pickwellex", TOVRIN_PICKWELL_LIBRARY, ""});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput.substr(0, 10), "result: 1\n");
}

// An X server started for the test; stop() kills it the hard way, so that its
// socket stays behind with nobody listening, as after a crash.
class XServer {
public:
    XServer() {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                     "640x480x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        std::string number;
        char c;
        while (pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        Kill();
        if (!display_.empty()) {
            std::filesystem::remove("/tmp/.X11-unix/X" + display_.substr(1));
            std::filesystem::remove("/tmp/.X" + display_.substr(1) + "-lock");
        }
    }
    const std::string& display() const { return display_; }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(DeadDisplay, AStaleDisplayAfterTheServerWentAwayIsRefused) {
    XServer server;
    if (server.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
    const std::vector<std::string> display{"DISPLAY=" + server.display()};

    // While it runs, the dialog opens on it and is answered.
    const ProcessResult live =
        RunHost(TOVRIN_LIBHOST, display, "ok", {"pickwellex", TOVRIN_PICKWELL_LIBRARY, ""});
    EXPECT_EQ(live.exitCode, 0) << live.standardError;
    EXPECT_EQ(live.standardOutput.substr(0, 10), "result: 1\n") << live.standardError;

    server.Kill();
    ExpectRefusedWithoutAbort(display, "stale " + server.display());
}

}  // namespace
}  // namespace tovrin::testing

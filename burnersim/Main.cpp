// tovrin-burnersim: the burner model as a daemon on a Unix socket, for
// demos and end-to-end tests (stopping it is unplugging the burner), or as a
// HID device of the kernel's own: made in user space (uhid) or behind a USB
// gadget (hidg).
#include <unistd.h>

#include <csignal>

#include <CLI/CLI.hpp>
#include <atomic>
#include <iostream>
#include <string>

#include "burnersim/DeviceFront.h"
#include "burnersim/SimulatorBackend.h"
#include "burnersim/SimulatorDaemon.h"
#include "burnersim/SimulatorSwitchOptions.h"

namespace {

// Set by the signal handler and read by whichever serve loop runs, which checks it between waits;
// the loop ends on its own rather than the process being killed mid-session.
std::atomic<bool> stopRequested{false};

// Does nothing but store the flag, so the handler does no work that the interrupted serve loop
// would have to cope with.
void RequestStop(int) {
    stopRequested.store(true);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Burner simulator: serves the burner's firmware model on a Unix socket, as a uhid device or "
        "behind a USB HID gadget"};
    std::string socketPath;
    bool uhid = false;
    tovrin::burnersim::UhidOptions uhidOptions;
    tovrin::burnersim::HidgOptions hidgOptions;
    tovrin::burnersim::SimulatorSwitches switches;
    // Together, the excludes calls allow at most one of --socket, --uhid and --hidg. CLI11 reports
    // a broken exclusion or need as a ParseError, which exits 2 below.
    auto* socketOption = app.add_option("--socket", socketPath, "Socket to listen on");
    auto* uhidOption = app.add_flag(
        "--uhid", uhid, "Appear as a HID burner made in user space (needs /dev/uhid, usually root)");
    auto* hidgOption = app.add_option("--hidg", hidgOptions.node,
                                      "Answer on the device side of a USB HID gadget (/dev/hidgN)");
    auto* serialOption = app.add_option("--serial", uhidOptions.serial,
                                        "USB serial number of the --uhid burner (default: SIM-PID)");
    socketOption->excludes(uhidOption)->excludes(hidgOption);
    uhidOption->excludes(hidgOption);
    serialOption->needs(uhidOption);
    // An empty prefix gives the bare names, such as --refuse.
    tovrin::burnersim::AddSimulatorSwitches(app, switches, "", "Simulated burner");
    app.set_version_flag("--version", std::string("tovrin-burnersim ") + TOVRIN_VERSION);
    // CLI11 throws CallForHelp and CallForVersion as kinds of ParseError, so they must be caught
    // before the general ParseError case or help would exit 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& error) {
        // Usage errors exit 2, as tovrin-cli's do.
        std::cerr << "tovrin-burnersim: " << error.what() << "\n";
        return 2;
    }

    // The exclusions allow none of the three to be chosen; this check makes exactly one required.
    if (socketPath.empty() && !uhid && hidgOptions.node.empty()) {
        std::cerr << "tovrin-burnersim: name where the burner appears: --socket PATH, --uhid or --hidg "
                     "/dev/hidgN\n";
        return 2;
    }
    const auto settings = tovrin::burnersim::SettingsFromSwitches(switches);
    if (!settings) {
        // The error text starts with the switch's bare name, such as "id wants 1 to 8 hexadecimal
        // digits", hence the "--" put before it.
        std::cerr << "tovrin-burnersim: --" << settings.error().message << "\n";
        return 2;
    }
    auto burner = tovrin::burnersim::SimulatedBurner::Make(*settings);
    if (!burner) {
        std::cerr << "tovrin-burnersim: " << burner.error().message << "\n";
        return 1;
    }

    // The handlers go in only after every usage check has passed. With sa_flags zero, a blocking
    // call is interrupted rather than restarted, and the serve loops retry on EINTR after checking
    // the flag.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // This is the fault injector around the model. It is owned by burner, which lives until main
    // returns.
    auto& model = (*burner)->Transport();
    if (!socketPath.empty()) {
        tovrin::burnersim::DaemonOptions options;
        options.socketPath = socketPath;
        const auto served = tovrin::burnersim::ServeBurner(options, model, stopRequested);
        if (!served) {
            std::cerr << "tovrin-burnersim: " << served.error().message << "\n";
            return 1;
        }
        return 0;
    }
    // Without --serial, the pid makes one, e.g. pid 4242 gives "SIM-4242", so two simulators
    // running at once differ.
    if (uhid && uhidOptions.serial.empty()) uhidOptions.serial = "SIM-" + std::to_string(::getpid());
    // When --uhid is not set, --hidg must be, by the check above.
    const auto ended = uhid ? tovrin::burnersim::ServeUhid(uhidOptions, model, stopRequested)
                            : tovrin::burnersim::ServeHidg(hidgOptions, model, stopRequested);
    if (!ended) {
        std::cerr << "tovrin-burnersim: " << ended.error().message << "\n";
        return 1;
    }
    // An unplug still exits 0, because it is one of the simulated outcomes; it is only reported.
    if (*ended == tovrin::burnersim::FrontEnd::Unplugged)
        std::cerr << "tovrin-burnersim: the burner was unplugged (the unplug fault)\n";
    return 0;
}

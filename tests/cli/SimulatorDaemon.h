/*
 * Runs tovrin-burnersim in the background on a socket file in a temporary directory and hands
 * tovrin-cli the selector for it.
 */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/BackgroundProcess.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::testing {

// A simulator daemon on a socket in dir, with extra switches.
struct Daemon {
    Daemon(const TempDirectory& dir, const std::string& name, std::vector<std::string> switches)
        : socket(dir / (name + ".sock")), process(BinaryDirectory() / "tovrin-burnersim", [&] {
              switches.insert(switches.begin(), {"--socket", socket.string()});
              return switches;
          }()) {}
    std::string Selector() const { return "sim:" + socket.string(); }
    std::filesystem::path socket;
    BackgroundProcess process;
};

}  // namespace tovrin::testing

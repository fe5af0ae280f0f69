#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/easypod/BurnerBackends.h"
#include "platform/system/ExitCode.h"
#include "platform/system/ProgramPaths.h"

namespace CLI {
class App;
}

namespace tovrin::cli {

// What every command sees: where the program's files are and the two outputs.
struct CliContext {
    ProgramPaths paths;
    std::ostream& out;
    std::ostream& err;
    int exitCode = kExitSuccess;
    // The real burners' backend, which only the executable can give.
    std::optional<easypod::BurnerBackendEntry> usbBackend;

    // Prints "tovrin-cli: message" on standard error and records the status.
    void Fail(int code, const std::string& message);

    // Registers what a (sub)command does; it runs after the whole command
    // line is parsed, so global options are known by then.
    void OnCommand(const CLI::App* command, std::function<void()> action);

    std::vector<std::pair<const CLI::App*, std::function<void()>>> actions;
};

}  // namespace tovrin::cli

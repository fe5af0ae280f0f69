#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>

#include "cli/CliContext.h"
#include "cli/HeaderSettings.h"

namespace tovrin::cli {

// The global --burner and --sim-* options, and the commands that talk to
// the burner: burner, download, checksum.
void AddBurnerLinkCommands(CLI::App& app, CliContext& context);

class WorkbenchSession;

// The chip, the source and the header settings a command takes as a user
// would give them in the window.
struct SessionOptions {
    std::string chip;
    std::string source;
    HeaderSettings settings;
    bool yes = false;
    bool save = false;
    bool json = false;
    bool strict = false;
};

void AddSessionOptions(CLI::App& command, SessionOptions& options, bool sourceRequired);

// The main dialog as it stands after loading the source and taking the settings.
// With sha256Out, the source's digest is taken from the bytes the load used.
std::unique_ptr<WorkbenchSession> PrepareSession(CliContext& context, const SessionOptions& options,
                                                 bool sourceRequired,
                                                 std::optional<std::string>* sha256Out = nullptr);

}  // namespace tovrin::cli

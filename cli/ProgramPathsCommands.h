#pragma once

#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace tovrin::cli {

// paths, select NAME, doctor
void AddProgramPathsCommands(CLI::App& app, CliContext& context);

}  // namespace tovrin::cli

#pragma once

#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace tovrin::cli {

// doctor: what stands between this user and the burner, and the fix.
void AddAccessDoctorCommand(CLI::App& app, CliContext& context);

}  // namespace tovrin::cli

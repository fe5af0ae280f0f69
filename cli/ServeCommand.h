#pragma once

#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace tovrin::cli {

// serve: the line view, a read-only web page and JSON API over the store.
void AddServeCommand(CLI::App& app, CliContext& context);

}  // namespace tovrin::cli

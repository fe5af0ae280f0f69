#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

#include "platform/easypod/BurnerBackends.h"

namespace tovrin::cli {

// The whole command line front end; main() only forwards to it, with the
// real burners' backend (nullopt: only the simulator is known).
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           std::optional<easypod::BurnerBackendEntry> usbBackend);

// Where this program's English catalogue may be, nearest first.
std::vector<std::filesystem::path> ProgramCatalogueDirectories();

}  // namespace tovrin::cli

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::bench {

// A folder of this run's own under the temporary folder, removed at exit.
const std::filesystem::path& Scratch(std::string_view name);

// The throw-away PostgreSQL server the tests use, started once in the
// scratch folder and stopped at exit; nullopt when none can start.
std::optional<std::string> ScratchPostgresUri(std::string_view name);

}  // namespace tovrin::bench

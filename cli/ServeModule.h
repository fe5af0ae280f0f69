#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/system/LoadableModule.h"

// The web server behind `serve` (cpp-httplib and TLS and Brotli behind it)
// is a module of its own, loaded by that command alone.
namespace tovrin::cli {

struct ServeRequest {
    std::optional<std::string> store;
    std::string listen;
    std::optional<std::string> tokenFile;
    std::filesystem::path stateFolder;  // where the default store lives
};

// How the command ended: its exit status and, unless it succeeded, why.
struct ServeOutcome {
    int exitCode = 0;
    std::string message;
};

struct ServeModuleTable {
    ModuleHeader header;
    // Serves until SIGINT or SIGTERM; the address goes to out once bound.
    ServeOutcome (*serve)(const ServeRequest& request, std::ostream& out);
};

inline constexpr uint32_t kServeModuleInterface = 1;
inline constexpr const char* kServeModuleFile = "tovrin-serve.so";
inline constexpr const char* kServeModuleEntry = "tovrin_serve_module";

}  // namespace tovrin::cli

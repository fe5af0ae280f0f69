#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/LoadableModule.h"
#include "production/lineview/ViewSettings.h"

// The web server behind `serve` (cpp-httplib and TLS and Brotli behind it)
// is a module of its own, loaded by that command alone.
namespace tovrin::cli {

struct ServeRequest {
    std::optional<std::string> store;
    std::string listen;
    std::optional<std::string> tokenFile;
    std::filesystem::path stateFolder;        // where the default store lives
    production::lineview::ViewSettings view;  // checked by the command
    std::optional<std::string> alarmCommand;
    int alarmTimeoutSeconds = 10;
    // Where the page's English may be: the module cannot tell from its own place.
    std::vector<std::filesystem::path> catalogueDirectories;
};

// How the command ended: its exit status and, unless it succeeded, why.
struct ServeOutcome {
    int exitCode = 0;
    std::string message;
};

struct ServeModuleTable {
    ModuleHeader header;
    // Serves until SIGINT or SIGTERM; the address goes to out once bound,
    // what goes wrong outside any request to err.
    ServeOutcome (*serve)(const ServeRequest& request, std::ostream& out, std::ostream& err);
};

inline constexpr uint32_t kServeModuleInterface = 2;
inline constexpr const char* kServeModuleFile = "tovrin-serve.so";
inline constexpr const char* kServeModuleEntry = "tovrin_serve_module";

}  // namespace tovrin::cli

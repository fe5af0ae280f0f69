#pragma once

#include <cstdint>
#include <string_view>

#include "platform/system/Result.h"

// Optional parts of the program (the PostgreSQL client, the web server) as
// modules loaded when a command needs them, the way database tools load
// their drivers, so that no other command pays for their libraries.
namespace tovrin {

// What every module's table starts with. A module is built from the same
// sources as the program that loads it; any other is refused, not called.
// Its entry is `extern "C" const ModuleHeader* entry()`, returning its
// table's header: a function is called only through its own type.
struct ModuleHeader {
    uint32_t interfaceVersion;
    const char* buildVersion;
};

// The table `entry` of the module `file` returns, once checked against the
// interface this build expects. Looked for beside the executable's library
// folder (the build tree's lib/tovrin, the package's); a module is loaded
// once and kept. The error names the module and what is wrong with it.
Result<const ModuleHeader*> LoadModuleTable(std::string_view file, const char* entry,
                                            uint32_t interfaceVersion);

}  // namespace tovrin

#include "production/store/PostgresPlugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/system/ProgramDirectory.h"

namespace tovrin::production::store {
namespace {

namespace fs = std::filesystem;

// Where the module may be, relative to the executable's folder: the build
// tree's lib/tovrin and the installed package's library folder.
std::vector<fs::path> ModuleCandidates() {
    const fs::path here = ExecutableDirectory();
    std::vector<fs::path> candidates;
    for (const char* relative : {TOVRIN_MODULE_DIRS}) {
        // The two are one folder where the library folder is plain lib.
        const fs::path candidate = (here / relative / kPostgresModuleFile).lexically_normal();
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
            candidates.push_back(candidate);
    }
    return candidates;
}

Result<const PostgresModuleTable*> LoadTable() {
    std::string tried;
    for (const fs::path& candidate : ModuleCandidates()) {
        std::error_code error;
        if (!fs::exists(candidate, error)) {
            tried += (tried.empty() ? "" : ", ") + candidate.string();
            continue;
        }
        // Kept loaded for the life of the process: connections hold its code.
        void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return Error{"cannot load the PostgreSQL module " + candidate.string() + ": " + ::dlerror()};
        using Entry = const PostgresModuleTable* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, kPostgresModuleEntry));
        const PostgresModuleTable* table = entry ? entry() : nullptr;
        if (!table || table->interfaceVersion != kPostgresModuleInterface ||
            std::string_view(table->buildVersion) != TOVRIN_VERSION)
            return Error{"the PostgreSQL module " + candidate.string() + " is from another Tovrin (" +
                         (table ? std::string(table->buildVersion) : std::string("no module table")) +
                         ", this is " + TOVRIN_VERSION + "); reinstall the package"};
        return table;
    }
    return Error{"PostgreSQL stores need the module " + std::string(kPostgresModuleFile) +
                 ", which is not installed (looked in " + tried + ")"};
}

}  // namespace

Result<std::unique_ptr<SqlDatabase>> ConnectPostgres(const std::string& uri, const std::string& display,
                                                     bool readOnly) {
    static std::once_flag loaded;
    static Result<const PostgresModuleTable*> table = Error{""};
    std::call_once(loaded, [] { table = LoadTable(); });
    if (!table) return Error{display + ": " + table.error().message};
    return (*table)->open(uri, display, readOnly);
}

}  // namespace tovrin::production::store

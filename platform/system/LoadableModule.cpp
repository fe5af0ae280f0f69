/*
 * Finds a module beside the executable, opens it with dlopen, calls its entry function, and checks
 * the returned header's interface and build versions before handing the table back.
 * LoadModuleTable stores each file's outcome, success or error, under a mutex, so Load runs once
 * per file name.
 */
#include "platform/system/LoadableModule.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/ProgramDirectory.h"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Candidates(std::string_view file) {
    const fs::path here = ExecutableDirectory();
    std::vector<fs::path> candidates;
    // Each relative folder in TOVRIN_MODULE_DIRS is tried in its listed order, and a candidate
    // equal to an earlier one after normalising is dropped.
    for (const char* relative : {TOVRIN_MODULE_DIRS}) {
        // The two are one folder where the library folder is plain lib.
        const fs::path candidate = (here / relative / file).lexically_normal();
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
            candidates.push_back(candidate);
    }
    return candidates;
}

Result<const ModuleHeader*> Load(std::string_view file, const char* entry, uint32_t interfaceVersion) {
    std::string tried;
    for (const fs::path& candidate : Candidates(file)) {
        std::error_code error;
        // A missing candidate only adds to the list for the final message; an existing one that
        // fails to load ends the search with its own error rather than trying the next.
        if (!fs::exists(candidate, error)) {
            tried += (tried.empty() ? "" : ", ") + candidate.string();
            continue;
        }
        // Kept loaded for the life of the process: what it made holds its code.
        void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return Error{"cannot load the module " + candidate.string() + ": " + ::dlerror()};
        using Entry = const ModuleHeader* (*)();
        auto function = reinterpret_cast<Entry>(::dlsym(handle, entry));
        const ModuleHeader* table = function ? function() : nullptr;
        // A missing entry symbol and a null table both count as a foreign module, and the build
        // version must match the text exactly.
        if (!table || table->interfaceVersion != interfaceVersion ||
            std::string_view(table->buildVersion) != TOVRIN_VERSION)
            return Error{"the module " + candidate.string() + " is from another Tovrin (" +
                         (table ? std::string(table->buildVersion) : std::string("no module table")) +
                         ", this is " + TOVRIN_VERSION + "); reinstall the package"};
        return table;
    }
    return Error{"this needs the module " + std::string(file) + ", which is not installed (looked in " +
                 tried + ")"};
}

}  // namespace

Result<const ModuleHeader*> LoadModuleTable(std::string_view file, const char* entry,
                                            uint32_t interfaceVersion) {
    static std::mutex mutex;
    static std::map<std::string, Result<const ModuleHeader*>, std::less<>> loaded;
    std::lock_guard lock(mutex);
    auto found = loaded.find(file);
    // The cache is keyed by file name alone, so a later call with another entry or version gets
    // the first call's result, errors included.
    if (found == loaded.end())
        found = loaded.emplace(std::string(file), Load(file, entry, interfaceVersion)).first;
    return found->second;
}

}  // namespace tovrin

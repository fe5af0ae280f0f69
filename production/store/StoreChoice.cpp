/*
 * Picks the store a command uses, in order of precedence: the --store option, then the
 * TOVRIN_STORE variable, then a default file in the state folder. It records which of these
 * supplied the choice.
 */
#include "production/store/StoreChoice.h"

#include <cstdlib>

namespace tovrin::production::store {

Result<StoreChoice> ChooseStore(const std::optional<std::string>& option,
                                const std::filesystem::path& stateFolder) {
    if (option) {
        auto location = ParseStoreLocation(*option);
        if (!location) return Error{"--store: " + location.error().message};
        // Both named sources leave isDefault false; only the fallback below sets it.
        return StoreChoice{*location, false, "--store"};
    }
    // A variable that is set but empty counts as unset and falls through to the default.
    if (const char* named = std::getenv(kStoreVariable); named && *named) {
        auto location = ParseStoreLocation(named);
        if (!location) return Error{std::string(kStoreVariable) + ": " + location.error().message};
        return StoreChoice{*location, false, kStoreVariable};
    }
    const std::filesystem::path file = stateFolder / kDefaultStoreFileName;
    return StoreChoice{*ParseStoreLocation(file.string()), true, "default"};
}

std::string NoStoreYetMessage(const std::string& display) {
    return "no production store at " + display + " yet: a download with --serial-block or --store makes one";
}

}  // namespace tovrin::production::store

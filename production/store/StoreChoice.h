#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/system/Result.h"
#include "production/store/StoreLocation.h"

namespace tovrin::production::store {

// The variable that names the store when --store does not.
inline constexpr const char* kStoreVariable = "TOVRIN_STORE";
// The embedded store's file, in the folder the program keeps its state in.
inline constexpr std::string_view kDefaultStoreFileName = "production.db";

struct StoreChoice {
    StoreLocation location;
    // Neither --store nor TOVRIN_STORE named it: the embedded default.
    bool isDefault = false;
    // Where the choice came from, for `paths`: "--store", TOVRIN_STORE or "default".
    std::string origin;
};

// --store, else TOVRIN_STORE, else the SQLite file in stateFolder.
Result<StoreChoice> ChooseStore(const std::optional<std::string>& option,
                                const std::filesystem::path& stateFolder);

// Why a reader finds no SQLite store where one was chosen.
std::string NoStoreYetMessage(const std::string& display);

}  // namespace tovrin::production::store

#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "cli/CliContext.h"
#include "production/journal/StationJournal.h"
#include "production/store/ProductionStore.h"
#include "production/store/StoreChoice.h"

namespace tovrin::cli {

// serials (list, close, check, import), trace, history, store export
void AddStoreCommands(CLI::App& app, CliContext& context);

// Adds --store to a command, with the help every command shares.
void AddStoreOption(CLI::App& command, std::optional<std::string>& store);

// The store --store, TOVRIN_STORE or the default names, opened. The
// embedded default's first use says where it is; a reader that finds no
// store says so instead of creating one.
std::optional<production::store::ProductionStore> OpenChosenStore(
    CliContext& context, const std::optional<std::string>& option,
    production::store::ProductionStore::Access access, std::string_view failureNote = "");

// The station journal in the state folder, opened; nullopt after saying why.
std::optional<production::journal::StationJournal> OpenJournal(CliContext& context,
                                                               std::string_view failureNote = "");

// Refuses, as a usage error, a --station name the store would refuse.
CLI::Validator StationNameCheck();

// True when --store or TOVRIN_STORE names a store.
bool StoreNamed(const std::optional<std::string>& option);

}  // namespace tovrin::cli

#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <span>
#include <string>

#include "cli/CliContext.h"
#include "production/StationConfig.h"
#include "production/job/JobVerification.h"
#include "production/store/ProductionStore.h"

namespace tovrin::cli {

// job create, sign, verify, publish, list, show, retire
void AddJobCommands(CLI::App& app, CliContext& context);

// --job FILE|NAME and --allowed-signers FILE of a command that runs a job.
struct JobChoice {
    std::string job;
    std::optional<std::string> allowedSigners;
};
void AddJobChoiceOptions(CLI::App& command, JobChoice& choice);

// A job verified at this station, as its records name it.
struct StationJob {
    production::job::VerifiedJob verified;
    std::string source;  // the file, or the store's job for a NAME
};

// An argument naming a file that exists, or holding a '/' or ending in
// .tovjob, is a file; anything else is the name of a published job, taken
// from the store (which may be null for a file). Either way the job is
// verified here; nullopt after a failure, which says why.
std::optional<StationJob> TakeStationJob(CliContext& context, const JobChoice& choice,
                                         production::store::ProductionStore* store);

// The store's record of the job, added when new; refused when retired.
bool RegisterStationJob(CliContext& context, production::store::ProductionStore& store,
                        const StationJob& job);

// Every option given to command other than `allowed` would change what the
// job settles: the first such is refused, named; false then.
bool RefuseSettingsBesideJob(CliContext& context, const CLI::App& command,
                             std::span<const std::string_view> allowed);

// The station's configuration; nullopt after a failure, which names the file and line.
std::optional<production::StationConfig> ReadStationConfig(CliContext& context);

}  // namespace tovrin::cli

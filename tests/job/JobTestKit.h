#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "production/job/JobDocument.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::testing {

// A small job every field of which is set.
production::job::JobDocument SampleJob();

// An engineer's SSH key made by ssh-keygen, and an allowed_signers file
// naming it for the job namespace.
struct Engineer {
    std::filesystem::path key;
    std::filesystem::path allowedSigners;
    std::string principal = "engineer@example.com";
};
// nullopt, with why, when ssh-keygen is missing or fails.
std::optional<Engineer> MakeEngineer(const TempDirectory& dir, const std::string& name, std::string& why);

// ssh-keygen -Y sign, as the engineer runs it by hand: writes FILE.sig.
bool SignByHand(const Engineer& engineer, const std::filesystem::path& file, const std::string& nameSpace,
                std::string& why);

}  // namespace tovrin::testing

#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tovrin::testing {

struct ProcessResult {
    int exitCode = -1;  // -1 when the process could not run or died of a signal
    std::string standardOutput;
    std::string standardError;
};

// Runs a program with the given arguments (argv[0] is the program path),
// optional standard input and extra environment entries ("NAME=value"), and
// collects both outputs.
ProcessResult RunProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::string& standardInput = {},
                         const std::vector<std::string>& extraEnvironment = {});

// Runs check in a forked child without privileges (as nobody when the tests
// run as root) and says whether it returned true. Root may read and write
// any file whatever its mode, so a refusal by mode shows only to another user;
// whatever check touches must be reachable by that user.
bool HoldsForAnUnprivilegedUser(const std::function<bool()>& check);

}  // namespace tovrin::testing

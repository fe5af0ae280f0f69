#pragma once

namespace tovrin {

// What the programs tell the shell when they end.
enum ExitCode : int {
    kExitSuccess = 0,
    kExitFailed = 1,  // the operation ran and failed
    kExitUsage = 2,   // bad arguments or an unknown chip
};

}  // namespace tovrin

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/easypod/BurnerBackends.h"

namespace tovrin::easypod {

// udev's rule folders, the first holding a file name winning over the others.
inline const std::vector<std::filesystem::path> kUdevRuleFolders = {
    "/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d", "/usr/lib/udev/rules.d",
    "/lib/udev/rules.d"};

// The group the second rule opens the node to, for stations without a seat.
inline constexpr std::string_view kBurnerAccessGroup = "plugdev";

// What stands between this user and the burner, as found on this machine.
struct AccessFacts {
    std::vector<AttachedBurner> burners;
    // Each file named kBurnerUdevRuleFile in the rule folders, in udev's
    // order, with its text (nullopt when unreadable; /dev/null reads empty).
    struct RuleFile {
        std::filesystem::path path;
        std::optional<std::string> text;
    };
    std::vector<RuleFile> ruleFiles;
    bool udevRunning = true;
    bool seated = false;  // the session sits at a seat (uaccess applies)
    bool groupExists = true;
    bool inGroup = false;
    bool root = false;
};

struct AccessFinding {
    enum class Kind { Fine, Note, Problem };
    Kind kind = Kind::Fine;
    std::string text;
    std::string fix;  // empty when there is nothing to do
};

struct AccessDiagnosis {
    std::vector<AccessFinding> findings;
    // A burner is attached and this user cannot use it.
    bool attachedButUnusable = false;
};

// Whether a rule file's text gives the burner's hidraw node to someone.
bool RuleMatchesBurner(std::string_view ruleText);

AccessDiagnosis DiagnoseAccess(const AccessFacts& facts);

// What a command says when a burner is attached but this user may not open
// it: the rule may be missing or the user outside its group, and only the
// doctor can tell which here.
std::string NoAccessAdvice();

// The facts of this machine: the rule folders under root (for tests, "/" in
// use), the session's seat from XDG_SEAT, and this process's groups.
AccessFacts GatherAccessFacts(std::vector<AttachedBurner> burners, const std::filesystem::path& root = "/");

}  // namespace tovrin::easypod

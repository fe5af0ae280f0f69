/*
 * Finds out why this user can or cannot open the burner and says what to do. GatherAccessFacts
 * reads the machine into AccessFacts: the rule files under root, whether udev runs, the seat, the
 * effective user and the groups. DiagnoseAccess turns those facts, without touching the system,
 * into Fine, Note and Problem findings with fix commands, and RuleMatchesBurner is its test of a
 * rule's text. NoAccessAdvice is the short message that points to the doctor.
 */
#include "platform/easypod/AccessDoctor.h"

#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/easypod/EasyPod.h"
#include "platform/system/FileIo.h"
#include "platform/text/AsciiCase.h"

namespace tovrin::easypod {

namespace fs = std::filesystem;

namespace {

// Far above any rule file; a larger one is not ours.
constexpr std::size_t kMaxRuleFileBytes = 64 * 1024;

// The low 16 bits as four zero-padded lower-case digits: 0x1A2 gives "01a2"; higher bits are
// dropped.
std::string Hex4(uint32_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

std::string ReloadCommand() {
    return "sudo udevadm control --reload && sudo udevadm trigger --subsystem-match=hidraw, then re-plug the "
           "burner";
}

std::string InstallFix() {
    return "install the tovrin package (or copy packaging/" + std::string(kBurnerUdevRuleFile) + " to " +
           std::string(kUdevRulesDirectory) + "), then " + ReloadCommand();
}

}  // namespace

bool RuleMatchesBurner(std::string_view ruleText) {
    // Lower-casing lets "HIDRAW" or upper-case ids match Hex4's digits. The three pieces need only
    // appear somewhere in the text, not in one rule.
    const std::string lower = text::AsciiLowerCopy(ruleText);
    return lower.find("hidraw") != std::string::npos &&
           lower.find(Hex4(kBurnerVendorId)) != std::string::npos &&
           lower.find(Hex4(kBurnerProductId)) != std::string::npos;
}

AccessDiagnosis DiagnoseAccess(const AccessFacts& facts) {
    AccessDiagnosis diagnosis;
    auto problem = [&](std::string text, std::string fix) {
        diagnosis.findings.push_back({AccessFinding::Kind::Problem, std::move(text), std::move(fix)});
    };
    auto fine = [&](std::string text) {
        diagnosis.findings.push_back({AccessFinding::Kind::Fine, std::move(text), {}});
    };

    // The udev rule: udev reads only the first file of a name.
    bool ruleWorks = false;
    // No file of that name stands in any rule folder.
    if (facts.ruleFiles.empty()) {
        problem("the udev rule " + std::string(kBurnerUdevRuleFile) +
                    " is not installed, so only root may open "
                    "the burner",
                InstallFix());
    } else {
        const AccessFacts::RuleFile& first = facts.ruleFiles.front();
        // An empty text, as a link to /dev/null gives, or an unreadable file fails this test.
        if (first.text && RuleMatchesBurner(*first.text)) {
            ruleWorks = true;
            fine("the udev rule " + first.path.string() +
                 " gives the burner to the user at the seat and to the " + std::string(kBurnerAccessGroup) +
                 " group");
        } else if (facts.ruleFiles.size() > 1) {
            problem(first.path.string() + " hides " + facts.ruleFiles[1].path.string() +
                        " and does not give the burner to anyone",
                    "remove it (sudo rm " + first.path.string() + "), then " + ReloadCommand());
        } else {
            problem(first.path.string() + (first.text ? " does not match the burner" : " cannot be read"),
                    "replace it with the one the package ships, then " + ReloadCommand());
        }
    }
    // A Note carries no fix and changes none of the later findings.
    if (!facts.udevRunning)
        diagnosis.findings.push_back(
            {AccessFinding::Kind::Note,
             "udev is not running here (a container?); the rule takes effect on the host",
             {}});

    if (facts.burners.empty()) {
        problem("no burner is on the bus (no USB device " + Hex4(kBurnerVendorId) + ":" +
                    Hex4(kBurnerProductId) + ")",
                "plug the burner in, or try another cable or port; `lsusb` should list " +
                    Hex4(kBurnerVendorId) + ":" + Hex4(kBurnerProductId));
        // Without a burner there is no node to judge, so the per-burner checks are skipped.
        return diagnosis;
    }

    // Group membership matters only in a session without a seat and not as root.
    const bool groupWouldHelp = !facts.seated && !facts.root;
    for (const AttachedBurner& burner : facts.burners) {
        if (burner.mayOpen) {
            fine("the burner at " + burner.path + " is open to this user");
            continue;
        }
        // Set when any one burner is closed to the user, even if another is open.
        diagnosis.attachedButUnusable = true;
        const std::string text = "this user may not open the burner's node " + burner.path;
        // The first cause found wins: the rule, then a missing group, then membership; otherwise
        // the rule is taken as not yet applied, as for a seated user with a working rule.
        if (!ruleWorks) {
            problem(text, "first mend the udev rule above");
        } else if (groupWouldHelp && !facts.groupExists) {
            problem(text + ": this session has no seat and there is no " + std::string(kBurnerAccessGroup) +
                        " group",
                    "sudo groupadd --system " + std::string(kBurnerAccessGroup) + " && sudo usermod -aG " +
                        std::string(kBurnerAccessGroup) + " $USER, then " + ReloadCommand() +
                        " and log in again");
        } else if (groupWouldHelp && !facts.inGroup) {
            problem(text + ": this session has no seat (SSH?) and the user is outside the " +
                        std::string(kBurnerAccessGroup) + " group",
                    "sudo usermod -aG " + std::string(kBurnerAccessGroup) + " $USER, then log in again");
        } else {
            problem(text + ": the rule has not been applied to it yet", ReloadCommand());
        }
    }
    return diagnosis;
}

AccessFacts GatherAccessFacts(std::vector<AttachedBurner> burners, const fs::path& root) {
    AccessFacts facts;
    facts.burners = std::move(burners);
    std::error_code error;
    for (const fs::path& folder : kUdevRuleFolders) {
        // relative_path drops the leading '/', so root "/tmp/t" and "/etc/udev/rules.d" give
        // "/tmp/t/etc/udev/rules.d/" followed by the rule file's name.
        const fs::path path = root / folder.relative_path() / kBurnerUdevRuleFile;
        // /lib is /usr/lib on a merged system: one file, not two.
        bool seen = false;
        // On error equivalent returns false, so a failed comparison keeps both files.
        for (const auto& earlier : facts.ruleFiles) seen = seen || fs::equivalent(earlier.path, path, error);
        // symlink_status does not follow links, so a dangling link still counts as taking the
        // name.
        if (seen || !fs::exists(fs::symlink_status(path, error))) continue;
        std::optional<std::string> text;
        // is_character_file follows the link, so a link to /dev/null is caught here.
        if (fs::is_character_file(path, error)) {
            text = "";  // a link to /dev/null masks the name
        } else if (auto bytes = ReadFilePrefix(path, kMaxRuleFileBytes)) {
            text = std::string(bytes->begin(), bytes->end());
        }
        facts.ruleFiles.push_back({path, std::move(text)});
    }
    facts.udevRunning = fs::exists(root / "run/udev/control", error);
    const char* seat = std::getenv("XDG_SEAT");
    // An empty XDG_SEAT counts as no seat.
    facts.seated = seat && *seat;
    facts.root = ::geteuid() == 0;

    const group* entry = ::getgrnam(std::string(kBurnerAccessGroup).c_str());
    facts.groupExists = entry != nullptr;
    if (entry) {
        // The first call asks only for the count; if it fails, count is negative, the vector stays
        // empty and the loop is skipped.
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
        const int got = ::getgroups(count, groups.data());
        for (int i = 0; i < got; ++i)
            facts.inGroup = facts.inGroup || groups[static_cast<std::size_t>(i)] == entry->gr_gid;
        // The effective group is checked apart, since the supplementary list need not contain it.
        facts.inGroup = facts.inGroup || ::getegid() == entry->gr_gid;
    }
    return facts;
}

std::string NoAccessAdvice() {
    return "`tovrin-cli doctor` names the fix that applies here (the udev rule " +
           std::string(kBurnerUdevRuleFile) + " in " + std::string(kUdevRulesDirectory) +
           ", or membership of the group " + std::string(kBurnerAccessGroup) + "), then re-plug the burner";
}

}  // namespace tovrin::easypod

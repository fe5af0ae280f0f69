/*
 * Checks DiagnoseAccess against hand-built AccessFacts, starting from a healthy set and changing
 * one fact per case. It also checks GatherAccessFacts on a temporary root holding the udev rule
 * folders, and checks the packaged rule with RuleMatchesBurner. Problems joins the Problem
 * findings into "text => fix" lines, so each case can check the text and the fix with substring
 * matches.
 */
#include "platform/easypod/AccessDoctor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDirectory.h"

namespace tovrin::easypod {
namespace {

using ::testing::HasSubstr;
using testing::TempDirectory;

// Matches the burner's vendor and product on hidraw nodes; the healthy facts use it as the
// installed rule.
constexpr char kShippedRule[] =
    "KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"0c00\", ATTRS{idProduct}==\"0311\", "
    "TAG+=\"uaccess\", GROUP=\"plugdev\", MODE=\"0660\"\n";

AttachedBurner Burner(bool mayOpen) {
    AttachedBurner burner;
    burner.path = "/dev/hidraw3";
    burner.mayOpen = mayOpen;
    return burner;
}

// Sets one openable burner, the rule under /usr/lib and a seated session; groupExists and inGroup
// keep their defaults.
AccessFacts Healthy() {
    AccessFacts facts;
    facts.burners = {Burner(true)};
    facts.ruleFiles = {{"/usr/lib/udev/rules.d/70-tovrin.rules", kShippedRule}};
    facts.seated = true;
    return facts;
}

// All the problems and the fix named for each.
std::string Problems(const AccessDiagnosis& diagnosis) {
    std::string text;
    for (const AccessFinding& finding : diagnosis.findings)
        if (finding.kind == AccessFinding::Kind::Problem) text += finding.text + " => " + finding.fix + "\n";
    return text;
}

TEST(AccessDoctorTest, EachObstacleIsNamedWithItsFix) {
    struct Case {
        const char* name;
        void (*change)(AccessFacts&);
        // An empty problem means the case expects no Problem finding.
        const char* problem;  // empty: none
        const char* fix;
        bool unusable;
    };
    const Case cases[] = {
        {"healthy", [](AccessFacts&) {}, "", "", false},
        {"no burner", [](AccessFacts& f) { f.burners.clear(); }, "no burner is on the bus",
         "plug the burner in", false},
        {"rule missing",
         [](AccessFacts& f) {
             f.ruleFiles.clear();
             f.burners = {Burner(false)};
         },
         "is not installed", "70-tovrin.rules", true},
        {"rule masked by /dev/null in /etc",
         [](AccessFacts& f) {
             // An empty file with the same name in /etc comes first and hides the shipped rule.
             f.ruleFiles.insert(f.ruleFiles.begin(), {"/etc/udev/rules.d/70-tovrin.rules", ""});
             f.burners = {Burner(false)};
         },
         "/etc/udev/rules.d/70-tovrin.rules hides /usr/lib/udev/rules.d/70-tovrin.rules",
         "sudo rm /etc/udev/rules.d/70-tovrin.rules", true},
        {"seatless and outside plugdev",
         [](AccessFacts& f) {
             f.seated = false;
             f.burners = {Burner(false)};
         },
         "outside the plugdev group", "usermod -aG plugdev", true},
        {"seatless with no plugdev group",
         [](AccessFacts& f) {
             f.seated = false;
             f.groupExists = false;
             f.burners = {Burner(false)};
         },
         "no plugdev group", "groupadd --system plugdev", true},
        {"seated, rule in place, node still closed", [](AccessFacts& f) { f.burners = {Burner(false)}; },
         "has not been applied", "udevadm trigger", true},
        {"seatless in plugdev",
         [](AccessFacts& f) {
             f.seated = false;
             // Membership of plugdev makes up for the missing seat, so no problem is expected.
             f.inGroup = true;
         },
         "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccessFacts facts = Healthy();
        c.change(facts);
        const AccessDiagnosis diagnosis = DiagnoseAccess(facts);
        const std::string problems = Problems(diagnosis);
        // Only Problem findings are counted, so findings of other kinds may still be present.
        if (*c.problem == '\0') {
            EXPECT_EQ(problems, "");
        } else {
            EXPECT_THAT(problems, HasSubstr(c.problem));
            EXPECT_THAT(problems, HasSubstr(c.fix));
        }
        // Only cases where a burner is attached but cannot be opened expect attachedButUnusable;
        // with no burner at all it stays false.
        EXPECT_EQ(diagnosis.attachedButUnusable, c.unusable);
    }
}

TEST(AccessDoctorTest, TheRuleFoldersAreReadInUdevsOrder) {
    TempDirectory root;
    root.Write("usr/lib/udev/rules.d/70-tovrin.rules", kShippedRule);
    root.Write("etc/udev/rules.d/70-tovrin.rules", "# emptied by an administrator\n");
    // The folders are read under the temporary root, and the /etc copy is listed before the
    // /usr/lib one.
    const AccessFacts facts = GatherAccessFacts({}, root.path());
    ASSERT_EQ(facts.ruleFiles.size(), 2u);
    EXPECT_EQ(facts.ruleFiles[0].path, root / "etc/udev/rules.d/70-tovrin.rules");
    // The emptied /etc copy has no matching rule, while the shipped copy still matches.
    EXPECT_FALSE(RuleMatchesBurner(*facts.ruleFiles[0].text));
    EXPECT_TRUE(RuleMatchesBurner(*facts.ruleFiles[1].text));
    // The temporary root has no udev running.
    EXPECT_FALSE(facts.udevRunning);
}

TEST(AccessDoctorTest, TheShippedRuleMatchesTheBurner) {
    // Reads the packaged rule file from packaging, next to the samples folder.
    const std::vector<uint8_t> bytes = testing::ReadAll(testing::SourceSamplesDirectory() / ".." /
                                                        "packaging" / std::string(kBurnerUdevRuleFile));
    // Fails if the file is missing, so an empty read cannot pass the match below.
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(RuleMatchesBurner(std::string(bytes.begin(), bytes.end())));
}

}  // namespace
}  // namespace tovrin::easypod

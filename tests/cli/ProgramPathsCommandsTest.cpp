/*
 * Drives tovrin-cli in two ways: in-process through cli::RunCli with a fake USB backend for the
 * doctor command, and as separate processes for --version, paths and select. Each doctor case
 * pairs a burner list with a folder tree passed as --root. The text report and the --json report
 * are both checked against the same exit code. The version cases check that both programs print
 * one line with the shared test version wherever --version appears. The paths case reads the
 * writable locations from paths --json and then checks that select stores the chip name in the
 * first of them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "tests/cli/CliRunner.h"

namespace tovrin::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Holds the exit code plus stdout and stderr run together, so a check can find a message on either
// stream.
struct InProcessRun {
    int exitCode;
    std::string out;
};

// The CLI in this process, with a USB backend that lists the given burners.
InProcessRun RunWithBurners(std::vector<easypod::AttachedBurner> burners,
                            std::vector<std::string> arguments) {
    easypod::BurnerBackendEntry usb;
    usb.name = "usb";
    usb.enumerate = [burners] { return burners; };
    // argv[0] goes first, as in a real start. The pointers are taken only after this insert,
    // because inserting can move the strings and change what c_str returns.
    arguments.insert(arguments.begin(), "tovrin-cli");
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out, err;
    // argv carries no trailing null, so RunCli is given its length.
    const int code = cli::RunCli(static_cast<int>(argv.size()), argv.data(), out, err, usb);
    return {code, out.str() + err.str()};
}

// The exit status says whether a problem was found, whatever it is.
TEST(CliDoctor, ExitsOneWhenAProblemWasFound) {
    TempDirectory bare;  // no udev rules at all
    TempDirectory ruled;
    ruled.Write("etc/udev/rules.d/70-tovrin.rules",
                std::string("KERNEL==\"hidraw*\", ATTRS{idVendor}==\"0c00\", ATTRS{idProduct}==\"0311\", "
                            "TAG+=\"uaccess\", GROUP=\"plugdev\", MODE=\"0660\"\n"));
    easypod::AttachedBurner closed;
    closed.path = "/dev/hidraw7";
    closed.mayOpen = false;
    easypod::AttachedBurner open = closed;
    open.path = "/dev/hidraw3";
    open.mayOpen = true;
    const struct {
        const char* what;
        std::vector<easypod::AttachedBurner> burners;
        // A reference to bare or ruled, both of which outlive the loop.
        const TempDirectory& root;
        int exitCode;
        const char* said;
    } cases[] = {
        {"nothing attached", {}, ruled, 1, "problem: no burner is on the bus"},
        {"attached, no rule", {closed}, bare, 1, "may not open the burner's node /dev/hidraw7"},
        {"attached and open", {open}, ruled, 0, "ok:      the burner at /dev/hidraw3 is open to this user"},
    };
    for (const auto& c : cases) {
        const InProcessRun run = RunWithBurners(c.burners, {"doctor", "--root", c.root.path().string()});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.out;
        EXPECT_THAT(run.out, HasSubstr(c.said)) << c.what;

        const InProcessRun asJson =
            RunWithBurners(c.burners, {"doctor", "--json", "--root", c.root.path().string()});
        EXPECT_EQ(asJson.exitCode, c.exitCode) << c.what;
        const json parsed = json::parse(asJson.out);
        // problemFound must agree with the exit code: it is true exactly when the case expects 1.
        EXPECT_EQ(parsed["problemFound"], c.exitCode != 0) << c.what;
        EXPECT_FALSE(parsed["findings"].empty()) << c.what;
        for (const auto& finding : parsed["findings"])
            EXPECT_TRUE(finding["kind"] == "ok" || finding["kind"] == "note" || finding["kind"] == "problem");
    }
    // An unknown option is a usage error with exit 2, distinct from the 1 of a found problem.
    EXPECT_EQ(RunWithBurners({}, {"doctor", "--no-such-option"}).exitCode, 2);
}

// One project version, wherever --version stands on the command line.
TEST(CliVersion, BothProgramsTellTheirVersion) {
    const struct {
        std::filesystem::path program;
        std::vector<std::string> arguments;
        std::string printed;
    } cases[] = {
        {"tovrin-cli", {"--version"}, "tovrin-cli " TOVRIN_TEST_VERSION "\n"},
        {"tovrin-cli", {"--language", "en", "--version"}, "tovrin-cli " TOVRIN_TEST_VERSION "\n"},
        {"tovrin-cli", {"chips", "--version"}, "tovrin-cli " TOVRIN_TEST_VERSION "\n"},
        {"tovrin-burnersim", {"--version"}, "tovrin-burnersim " TOVRIN_TEST_VERSION "\n"},
        {"tovrin-burnersim", {"--refuse", "9", "--version"}, "tovrin-burnersim " TOVRIN_TEST_VERSION "\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult run = RunProcess(BinaryDirectory() / c.program, c.arguments, {}, {});
        EXPECT_EQ(run.exitCode, 0) << c.program << " " << ::testing::PrintToString(c.arguments)
                                   << run.standardError;
        EXPECT_EQ(run.standardOutput, c.printed) << c.program << " " << ::testing::PrintToString(c.arguments);
    }
}

TEST(CliPaths, AProgramDirectoryHoldsEverythingAndSelectWritesThere) {
    TempDirectory dir;
    std::filesystem::copy(BuiltSamples() / "Device", dir / "Device");
    const ProcessResult listed = RunCli(dir.path(), {"paths", "--json"});
    ASSERT_EQ(listed.exitCode, 0) << listed.standardError;
    const json paths = json::parse(listed.standardOutput);
    EXPECT_EQ(paths["layout"], "program-dir");
    std::vector<std::string> written;
    for (const auto& entry : paths["paths"])
        if (entry["access"] == "write") written.push_back(entry["path"]);
    // The chip selection, the default production store and the station
    // journal, all in the one folder.
    EXPECT_EQ(written,
              (std::vector<std::string>{(dir / "LastSelChip.TXT").string(), (dir / "production.db").string(),
                                        (dir / "station-journal.sqlite").string()}));

    const ProcessResult selected = RunCli(dir.path(), {"select", "M8A10"});
    ASSERT_EQ(selected.exitCode, 0) << selected.standardError;
    const std::vector<uint8_t> bytes = ReadAll(dir / "LastSelChip.TXT");
    // Exact match: the file holds the chip name with no trailing newline.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "M8A10");

    // An unknown chip name is refused with the usage exit code 2.
    EXPECT_EQ(RunCli(dir.path(), {"select", "NOSUCH"}).exitCode, 2);
}

}  // namespace
}  // namespace tovrin::testing

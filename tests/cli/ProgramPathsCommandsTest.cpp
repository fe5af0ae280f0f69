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
    arguments.insert(arguments.begin(), "tovrin-cli");
    std::vector<const char*> argv;
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out, err;
    const int code = cli::RunCli(static_cast<int>(argv.size()), argv.data(), out, err, usb);
    return {code, out.str() + err.str()};
}

TEST(CliDoctor, ExitsOneOnlyWhenAnAttachedBurnerCannotBeUsed) {
    TempDirectory root;  // no udev rules at all
    easypod::AttachedBurner closed;
    closed.path = "/dev/hidraw7";
    closed.mayOpen = false;

    const InProcessRun none = RunWithBurners({}, {"doctor", "--root", root.path().string()});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_THAT(none.out, HasSubstr("no burner is on the bus"));

    const InProcessRun refused = RunWithBurners({closed}, {"doctor", "--root", root.path().string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.out, HasSubstr("may not open the burner's node /dev/hidraw7"));
    EXPECT_THAT(refused.out, HasSubstr("70-tovrin.rules is not installed"));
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
    // The chip selection and the default production store, both in the one folder.
    EXPECT_EQ(written,
              (std::vector<std::string>{(dir / "LastSelChip.TXT").string(), (dir / "production.db").string()}));

    const ProcessResult selected = RunCli(dir.path(), {"select", "M8A10"});
    ASSERT_EQ(selected.exitCode, 0) << selected.standardError;
    const std::vector<uint8_t> bytes = ReadAll(dir / "LastSelChip.TXT");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "M8A10");

    EXPECT_EQ(RunCli(dir.path(), {"select", "NOSUCH"}).exitCode, 2);
}

}  // namespace
}  // namespace tovrin::testing

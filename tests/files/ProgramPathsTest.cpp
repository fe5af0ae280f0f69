/*
 * Tests how ProgramPaths chooses its folders. A Device folder beside the executable makes a
 * portable copy that keeps everything there; otherwise the copy is installed, with the user's data
 * and state folders under the XDG homes or under HOME/.local, searched before the shared folder.
 * Relative HOME and XDG values count as unset and are listed as ignored. Patterns are looked up in
 * the user's folder before the shipped one, the last selection is written into a state folder that
 * is created as needed, and writes fail when there is no usable folder. Text reads a file as a
 * string.
 */
#include "platform/system/ProgramPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/TempDirectory.h"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::ReadAll;
using testing::TempDirectory;

// Converts ReadAll's bytes into a string, so content compares with a literal.
std::string Text(const fs::path& path) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

TEST(ProgramPathsTest, AFolderHoldingDeviceIsAPortableCopyThatKeepsEverythingThere) {
    TempDirectory dir;
    fs::create_directories(dir / "bin" / "Device");
    // The PathEnvironment fields are the home, data-home and state-home values; here only the home
    // is set.
    const ProgramPaths paths = ProgramPaths::ForExecutable(dir / "bin", {"/home/u", "", ""});
    // With Device beside the executable, every folder and file sits beside it and nothing points
    // under the home.
    EXPECT_EQ(paths.Layout(), ProgramLayout::Portable);
    EXPECT_THAT(paths.DeviceFolders(), ElementsAre(dir / "bin" / "Device"));
    EXPECT_THAT(paths.PatternFolders(), ElementsAre(dir / "bin" / "Pats"));
    EXPECT_EQ(paths.VersionFile(), dir / "bin" / "Version.TXT");
    EXPECT_EQ(paths.LastSelectionFile(), dir / "bin" / "LastSelChip.TXT");
}

TEST(ProgramPathsTest, AnInstalledProgramReadsTheShareFolderBehindTheUsersOwn) {
    TempDirectory dir;
    fs::create_directories(dir / "usr" / "bin");
    // The shared folder is share/tovrin under the parent of the bin folder.
    const fs::path share = dir / "usr" / "share" / "tovrin";

    struct Case {
        PathEnvironment environment;
        fs::path data;
        fs::path state;
    };
    // Empty XDG values default to HOME/.local/share and HOME/.local/state, and tovrin is added
    // under each.
    const Case cases[] = {
        {{"/home/u", "", ""}, "/home/u/.local/share/tovrin", "/home/u/.local/state/tovrin"},
        {{"/home/u", "/x/data", "/x/state"}, "/x/data/tovrin", "/x/state/tovrin"},
        // Relative values are ignored, as the base-directory rules say.
        {{"/home/u", "data", "state"}, "/home/u/.local/share/tovrin", "/home/u/.local/state/tovrin"},
    };
    for (const Case& c : cases) {
        const ProgramPaths paths = ProgramPaths::ForExecutable(dir / "usr" / "bin", c.environment);
        EXPECT_EQ(paths.Layout(), ProgramLayout::Installed);
        // The user's folder comes first and the shared folder second.
        EXPECT_THAT(paths.DeviceFolders(), ElementsAre(c.data / "Device", share / "Device"));
        EXPECT_THAT(paths.PatternFolders(), ElementsAre(c.data / "Pats", share / "Pats"));
        // The version file comes only from the shared folder, while the last selection goes only
        // to the state folder.
        EXPECT_EQ(paths.VersionFile(), share / "Version.TXT");
        EXPECT_EQ(paths.LastSelectionFile(), c.state / "LastSelChip.TXT");
    }
}

// A relative folder would put the user's files under whatever folder the
// program happens to run in: it counts as unset, and the listing says so.
TEST(ProgramPathsTest, RelativeHomeFoldersAreIgnoredAndNamed) {
    struct Case {
        PathEnvironment environment;
        std::vector<fs::path> devices;
        fs::path lastSelection;
        std::vector<std::string> ignored;
    };
    const fs::path share = "/usr/share/tovrin";
    // With a relative HOME and no XDG values there is no user folder: only the shared Device
    // folder, and an empty last-selection path.
    const Case cases[] = {
        {{"relhome", "", ""}, {share / "Device"}, "", {"HOME=\"relhome\""}},
        {{"relhome", "/x/data", "/x/state"},
         {"/x/data/tovrin/Device", share / "Device"},
         "/x/state/tovrin/LastSelChip.TXT",
         {"HOME=\"relhome\""}},
        {{"/home/u", "data", "./state"},
         {"/home/u/.local/share/tovrin/Device", share / "Device"},
         "/home/u/.local/state/tovrin/LastSelChip.TXT",
         {"XDG_DATA_HOME=\"data\"", "XDG_STATE_HOME=\"./state\""}},
        {{"/home/u", "", ""},
         {"/home/u/.local/share/tovrin/Device", share / "Device"},
         "/home/u/.local/state/tovrin/LastSelChip.TXT",
         {}},
    };
    for (const Case& c : cases) {
        // Installed takes the shared folder directly, so no executable folder is needed.
        const ProgramPaths paths = ProgramPaths::Installed(share, c.environment);
        EXPECT_EQ(paths.DeviceFolders(), c.devices) << c.environment.home;
        EXPECT_EQ(paths.LastSelectionFile(), c.lastSelection) << c.environment.home;
        EXPECT_EQ(paths.IgnoredVariables(), c.ignored) << c.environment.home;
        // The last entry of Uses is the written one; its text names each ignored variable, and
        // says nothing about "ignored" when none were.
        const ProgramPathUse written = paths.Uses().back();
        ASSERT_TRUE(written.written);
        for (const std::string& variable : c.ignored)
            EXPECT_THAT(written.what, ::testing::HasSubstr(variable));
        if (c.ignored.empty()) {
            EXPECT_THAT(written.what, ::testing::Not(::testing::HasSubstr("ignored")));
        }
    }
    // Nothing is written under the current folder.
    EXPECT_FALSE(ProgramPaths::Installed(share, {"relhome", "", ""}).WriteLastSelection("Q3L88"));
}

TEST(ProgramPathsTest, ARelativeHomeOfTheProcessFallsBackToThePasswordFile) {
    // HOME is saved so it can be restored, or unset again, after FromProcess reads it.
    const char* saved = std::getenv("HOME");
    const std::string savedHome = saved ? saved : "";
    ::setenv("HOME", "relhome", 1);
    const PathEnvironment environment = PathEnvironment::FromProcess();
    if (saved) {
        ::setenv("HOME", savedHome.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
    // The relative value is replaced by the home from the password file, which is absolute or
    // empty, and it is still reported as ignored.
    EXPECT_NE(environment.home, "relhome");
    EXPECT_TRUE(environment.home.empty() || environment.home.front() == '/') << environment.home;
    EXPECT_EQ(environment.ignored, std::vector<std::string>{"HOME=\"relhome\""});
}

TEST(ProgramPathsTest, APatternOfTheUsersHidesTheShippedOneFileByFile) {
    TempDirectory dir;
    dir.Write("share/Pats/Q3L88.pat", "shipped");
    dir.Write("share/Pats/Q3L88.pat2", "shipped");
    dir.Write("data/tovrin/Pats/Q3L88.pat", "yours");
    const ProgramPaths paths =
        ProgramPaths::Installed(dir / "share", {dir.path().string(), (dir / "data").string(), ""});
    // The user's file wins for the same name; a name found only in the shared folder, or found
    // nowhere, gives the shared path.
    EXPECT_EQ(paths.FindPattern("Q3L88.pat"), dir / "data" / "tovrin" / "Pats" / "Q3L88.pat");
    EXPECT_EQ(paths.FindPattern("Q3L88.pat2"), dir / "share" / "Pats" / "Q3L88.pat2");
    EXPECT_EQ(paths.FindPattern("M8.pat"), dir / "share" / "Pats" / "M8.pat");
}

TEST(ProgramPathsTest, TheLastSelectionGoesToTheStateFolderWhichIsCreated) {
    TempDirectory dir;
    const ProgramPaths paths =
        ProgramPaths::Installed(dir / "share", {dir.path().string(), "", (dir / "state").string()});
    // The state folder and its tovrin folder are created for the write.
    ASSERT_TRUE(paths.WriteLastSelection("Q3L88"));
    EXPECT_EQ(Text(dir / "state" / "tovrin" / "LastSelChip.TXT"), "Q3L88");
    // Nothing is created in the shared folder.
    EXPECT_FALSE(fs::exists(dir / "share"));
}

// A file where the state folder should be fails for root too, as a
// read-only folder does for everyone else.
TEST(ProgramPathsTest, AnUnusableStateFolderIsAnErrorThatNamesIt) {
    TempDirectory dir;
    // A regular file named state blocks the creation of state/tovrin.
    dir.Write("state", "not a folder");
    const ProgramPaths paths =
        ProgramPaths::Installed(dir / "share", {dir.path().string(), "", (dir / "state").string()});
    const Status written = paths.WriteLastSelection("Q3L88");
    ASSERT_FALSE(written);
    // The error names the folder that could not be used.
    EXPECT_THAT(written.error().message, ::testing::HasSubstr((dir / "state" / "tovrin").string()));
}

TEST(ProgramPathsTest, WithNoHomeTheSelectionIsNotWrittenAnywhere) {
    // With no home and no XDG values, only the shared Device folder is searched.
    const ProgramPaths paths = ProgramPaths::Installed("/usr/share/tovrin", {"", "", ""});
    EXPECT_THAT(paths.DeviceFolders(), ElementsAre(fs::path("/usr/share/tovrin/Device")));
    const Status written = paths.WriteLastSelection("Q3L88");
    ASSERT_FALSE(written);
    // The error mentions HOME as the cause.
    EXPECT_THAT(written.error().message, ::testing::HasSubstr("HOME"));
}

TEST(ProgramPathsTest, AProgramDirectoryIsNeverCreated) {
    TempDirectory dir;
    // Built from a program folder that does not exist, the write fails and does not create it.
    const ProgramPaths paths(dir / "missing");
    EXPECT_FALSE(paths.WriteLastSelection("Q3L88"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace tovrin

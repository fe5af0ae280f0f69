/*
 * Tests how ProgramPaths places its folders and files. A Device folder beside the executable makes
 * a portable copy. Otherwise the program counts as installed: the share folder sits beside bin,
 * and per-user data and state folders come from home and two optional overrides. The tests also
 * cover pattern lookup file by file and the errors when the last selection cannot be written.
 */
#include "platform/system/ProgramPaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDirectory.h"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::ReadAll;
using testing::TempDirectory;

std::string Text(const fs::path& path) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

TEST(ProgramPathsTest, AFolderHoldingDeviceIsAPortableCopyThatKeepsEverythingThere) {
    TempDirectory dir;
    fs::create_directories(dir / "bin" / "Device");
    // The three environment values are home, data folder and state folder, as the cases below
    // show. None of them appears in the expected paths here.
    const ProgramPaths paths = ProgramPaths::ForExecutable(dir / "bin", {"/home/u", "", ""});
    EXPECT_EQ(paths.Layout(), ProgramLayout::Portable);
    EXPECT_THAT(paths.DeviceFolders(), ElementsAre(dir / "bin" / "Device"));
    EXPECT_THAT(paths.PatternFolders(), ElementsAre(dir / "bin" / "Pats"));
    EXPECT_EQ(paths.VersionFile(), dir / "bin" / "Version.TXT");
    EXPECT_EQ(paths.LastSelectionFile(), dir / "bin" / "LastSelChip.TXT");
}

TEST(ProgramPathsTest, AnInstalledProgramReadsTheShareFolderBehindTheUsersOwn) {
    TempDirectory dir;
    fs::create_directories(dir / "usr" / "bin");
    const fs::path share = dir / "usr" / "share" / "tovrin";

    struct Case {
        PathEnvironment environment;
        fs::path data;
        fs::path state;
    };
    // An empty or relative data or state value falls back to .local/share or .local/state under
    // home. tovrin is appended to whichever folder is chosen.
    const Case cases[] = {
        {{"/home/u", "", ""}, "/home/u/.local/share/tovrin", "/home/u/.local/state/tovrin"},
        {{"/home/u", "/x/data", "/x/state"}, "/x/data/tovrin", "/x/state/tovrin"},
        // Relative values are ignored, as the base-directory rules say.
        {{"/home/u", "data", "state"}, "/home/u/.local/share/tovrin", "/home/u/.local/state/tovrin"},
    };
    for (const Case& c : cases) {
        const ProgramPaths paths = ProgramPaths::ForExecutable(dir / "usr" / "bin", c.environment);
        EXPECT_EQ(paths.Layout(), ProgramLayout::Installed);
        EXPECT_THAT(paths.DeviceFolders(), ElementsAre(c.data / "Device", share / "Device"));
        EXPECT_THAT(paths.PatternFolders(), ElementsAre(c.data / "Pats", share / "Pats"));
        // In every case the version file is read from the share folder.
        EXPECT_EQ(paths.VersionFile(), share / "Version.TXT");
        EXPECT_EQ(paths.LastSelectionFile(), c.state / "LastSelChip.TXT");
    }
}

TEST(ProgramPathsTest, APatternOfTheUsersHidesTheShippedOneFileByFile) {
    TempDirectory dir;
    dir.Write("share/Pats/Q3L88.pat", "shipped");
    dir.Write("share/Pats/Q3L88.pat2", "shipped");
    dir.Write("data/tovrin/Pats/Q3L88.pat", "yours");
    const ProgramPaths paths =
        ProgramPaths::Installed(dir / "share", {dir.path().string(), (dir / "data").string(), ""});
    // Lookup goes file by file: the user's .pat hides the shipped one, but .pat2, which is only in
    // share, still comes from there.
    EXPECT_EQ(paths.FindPattern("Q3L88.pat"), dir / "data" / "tovrin" / "Pats" / "Q3L88.pat");
    EXPECT_EQ(paths.FindPattern("Q3L88.pat2"), dir / "share" / "Pats" / "Q3L88.pat2");
    // A pattern found in neither folder still resolves to the share path.
    EXPECT_EQ(paths.FindPattern("M8.pat"), dir / "share" / "Pats" / "M8.pat");
}

TEST(ProgramPathsTest, TheLastSelectionGoesToTheStateFolderWhichIsCreated) {
    TempDirectory dir;
    const ProgramPaths paths =
        ProgramPaths::Installed(dir / "share", {dir.path().string(), "", (dir / "state").string()});
    ASSERT_TRUE(paths.WriteLastSelection("Q3L88"));
    EXPECT_EQ(Text(dir / "state" / "tovrin" / "LastSelChip.TXT"), "Q3L88");
    // Writing creates the state folder but does not create the share folder.
    EXPECT_FALSE(fs::exists(dir / "share"));
}

// A file where the state folder should be fails for root too, as a
// read-only folder does for everyone else.
TEST(ProgramPathsTest, AnUnusableStateFolderIsAnErrorThatNamesIt) {
    TempDirectory dir;
    // A plain file at the state path makes creating state/tovrin fail.
    dir.Write("state", "not a folder");
    const ProgramPaths paths =
        ProgramPaths::Installed(dir / "share", {dir.path().string(), "", (dir / "state").string()});
    const Status written = paths.WriteLastSelection("Q3L88");
    ASSERT_FALSE(written);
    EXPECT_THAT(written.error().message, ::testing::HasSubstr((dir / "state" / "tovrin").string()));
}

TEST(ProgramPathsTest, WithNoHomeTheSelectionIsNotWrittenAnywhere) {
    // With no home and no overrides, only the share folder is searched and the state file has
    // nowhere to go.
    const ProgramPaths paths = ProgramPaths::Installed("/usr/share/tovrin", {"", "", ""});
    EXPECT_THAT(paths.DeviceFolders(), ElementsAre(fs::path("/usr/share/tovrin/Device")));
    const Status written = paths.WriteLastSelection("Q3L88");
    ASSERT_FALSE(written);
    EXPECT_THAT(written.error().message, ::testing::HasSubstr("HOME"));
}

TEST(ProgramPathsTest, AProgramDirectoryIsNeverCreated) {
    TempDirectory dir;
    const ProgramPaths paths(dir / "missing");
    // A ProgramPaths built from a directory alone fails to write when that directory is missing,
    // and does not create it.
    EXPECT_FALSE(paths.WriteLastSelection("Q3L88"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace tovrin

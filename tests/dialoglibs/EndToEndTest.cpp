// A separate C host with no Qt application of its own loads each library
// with dlopen and answers the modal dialog from the keyboard.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunProcess.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::testing {
namespace {

// Runs libhost in the given directory, typing the keys into its dialog.
ProcessResult RunLibhost(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                         const std::string& keys) {
    // The shell gets the directory as "$0" and libhost with its arguments as "$@", changes into
    // that directory and execs the host, so the host runs with that directory as its working
    // directory and its exit code and output are the host's own.
    std::vector<std::string> argv{"-c", "cd \"$0\" && exec \"$@\"", directory.string(), TOVRIN_LIBHOST};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The offscreen platform lets the dialog open with no display, and LIBHOST_KEYS is what the
    // answering code linked into libhost types into the focused widget.
    return RunProcess("/bin/sh", argv, {}, {"LIBHOST_KEYS=" + keys, "QT_QPA_PLATFORM=offscreen"});
}

// One option word with one three-choice item on bits 1..0; OptAddr0 8199 is 0x2007, the address
// that OK writes into the words line below.
constexpr const char* kRylDescription =
    "[RylOption]\nOptionWords=1\nOptInitVal0=1\nOptItems0=1\nOptAddr0=8199\n"
    "[RylOption0_Item0]\nName=Mode\nItemCount=3\nItem0_Name=a\nItem0_Val=01\nItem1_Name=b\nItem1_Val=10\n"
    "Item2_Name=c\nItem2_Val=11\nBitStart=1\nBitEnd=0\n";

TEST(EndToEnd, RylAnsweredWithOkAndWithCancel) {
    TempDirectory dir;
    const std::string ini = dir.Write("r.ini", kRylDescription).string();

    // Down moves one choice on from the starting selection; the expected value 0002 matches item
    // b's "10" read in base two.
    ProcessResult ok = RunLibhost(dir.path(), {"ryl", TOVRIN_RYL_LIBRARY, ini, "0", "0"}, "down,ok");
    EXPECT_EQ(ok.exitCode, 0) << ok.standardError;
    // OK returns count 1, then the address 0x2007 from the file, then the chosen value 0x0002.
    EXPECT_EQ(ok.standardOutput,
              "result: 1\nwords: 0001 2007 0002 0000" +
                  std::string(" 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\n"));

    // The host fills the words from its arguments (count 1, value 0x00F2) before the dialog opens.
    ProcessResult cancel =
        RunLibhost(dir.path(), {"ryl", TOVRIN_RYL_LIBRARY, ini, "1", "0x00F2"}, "down,cancel");
    EXPECT_EQ(cancel.exitCode, 0) << cancel.standardError;
    // Cancel returns 0 and leaves those words as the host set them, with no address written.
    EXPECT_EQ(cancel.standardOutput,
              "result: 0\nwords: 0001 0000 00F2 0000" +
                  std::string(" 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\n"));
}

// A library has no command line: TOVRIN_LANGUAGE, else the host's locale,
// chooses its language. An item without a name shows the system's "未定义".
TEST(EndToEnd, LibraryFollowsTheLanguageOfItsHost) {
    // The item has no Name, so its label shows the library's placeholder text in whichever
    // language it picked.
    TempDirectory dir;
    const std::string ini = dir.Write("r.ini",
                                      "[RylOption]\nOptionWords=1\nOptItems0=1\nOptAddr0=8199\n"
                                      "[RylOption0_Item0]\nItemCount=2\nItem0_Name=a\nItem0_Val=0\n"
                                      "Item1_Name=b\nItem1_Val=1\nBitStart=0\nBitEnd=0\n")
                                .string();
    const struct {
        std::vector<std::string> environment;
        const char* label;
    } cases[] = {
        {{"LC_ALL=C"}, "label: 未定义\n"},
        {{"LC_ALL=zh_CN.UTF-8"}, "label: 未定义\n"},
        {{"LC_ALL=de_DE.UTF-8"}, "label: Undefined\n"},
        {{"LC_ALL=C", "TOVRIN_LANGUAGE=en"}, "label: Undefined\n"},
        {{"LC_ALL=de_DE.UTF-8", "TOVRIN_LANGUAGE=zh"}, "label: 未定义\n"},
    };
    for (const auto& c : cases) {
        // TOVRIN_LANGUAGE, LC_MESSAGES and LANG are blanked so the test runner's own locale cannot
        // choose the language, and the case's variables follow them.
        std::vector<std::string> environment{
            "LIBHOST_KEYS=cancel", "LIBHOST_SHOW_LABELS=1", "QT_QPA_PLATFORM=offscreen",
            "TOVRIN_LANGUAGE=",    "LC_MESSAGES=",          "LANG="};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        // Ryl reads its description by full path, so no change of working directory is needed
        // here.
        const ProcessResult run =
            RunProcess(TOVRIN_LIBHOST, {"ryl", TOVRIN_RYL_LIBRARY, ini, "0", "0"}, {}, environment);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        // LIBHOST_SHOW_LABELS makes the host print each visible label to stderr, so the label is
        // looked for there; a failure names the case by its last variable.
        EXPECT_NE(run.standardError.find(c.label), std::string::npos) << c.environment.back() << ":\n"
                                                                      << run.standardError;
    }
}

TEST(EndToEnd, MardAnsweredWithOkAndWithCancel) {
    TempDirectory dir;
    // Word 0 has one on/off item on bit 4; word 1 starts at 5 and has an ItemType 2 item over bits
    // 0..7.
    const std::string ini = dir.Write("m.ini",
                                      "[MardOption]\nOptionWords=2\nOptInitVal1=5\nOptItems0=1\nOptItems1=1\n"
                                      "[MardOption0_Item0]\nItemCount=2\nItem0_Name=off\nItem0_Val=0\nItem1_"
                                      "Name=on\nItem1_Val=1\nBitStart=4\nBitEnd=4\n"
                                      "[MardOption1_Item0]\nItemType=2\nItem0_Val=0\nItem0_ReverseBitStart="
                                      "0\nItem0_ReverseBitEnd=7\n")
                                .string();

    // For mardex, 0x8000 is the first-word value; choosing "on" sets bit 4, giving 0x8000 | 0x0010
    // = 0x8010. Only two words exist, so the third value keeps the host's EEEE.
    ProcessResult ok = RunLibhost(dir.path(), {"mardex", TOVRIN_MARD_LIBRARY, ini, "3", "0x8000"}, "down,ok");
    EXPECT_EQ(ok.exitCode, 0) << ok.standardError;
    EXPECT_EQ(ok.standardOutput, "result: 1\nvalues: 8010 00EF EEEE\n");

    // Plain mard has no first-word value, so cancel gives word 0 as 0000 and word 1 as its
    // starting value 5.
    ProcessResult cancel = RunLibhost(dir.path(), {"mard", TOVRIN_MARD_LIBRARY, ini, "3"}, "down,cancel");
    EXPECT_EQ(cancel.exitCode, 0) << cancel.standardError;
    EXPECT_EQ(cancel.standardOutput, "result: 0\nvalues: 0000 0005 EEEE\n");
}

TEST(EndToEnd, PickwellAnsweredWithOkAndWithCancel) {
    TempDirectory dir;
    // Empty files are enough, since only their names are listed.
    dir.Write("Device/QVB1Q3L88.dev", "");
    dir.Write("Device/QVB1M8.dev", "");

    // QVB1M8 is preselected and Down moves to the other entry; the name comes back without the
    // QVB1 prefix and the .dev extension.
    ProcessResult ok = RunLibhost(dir.path(), {"pickwellex", TOVRIN_PICKWELL_LIBRARY, "QVB1M8"}, "down,ok");
    EXPECT_EQ(ok.exitCode, 0) << ok.standardError;
    EXPECT_EQ(ok.standardOutput, "result: 1\nname: Q3L88\n");

    ProcessResult cancel = RunLibhost(dir.path(), {"pickwell", TOVRIN_PICKWELL_LIBRARY}, "down,cancel");
    EXPECT_EQ(cancel.exitCode, 0) << cancel.standardError;
    // Cancel returns 0 and the host's name buffer is not written.
    EXPECT_EQ(cancel.standardOutput, "result: 0\nname: (untouched)\n");
}

}  // namespace
}  // namespace tovrin::testing

/*
 * Tests the device chooser's helpers: listing the stems of .dev files in a base path's Device
 * folder, picking the entry to start on, turning a chosen title into a result and copying it into
 * a fixed-size char buffer. The ASCII-only case comparisons are checked at the end.
 */
#include "devicesel/DeviceListing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/AsciiCase.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::devicesel {
namespace {

using Titles = std::vector<std::string>;

TEST(ListDeviceTitles, ListsDevFilesOfAnyCaseInChipListOrder) {
    testing::TempDirectory dir;
    for (const char* name :
         {"b.dev", "A.DEV", "c.Dev", "a.dev", "readme.txt", "x.dev.bak", ".dev", "QVB1Q3L88.dev"})
        dir.Write(std::string("Device/") + name, "");
    // A directory named like a device file is left out, as are readme.txt and x.dev.bak; ".dev"
    // alone yields an empty title, which sorts first.
    std::filesystem::create_directories(dir / "Device" / "folder.dev");
    EXPECT_EQ(ListDeviceTitles(dir.path()), (Titles{"", "A", "a", "b", "c", "QVB1Q3L88"}));
}

TEST(ListDeviceTitles, EmptyBaseMeansTheCurrentDirectory) {
    testing::TempDirectory dir;
    dir.Write("Device/one.dev", "");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const Titles titles = ListDeviceTitles({});
    // The working directory is restored before any check, so later tests don't run inside the
    // temporary folder.
    std::filesystem::current_path(previous);
    EXPECT_EQ(titles, Titles{"one"});
    EXPECT_TRUE(ListDeviceTitles(dir / "nowhere").empty());
}

TEST(PreselectedEntry, PicksTheLastEqualTitleExceptForVb27) {
    const Titles titles{"VB27", "QVB1Q3L88", "QVB1M8", "QVB1M8", "qvb1k16"};
    struct Case {
        const char* preselected;
        std::size_t expected;
    };
    // QVB1M8 appears at indexes 2 and 3, so 3 is picked; a title matching no entry, or differing
    // only in case, falls back to 0.
    const Case cases[] = {
        {"", 0}, {"VB27", 0}, {"QVB1Q3L88", 1}, {"QVB1M8", 3}, {"QVB1K16", 0} /* case matters */, {"none", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreselectedEntry(titles, c.preselected), c.expected) << c.preselected;
    EXPECT_EQ(PreselectedEntry({}, "x"), 0u);
}

TEST(ResultFromTitle, DropsTheFourCharacterPrefix) {
    EXPECT_EQ(ResultFromTitle("QVB1Q3L88"), "Q3L88");
    EXPECT_EQ(ResultFromTitle("QVB1"), "");
    EXPECT_EQ(ResultFromTitle("QV"), "");
    EXPECT_EQ(ResultFromTitle("QVB1\xD6\xD0"), "\xD6\xD0");  // a GBK-named file keeps its bytes
    // The prefix is four bytes of the title's GBK form: two Chinese characters.
    EXPECT_EQ(ResultFromTitle("芯片Q3L88"), "Q3L88");
    // "QV" takes two bytes and 芯 two more in GBK, leaving 片.
    EXPECT_EQ(ResultFromTitle("QV芯片"), "片");
    EXPECT_EQ(ResultFromTitle("芯片"), "");
}

TEST(CopyResult, WritesAtMost260BytesWithTheTerminator) {
    std::vector<char> out(300, '#');
    CopyResult("abc", out.data());
    EXPECT_STREQ(out.data(), "abc");
    EXPECT_EQ(out[4], '#');

    std::fill(out.begin(), out.end(), '#');
    // A 400-byte result is cut to kPathBufferBytes - 1 bytes plus the terminator, and the byte
    // just past the buffer stays untouched.
    CopyResult(std::string(400, 'x'), out.data());
    EXPECT_EQ(std::string(out.data()), std::string(kPathBufferBytes - 1, 'x'));
    EXPECT_EQ(out[kPathBufferBytes], '#');
}

TEST(AsciiCaseOrder, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(text::LessIgnoringAsciiCase("a", "B"));
    EXPECT_TRUE(text::LessIgnoringAsciiCase("A", "a"));  // ties broken by bytes
    EXPECT_FALSE(text::LessIgnoringAsciiCase("a", "A"));
    EXPECT_TRUE(text::LessIgnoringAsciiCase("ab", "abc"));
    // This only holds if bytes compare unsigned, so a GBK lead byte sorts after every ASCII
    // letter.
    EXPECT_TRUE(text::LessIgnoringAsciiCase("z", "\xD6\xD0"));  // GBK after ASCII
    EXPECT_TRUE(text::EndsWithIgnoringAsciiCase("x.DeV", ".dev"));
    EXPECT_FALSE(text::EndsWithIgnoringAsciiCase("dev", ".dev"));
}

}  // namespace
}  // namespace tovrin::devicesel

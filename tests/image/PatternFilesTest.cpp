#include "image/PatternFiles.h"

#include <gtest/gtest.h>

#include "tests/support/TempDirectory.h"

namespace tovrin::image {
namespace {

using testing::TempDirectory;

// "模式" in GBK is C4 A3 CA BD, which is also valid UTF-8 ("ģʽ"): a name
// that only the rule "the header's name is GBK" finds.
const std::string kGbkName = "\xC4\xA3\xCA\xBD";
const std::string kUtf8Name = "模式";

TEST(PatternFiles, TheHeadersGbkNameFindsAFileNamedInUtf8AndTheStoredBytesComeFirst) {
    struct Case {
        std::vector<std::string> files;  // in Pats/
        std::string chip;
        std::string expected;  // the file found, or "" for the missing stored name
    };
    const Case cases[] = {
        {{kUtf8Name + ".pat"}, kGbkName, kUtf8Name + ".pat"},
        {{kGbkName + ".pat", kUtf8Name + ".pat"}, kGbkName, kGbkName + ".pat"},
        {{"Q3L88.pat"}, "Q3L88", "Q3L88.pat"},
        {{}, kGbkName, ""},
    };
    for (const Case& c : cases) {
        TempDirectory dir;
        dir.Write("Device/.keep", "");
        for (const std::string& file : c.files) dir.Write("Pats/" + file, "pattern");
        const ProgramPaths paths(dir.path());
        const auto found = FindPatternFile(paths, c.chip, ".pat");
        if (c.expected.empty()) {
            EXPECT_EQ(found, dir / "Pats" / (c.chip + ".pat"));
            EXPECT_FALSE(std::filesystem::exists(found));
        } else {
            EXPECT_EQ(found, dir / "Pats" / c.expected);
        }
    }
}

}  // namespace
}  // namespace tovrin::image

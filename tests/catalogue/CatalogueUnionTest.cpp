#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/CatalogueLoader.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::catalogue {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr char kDefinition[] = "[General]\r\nProgram_set=0x05\r\n[ROM]\r\nSize=16\r\nBitWidth=12\r\n";
constexpr char kLargerDefinition[] = "[General]\r\nProgram_set=0x05\r\n[ROM]\r\nSize=32\r\nBitWidth=14\r\n";
constexpr char kBrokenDefinition[] = "[General]\r\nProgram_set=0x05\r\n[ROM]\r\nSize=999999999\r\n";

std::vector<std::string> Names(const CatalogueLoad& load) {
    std::vector<std::string> names;
    for (const auto& entry : load.catalogue.Entries()) names.push_back(entry.name);
    return names;
}

// The user's folder comes first and wins by chip name; the list stays in name order.
TEST(CatalogueUnionTest, TheUsersFilesTakePrecedenceNameByName) {
    testing::TempDirectory dir;
    dir.Write("user/Device/b2.dev", kLargerDefinition);
    dir.Write("user/Device/C3.dev", kDefinition);
    dir.Write("shipped/Device/A1.dev", kDefinition);
    dir.Write("shipped/Device/b2.dev", kDefinition);
    dir.Write("shipped/Device/D4.dev", kDefinition);
    dir.Write("state/LastSelChip.TXT", "C3");

    const CatalogueLoad load =
        LoadCatalogue({dir / "user/Device", dir / "shipped/Device"}, dir / "state/LastSelChip.TXT");
    EXPECT_THAT(Names(load), ElementsAre("A1", "b2", "C3", "D4"));
    EXPECT_EQ(load.catalogue.Entries()[1].imageByteCount, 2u * 32 + 80);  // the user's b2
    EXPECT_THAT(load.hidden, ElementsAre(dir / "shipped/Device/b2.dev"));
    EXPECT_EQ(load.initialSelection, 2u);
}

// A broken file of the user's is skipped with its folder named, and the
// shipped one stays hidden: an OTP chip must not be burnt with settings the
// user meant to replace.
TEST(CatalogueUnionTest, ABrokenUserFileIsSkippedAndStillHidesTheShippedOne) {
    testing::TempDirectory dir;
    dir.Write("user/Device/A1.dev", kBrokenDefinition);
    dir.Write("shipped/Device/A1.dev", kDefinition);
    dir.Write("shipped/Device/B2.dev", kDefinition);

    const CatalogueLoad load = LoadCatalogue({dir / "user/Device", dir / "shipped/Device"}, dir / "none");
    EXPECT_THAT(Names(load), ElementsAre("B2"));
    ASSERT_EQ(load.skipped.size(), 1u);
    EXPECT_EQ(load.skipped[0].folder, dir / "user/Device");
    EXPECT_THAT(load.skipped[0].reason, HasSubstr("Size=999999999"));
    EXPECT_THAT(load.hidden, ElementsAre(dir / "shipped/Device/A1.dev"));
    EXPECT_EQ(load.initialSelection, 0u);
}

TEST(CatalogueUnionTest, MissingFoldersGiveAnEmptyListAndNoError) {
    testing::TempDirectory dir;
    const CatalogueLoad load = LoadCatalogue({dir / "user/Device", dir / "shipped/Device"}, dir / "none");
    EXPECT_TRUE(load.catalogue.Empty());
    EXPECT_FALSE(load.initialSelection);
}

}  // namespace
}  // namespace tovrin::catalogue

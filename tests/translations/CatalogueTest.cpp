// Loading the English catalogue: found beside the binary, and a missing or
// damaged file leaves the Chinese texts with a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/text/UserText.h"
#include "platform/translation/Catalogue.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::translation {
namespace {

namespace fs = std::filesystem;
using text::Language;

// The build's catalogue, beside this test's binary.
fs::path BuiltCatalogue() {
    // Searches CatalogueDirectories() in order and takes the first directory that holds the
    // catalogue. An empty path means none does; ReadBytes then gives an empty string, which the
    // size assertions below stop on.
    for (const fs::path& directory : CatalogueDirectories())
        if (fs::exists(directory / kEnglishCatalogue)) return directory / kEnglishCatalogue;
    return {};
}

// Reads the whole file with no newline translation. A file that cannot be opened gives an empty
// string, because the iterator is at its end from the start.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is flushed and closed at the end of this statement, so the file is complete
// before UseLanguage reads it.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

class CatalogueTest : public ::testing::Test {
protected:
    // The translation is shared by the whole process. Returning to Chinese, with its warnings
    // discarded, keeps a test that loaded English, or stopped part way, from changing the texts
    // the next test sees.
    void TearDown() override {
        std::ostringstream ignored;
        UseLanguage(Language::Chinese, ignored);
    }
    // A fresh directory for each test, which the tests pass to UseLanguage as the only place to
    // look.
    testing::TempDirectory dir;
    std::ostringstream warnings;
};

TEST_F(CatalogueTest, EnglishFromTheBuildTree) {
    ASSERT_FALSE(BuiltCatalogue().empty()) << "no " << kEnglishCatalogue << " beside the test";
    // With no directory list, English loads here without a warning, and a text the catalogue lacks
    // comes back unchanged.
    EXPECT_TRUE(UseLanguage(Language::English, warnings));
    EXPECT_EQ(warnings.str(), "");
    EXPECT_EQ(text::UserText("下载"), "Download");
    EXPECT_EQ(text::UserText("not in the catalogue"), "not in the catalogue");
    EXPECT_TRUE(UseLanguage(Language::Chinese, warnings));
    EXPECT_EQ(text::UserText("下载"), "下载");
}

TEST_F(CatalogueTest, MissingCatalogueWarnsAndKeepsChinese) {
    // The only directory given holds no catalogue: the call returns false, and the warning must
    // name the directory that was searched.
    EXPECT_FALSE(UseLanguage(Language::English, warnings, {dir.path()}));
    EXPECT_NE(warnings.str().find(dir.path().string()), std::string::npos) << warnings.str();
    EXPECT_EQ(text::UserText("下载"), "下载");
}

TEST_F(CatalogueTest, DamagedCatalogueWarnsAndKeepsChinese) {
    // The damaged files are made from the real catalogue. The size check makes sure that the half
    // and the first 16 bytes really are cut-off copies of a file of some size.
    const std::string good = ReadBytes(BuiltCatalogue());
    ASSERT_GT(good.size(), 64u);
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"empty", ""},
        {"not a catalogue", "this is no catalogue at all, only some text\n"},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"cut after its magic number", good.substr(0, 16)},
    };
    for (const auto& d : damaged) {
        WriteBytes(dir / kEnglishCatalogue, d.bytes);
        // Cleared each round, so the search for "damaged" sees only this round's warning.
        warnings.str("");
        // Loaded English first: a damaged file must not leave the old one in use.
        std::ostringstream ignored;
        UseLanguage(Language::English, ignored);
        EXPECT_FALSE(UseLanguage(Language::English, warnings, {dir.path()})) << d.name;
        EXPECT_NE(warnings.str().find("damaged"), std::string::npos) << d.name << ": " << warnings.str();
        EXPECT_EQ(text::UserText("下载"), "下载") << d.name;
    }
}

// Qt reads a catalogue's inner offsets as they stand, and some changed bytes
// sent it outside the file: no changed catalogue is loaded at all.
TEST_F(CatalogueTest, AChangedCatalogueIsNeverLoaded) {
    const std::string good = ReadBytes(BuiltCatalogue());
    ASSERT_GT(good.size(), 64u);
    // A fixed seed changes the same bytes on every run, so a failing round number can be
    // reproduced. changes runs from 1 to 4, and each change XORs with 1 to 255, which never leaves
    // a byte as it was.
    std::mt19937 random(20261213);
    for (int round = 0; round < 60; ++round) {
        std::string bytes = good;
        const int changes = 1 + round % 4;
        for (int i = 0; i < changes; ++i) {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
            bytes[at] =
                static_cast<char>(bytes[at] ^ (1 + std::uniform_int_distribution<int>(0, 254)(random)));
        }
        WriteBytes(dir / kEnglishCatalogue, bytes);
        warnings.str("");
        EXPECT_FALSE(UseLanguage(Language::English, warnings, {dir.path()})) << "round " << round;
        EXPECT_NE(warnings.str().find("damaged"), std::string::npos) << "round " << round;
        EXPECT_EQ(text::UserText("下载"), "下载") << "round " << round;
        // A text the catalogue lacks is also checked, so that nothing from a damaged file is put
        // into use.
        EXPECT_EQ(text::UserText("not in the catalogue"), "not in the catalogue") << "round " << round;
    }
    // The build's own bytes, from the same place, are taken.
    WriteBytes(dir / kEnglishCatalogue, good);
    // The same directory with the exact bytes is accepted, so the refusals above were for the
    // content and not for the location.
    EXPECT_TRUE(UseLanguage(Language::English, warnings, {dir.path()}));
    EXPECT_EQ(text::UserText("下载"), "Download");
}

// The first directory listed holds no file. Loading must go on to the second one instead of
// failing on the first.
TEST_F(CatalogueTest, FirstDirectoryHoldingTheCatalogueWins) {
    const fs::path empty = dir / "empty";
    const fs::path full = dir / "full";
    fs::create_directories(empty);
    fs::create_directories(full);
    fs::copy_file(BuiltCatalogue(), full / kEnglishCatalogue);
    EXPECT_TRUE(UseLanguage(Language::English, warnings, {empty, full}));
    EXPECT_EQ(text::UserText("下载"), "Download");
}

}  // namespace
}  // namespace tovrin::translation

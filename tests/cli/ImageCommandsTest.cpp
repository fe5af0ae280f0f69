/*
 * Runs the tool's image and info commands and checks the 80-byte header they build, which is
 * exchanged as a hexadecimal string. The image is built from the sample hex file for the
 * remembered or a named chip, with settings passed as switches. Refused settings exit 2 with
 * messages naming switches rather than window controls. A written project file decodes with info,
 * reloads to the same header, and is rejected when damaged or short. Hex records with bad
 * checksums are counted as warnings, not failures.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/CliRunner.h"

namespace tovrin::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Runs image with --json on the sample hex file plus the extra switches. On a nonzero exit it
// returns a null json instead of parsing, so the failed expectation is reported rather than a
// parse exception.
json ImageJson(const std::vector<std::string>& extra, int expectedExit = 0) {
    std::vector<std::string> arguments = {"image", "--source", (BuiltSamples() / "demo.hex").string(),
                                          "--json"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ProcessResult run = RunCli(BuiltSamples(), arguments);
    EXPECT_EQ(run.exitCode, expectedExit) << run.standardError;
    return run.exitCode == 0 ? json::parse(run.standardOutput) : json();
}

// The header is two hex characters per byte, so byte 7 is characters 14 and 15.
std::string HeaderByte(const json& image, int offset) {
    return image["header"].get<std::string>().substr(static_cast<std::size_t>(offset) * 2, 2);
}

TEST(CliImage, BuildsTheHeaderOfTheRememberedChipFromAHexFile) {
    json image = ImageJson({});
    EXPECT_EQ(image["chip"], "Q3L88");
    EXPECT_EQ(image["imageByteCount"], 2128);
    EXPECT_EQ(image["sourceIsHex"], true);
    // 160 hex characters make the 80-byte header.
    EXPECT_EQ(image["header"].get<std::string>().size(), 160u);
    EXPECT_EQ(image["header"].get<std::string>().substr(0, 14), "51334C38382020");  // "Q3L88  "
    EXPECT_EQ(HeaderByte(image, 7), "0F");                                          // Program_set
    // Facts, not the window's texts.
    EXPECT_FALSE(image.contains("report"));
    EXPECT_EQ(image["badChecksumRecords"], 0);
}

TEST(CliImage, SettingsReachTheHeaderAsTheControlsWouldPutThem) {
    json image = ImageJson({"--verify", "0", "--test", "1", "--addresses", "2", "--address1", "12ab",
                            "--address2", "FFFF", "--initial", "3FFFFFFF", "--step", "00000001"});
    EXPECT_EQ(HeaderByte(image, 7), "2E");  // program, blank check, rolling code, test
    EXPECT_EQ(HeaderByte(image, 11), "02");
    // Bytes 12 through 27 of the header: address1 12ab stored as AB12, address2 FFFF, an unused
    // zero address, initial 3FFFFFFF as FFFFFF3F, and step 00000001 as 01000000. Each is stored
    // low byte first.
    EXPECT_EQ(image["header"].get<std::string>().substr(24, 32), "AB12FFFF00000000FFFFFF3F01000000");
}

TEST(CliImage, OptionBytesAreTakenInAsTheOptionDialogsHandThemBack) {
    const std::string block = "0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20";
    json image = ImageJson({"--option-bytes", block});
    // 64 hex digits are 32 bytes, placed at characters 96 onward, which are header bytes 48 to 79.
    EXPECT_EQ(image["header"].get<std::string>().substr(96), block);
}

TEST(CliImage, RefusesWhatADisabledOrReadOnlyControlWouldNotAllow) {
    struct Case {
        std::vector<std::string> arguments;
        std::string why;
    };
    const Case cases[] = {
        {{"--chip", "VB27C12", "--rolling-code", "1", "--addresses", "3"}, "only the chip Q3L88"},
        {{"--chip", "Q3L88A", "--rolling-code", "1", "--addresses", "4"}, "only the chip Q3L88"},
        {{"--rolling-code", "0", "--addresses", "2"},
         "--addresses: the rolling code cannot have 2 addresses: the rolling code is off"},
        {{"--rolling-code", "0", "--initial", "00000000"},
         "--initial: the rolling-code initial value cannot change: the rolling code is off"},
        {{"--addresses", "1", "--address2", "1234"},
         "--address2: rolling-code address 2 cannot change: it lies beyond"},
        {{"--chip", "M8A10", "--test", "1"}, "test pattern"},
        {{"--address1", "123"}, "exactly 4 hexadecimal digits"},
        {{"--step", "0000000G"}, "exactly 8 hexadecimal digits"},
        {{"--step", "1"},
         "tovrin-cli: --step: the rolling-code step needs exactly 8 hexadecimal digits, not \"1\"\n"},
        {{"--option-bytes", "00"}, "64 hexadecimal digits"},
        {{"--addresses", "5"}, "--addresses"},
        {{"--chip", "NOSUCH"}, "no chip named"},
    };
    // Each case must exit 2 with its reason.
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"image", "--source", (BuiltSamples() / "demo.hex").string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult run = RunCli(BuiltSamples(), arguments);
        EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(c.arguments);
        EXPECT_THAT(run.standardError, HasSubstr(c.why)) << ::testing::PrintToString(c.arguments);
        // The command line names its options, never a window's control.
        EXPECT_THAT(
            run.standardError,
            ::testing::Not(::testing::ContainsRegex("(edit|box|button|control|\\() ?1[01][0-9][0-9]")))
            << ::testing::PrintToString(c.arguments);
    }
}

TEST(CliImage, TheWrittenProjectFileLoadsBackAndDecodes) {
    TempDirectory dir;
    const auto qvb = dir / "DEMO.QVB";
    // Writes DEMO.QVB with three rolling-code addresses; the file is 2128 bytes, the full Q3L88
    // image.
    json built = ImageJson({"--addresses", "3", "--address3", "1234", "-o", qvb.string()});
    ASSERT_EQ(ReadAll(qvb).size(), 2128u);

    ProcessResult info = RunCli(BuiltSamples(), {"info", qvb.string(), "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.standardError;
    json decoded = json::parse(info.standardOutput);
    EXPECT_EQ(decoded["chip"], "Q3L88");
    EXPECT_EQ(decoded["rollingCode"]["addressCount"], 3);
    EXPECT_EQ(decoded["rollingCode"]["addresses"][2], "1234");
    EXPECT_EQ(decoded["qvbChecksum"], built["qvbChecksum"]);
    EXPECT_EQ(decoded["checksumMatches"], true);

    // Loading the written project file gives back the header that was written, and marks the
    // source as not hex.
    ProcessResult reload = RunCli(BuiltSamples(), {"image", "--source", qvb.string(), "--json"});
    ASSERT_EQ(reload.exitCode, 0) << reload.standardError;
    json reloaded = json::parse(reload.standardOutput);
    EXPECT_EQ(reloaded["sourceIsHex"], false);
    EXPECT_EQ(reloaded["header"], built["header"]);
}

TEST(CliImage, ADamagedProjectFileFailsWithTheSelectFileReport) {
    TempDirectory dir;
    const auto qvb = dir / "DEMO.QVB";
    ImageJson({"-o", qvb.string()});
    std::vector<uint8_t> bytes = ReadAll(qvb);
    // Flipping the low bit of byte 200 makes the stored checksum disagree with the content.
    bytes[200] ^= 0x01;
    dir.Write("DEMO.QVB", bytes);

    // info still prints its decode, with MISMATCH, and exits 1.
    ProcessResult info = RunCli(BuiltSamples(), {"info", qvb.string()});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_THAT(info.standardOutput, HasSubstr("MISMATCH"));

    ProcessResult load = RunCli(BuiltSamples(), {"image", "--source", qvb.string()});
    EXPECT_EQ(load.exitCode, 1);
    // Said once, on standard error, in the command line's own words.
    EXPECT_EQ(load.standardOutput, "");
    EXPECT_EQ(load.standardError,
              "tovrin-cli: cannot load " + qvb.string() + ": its checksum does not match its content\n");
}

TEST(CliImage, AMissingSourceOrAShortProjectFileFails) {
    TempDirectory dir;
    // "Q3L88  " plus one byte makes the 8 bytes named in the expected message.
    dir.Write("short.qvb", "Q3L88  \x0f");
    std::filesystem::create_directories(dir / "folder.hex");
    const struct {
        std::string source;
        std::string error;
    } cases[] = {
        {(dir / "absent.hex").string(),
         "cannot read " + (dir / "absent.hex").string() + ": it does not exist"},
        {(dir / "folder.hex").string(),
         "cannot read " + (dir / "folder.hex").string() + ": it is a directory"},
        {(dir / "short.qvb").string(), "cannot load " + (dir / "short.qvb").string() +
                                           ": it holds 8 bytes, fewer than the 2128-byte image of Q3L88"},
    };
    for (const auto& c : cases) {
        ProcessResult run = RunCli(BuiltSamples(), {"image", "--source", c.source});
        EXPECT_EQ(run.exitCode, 1) << c.source;
        EXPECT_EQ(run.standardOutput, "") << c.source;
        EXPECT_EQ(run.standardError, "tovrin-cli: " + c.error + "\n");
    }
    // info checks only the 80-byte header, so it reports the short file in terms of the header
    // rather than the image.
    ProcessResult info = RunCli(BuiltSamples(), {"info", (dir / "short.qvb").string()});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_THAT(info.standardError, HasSubstr("shorter than the 80-byte image header"));
}

TEST(CliImage, HexRecordsWithWrongChecksumsAreReported) {
    TempDirectory dir;
    // The data bytes 04 00 00 00 01 02 03 04 sum to 0x0E, so the correct checksum is 0xF2. F3 is
    // therefore wrong, while the end record's FF is correct, which gives one bad record and one
    // warning with exit 0.
    auto hex = dir.Write("bad.hex", ":0400000001020304F3\r\n:00000001FF\r\n");
    ProcessResult run = RunCli(BuiltSamples(), {"image", "--source", hex.string(), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const json image = json::parse(run.standardOutput);
    EXPECT_EQ(image["badChecksumRecords"], 1);
    EXPECT_EQ(image["warnings"].size(), 1u);
}

}  // namespace
}  // namespace tovrin::testing

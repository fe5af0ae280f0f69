/*
 * Runs the command-line tool against a chip catalogue, which is the Device folder of definition
 * files under a root directory. It checks listing (chips), describing (chip), choosing (select,
 * options --chip) and the enciphering and deciphering of definition files (device). Temporary
 * roots hold the plain definition below, files with GBK, over-long or control-character names, and
 * dangling symbolic links. Text output escapes control characters, JSON output keeps them, and
 * unreadable or skipped files are named on standard error without failing the listing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/text/GbkText.h"
#include "tests/cli/CliRunner.h"

namespace tovrin::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// A plain CRLF definition. The chip command test below shows what it yields: a 112-byte image with
// a 12-bit width and one option word. ChipID 0x1234 appears in the first section as 3412, low byte
// first, and OptInitVal0 0x0F3C appears at offset 48 as 3C0F and as initialValue 3900. Only 0x12
// and 0x3F from Section_Val show up, at offset 64.
constexpr char kPlainDefinition[] =
    "[General]\r\nProgram_set=0x05\r\nChipID=0x1234\r\nMemID=0x0203\r\n"
    "[ROM]\r\nSize=16\r\nBitWidth=12\r\n"
    "[Option]\r\nOptWords=1\r\nOptStart=0\r\nOptAddr0=0\r\nOptInitVal0=0x0F3C\r\nOptItems0=1\r\n"
    "[Option0_Item0]\r\nName=Fixed\r\nBitStart=0\r\nBitEnd=3\r\nItemCount=1\r\nItem0_Name=x\r\nItem0_Val="
    "12\r\n"
    "[InitValue]\r\nSection_Val=0x12,0x3F 0xA\r\n";

TEST(CliChips, ListsTheDemoChipsInNameOrderWithTheRememberedSelection) {
    // The demo chips come back sorted by name, and selected is the index of the remembered chip in
    // that order.
    ProcessResult run = RunCli(BuiltSamples(), {"chips", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    json result = json::parse(run.standardOutput);
    std::vector<std::string> names;
    for (const auto& chip : result["chips"]) names.push_back(chip["name"]);
    EXPECT_THAT(names, ::testing::ElementsAre("K16S20", "M8A10", "Q3L88", "Q3L88A", "VB27C12"));
    EXPECT_EQ(result["selected"], 2);  // LastSelChip.TXT holds Q3L88
    const json& q3l88 = result["chips"][2];
    EXPECT_EQ(q3l88["imageByteCount"], 2128);
    EXPECT_EQ(q3l88["bitWidth"], 14);
    EXPECT_EQ(q3l88["optionWordCount"], 3);
    EXPECT_EQ(q3l88["visibleItemCount"], 6);

    // The text table marks the selected row with "*" and repeats the selection on a summary line.
    ProcessResult table = RunCli(BuiltSamples(), {"chips"});
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_THAT(table.standardOutput, HasSubstr("* 2  Q3L88"));
    EXPECT_THAT(table.standardOutput, HasSubstr("selected: 2 (Q3L88)"));
}

TEST(CliChips, AnEmptyFolderListsNothingAndSelectsNothing) {
    TempDirectory dir;
    // The temporary root has no Device folder at all. That is not an error: the list is empty and
    // selected is null.
    ProcessResult run = RunCli(dir.path(), {"chips", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(json::parse(run.standardOutput), json::parse(R"({"chips":[],"selected":null})"));
}

TEST(CliChips, SaysOnStandardErrorWhichFilesItSkipped) {
    TempDirectory dir;
    // Of two valid definitions only SHORT is listed; the other is skipped, named on standard
    // error, and the command still exits 0.
    dir.Write("Device/SHORT.dev", kPlainDefinition);
    dir.Write("Device/TOOLONGNAME.dev", kPlainDefinition);
    ProcessResult run = RunCli(dir.path(), {"chips", "--json"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(json::parse(run.standardOutput)["chips"].size(), 1u);
    EXPECT_THAT(run.standardError, HasSubstr("TOOLONGNAME.dev"));
}

// A definition file named in GBK is listed in UTF-8, and the name as listed
// is the one that chooses it.
TEST(CliChips, AGbkNamedChipIsChosenByTheNameTheListShows) {
    TempDirectory dir;
    // GBK bytes for the name shown in the comment below, written as the raw file name.
    const std::string gbkName =
        "\xB2\xE2\xCA\xD4"
        "A";  // 测试A
    dir.Write("Device/" + gbkName + ".dev", kPlainDefinition);
    dir.Write("Device/SHORT.dev", kPlainDefinition);
    ProcessResult listed = RunCli(dir.path(), {"chips", "--json"});
    ASSERT_EQ(listed.exitCode, 0) << listed.standardError;
    const json chips = json::parse(listed.standardOutput)["chips"];
    std::vector<std::string> names;
    for (const auto& chip : chips) names.push_back(chip["name"]);
    ASSERT_THAT(names, ::testing::Contains("测试A"));
    // The UTF-8 name as listed must work for options, select and a later listing's selected index.
    // A name not in the list fails with a nonzero exit.
    ProcessResult options = RunCli(dir.path(), {"options", "--chip", "测试A"});
    EXPECT_EQ(options.exitCode, 0) << options.standardError;
    ProcessResult selected = RunCli(dir.path(), {"select", "测试A"});
    EXPECT_EQ(selected.exitCode, 0) << selected.standardError;
    ProcessResult next = RunCli(dir.path(), {"chips", "--json"});
    ASSERT_EQ(next.exitCode, 0) << next.standardError;
    const json after = json::parse(next.standardOutput);
    ASSERT_TRUE(after["selected"].is_number());
    EXPECT_EQ(after["chips"][after["selected"].get<std::size_t>()]["name"], "测试A");
    ProcessResult unknown = RunCli(dir.path(), {"select", "测试B"});
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_THAT(unknown.standardError, HasSubstr("no chip named \"测试B\""));
}

TEST(CliChips, NamesOnStandardErrorTheFilesItCannotRead) {
    TempDirectory dir;
    dir.Write("Device/SHORT.dev", kPlainDefinition);
    // A dangling symbolic link is still listed, as GONE, ahead of SHORT in name order. Its chip
    // takes every default, and the reason is printed on standard error.
    std::filesystem::create_symlink(dir / "Device/nowhere", dir / "Device/GONE.dev");
    ProcessResult run = RunCli(dir.path(), {"chips", "--json"});
    ASSERT_EQ(run.exitCode, 0);
    const json chips = json::parse(run.standardOutput)["chips"];
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0]["name"], "GONE");
    EXPECT_EQ(chips[0]["imageByteCount"], 80);
    EXPECT_EQ(run.standardError,
              "tovrin-cli: cannot read Device/GONE.dev: it is a symbolic link to nothing; its chip takes "
              "every default (an 80-byte image)\n");
}

TEST(CliChip, PrintsTheWholeDefinition) {
    TempDirectory dir;
    // The mixed-case extension ".Dev" is still recognised.
    dir.Write("Device/abc.Dev", kPlainDefinition);
    ProcessResult run = RunCli(dir.path(), {"chip", "abc", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    json expected = json::parse(R"({
      "name": "abc", "imageByteCount": 112, "bitWidth": 12, "visibleItemCount": 0, "optionWordCount": 1,
      "sections": [
        {"offset": 0, "bytes": "41424320202020053412030200000000"},
        {"offset": 16, "bytes": "00000000000000000000000000000000"},
        {"offset": 32, "bytes": "00000000000000000000000000000000"},
        {"offset": 48, "bytes": "3C0FFF0FFF0FFF0FFF0FFF0FFF0FFF0F"},
        {"offset": 64, "bytes": "123F"}],
      "optionWords": [{"headerOffset": 48, "initialValue": 3900, "declaredItemCount": 1, "items": [
        {"name": "Fixed", "itemType": 0, "kind": "fixed", "bitStart": 0, "bitEnd": 3, "revAddr": 0, "revBit": 0,
         "values": [{"name": "x", "value": 12}]}]}]})");
    EXPECT_EQ(json::parse(run.standardOutput), expected);
}

TEST(CliChip, ShowsChineseNamesAsUtf8) {
    ProcessResult run = RunCli(BuiltSamples(), {"chip", "Q3L88", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    json chip = json::parse(run.standardOutput);
    const json& firstItem = chip["optionWords"][0]["items"][0];
    EXPECT_EQ(firstItem["name"], "振荡器模式");
    EXPECT_EQ(firstItem["values"][1]["name"], "内部RC");
    // In the sample Q3L88, the second item of the second option word is a reverse item whose
    // revAddr is 48.
    EXPECT_EQ(chip["optionWords"][1]["items"][1]["kind"], "reverse");
    EXPECT_EQ(chip["optionWords"][1]["items"][1]["revAddr"], 48);
}

// Names and option texts come from files anyone may hand over: the text
// output shows their control characters escaped, never raw.
TEST(CliChip, ControlCharactersInDefinitionsArePrintedEscaped) {
    TempDirectory dir;
    std::string definition = kPlainDefinition;
    const std::string plainValue = "Item0_Name=x\r\n";
    // Puts an ESC sequence and a BEL into the first item value's name, and an ESC into two file
    // names, one of them too long to be listed.
    definition.replace(definition.find(plainValue), plainValue.size(), "Item0_Name=x\x1b[2J\x07y\r\n");
    dir.Write(
        "Device/a\x1b"
        "b.dev",
        definition);
    dir.Write(
        "Device/TOOLONG\x1b"
        "NAME.dev",
        definition);
    struct Case {
        std::vector<std::string> arguments;
        const char* shown;
        bool onStandardError;
    };
    // Text output shows ESC as \x1B with uppercase hex. The skipped over-long file is named,
    // escaped, on standard error.
    const Case cases[] = {
        {{"chips"}, "a\\x1Bb", false},
        {{"chips"}, "TOOLONG\\x1BNAME.dev", true},
        {{"chip",
          "a\x1b"
          "b"},
         "a\\x1Bb\n",
         false},
        {{"chip",
          "a\x1b"
          "b"},
         "12 = x\\x1B[2J\\x07y\n",
         false},
    };
    for (const Case& c : cases) {
        ProcessResult run = RunCli(dir.path(), c.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        const std::string& text = c.onStandardError ? run.standardError : run.standardOutput;
        EXPECT_THAT(text, HasSubstr(c.shown)) << c.arguments[0];
        // Neither stream may hold a raw ESC or BEL in any case.
        EXPECT_EQ(run.standardOutput.find_first_of("\x1b\x07"), std::string::npos) << c.arguments[0];
        EXPECT_EQ(run.standardError.find_first_of("\x1b\x07"), std::string::npos) << c.arguments[0];
    }
    // JSON keeps the text as it is, escaped by JSON's own rules.
    ProcessResult json = RunCli(dir.path(), {"chip",
                                             "a\x1b"
                                             "b",
                                             "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.standardError;
    EXPECT_EQ(json::parse(json.standardOutput)["optionWords"][0]["items"][0]["values"][0]["name"],
              "x\x1b[2J\x07y");
}

TEST(CliChip, UnknownChipsAndBadArgumentsAreUsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
    };
    // A differently cased name, an unknown name, a missing chip name, an unknown command and no
    // arguments at all are each usage errors with exit 2 and some message.
    const Case cases[] = {{{"chip", "q3l88"}}, {{"chip", "NOPE"}}, {{"chip"}}, {{"frobnicate"}}, {{}}};
    for (const Case& c : cases) {
        ProcessResult run = RunCli(BuiltSamples(), c.arguments);
        EXPECT_EQ(run.exitCode, 2) << ::testing::PrintToString(c.arguments);
        EXPECT_FALSE(run.standardError.empty());
    }
}

TEST(CliDevice, EncipherThenDecipherGivesThePlaintextBack) {
    TempDirectory dir;
    // The odd-length tail checks that padding is undone on decipher.
    const std::string plain = std::string(kPlainDefinition) + "; odd length tail";
    auto source = dir.Write("plain.txt", plain);
    ProcessResult encipher =
        RunCli(dir.path(), {"device", "encipher", source.string(), "-o", (dir / "X.dev").string()});
    ASSERT_EQ(encipher.exitCode, 0) << encipher.standardError;
    std::vector<uint8_t> cipherText = ReadAll(dir / "X.dev");
    // The cipher text is uppercase hexadecimal, and its length is a multiple of 16 characters.
    EXPECT_EQ(cipherText.size() % 16, 0u);
    for (uint8_t c : cipherText) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));

    ProcessResult decipher = RunCli(dir.path(), {"device", "decipher", (dir / "X.dev").string()});
    ASSERT_EQ(decipher.exitCode, 0) << decipher.standardError;
    EXPECT_EQ(decipher.standardOutput, plain);

    // The enciphered file defines the same chip as the plain one.
    dir.Write("Device/PLAIN.dev", kPlainDefinition);
    std::filesystem::rename(dir / "X.dev", dir / "Device" / "CIPHER.dev");
    json a = json::parse(RunCli(dir.path(), {"chip", "PLAIN", "--json"}).standardOutput);
    json b = json::parse(RunCli(dir.path(), {"chip", "CIPHER", "--json"}).standardOutput);
    // The first section and the name hold the file name, which differs between the two files, so
    // both are cleared before the rest is compared.
    a["sections"][0] = b["sections"][0] = nullptr;  // names differ
    a["name"] = b["name"] = nullptr;
    EXPECT_EQ(a, b);
}

TEST(CliDevice, TheDemoCipherFileDecodesToItsGbkSource) {
    ProcessResult run =
        RunCli(BuiltSamples(), {"device", "decipher", (BuiltSamples() / "Device/Q3L88.dev").string()});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_THAT(run.standardOutput, ::testing::StartsWith("[General]\r\n"));
    // The deciphered text is the GBK source, so it is converted to UTF-8 before the Chinese item
    // name is searched.
    EXPECT_THAT(text::GbkToUtf8(run.standardOutput), HasSubstr("Name=振荡器模式,Oscillator"));
}

TEST(CliDevice, AMissingFileFails) {
    TempDirectory dir;
    ProcessResult run = RunCli(dir.path(), {"device", "decipher", (dir / "none.dev").string()});
    EXPECT_EQ(run.exitCode, 1);
    // A missing file is a runtime failure (exit 1) with the exact reason.
    EXPECT_EQ(run.standardError,
              "tovrin-cli: cannot read " + (dir / "none.dev").string() + ": it does not exist\n");
}

}  // namespace
}  // namespace tovrin::testing

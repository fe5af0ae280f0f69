#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <ctime>
#include <sstream>

#include "platform/signature/Sha256.h"
#include "tests/cli/CliRunner.h"
#include "tests/cli/SimulatorDaemon.h"
#include "tests/support/BackgroundProcess.h"

namespace tovrin::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// Now moved by `seconds`, as a wall clock `offsetHours` east of UTC reads it.
std::string ZonedTime(int64_t seconds, int offsetHours) {
    const std::time_t at = std::time(nullptr) + seconds + offsetHours * 3600;
    std::tm shifted{};
    gmtime_r(&at, &shifted);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &shifted);
    char offset[16];
    std::snprintf(offset, sizeof offset, "%c%02d:00", offsetHours < 0 ? '-' : '+', std::abs(offsetHours));
    return text + std::string(offset);
}

std::vector<json> LogLines(const std::filesystem::path& path) {
    const auto bytes = ReadAll(path);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

TEST(ProductionLine, AGangKeepsGoingPastARefusingBurnerAndLogsEveryBurner) {
    TempDirectory dir;
    Daemon a(dir, "a", {"--id", "0000000A"});
    Daemon refusing(dir, "b", {"--id", "0000000B", "--refuse", "1000"});
    Daemon c(dir, "c", {"--id", "0000000C"});
    for (const Daemon* d : {&a, &refusing, &c}) ASSERT_TRUE(WaitForSocket(d->socket));
    const auto log = dir / "line.jsonl";
    ProcessResult run =
        RunCli(BuiltSamples(), {"--burner", a.Selector() + "," + refusing.Selector() + "," + c.Selector(),
                                "download", "--source", (BuiltSamples() / "demo.hex").string(), "--yes",
                                "--verify-download", "--log", log.string()});
    EXPECT_EQ(run.exitCode, 1) << run.standardError;
    // Plain prefixed lines off a terminal, then the summary.
    EXPECT_THAT(run.standardOutput, HasSubstr("[" + a.Selector() + "] Progress :  66 / 67"));
    EXPECT_THAT(run.standardOutput, HasSubstr("outcome"));
    // A log, not a line per packet: the first, the last, at most one a second between.
    for (const Daemon* d : {&a, &c}) {
        const std::string lead = "[" + d->Selector() + "] Progress :  ";
        std::size_t lines = 0;
        for (std::size_t at = run.standardOutput.find(lead); at != std::string::npos;
             at = run.standardOutput.find(lead, at + 1))
            ++lines;
        EXPECT_GE(lines, 2u) << d->Selector();
        EXPECT_LE(lines, 6u) << d->Selector() << "\n" << run.standardOutput;
        EXPECT_THAT(run.standardOutput, HasSubstr(lead + "0 / 67\n"));
    }
    EXPECT_THAT(run.standardError,
                HasSubstr("[" + refusing.Selector() + "] the burner kept refusing a packet"));

    const auto lines = LogLines(log);
    ASSERT_EQ(lines.size(), 3u);
    std::map<std::string, json> byBurner;
    for (const json& line : lines) byBurner[line["burner"]] = line;
    EXPECT_EQ(byBurner[a.Selector()]["outcome"], "ok");
    EXPECT_EQ(byBurner[a.Selector()]["verified"], true);
    EXPECT_EQ(byBurner[a.Selector()]["packets"], 125);
    EXPECT_EQ(byBurner[a.Selector()]["burnerId"], "0000000A");
    EXPECT_EQ(byBurner[c.Selector()]["outcome"], "ok");
    EXPECT_EQ(byBurner[refusing.Selector()]["outcome"], "failed");
    EXPECT_EQ(byBurner[refusing.Selector()]["verified"], false);
    EXPECT_EQ(byBurner[a.Selector()]["operation"], "download");
}

TEST(ProductionLine, ABurnerPulledOutMidGangFailsAloneAndIsLogged) {
    TempDirectory dir;
    Daemon a(dir, "a", {"--id", "0000000A"});
    // Gone after the two identification requests and 38 packets.
    Daemon pulled(dir, "b", {"--id", "0000000B", "--unplug-after", "40"});
    Daemon c(dir, "c", {"--id", "0000000C"});
    for (const Daemon* d : {&a, &pulled, &c}) ASSERT_TRUE(WaitForSocket(d->socket));
    const auto log = dir / "line.jsonl";
    const auto source = BuiltSamples() / "demo.hex";
    ProcessResult run = RunCli(
        BuiltSamples(), {"--burner", a.Selector() + "," + pulled.Selector() + "," + c.Selector(), "download",
                         "--source", source.string(), "--yes", "--verify-download", "--log", log.string()});
    EXPECT_EQ(run.exitCode, 1) << run.standardError;
    EXPECT_THAT(run.standardError, HasSubstr("[" + pulled.Selector() + "] the burner went away"));
    EXPECT_THAT(run.standardError, Not(HasSubstr("[" + a.Selector() + "]")));
    EXPECT_THAT(run.standardError, Not(HasSubstr("[" + c.Selector() + "]")));

    const auto lines = LogLines(log);
    ASSERT_EQ(lines.size(), 3u);
    std::map<std::string, json> byBurner;
    for (const json& line : lines) byBurner[line["burner"]] = line;
    for (const Daemon* d : {&a, &c}) {
        EXPECT_EQ(byBurner[d->Selector()]["outcome"], "ok");
        EXPECT_EQ(byBurner[d->Selector()]["verified"], true);
        EXPECT_EQ(byBurner[d->Selector()]["packets"], 125);
    }
    const json& failed = byBurner[pulled.Selector()];
    EXPECT_EQ(failed["outcome"], "failed");
    EXPECT_EQ(failed["verified"], false);
    EXPECT_EQ(failed["burnerId"], "0000000B");
    EXPECT_LT(failed["packets"].get<int>(), 125);
    EXPECT_THAT(failed["message"].get<std::string>(), HasSubstr("went away"));
    // The digest is of the bytes that were loaded and sent.
    const auto bytes = ReadAll(source);
    EXPECT_EQ(failed["sourceSha256"], signature::Sha256Hex(bytes));
}

// A burner's firmware text could clear the terminal or forge a line of
// the table; the text output shows its control characters escaped.
TEST(ProductionLine, ControlCharactersInFirmwareTextArePrintedEscaped) {
    TempDirectory dir;
    const std::string firmware = "V\x1b[2J\x07\n9";
    Daemon a(dir, "a", {"--firmware", firmware});
    Daemon b(dir, "b", {"--id", "0000000B"});
    for (const Daemon* d : {&a, &b}) ASSERT_TRUE(WaitForSocket(d->socket));
    const std::vector<std::string> runs[] = {
        {"--burner", "sim", "--sim-firmware", firmware, "burner"},
        {"--burner", a.Selector(), "burner"},
        {"--burner", a.Selector() + "," + b.Selector(), "checksum"},
    };
    for (const auto& arguments : runs) {
        ProcessResult run = RunCli(BuiltSamples(), arguments);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_THAT(run.standardOutput, HasSubstr("V\\x1B[2J\\x07\\x0A9")) << arguments.back();
        EXPECT_EQ(run.standardOutput.find_first_of("\x1b\x07"), std::string::npos) << arguments.back();
    }
    ProcessResult json = RunCli(BuiltSamples(), {"--burner", a.Selector(), "burner", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.standardError;
    EXPECT_EQ(json::parse(json.standardOutput)["firmwareVersion"], firmware);
}

TEST(ProductionLine, AVerifiedDownloadFailsWhenTheBurnerAnswersOtherChecksums) {
    TempDirectory dir;
    Daemon wrong(dir, "w", {"--wrong-checksum"});
    ASSERT_TRUE(WaitForSocket(wrong.socket));
    const std::string source = (BuiltSamples() / "demo.hex").string();
    ProcessResult run = RunCli(BuiltSamples(), {"--burner", wrong.Selector(), "download", "--source", source,
                                                "--yes", "--verify-download"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.standardError,
                HasSubstr("the burner's checksums disagree with the image: QVB checksum: burner"));
    EXPECT_THAT(run.standardOutput, HasSubstr("下载成功!"));  // sent, but not confirmed

    // The same comparison on its own; without a source it only prints.
    ProcessResult compared =
        RunCli(BuiltSamples(), {"--burner", wrong.Selector(), "checksum", "--source", source});
    EXPECT_EQ(compared.exitCode, 1);
    EXPECT_THAT(compared.standardError, HasSubstr("the burner holds another image: QVB checksum: burner"));
    ProcessResult printed = RunCli(BuiltSamples(), {"--burner", wrong.Selector(), "checksum"});
    EXPECT_EQ(printed.exitCode, 0) << printed.standardError;
}

TEST(ProductionLine, SelectorErrorsNameTheProblem) {
    TempDirectory dir;
    const std::string source = (BuiltSamples() / "demo.hex").string();
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* error;
    };
    const Case cases[] = {
        {{"--burner", "sim:/x.sock,sim:/x.sock", "download", "--source", source}, 2, "--burner"},
        {{"--burner", "usb:NO-SUCH-SERIAL", "download", "--source", source}, 2, "no burner is attached"},
        {{"--burner", "sim,", "checksum"}, 2, "--burner"},
        {{"--burner", "sim:" + (dir / "none.sock").string() + ",sim:" + (dir / "gone.sock").string(),
          "checksum"},
         1,
         "no burner answers"},
    };
    for (const Case& c : cases) {
        ProcessResult run = RunCli(BuiltSamples(), c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[1] << run.standardError;
        EXPECT_THAT(run.standardError, HasSubstr(c.error)) << c.arguments[1];
    }
}

TEST(ProductionLine, BurnersWithNoneAttachedIsAnEmptyList) {
    ProcessResult run = RunCli(BuiltSamples(), {"burners", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(json::parse(run.standardOutput), json::parse(R"({"burners":[]})"));
}

TEST(ProductionLine, NothingIsSentWhenTheLogOrTheStoreRefuses) {
    TempDirectory dir;
    const auto requests = dir / "requests.log";
    const std::string source = (BuiltSamples() / "demo.hex").string();
    const std::string store = (dir / "line.db").string();
    const std::string notAStore = dir.Write("notes.txt", std::string(2048, 'n')).string();
    struct Case {
        std::vector<std::string> extra;
        const char* error;
    };
    const Case cases[] = {
        {{"--log", (dir / "missing" / "log.jsonl").string()}, "cannot open the log"},
        {{"--rolling-code", "0", "--store", store, "--serial-block", "10"}, "rolling code is disabled"},
        {{"--store", store, "--serial-block", "10"}, "step of 0"},
        {{"--rolling-code", "1", "--initial", "FFFFFFFF", "--step", "00000001", "--store", store,
          "--serial-block", "2"},
         "32-bit end"},
        {{"--store", notAStore, "--serial-block", "2"}, "file is not a database; nothing was sent"},
        {{"--store", (dir / "missing" / "line.db").string()},
         "unable to open database file; nothing was sent"},
        {{"--store", store, "--serial-block", "2", "--serial-series", "a b"}, "only letters"},
        {{"--store", store, "--station", std::string(65, 's')}, "at most 64 characters"},
        {{"--store", store, "--serial-block", "0"}, "not in range 1 to 4294967295"},
        {{"--store", "postgresql:///nowhere?host=" + dir.path().string() + "&user=tovrin&password=s3cret"},
         "postgresql:///nowhere?host="},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--burner", "sim",      "--sim-log", requests.string(),
                                              "download", "--source", source,      "--yes"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        std::filesystem::remove(requests);
        ProcessResult run = RunCli(BuiltSamples(), arguments);
        EXPECT_NE(run.exitCode, 0) << c.error;
        EXPECT_THAT(run.standardError, HasSubstr(c.error));
        EXPECT_THAT(run.standardError, Not(HasSubstr("s3cret")));
        // At most the two identification requests, never a packet.
        const auto logged = std::filesystem::exists(requests) ? ReadAll(requests) : std::vector<uint8_t>{};
        EXPECT_LE(std::count(logged.begin(), logged.end(), '\n'), 2) << c.error;
    }
}

// One daemon reached through its socket and a hard link to it is one
// burner: both members are refused after the probe and nothing is sent.
TEST(ProductionLine, TwoSelectorsForOneBurnerAreRefusedBeforeAnythingIsSent) {
    TempDirectory dir;
    const auto requests = dir / "requests.log";
    Daemon a(dir, "a", {"--id", "0000000A", "--log", requests.string()});
    ASSERT_TRUE(WaitForSocket(a.socket));
    const auto alias = dir / "alias.sock";
    std::filesystem::create_hard_link(a.socket, alias);
    const std::string aliasSelector = "sim:" + alias.string();
    ProcessResult run = RunCli(BuiltSamples(), {"--burner", a.Selector() + "," + aliasSelector, "download",
                                                "--source", (BuiltSamples() / "demo.hex").string(), "--yes"});
    EXPECT_EQ(run.exitCode, 1);
    for (const std::string& selector : {a.Selector(), aliasSelector})
        EXPECT_THAT(run.standardError,
                    HasSubstr("[" + selector + "] one burner (identity 0000000A) is reached through"));
    // Only the probes' identification requests reached it.
    const auto logged = ReadAll(requests);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 4);
}

// Selectors longer than any fixed column still leave the columns apart.
TEST(ProductionLine, SummaryColumnsStayApartForLongSelectors) {
    TempDirectory dir;
    Daemon a(dir, std::string(60, 'a'), {"--id", "0000000A"});
    Daemon b(dir, "b", {"--id", "0000000B"});
    for (const Daemon* d : {&a, &b}) ASSERT_TRUE(WaitForSocket(d->socket));
    ProcessResult run = RunCli(BuiltSamples(), {"--burner", a.Selector() + "," + b.Selector(), "checksum"});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_THAT(run.standardOutput, HasSubstr(a.Selector() + "  0000000A"));
    const std::size_t header = run.standardOutput.find("\nburner");
    const std::size_t identity = run.standardOutput.find("identity", header);
    const std::size_t row = run.standardOutput.rfind("\n" + b.Selector());
    ASSERT_NE(row, std::string::npos);
    // The identity column starts at the same place in the header and in b's row.
    EXPECT_EQ(identity - header, run.standardOutput.find("0000000B", row) - row);
}

// objcopy's HEX with an entry point, and a file built for a larger chip.
TEST(ProductionLine, StrictRefusesToolchainFilesThatLoadWithWarnings) {
    TempDirectory dir;
    const auto code = dir.Write("code.bin", std::string(4096, '\x11'));
    const auto withEntry = dir / "entry.hex";
    ProcessResult made = RunProcess("/usr/bin/objcopy", {"-I", "binary", "-O", "ihex", "--set-start",
                                                         "0x12345678", code.string(), withEntry.string()});
    if (made.exitCode != 0) GTEST_SKIP() << "objcopy is not installed";

    ProcessResult image = RunCli(BuiltSamples(), {"image", "--source", withEntry.string()});
    EXPECT_EQ(image.exitCode, 0) << image.standardError;
    EXPECT_THAT(image.standardOutput, HasSubstr("警告: 有 2048 个字节超出芯片代码区，已丢弃!"));
    EXPECT_THAT(image.standardOutput, HasSubstr("警告: 有 4 个字节来自地址记录(类型02-05)，已写入代码区!"));

    const auto requests = dir / "requests.log";
    ProcessResult strict =
        RunCli(BuiltSamples(), {"--burner", "sim", "--sim-log", requests.string(), "download", "--source",
                                withEntry.string(), "--yes", "--strict"});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_THAT(strict.standardError, HasSubstr("--strict"));
    EXPECT_FALSE(std::filesystem::exists(requests) && !ReadAll(requests).empty());

    // A plain objcopy file that fits loads silently, even under --strict.
    const auto small = dir.Write("small.bin", std::string(64, '\x22'));
    const auto plain = dir / "plain.hex";
    ASSERT_EQ(RunProcess("/usr/bin/objcopy", {"-I", "binary", "-O", "ihex", small.string(), plain.string()})
                  .exitCode,
              0);
    ProcessResult quiet = RunCli(BuiltSamples(), {"image", "--strict", "--source", plain.string()});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.standardError;
    EXPECT_THAT(quiet.standardOutput, ::testing::Not(HasSubstr("警告")));
}

// history --since takes the times the line view takes, offsets honoured,
// and refuses the rest as a usage error naming the forms it takes.
TEST(ProductionLine, HistoryReadsItsSinceStrictly) {
    TempDirectory dir;
    const std::string store = (dir / "line.db").string();
    ProcessResult download =
        RunCli(BuiltSamples(), {"--burner", "sim", "download", "--source",
                                (BuiltSamples() / "demo.hex").string(), "--yes", "--store", store});
    ASSERT_EQ(download.exitCode, 0) << download.standardError;
    auto history = [&](const std::string& since) {
        return RunCli(BuiltSamples(), {"history", "--store", store, "--json", "--since", since});
    };
    struct Case {
        std::string since;
        std::size_t operations;
    };
    for (const Case& c : std::vector<Case>{{ZonedTime(-3600, 0).substr(0, 19) + "Z", 1},
                                           {ZonedTime(-3600, 8), 1},
                                           {ZonedTime(-3600, -5), 1},
                                           {ZonedTime(-86400, 0).substr(0, 10), 1}}) {
        ProcessResult run = history(c.since);
        ASSERT_EQ(run.exitCode, 0) << c.since << run.standardError;
        EXPECT_EQ(json::parse(run.standardOutput)["operations"].size(), c.operations) << c.since;
    }
    for (const char* bad : {"garbage", "yesterday", "2026-13-45T99:99:99Z", "2026-02-30"}) {
        ProcessResult run = history(bad);
        EXPECT_EQ(run.exitCode, 2) << bad;
        EXPECT_THAT(run.standardError, HasSubstr("--since: "));
        EXPECT_THAT(run.standardError, HasSubstr("2026-12-13T16:00:00+08:00")) << "the forms it takes";
        EXPECT_EQ(run.standardOutput, "") << bad;
    }
    // An hour ahead is a slip, not a question with an empty answer.
    ProcessResult ahead = history(ZonedTime(3600, 8));
    EXPECT_EQ(ahead.exitCode, 2);
    EXPECT_THAT(ahead.standardError, HasSubstr("is in the future"));
}

}  // namespace
}  // namespace tovrin::testing

/*
 * Runs the command-line tool as a separate process and checks its exit code, standard output and
 * exact standard-error text while it drives a burner. The burner is either the in-process
 * simulation chosen by "sim" or a background simulator daemon reached through "sim:SOCKET".
 * Identification and selector tests show that a bad --burner value or switch is refused with exit
 * 2 before any request goes out, and that runtime failures exit 1. Download tests count the
 * simulator's logged requests, the saved project file and the refusals. Daemon tests chain several
 * processes against one daemon, so what one command downloads is what the next reads back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/CliRunner.h"
#include "tests/support/BackgroundProcess.h"

namespace tovrin::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Builds a download command for the simulated burner. The extra arguments go after "download", so
// they are that command's switches; global switches such as --sim-log must be inserted at the
// front instead, as the tests below do.
std::vector<std::string> DownloadArguments(const std::filesystem::path& source,
                                           std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"--burner", "sim", "download", "--source", source.string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

TEST(CliBurner, IdentifiesTheSimulatedBurner) {
    // --sim-firmware and --sim-id set what the simulated burner reports, and --json asks for an
    // object whose fields are compared below.
    ProcessResult run = RunCli(BuiltSamples(), {"--burner", "sim", "--sim-firmware", "FW 3.1", "--sim-id",
                                                "00ABCDEF", "burner", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    json result = json::parse(run.standardOutput);
    EXPECT_EQ(result["firmwareVersion"], "FW 3.1");
    EXPECT_EQ(result["burnerId"], "00ABCDEF");
    EXPECT_EQ(result["connected"], true);
    // Facts only, none of the window's texts.
    EXPECT_FALSE(result.contains("connection"));
    EXPECT_FALSE(result.contains("report"));
}

TEST(CliBurner, NoBurnerOrABadBackendFails) {
    TempDirectory dir;
    // The socket path lies in a fresh empty directory and nothing listens there, so connect fails
    // with ENOENT. That is a runtime failure (exit 1), not a usage error (exit 2).
    const std::string socket = (dir / "none.sock").string();
    ProcessResult absent = RunCli(BuiltSamples(), {"--burner", "sim:" + socket, "burner"});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_EQ(absent.standardError,
              "tovrin-cli: no burner answers (connect " + socket + ": No such file or directory)\n");
}

TEST(CliBurner, SelectorsAndSwitchesAreCheckedBeforeAnythingRuns) {
    // Every unknown-backend message ends with this list of accepted selector forms.
    const std::string forms = "(expected usb, usb:SERIAL, usb:/dev/hidrawN, usb:*, sim, sim:SOCKET)";
    // Every rejected case exits 2 with one exact line. The last two cases show that TOVRIN_BURNER
    // is used when --burner is absent, and that an explicit --burner wins over a bad environment
    // value, which is then never checked (exit 0, empty standard error).
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int exitCode;
        std::string error;
    } cases[] = {
        {{"--burner", "parallel-port", "burner"},
         {},
         2,
         "tovrin-cli: --burner: unknown burner backend \"parallel-port\" " + forms + "\n"},
        {{"burner"},
         {"TOVRIN_BURNER=lpt"},
         2,
         "tovrin-cli: --burner: unknown burner backend \"lpt\" " + forms + "\n"},
        {{"--burner", "sim,sim", "burner"},
         {},
         2,
         "tovrin-cli: --burner: burner (in-process) is chosen twice: by \"sim\" and by \"sim\"\n"},
        {{"--burner", "usb:*", "burner"},
         {},
         2,
         "tovrin-cli: --burner: usb:* matches no burner: no burner is attached\n"},
        {{"--burner", "usb:SN1", "burner"},
         {},
         2,
         "tovrin-cli: --burner: no burner has the serial \"SN1\"; no burner is attached\n"},
        {{"--burner", "sim:/tmp/a.sock,sim", "burner"},
         {},
         2,
         "tovrin-cli: --burner: this command talks to one burner, and 2 are chosen\n"},
        {{"--burner", "sim", "--sim-id", "XYZ", "burner"},
         {},
         2,
         "tovrin-cli: --sim-id wants 1 to 8 hexadecimal digits, not \"XYZ\"\n"},
        {{"burner"}, {"TOVRIN_BURNER=sim"}, 0, ""},
        {{"--burner", "sim", "burner"}, {"TOVRIN_BURNER=lpt"}, 0, ""},
    };
    for (const auto& c : cases) {
        // Labels a failure by the first argument and the first environment entry, which tells the
        // environment-driven cases apart.
        SCOPED_TRACE(c.arguments.front() + " " + (c.environment.empty() ? "" : c.environment.front()));
        ProcessResult run = RunCli(BuiltSamples(), c.arguments, c.environment);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.standardError, c.error);
    }
}

TEST(CliBurner, BurnerThatOpensButNeverAnswersFails) {
    // With --sim-late-after 0 the very first request, the firmware-version query, gets no reply
    // within the 5000 ms limit.
    ProcessResult run = RunCli(BuiltSamples(), {"--burner", "sim", "--sim-late-after", "0", "burner"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError,
              "tovrin-cli: firmware-version request: the burner did not answer in time (no reply within 5000 "
              "ms)\n");
}

TEST(CliDownload, SendsTheImageAndBothPatternsAndSavesWhenAsked) {
    TempDirectory dir;
    std::filesystem::copy_file(BuiltSamples() / "demo.hex", dir / "demo.hex");
    const auto log = dir / "requests.log";
    // --yes skips the confirmation and --save writes the project file beside the source.
    auto arguments = DownloadArguments(dir / "demo.hex", {"--yes", "--save"});
    // --sim-log is a global switch, so it goes before "--burner sim". The simulator writes one
    // line per request it receives.
    arguments.insert(arguments.begin(), {"--sim-log", log.string()});
    ProcessResult run = RunCli(BuiltSamples(), arguments);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    // 67 is the image packet count that also appears in the request-log line count below.
    EXPECT_THAT(run.standardOutput, HasSubstr("Progress :  66 / 67"));
    EXPECT_THAT(run.standardOutput, HasSubstr("下载成功!"));
    // Saved beside the source in the case of its own extension.
    EXPECT_EQ(ReadAll(dir / "demo.qvb").size(), 2128u);
    EXPECT_FALSE(std::filesystem::exists(dir / "demo.QVB"));

    // Two identification requests, then 67 image and 18 + 40 pattern packets.
    const std::vector<uint8_t> logBytes = ReadAll(log);
    const std::string lines(logBytes.begin(), logBytes.end());
    // 2 + 67 + 18 + 40 = 127 requests, one newline each.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2 + 67 + 18 + 40);
    EXPECT_THAT(lines, ::testing::StartsWith("01000030002000"));
}

TEST(CliDownload, AProjectFileThatCannotBeSavedIsNamedWithTheReason) {
    TempDirectory dir;
    std::filesystem::copy_file(BuiltSamples() / "demo.hex", dir / "demo.hex");
    // A directory where demo.qvb would go makes the save fail. The error and the missing
    // "Progress" line show that saving happens before any packet is sent.
    std::filesystem::create_directories(dir / "demo.qvb");
    ProcessResult run = RunCli(BuiltSamples(), DownloadArguments(dir / "demo.hex", {"--yes", "--save"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError, "tovrin-cli: cannot save " + (dir / "demo.qvb").string() +
                                     ": it is a directory; nothing was sent\n");
    EXPECT_THAT(run.standardOutput, ::testing::Not(HasSubstr("Progress")));
}

TEST(CliDownload, EndsAsOnNoWithoutYesAndFailsWhenTheBurnerGoesAway) {
    // Without --yes the confirmation is treated as declined: the prompt, which names FT+PROGRAM
    // when --test 1 is given, appears on standard error and the command exits 1.
    ProcessResult declined =
        RunCli(BuiltSamples(), DownloadArguments(BuiltSamples() / "demo.hex", {"--test", "1"}));
    EXPECT_EQ(declined.exitCode, 1);
    EXPECT_THAT(declined.standardError, HasSubstr("FT+PROGRAM"));
    EXPECT_THAT(declined.standardOutput, ::testing::Not(HasSubstr("Progress")));

    auto arguments = DownloadArguments(BuiltSamples() / "demo.hex", {"--yes"});
    // --sim-unplug-after 10 makes the simulated burner go away partway through the download, so
    // the success text must never appear.
    arguments.insert(arguments.begin(), {"--sim-unplug-after", "10"});
    ProcessResult unplugged = RunCli(BuiltSamples(), arguments);
    EXPECT_EQ(unplugged.exitCode, 1);
    EXPECT_THAT(unplugged.standardError, HasSubstr("下载过程中USB断开"));
    EXPECT_THAT(unplugged.standardOutput, ::testing::Not(HasSubstr("下载成功")));
}

// A burner that answers every packet twice never gets a download counted as
// done, whether it refuses a packet or not.
TEST(CliDownload, ABurnerThatAnswersTwiceFailsTheDownload) {
    // Runs both with and without a refused packet. The doubled replies alone must fail the
    // download with the garbled-reply message.
    for (const char* refuse : {"0", "1"}) {
        SCOPED_TRACE(refuse);
        auto arguments = DownloadArguments(BuiltSamples() / "demo.hex", {"--yes"});
        arguments.insert(arguments.begin(), {"--sim-double-replies", "--sim-refuse", refuse});
        ProcessResult run = RunCli(BuiltSamples(), arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.standardError, HasSubstr("烧录器应答错乱"));
        EXPECT_THAT(run.standardOutput, ::testing::Not(HasSubstr("下载成功")));
    }
}

// An empty Device folder: nothing to program the image as, so nothing is
// sent, not even the probe's requests.
TEST(CliDownload, NoChipSelectedIsRefusedBeforeAnythingIsSent) {
    TempDirectory dir;
    // A fresh root holding only an empty Device folder, so no chip can be selected or remembered.
    std::filesystem::create_directories(dir / "Device");
    const auto source = dir / "demo.hex";
    std::filesystem::copy_file(BuiltSamples() / "demo.hex", source);
    const auto requests = dir / "requests.log";
    ProcessResult run =
        RunCli(dir.path(), {"--language", "en", "--burner", "sim", "--sim-log", requests.string(), "download",
                            "--source", source.string(), "--yes"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError,
              "tovrin-cli: no chip is selected: the Device folder holds no readable chip definition; nothing "
              "was sent\n");
    // Passes whether the log was never created or is empty, since either way no request was sent.
    EXPECT_FALSE(std::filesystem::exists(requests) && !ReadAll(requests).empty());
}

}  // namespace
}  // namespace tovrin::testing

namespace tovrin::testing {
namespace {

// The production-line path: the daemon keeps what one command downloaded,
// and a later command reads its checksums back.
TEST(CliDaemon, AChecksumReadBackMatchesTheImageDownloadedBefore) {
    TempDirectory dir;
    const auto socket = dir / "burner.sock";
    // Starts the simulator daemon with its own id and firmware. WaitForSocket must succeed before
    // any command runs, or the first command could race the daemon's start-up.
    BackgroundProcess daemon(BinaryDirectory() / "tovrin-burnersim",
                             {"--socket", socket.string(), "--id", "00C0FFEE", "--firmware", "FW 9.9"});
    ASSERT_TRUE(WaitForSocket(socket));
    const std::string burner = "sim:" + socket.string();

    // The id in the reply confirms the command reached this daemon and not the in-process
    // simulation.
    ProcessResult identity = RunCli(BuiltSamples(), {"--burner", burner, "burner", "--json"});
    ASSERT_EQ(identity.exitCode, 0) << identity.standardError;
    EXPECT_EQ(json::parse(identity.standardOutput)["burnerId"], "00C0FFEE");

    const std::vector<std::string> source = {"--source", (BuiltSamples() / "demo.hex").string()};
    auto download = std::vector<std::string>{"--burner", burner, "download", "--yes"};
    download.insert(download.end(), source.begin(), source.end());
    ProcessResult downloaded = RunCli(BuiltSamples(), download);
    ASSERT_EQ(downloaded.exitCode, 0) << downloaded.standardError;

    auto checksum = std::vector<std::string>{"--burner", burner, "checksum"};
    checksum.insert(checksum.end(), source.begin(), source.end());
    // With --source, checksum reads the daemon's stored checksums and also computes the image's
    // checksums for comparison.
    ProcessResult readBack = RunCli(BuiltSamples(), checksum);
    ASSERT_EQ(readBack.exitCode, 0) << readBack.standardError;
    // The burner's line and the image's line name the same two checksums.
    const std::string& out = readBack.standardOutput;
    // burnerLine starts at the burner's checksum label, and imageLine starts 7 characters past
    // "image: ". Each takes 40 characters, so they are equal only if the image line repeats the
    // same label and values.
    const auto burnerLine = out.substr(out.find("校验和(QVB): "), 40);
    const auto imageLine = out.substr(out.find("image: ") + 7, 40);
    EXPECT_EQ(burnerLine, imageLine) << out;
    EXPECT_THAT(out, HasSubstr("Chip Configration Area:\nFFFB"));

    // After Stop nothing answers on the socket, so even identification exits 1.
    daemon.Stop();
    ProcessResult gone = RunCli(BuiltSamples(), {"--burner", burner, "burner"});
    EXPECT_EQ(gone.exitCode, 1);
}

TEST(CliDaemon, WrongChecksumSwitchMakesTheReadBackDisagree) {
    TempDirectory dir;
    const auto socket = dir / "burner.sock";
    // --wrong-checksum makes the daemon report checksums that differ from the image it was given.
    BackgroundProcess daemon(BinaryDirectory() / "tovrin-burnersim",
                             {"--socket", socket.string(), "--wrong-checksum"});
    ASSERT_TRUE(WaitForSocket(socket));
    const std::string burner = "sim:" + socket.string();
    const std::string source = (BuiltSamples() / "demo.hex").string();
    ASSERT_EQ(RunCli(BuiltSamples(), {"--burner", burner, "download", "--yes", "--source", source}).exitCode,
              0);
    ProcessResult readBack = RunCli(BuiltSamples(), {"--burner", burner, "checksum", "--source", source});
    // With a source the read-back is compared: a disagreement fails, still printing both.
    ASSERT_EQ(readBack.exitCode, 1) << readBack.standardError;
    const std::string& out = readBack.standardOutput;
    const auto burnerLine = out.substr(out.find("校验和(QVB): "), 40);
    const auto imageLine = out.substr(out.find("image: ") + 7, 40);
    EXPECT_NE(burnerLine, imageLine) << out;
}

}  // namespace
}  // namespace tovrin::testing

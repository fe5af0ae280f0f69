// Jobs as the engineer makes them and a station runs them: a refused job
// sends nothing, and an accepted one sends what its options would have.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "tests/cli/CliRunner.h"
#include "tests/job/JobTestKit.h"

namespace tovrin::testing {
namespace {

using ::testing::HasSubstr;

const std::vector<std::string> kSettings = {"--source",       (BuiltSamples() / "demo.hex").string(),
                                            "--rolling-code", "1",
                                            "--initial",      "00001000",
                                            "--step",         "00000001",
                                            "--verify",       "0"};

std::string Text(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return "";
    const auto bytes = ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

class JobCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        job_ = (dir_ / "remote.tovjob").string();
        std::vector<std::string> create = {"job", "create"};
        create.insert(create.end(), kSettings.begin(), kSettings.end());
        for (const char* word : {"--quantity", "3", "--work-order", "WO-9", "--lot", "L2", "-o"})
            create.push_back(word);
        create.push_back(job_);
        const ProcessResult made = RunCli(BuiltSamples(), create);
        ASSERT_EQ(made.exitCode, 0) << made.standardError;
    }

    // A download on the in-process simulator, logging what it is sent.
    ProcessResult Download(const std::string& log, std::vector<std::string> arguments,
                           const std::vector<std::string>& environment = {}) {
        arguments.insert(arguments.begin(),
                         {"--burner", "sim", "--sim-log", (dir_ / log).string(), "download"});
        for (const std::string& word : {std::string("--store"), (dir_ / "line.db").string()})
            arguments.push_back(word);
        return RunCli(BuiltSamples(), arguments, environment);
    }

    TempDirectory dir_;
    std::string job_;
};

TEST_F(JobCommandsTest, ARefusedJobSendsNoPacket) {
    auto tampered = ReadAll(job_);
    tampered[tampered.size() / 2] ^= 0x01;
    const auto tamperedJob = dir_.Write("tampered.tovjob", tampered);
    dir_.Write("tampered.tovjob.sig", "-----BEGIN SSH SIGNATURE-----\nAAAA\n-----END SSH SIGNATURE-----\n");
    const auto notSsh = dir_.Write("other.tovjob", Text(job_));
    dir_.Write("other.tovjob.sig", "-----BEGIN PGP SIGNATURE-----\nAAAA\n-----END PGP SIGNATURE-----\n");
    const auto signers = dir_.Write("allowed_signers", "not a signer line\n");
    const auto requireJob = dir_.Write("station.conf", "require-job=true\n");
    const auto badConf = dir_.Write("bad.conf", "require-job=ja\n");
    const std::string conf = "TOVRIN_STATION_CONF=";
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        const char* reason;  // empty: the signature library's own words
    } cases[] = {
        {"unsigned", {"--job", job_, "--allowed-signers", signers.string()}, {}, ""},
        {"tampered", {"--job", tamperedJob.string(), "--allowed-signers", signers.string()}, {}, ""},
        {"not an SSH signature", {"--job", notSsh.string(), "--allowed-signers", signers.string()}, {}, ""},
        {"no allowed signers", {"--job", job_, "--allowed-signers", (dir_ / "none").string()}, {}, ""},
        {"not a job",
         {"--job", (BuiltSamples() / "demo.hex").string(), "--allowed-signers", signers.string()},
         {},
         ""},
        {"a setting beside the job", {"--job", job_, "--initial", "00002000"}, {}, "--initial would change"},
        {"the chip beside the job", {"--job", job_, "--chip", "Q3L88"}, {}, "--chip would change"},
        {"no job where one is required", kSettings, {conf + requireJob.string()}, "runs jobs only"},
        {"a bad station configuration", kSettings, {conf + badConf.string()}, "bad.conf line 1: require-job"},
    };
    for (const auto& c : cases) {
        const std::string log = std::string(c.what) + ".log";
        const ProcessResult run = Download(log, c.arguments, c.environment);
        EXPECT_NE(run.exitCode, 0) << c.what;
        EXPECT_THAT(run.standardError, HasSubstr("nothing was sent")) << c.what << ": " << run.standardError;
        if (*c.reason) {
            EXPECT_THAT(run.standardError, HasSubstr(c.reason)) << c.what;
        }
        EXPECT_EQ(Text(dir_ / log), "") << c.what << " sent packets";
    }
}

TEST_F(JobCommandsTest, ASignedJobSendsWhatItsOptionsSendAndEveryRecordNamesIt) {
    std::string why;
    auto engineer = MakeEngineer(dir_, "engineer", why);
    if (!engineer) GTEST_SKIP() << why;
    const ProcessResult signedNow =
        RunCli(BuiltSamples(), {"job", "sign", "--key", engineer->key.string(), job_});
    ASSERT_EQ(signedNow.exitCode, 0) << signedNow.standardError;
    const std::string signers = engineer->allowedSigners.string();

    const ProcessResult verified =
        RunCli(BuiltSamples(), {"job", "verify", job_, "--allowed-signers", signers});
    ASSERT_EQ(verified.exitCode, 0) << verified.standardError;
    EXPECT_THAT(verified.standardOutput, HasSubstr("signed by " + engineer->principal));
    EXPECT_THAT(verified.standardOutput, HasSubstr("WO-9"));

    std::vector<std::string> fromOptions = kSettings;
    fromOptions.push_back("--yes");
    ASSERT_EQ(Download("options.log", fromOptions).exitCode, 0);
    const ProcessResult fromJob = Download("job.log", {"--job", job_, "--allowed-signers", signers, "--yes"});
    ASSERT_EQ(fromJob.exitCode, 0) << fromJob.standardError;
    EXPECT_FALSE(Text(dir_ / "job.log").empty());
    EXPECT_EQ(Text(dir_ / "job.log"), Text(dir_ / "options.log"));

    const std::string store = (dir_ / "line.db").string();
    const ProcessResult history =
        RunCli(BuiltSamples(), {"history", "--job", "remote", "--json", "--store", store});
    ASSERT_EQ(history.exitCode, 0) << history.standardError;
    const auto operations = nlohmann::json::parse(history.standardOutput)["operations"];
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0]["job"]["workOrder"], "WO-9");

    // Published, it runs by name; retired, it runs nowhere.
    ASSERT_EQ(RunCli(BuiltSamples(), {"job", "publish", job_, "--allowed-signers", signers, "--store", store})
                  .exitCode,
              0);
    EXPECT_EQ(Download("name.log", {"--job", "remote", "--allowed-signers", signers, "--yes"}).exitCode, 0);
    ASSERT_EQ(RunCli(BuiltSamples(), {"job", "retire", "remote", "--store", store}).exitCode, 0);
    for (const std::string& job : {std::string("remote"), job_}) {
        const ProcessResult retired =
            Download("retired.log", {"--job", job, "--allowed-signers", signers, "--yes"});
        EXPECT_NE(retired.exitCode, 0);
        EXPECT_THAT(retired.standardError, HasSubstr("nothing was sent"));
        EXPECT_EQ(Text(dir_ / "retired.log"), "");
    }
}

TEST_F(JobCommandsTest, TheQuantityStopsEveryDownloadOnceReached) {
    std::string why;
    auto engineer = MakeEngineer(dir_, "engineer", why);
    if (!engineer) GTEST_SKIP() << why;
    const ProcessResult signedNow =
        RunCli(BuiltSamples(), {"job", "sign", "--key", engineer->key.string(), job_});
    ASSERT_EQ(signedNow.exitCode, 0) << signedNow.standardError;
    const std::string signers = engineer->allowedSigners.string();
    for (int chip = 0; chip < 3; ++chip)
        ASSERT_EQ(Download("ok.log", {"--job", job_, "--allowed-signers", signers, "--yes"}).exitCode, 0);
    const ProcessResult reached =
        Download("reached.log", {"--job", job_, "--allowed-signers", signers, "--yes"});
    EXPECT_NE(reached.exitCode, 0);
    EXPECT_THAT(reached.standardError, HasSubstr("the job's quantity of 3 chips is reached"));
    EXPECT_EQ(Text(dir_ / "reached.log"), "");
}

}  // namespace
}  // namespace tovrin::testing

/*
 * Tests for the audit log. They check AuditLine's one-line JSON form of an OperationRecord, then
 * AuditLog::Open and Append against paths that cannot hold whole lines, symbolic links, a lock
 * held through another open file, a write cut short by a file size limit, and two processes
 * appending at once. Tests that change process limits or need several writers fork and report
 * through exit codes. Every log is read back with Lines, which parses each line as JSON, so a torn
 * or glued line throws.
 */
#include "production/AuditLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <future>
#include <sstream>

#include "tests/support/TempDirectory.h"

namespace tovrin::production {
namespace {

using nlohmann::json;
using tovrin::testing::ReadAll;
using tovrin::testing::TempDirectory;

// Every field is set, including the optional ones, so the key order check sees all keys; the
// firmware string holds a control byte to show it survives as JSON text.
OperationRecord SampleRecord() {
    OperationRecord r;
    r.time = "2026-12-11T16:37:05Z";
    r.host = "line-3";
    r.user = "op";
    r.version = "1.2.3";
    r.operation = "download";
    r.chip = "Q3L88";
    r.source = "/work/fw.hex";
    r.sourceSha256 = std::string(64, 'a');
    r.imageBytes = 2128;
    r.qvbChecksum = 0x0BFD;
    r.romChecksum = 0x2FB9;
    r.flags = 0x0F;
    r.rollingCode = RollingCodeRecord{0x12C, 1, {0x3FFF, 0x0010}};
    r.burner = "sim:/tmp/a.sock";
    r.burnerId = 0x00C0FFEE;
    r.firmware = "FW\x01";
    r.ok = true;
    r.message = "downloaded and verified";
    r.packets = 125;
    r.resends = 2;
    r.ms = 812;
    r.verified = true;
    r.serialBlock.emplace();
    r.serialBlock->start = 0x12C;
    r.serialBlock->count = 100;
    r.serialBlock->step = 1;
    return r;
}

// json::parse throws on a malformed line, which fails the test that called it.
std::vector<json> Lines(const std::filesystem::path& path) {
    const auto bytes = ReadAll(path);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

TEST(AuditLog, OneLineWithTheKeysScriptsRelyOn) {
    const std::string line = AuditLine(SampleRecord());
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    // ordered_json keeps keys in the order of the line, so the comparison below checks order as
    // well as presence.
    const nlohmann::ordered_json r = nlohmann::ordered_json::parse(line);
    std::vector<std::string> keys;
    for (const auto& item : r.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "time",        "host",         "user",       "version",     "operation",   "chip",
                        "source",      "sourceSha256", "imageBytes", "qvbChecksum", "romChecksum", "flags",
                        "rollingCode", "burner",       "burnerId",   "firmware",    "outcome",     "message",
                        "packets",     "resends",      "ms",         "verified",    "serialBlock"}));
    // Numbers are written as zero-padded uppercase hex text at their width: 16-bit checksums as
    // four digits (0x0BFD as 0BFD), flags as two and 32-bit values as eight. ok becomes outcome
    // "ok", and the counts stay plain numbers.
    EXPECT_EQ(r["qvbChecksum"], "0BFD");
    EXPECT_EQ(r["flags"], "0F");
    EXPECT_EQ(json(r["rollingCode"]),
              json::parse(R"({"start":"0000012C","step":"00000001","addresses":["3FFF","0010"]})"));
    EXPECT_EQ(r["burnerId"], "00C0FFEE");
    EXPECT_EQ(r["firmware"], "FW\x01");
    EXPECT_EQ(r["outcome"], "ok");
    EXPECT_EQ(json(r["serialBlock"]), json::parse(R"({"start":"0000012C","count":100,"step":"00000001"})"));
}

TEST(AuditLog, AbsentFactsAreNullAndVerifiedOnlyWhenAsked) {
    OperationRecord r = SampleRecord();
    r.source.reset();
    r.sourceSha256.reset();
    r.rollingCode.reset();
    r.burnerId.reset();
    r.firmware = std::string("\xFF\xFE");  // not UTF-8: the line must stay JSON
    r.ok = false;
    r.verified.reset();
    r.serialBlock.reset();
    const json j = json::parse(AuditLine(r));
    // Absent optional facts stay as keys holding null, but verified and serialBlock are left out
    // of the line altogether, and ok false turns into outcome "failed".
    EXPECT_TRUE(j["source"].is_null());
    EXPECT_TRUE(j["sourceSha256"].is_null());
    EXPECT_TRUE(j["rollingCode"].is_null());
    EXPECT_TRUE(j["burnerId"].is_null());
    EXPECT_EQ(j["outcome"], "failed");
    EXPECT_FALSE(j.contains("verified"));
    EXPECT_FALSE(j.contains("serialBlock"));
}

TEST(AuditLog, LogsThatCannotTakeWholeLinesAreRefusedAtOnce) {
    TempDirectory dir;
    const auto fifo = dir / "log.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path path;
        std::string_view says;
    };
    // Each path fails in Open itself, before any record is written: a missing folder, a FIFO
    // nothing reads, a character device and a directory.
    const Case cases[] = {
        {dir / "no-such-dir" / "log.jsonl", "No such file or directory"},
        {fifo, "a FIFO with no reader"},
        {"/dev/full", "not a regular file"},
        {dir.path(), "Is a directory"},
    };
    for (const Case& c : cases) {
        auto log = AuditLog::Open(c.path);
        ASSERT_FALSE(log) << c.path;
        EXPECT_THAT(log.error().message, ::testing::HasSubstr(c.says));
    }
}

// The store refuses a link; the log does too, and the file behind it stays
// as it was.
TEST(AuditLog, ALinkIsRefusedAndWhatItPointsToStaysUntouched) {
    TempDirectory dir;
    const auto target = dir.Write("elsewhere.txt", "keep me\n");
    const auto link = dir / "log.jsonl";
    std::filesystem::create_symlink(target, link);
    // Open must fail on the link without following it, so the target keeps its bytes.
    auto log = AuditLog::Open(link);
    ASSERT_FALSE(log);
    EXPECT_THAT(log.error().message, ::testing::HasSubstr("symbolic link"));
    EXPECT_THAT(log.error().message, ::testing::HasSubstr(link.string()));
    const std::vector<uint8_t> kept = ReadAll(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me\n");
}

// A process that keeps the log locked stops a station only for a bounded
// time, and the station says which log and why.
TEST(AuditLog, ALockHeldElsewhereFailsTheAppendAfterABoundedWait) {
    TempDirectory dir;
    const auto path = dir / "log.jsonl";
    auto log = AuditLog::Open(path);
    ASSERT_TRUE(log) << log.error().message;
    // A second open file takes an exclusive flock. flock locks belong to open file descriptions,
    // so the log's own lock attempt conflicts with it even within this process.
    UniqueFd holder(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(holder);
    ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);

    // The append runs on another thread so the test can bound its wait, allowing kAuditLockWait
    // plus five seconds of slack.
    auto appended = std::async(std::launch::async, [&] { return log->Append(SampleRecord()); });
    if (appended.wait_for(kAuditLockWait + std::chrono::seconds(5)) != std::future_status::ready) {
        ::flock(holder.get(), LOCK_UN);
        FAIL() << "the append still waits for the lock";
    }
    const Status held = appended.get();
    ASSERT_FALSE(held);
    EXPECT_THAT(held.error().message, ::testing::HasSubstr(path.string()));
    EXPECT_THAT(held.error().message, ::testing::HasSubstr("another process"));
    // The failed append has written nothing.
    EXPECT_TRUE(ReadAll(path).empty());

    ::flock(holder.get(), LOCK_UN);
    // Once the lock is free, the same log appends again.
    EXPECT_TRUE(log->Append(SampleRecord()));
    EXPECT_EQ(Lines(path).size(), 1u);
}

// A disk that fills mid-line: the part written is taken back, and the next
// record that fits is a line of its own.
TEST(AuditLog, AShortWriteLeavesNoHalfLine) {
    TempDirectory dir;
    const auto path = dir / "log.jsonl";
    // Only the child takes the file size limit and the ignored signal, so the test process keeps
    // its own; each failing step exits with its own code from 2 to 5.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto log = AuditLog::Open(path);
        if (!log || !log->Append(SampleRecord())) ::_exit(2);
        const auto size = std::filesystem::file_size(path);
        // The file may grow by 100 bytes more: less than a record.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // The limit leaves room for only 100 more bytes, so the next record is cut mid-line.
        limit.rlim_cur = size + 100;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Status cut = log->Append(SampleRecord());
        if (cut || cut.error().message.find("taken back") == std::string::npos) ::_exit(3);
        // The file is back to its size before the cut append, so the partial bytes were truncated.
        if (std::filesystem::file_size(path) != size) ::_exit(4);
        limit.rlim_cur = RLIM_INFINITY;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(log->Append(SampleRecord()) ? 0 : 5);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The two lines are the first and third appends.
    EXPECT_EQ(Lines(path).size(), 2u);  // throws on a glued line
}

// Two processes append long records at once: every line is whole JSON.
TEST(AuditLog, ProcessesSharingALogNeverTearALine) {
    TempDirectory dir;
    const auto path = dir / "log.jsonl";
    // Each child opens its own log and writes 300 records with 6000-byte messages; a failed Open
    // counts as one failure.
    constexpr int kRecordsEach = 300;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            auto log = AuditLog::Open(path);
            OperationRecord r = SampleRecord();
            r.message = std::string(6000, c == 0 ? 'x' : 'y');  // longer than a pipe buffer
            int failures = log ? 0 : 1;
            for (int i = 0; log && i < kRecordsEach; ++i) failures += log->Append(r) ? 0 : 1;
            ::_exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto lines = Lines(path);  // throws on a torn line
    // All 600 lines are present and each message is all x or all y, so no line mixes the two
    // writers.
    ASSERT_EQ(lines.size(), 2u * kRecordsEach);
    for (const json& line : lines) {
        const std::string message = line["message"];
        EXPECT_TRUE(message == std::string(6000, 'x') || message == std::string(6000, 'y'));
    }
}

}  // namespace
}  // namespace tovrin::production

// The production store as a line engineer meets it: gang downloads that
// draw serial blocks and record each burner, then the questions asked of it.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "production/store/ProductionStore.h"
#include "tests/cli/CliRunner.h"
#include "tests/cli/SimulatorDaemon.h"
#include "tests/postgres/PostgresTestServer.h"
#include "tests/support/StoreDatabase.h"

namespace tovrin::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

const std::vector<std::string> kRollingCode = {"--rolling-code", "1",      "--initial",
                                               "00001000",       "--step", "00000001"};

// The daemons as one gang.
std::vector<std::string> Burners(const std::vector<const Daemon*>& daemons) {
    std::string selectors;
    for (const Daemon* d : daemons) selectors += (selectors.empty() ? "" : ",") + d->Selector();
    return {"--burner", selectors};
}

// The in-process simulator, logging every request it gets.
std::vector<std::string> LoggedSimulator(const std::filesystem::path& requests) {
    return {"--burner", "sim", "--sim-log", requests.string()};
}

std::vector<std::string> GangDownload(const std::string& store, std::vector<std::string> burners,
                                      std::vector<std::string> extra) {
    std::vector<std::string> arguments = std::move(burners);
    for (std::string word : {"download", "--source"}) arguments.push_back(word);
    arguments.push_back((BuiltSamples() / "demo.hex").string());
    for (const std::string& word : {std::string("--yes"), std::string("--store"), store})
        arguments.push_back(word);
    arguments.insert(arguments.end(), kRollingCode.begin(), kRollingCode.end());
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

json Json(const ProcessResult& run) {
    return json::parse(run.standardOutput);
}

// The export reads as the audit log did, block and station added.
void ExpectExportReadsAsTheAuditLog(const std::string& store, int records) {
    ProcessResult exported = RunCli(BuiltSamples(), {"store", "export", "--store", store});
    ASSERT_EQ(exported.exitCode, 0) << exported.standardError;
    std::istringstream lines(exported.standardOutput);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        const json record = json::parse(line);
        for (const char* key :
             {"time", "host", "chip", "qvbChecksum", "burner", "outcome", "serialBlock", "station"})
            EXPECT_TRUE(record.contains(key)) << key;
    }
    EXPECT_EQ(count, records);
}

TEST(ProductionStoreLine, AGangDrawsABlockPerBurnerAndEachQuestionFindsIt) {
    TempDirectory dir;
    Daemon a(dir, "a", {"--id", "0000000A"});
    Daemon pulled(dir, "b", {"--id", "0000000B", "--unplug-after", "40"});
    Daemon c(dir, "c", {"--id", "0000000C"});
    for (const Daemon* d : {&a, &pulled, &c}) ASSERT_TRUE(WaitForSocket(d->socket));
    const std::string store = (dir / "line.db").string();

    ProcessResult run = RunCli(
        BuiltSamples(), GangDownload(store, Burners({&a, &pulled, &c}),
                                     {"--serial-block", "100", "--verify-download", "--station", "line-2"}));
    EXPECT_EQ(run.exitCode, 1) << run.standardError;

    ProcessResult serials = RunCli(BuiltSamples(), {"serials", "--store", store, "--json"});
    ASSERT_EQ(serials.exitCode, 0) << serials.standardError;
    std::map<std::string, json> byBurner;
    for (const json& block : Json(serials)) byBurner[block["burner"]] = block;
    ASSERT_EQ(byBurner.size(), 3u);
    EXPECT_EQ(byBurner[a.Selector()]["state"], "issued");
    EXPECT_EQ(byBurner[c.Selector()]["state"], "issued");
    EXPECT_EQ(byBurner[pulled.Selector()]["state"], "void");
    EXPECT_THAT(byBurner[pulled.Selector()]["reason"].get<std::string>(), HasSubstr("went away"));
    EXPECT_EQ(byBurner[a.Selector()]["count"], 100);
    EXPECT_EQ(byBurner[a.Selector()]["station"], "line-2");
    // Plain numbers in JSON, so jq can do arithmetic on them.
    const uint32_t cStart = byBurner[c.Selector()]["start"];
    EXPECT_GE(cStart, 0x1000u);

    char code[16];
    std::snprintf(code, sizeof code, "%08X", cStart + 42);
    ProcessResult trace = RunCli(BuiltSamples(), {"trace", code, "--store", store, "--json"});
    ASSERT_EQ(trace.exitCode, 0) << trace.standardError;
    const json traced = Json(trace);
    EXPECT_EQ(traced["code"], cStart + 42);
    EXPECT_EQ(traced["operation"]["burnerId"], "0000000C");
    EXPECT_EQ(traced["operation"]["station"], "line-2");
    EXPECT_EQ(traced["operation"]["outcome"], "ok");
    EXPECT_EQ(traced["operation"]["verified"], true);
    EXPECT_EQ(traced["operation"]["sourceSha256"].get<std::string>().size(), 64u);
    ProcessResult textTrace = RunCli(BuiltSamples(), {"trace", code, "--store", store});
    EXPECT_THAT(textTrace.standardOutput, HasSubstr("identity 0000000C"));
    ProcessResult nowhere = RunCli(BuiltSamples(), {"trace", "FFFFFFF0", "--store", store});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_THAT(nowhere.standardError, HasSubstr("no serial block holds the rolling code FFFFFFF0"));

    ProcessResult history = RunCli(BuiltSamples(), {"history", "--store", store, "--json"});
    ASSERT_EQ(history.exitCode, 0) << history.standardError;
    const json h = Json(history);
    ASSERT_EQ(h["stations"].size(), 1u);
    EXPECT_EQ(h["stations"][0]["ok"], 2);
    EXPECT_EQ(h["stations"][0]["failed"], 1);
    EXPECT_EQ(h["operations"].size(), 3u);

    ExpectExportReadsAsTheAuditLog(store, 3);

    const std::string id = std::to_string(byBurner[a.Selector()]["id"].get<int64_t>());
    EXPECT_EQ(RunCli(BuiltSamples(), {"serials", "close", id, "--used", "40", "--store", store}).exitCode, 0);
    ProcessResult again = RunCli(BuiltSamples(), {"serials", "close", id, "--used", "40", "--store", store});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_THAT(again.standardError, HasSubstr("is closed, not issued"));
    EXPECT_EQ(RunCli(BuiltSamples(), {"serials", "check", "--store", store}).exitCode, 0);

    // The next gang, named by the variable, starts past every block.
    ProcessResult next = RunCli(BuiltSamples(), GangDownload(store, Burners({&a}), {"--serial-block", "10"}),
                                {"TOVRIN_STORE=" + store});
    EXPECT_EQ(next.exitCode, 0) << next.standardError;
    ProcessResult listed = RunCli(BuiltSamples(), {"serials", "--json"}, {"TOVRIN_STORE=" + store});
    ASSERT_EQ(listed.exitCode, 0) << listed.standardError;
    EXPECT_EQ(Json(listed).back()["start"], byBurner[c.Selector()]["last"].get<uint32_t>() + 1);
}

// Each burner of a serial-numbered gang holds its own block's image: a
// read-back against the one source can only match the first, while with
// the store each is compared with the image of the block recorded for it.
TEST(ProductionStoreLine, AChecksumWithTheStoreChecksEachBurnerAgainstItsOwnBlock) {
    TempDirectory dir;
    Daemon a(dir, "a", {"--id", "0000000A"});
    Daemon c(dir, "c", {"--id", "0000000C"});
    for (const Daemon* d : {&a, &c}) ASSERT_TRUE(WaitForSocket(d->socket));
    const std::string store = (dir / "line.db").string();
    ProcessResult run =
        RunCli(BuiltSamples(), GangDownload(store, Burners({&a, &c}), {"--serial-block", "100"}));
    ASSERT_EQ(run.exitCode, 0) << run.standardError;

    std::vector<std::string> checksum = Burners({&a, &c});
    for (const std::string word : {"checksum", "--source"}) checksum.push_back(word);
    checksum.push_back((BuiltSamples() / "demo.hex").string());
    checksum.insert(checksum.end(), kRollingCode.begin(), kRollingCode.end());
    ProcessResult alone = RunCli(BuiltSamples(), checksum);
    EXPECT_EQ(alone.exitCode, 1) << alone.standardOutput;
    checksum.insert(checksum.end(), {"--store", store});
    ProcessResult withStore = RunCli(BuiltSamples(), checksum);
    EXPECT_EQ(withStore.exitCode, 0) << withStore.standardOutput << withStore.standardError;
}

TEST(ProductionStoreLine, ReadBacksAreRecordedToo) {
    TempDirectory dir;
    Daemon a(dir, "a", {"--id", "0000000A"});
    ASSERT_TRUE(WaitForSocket(a.socket));
    const std::string store = (dir / "line.db").string();
    ProcessResult run = RunCli(BuiltSamples(), {"--burner", a.Selector(), "checksum", "--store", store});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    ProcessResult history = RunCli(BuiltSamples(), {"history", "--store", store, "--json"});
    ASSERT_EQ(history.exitCode, 0);
    EXPECT_EQ(Json(history)["operations"][0]["operation"], "checksum");
}

// history --since takes what the API takes and refuses the rest, and a
// time in the future, as usage errors; serve refuses a zone that is none.
TEST(ProductionStoreLine, HistorySinceAndServeZonesAreReadOrRefused) {
    TempDirectory dir;
    Daemon a(dir, "a", {"--id", "0000000A"});
    ASSERT_TRUE(WaitForSocket(a.socket));
    const std::string store = (dir / "line.db").string();
    ASSERT_EQ(RunCli(BuiltSamples(), {"--burner", a.Selector(), "checksum", "--store", store}).exitCode, 0);
    struct Case {
        std::string since;
        int exitCode;
        std::string said;
    };
    for (const Case& c : std::vector<Case>{{"24h", 0, ""},
                                           {"2026-01-01", 0, ""},
                                           {"2026-01-01 08:00:00", 0, ""},
                                           {"2026-01-01T08:00:00+08:00", 0, ""},
                                           {"yesterday", 2, "a time ago such as 30m, 24h or 7d"},
                                           {"garbage", 2, "is not a time"},
                                           {"2999-01-01", 2, "is in the future"}}) {
        ProcessResult history =
            RunCli(BuiltSamples(), {"history", "--store", store, "--json", "--since", c.since},
                   {"TZ=Asia/Shanghai"});
        EXPECT_EQ(history.exitCode, c.exitCode) << c.since << history.standardError;
        if (c.exitCode == 0) {
            EXPECT_EQ(Json(history)["operations"].size(), 1u) << c.since;
        } else {
            EXPECT_THAT(history.standardError, HasSubstr(c.said)) << c.since;
        }
    }
    ProcessResult zone = RunCli(BuiltSamples(), {"serve", "--store", store, "--time-zone", "Mars/Olympus"});
    EXPECT_EQ(zone.exitCode, 2);
    EXPECT_THAT(zone.standardError, HasSubstr("--time-zone: there is no time zone Mars/Olympus"));
}

TEST(ProductionStoreLine, AStoreOfANewerTovrinIsRefusedBeforeAnythingIsSent) {
    TempDirectory dir;
    const auto store = dir / "line.db";
    {
        const auto location = *production::store::ParseStoreLocation(store.string());
        ASSERT_TRUE(production::store::ProductionStore::Open(location));
        auto byHand = testing::OpenStoreDatabase(location);
        ASSERT_TRUE(byHand) << byHand.error().message;
        ASSERT_TRUE((*byHand)->Execute("UPDATE tovrin_store SET value = $1 WHERE name = 'schema_version'",
                                       {std::to_string(production::store::kSchemaVersion + 1)}));
    }
    const auto requests = dir / "requests.log";
    ProcessResult run = RunCli(
        BuiltSamples(), GangDownload(store.string(), LoggedSimulator(requests), {"--serial-block", "5"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.standardError, HasSubstr("newer Tovrin"));
    EXPECT_THAT(run.standardError, HasSubstr("nothing was sent"));
    EXPECT_FALSE(std::filesystem::exists(requests));
}

// Every reader of the store works where it cannot write: a store copied to
// a read-only mount without its write-ahead log and index. Root ignores
// permission bits, so the folder is made read-only by a private bind mount.
TEST(ProductionStoreLine, EveryReaderReadsAStoreOnAReadOnlyMount) {
    TempDirectory dir;
    const auto folder = dir / "ro";
    const auto store = folder / "line.db";
    std::filesystem::create_directories(folder);
    {
        const auto location = *production::store::ParseStoreLocation(store.string());
        auto opened = production::store::ProductionStore::Open(location);
        ASSERT_TRUE(opened) << opened.error().message;
        ASSERT_TRUE(opened->DrawBlocks({"default", 0x1000, 10, 1, "line-1", {{"sim", std::nullopt}}}));
        auto byHand = testing::OpenStoreDatabase(location);
        ASSERT_TRUE(byHand && (*byHand)->Query("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(store.string() + suffix);

    // The command runs in a mount namespace of its own; 77 when none can be made.
    const std::string mountThenRun =
        "mount --make-rprivate / && mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" "
        "&& ! touch \"$1/probe\" 2>/dev/null || exit 77; shift; exec \"$@\"";
    const auto onReadOnlyMount = [&](std::vector<std::string> arguments) {
        std::vector<std::string> words = {"-m",
                                          "sh",
                                          "-c",
                                          mountThenRun,
                                          "sh",
                                          folder.string(),
                                          (BinaryDirectory() / "tovrin-cli").string(),
                                          "--program-dir",
                                          BuiltSamples().string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return RunProcess("/usr/bin/unshare", words);
    };
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } readers[] = {
        {{"serials", "--store", store.string()}, "line-1"},
        {{"serials", "check", "--store", store.string()}, ""},
        {{"history", "--store", store.string()}, ""},
        {{"trace", "00001004", "--store", store.string()}, "line-1"},
        {{"store", "export", "--store", store.string()}, ""},
    };
    for (const auto& reader : readers) {
        ProcessResult run = onReadOnlyMount(reader.arguments);
        if (run.exitCode == 77 || run.exitCode == -1)
            GTEST_SKIP() << "NOT TESTED: no private read-only bind mount could be made (" << run.standardError
                         << ")";
        EXPECT_EQ(run.exitCode, 0) << reader.arguments.front() << ": " << run.standardError;
        EXPECT_THAT(run.standardOutput, HasSubstr(reader.says)) << reader.arguments.front();
    }
    EXPECT_FALSE(std::filesystem::exists(store.string() + "-shm"));
}

// A FIFO named as the store held a reader's open until a writer came.
// A long listing read by a reader that stops early (`| head`): the command
// stops too, says nothing about the closed pipe and ends as it would have.
TEST(ProductionStoreLine, AListingPipedToHeadEndsQuietly) {
    TempDirectory dir;
    const std::string store = (dir / "line.db").string();
    {
        auto opened = production::store::ProductionStore::Open(*production::store::ParseStoreLocation(store));
        ASSERT_TRUE(opened) << opened.error().message;
        // Enough blocks and records that the output outgrows a pipe's buffer.
        json ledger = {{"blocks", json::array()}};
        for (int i = 0; i < 20'000; ++i)
            ledger["blocks"].push_back({{"start", 16 * i}, {"count", 16}, {"step", 1}});
        auto imported = opened->ImportLedger(ledger.dump(), "default", "station-1");
        ASSERT_TRUE(imported) << imported.error().message;
        std::vector<production::OperationRecord> records(20'000);
        for (auto& r : records) r.station = "station-1", r.time = "2026-12-13T08:00:00Z", r.message = "x";
        ASSERT_TRUE(opened->RecordOutcomes(records));
    }
    const std::string cli = (BinaryDirectory() / "tovrin-cli").string();
    for (const std::string command : {"serials", "serials --json", "store export"}) {
        // The listing's own status, as bash's pipefail gives it.
        const ProcessResult run = RunProcess(
            "/bin/bash", {"-c", "set -o pipefail; '" + cli + "' " + command + " --store '" + store + "' 2>'" +
                                    (dir / "err").string() + "' | head -c 100 >/dev/null"});
        EXPECT_EQ(run.exitCode, 0) << command;
        std::ifstream err(dir / "err");
        const std::string written((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written, "") << command;
    }
}

// The text listing is printed as it is read, its widths from the store's
// longest texts: counted in characters on either engine (a Chinese station
// name is three bytes a character), and only of the series listed.
std::vector<std::string> Characters(std::string_view line) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80 && !characters.empty())
            characters.back() += line[i];
        else
            characters.emplace_back(1, line[i]);
    }
    return characters;
}

// Each entry of a line and the character it starts at; entries end at two blanks.
std::vector<std::pair<std::size_t, std::string>> Entries(std::string_view line) {
    const std::vector<std::string> characters = Characters(line);
    std::vector<std::pair<std::size_t, std::string>> entries;
    for (std::size_t i = 0; i < characters.size();) {
        std::size_t end = i;
        std::string entry;
        while (end < characters.size() &&
               !(characters[end] == " " && end + 1 < characters.size() && characters[end + 1] == " "))
            entry += characters[end++];
        entries.emplace_back(i, entry);
        for (i = end; i < characters.size() && characters[i] == " ";) ++i;
    }
    return entries;
}

void FillForTheListing(const production::store::StoreLocation& location) {
    auto opened = production::store::ProductionStore::Open(location);
    ASSERT_TRUE(opened) << opened.error().message;
    const production::store::DrawRequest draws[] = {
        {"default",
         0x1000,
         10,
         1,
         "装配-一号线-北区",
         {{"sim:a", 0x0A}, {"sim:/run/a-longer-burner", std::nullopt}}},
        {"rework", 0x1000, 1000, 1, "rw", {{"sim:b", std::nullopt}}},
        {"default", 0x1000, 10, 1, "line-1\x01\x02", {{"sim:c", std::nullopt}}},
    };
    for (const auto& draw : draws) ASSERT_TRUE(opened->DrawBlocks(draw));
}

void ExpectTheSerialsListingLinesUp(const std::string& store) {
    constexpr std::size_t kPadded = 10;  // every column but the time
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"serials", "--store", store},
          std::vector<std::string>{"serials", "--series", "rework", "--store", store}}) {
        ProcessResult listed = RunCli(BuiltSamples(), arguments);
        ASSERT_EQ(listed.exitCode, 0) << listed.standardError;
        std::istringstream lines(listed.standardOutput);
        std::string heading;
        ASSERT_TRUE(std::getline(lines, heading));
        const auto columns = Entries(heading);
        ASSERT_EQ(columns.size(), kPadded + 1) << heading;
        std::vector<std::size_t> widest(kPadded);
        for (std::size_t c = 0; c < kPadded; ++c) widest[c] = Characters(columns[c].second).size();
        int rows = 0;
        for (std::string line; std::getline(lines, line); ++rows) {
            const auto entries = Entries(line);
            ASSERT_GE(entries.size(), kPadded + 1) << line;
            if (line.find("\\x01") != std::string::npos) {
                // Escaped, wider than the store's measure: out of line, yet apart.
                EXPECT_EQ(entries[7].second, "line-1\\x01\\x02") << line;
                EXPECT_EQ(entries[8].second, "sim:c") << line;
                continue;
            }
            for (std::size_t c = 0; c < kPadded; ++c) {
                EXPECT_EQ(entries[c].first, columns[c].first) << arguments[1] << ": " << line;
                widest[c] = std::max(widest[c], Characters(entries[c].second).size());
            }
        }
        EXPECT_EQ(rows, arguments.size() == 3 ? 4 : 1) << listed.standardOutput;
        // No wider than needed: each column's widest entry and two blanks.
        for (std::size_t c = 0; c + 1 < columns.size(); ++c)
            EXPECT_EQ(columns[c + 1].first - columns[c].first, widest[c] + 2)
                << arguments[1] << ": " << columns[c].second << "\n"
                << listed.standardOutput;
    }
}

TEST(ProductionStoreLine, TheSerialsListingLinesUpAsItIsRead) {
    TempDirectory dir;
    const std::string store = (dir / "line.db").string();
    FillForTheListing(*production::store::ParseStoreLocation(store));
    ExpectTheSerialsListingLinesUp(store);
}

TEST(ProductionStoreLine, AFifoNamedAsTheStoreIsRefusedAtOnce) {
    TempDirectory dir;
    const auto fifo = dir / "line.db";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"serials", "check"}, {"history"}, {"serve", "--listen", "127.0.0.1:0"}}) {
        // timeout(1) ends a command that waits, with 124.
        std::vector<std::string> arguments = {"20", (BinaryDirectory() / "tovrin-cli").string(),
                                              "--program-dir", BuiltSamples().string()};
        arguments.insert(arguments.end(), command.begin(), command.end());
        arguments.insert(arguments.end(), {"--store", fifo.string()});
        const ProcessResult result = RunProcess("/usr/bin/timeout", arguments);
        EXPECT_EQ(result.exitCode, 1) << command.front();
        EXPECT_THAT(result.standardError, HasSubstr("a FIFO, not a regular file")) << command.front();
    }
}

TEST(ProductionStorePostgres, TheSerialsListingLinesUpAsItIsRead) {
    std::string why;
    auto server = PostgresTestServer::SharedUri(why);
    if (!server) GTEST_SKIP() << why;
    auto uri = FreshDatabase(*server, "listing", why);
    ASSERT_TRUE(uri) << why;
    FillForTheListing(*production::store::ParseStoreLocation(*uri));
    ExpectTheSerialsListingLinesUp(*uri);
}

// Four stations, each a process driving its own two burners, share one
// PostgreSQL store at once: no two blocks meet and every burner is recorded.
TEST(ProductionStorePostgres, FourStationsDrawingAtOnceNeverOverlap) {
    std::string why;
    auto server = PostgresTestServer::SharedUri(why);
    if (!server) GTEST_SKIP() << why;
    auto uri = FreshDatabase(*server, "stations", why);
    ASSERT_TRUE(uri) << why;
    TempDirectory dir;
    std::vector<std::unique_ptr<Daemon>> daemons;
    for (int i = 0; i < 8; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "%08X", 0x100 + i);
        daemons.push_back(std::make_unique<Daemon>(
            dir, "d" + std::to_string(i), std::vector<std::string>{"--id", id, "--latency-ms", "1"}));
    }
    for (const auto& d : daemons) ASSERT_TRUE(WaitForSocket(d->socket));
    std::vector<std::future<ProcessResult>> stations;
    for (int s = 0; s < 4; ++s)
        stations.push_back(std::async(std::launch::async, [&, s] {
            return RunCli(
                BuiltSamples(),
                GangDownload(*uri, Burners({daemons[2 * s].get(), daemons[2 * s + 1].get()}),
                             {"--serial-block", "1000", "--station", "station-" + std::to_string(s)}));
        }));
    for (auto& station : stations) {
        ProcessResult run = station.get();
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
    }
    EXPECT_EQ(RunCli(BuiltSamples(), {"serials", "check", "--store", *uri}).exitCode, 0);
    ProcessResult serials = RunCli(BuiltSamples(), {"serials", "--store", *uri, "--json"});
    ASSERT_EQ(serials.exitCode, 0) << serials.standardError;
    EXPECT_EQ(Json(serials).size(), 8u);
    for (const json& block : Json(serials)) EXPECT_EQ(block["state"], "issued");
    ProcessResult history = RunCli(BuiltSamples(), {"history", "--store", *uri, "--json"});
    const json yields = Json(history)["stations"];
    ASSERT_EQ(yields.size(), 4u);
    for (const json& station : yields) EXPECT_EQ(station["ok"], 2);
}

// A private server, and two slow burners whose gang takes a few seconds,
// so the server can be made to misbehave while they work.
class PostgresSlowGang : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Uri()) GTEST_SKIP() << server.Why();
        for (const Daemon* d : {&a, &b}) ASSERT_TRUE(WaitForSocket(d->socket));
    }
    std::future<ProcessResult> StartGang() {
        return std::async(std::launch::async, [this] {
            return RunCli(BuiltSamples(),
                          GangDownload(*server.Uri(), Burners({&a, &b}), {"--serial-block", "50"}));
        });
    }

    PostgresTestServer server;
    TempDirectory dir;
    Daemon a{dir, "a", {"--id", "0000000A", "--latency-ms", "15"}};
    Daemon b{dir, "b", {"--id", "0000000B", "--latency-ms", "15"}};
};

// The server goes away while burners are being programmed: the command
// fails naming the store, and the blocks it drew are never handed out again.
TEST_F(PostgresSlowGang, AServerStoppedMidGangFailsHonestly) {
    auto gang = StartGang();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_TRUE(server.Stop());
    ProcessResult run = gang.get();
    EXPECT_EQ(run.exitCode, 1) << run.standardOutput;
    EXPECT_THAT(run.standardError, HasSubstr("postgresql:///postgres?host="));
    // The programmed chips' records wait in the station journal, said so.
    EXPECT_THAT(run.standardError, HasSubstr("every record stays in the station journal"));
    ASSERT_TRUE(server.Start());
    ProcessResult next =
        RunCli(BuiltSamples(), GangDownload(*server.Uri(), Burners({&a}), {"--serial-block", "50"}));
    EXPECT_EQ(next.exitCode, 0) << next.standardError;
    ProcessResult serials = RunCli(BuiltSamples(), {"serials", "--store", *server.Uri(), "--json"});
    const json blocks = Json(serials);
    ASSERT_EQ(blocks.size(), 3u);
    // Drawn, then the store went away: its record waited in the journal and
    // went first at the next run.
    EXPECT_EQ(blocks[0]["state"], "issued");
    EXPECT_EQ(blocks[2]["start"], 0x1000 + 100);
}

// A restart while the burners work, over before the gang ends: the idle
// connection is made again and the gang's records all arrive.
TEST_F(PostgresSlowGang, AServerRestartedMidGangLosesNoRecord) {
    auto gang = StartGang();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(server.Stop());
    ASSERT_TRUE(server.Start());
    ProcessResult run = gang.get();
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    ProcessResult serials = RunCli(BuiltSamples(), {"serials", "--store", *server.Uri(), "--json"});
    const json blocks = Json(serials);
    ASSERT_EQ(blocks.size(), 2u);
    for (const json& block : blocks) EXPECT_EQ(block["state"], "issued");
    ProcessResult history = RunCli(BuiltSamples(), {"history", "--store", *server.Uri(), "--json"});
    EXPECT_EQ(Json(history)["operations"].size(), 2u) << history.standardOutput;
}

TEST(ProductionStorePostgres, AnUnreachableServerStopsTheDownloadBeforeAnythingIsSent) {
    TempDirectory dir;
    const auto requests = dir / "requests.log";
    const std::string uri = "postgresql://op:s3cret@127.0.0.1:1/tovrin";
    ProcessResult run =
        RunCli(BuiltSamples(), GangDownload(uri, LoggedSimulator(requests), {"--serial-block", "5"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.standardError, HasSubstr("postgresql://op@127.0.0.1:1/tovrin"));
    EXPECT_THAT(run.standardError, Not(HasSubstr("s3cret")));
    EXPECT_FALSE(std::filesystem::exists(requests));
}

}  // namespace
}  // namespace tovrin::testing

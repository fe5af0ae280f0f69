#include "production/lineview/LineServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "production/lineview/AlarmCommand.h"
#include "production/lineview/Authentication.h"
#include "production/lineview/CsvText.h"
#include "production/lineview/Endpoints.h"
#include "production/lineview/HourlyYield.h"
#include "production/store/LineQueries.h"
#include "production/store/QueryTime.h"
#include "production/store/StationName.h"
#include "tests/lineview/LineFill.h"
#include "tests/postgres/PostgresTestServer.h"
#include "tests/support/StoreDatabase.h"
#include "tests/support/TempDirectory.h"

namespace tovrin::production::lineview {
namespace {

using nlohmann::json;
using store::ProductionStore;
using testing::GangRecord;
using testing::RecordGang;
using testing::TempDirectory;
using testing::UtcSecondsAgo;

enum class Engine { Sqlite, Postgres };
void PrintTo(Engine engine, std::ostream* out) {
    *out << (engine == Engine::Sqlite ? "sqlite" : "postgresql");
}

constexpr const char* kMarkupStation = "<img src=x onerror=alert(1)>";
constexpr const char* kToken = "line-view-token-0123456789";

// A plain TCP connection to the server on loopback; -1 when refused.
int ConnectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendText(int fd, std::string_view text) {
    return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// Reads until `until` shows up or `wait` passes; what was read.
std::string ReadUntil(int fd, std::string_view until, std::chrono::milliseconds wait) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (got.find(until) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char bytes[4096];
        const ssize_t n = recv(fd, bytes, sizeof bytes, 0);
        if (n <= 0) break;
        got.append(bytes, static_cast<std::size_t>(n));
    }
    return got;
}

// An event stream opened by hand: its socket and the status it was answered with.
std::pair<int, int> OpenEventStream(int port) {
    const int fd = ConnectTo(port);
    if (fd < 0) return {-1, 0};
    SendText(fd, "GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    const std::string head = ReadUntil(fd, "\r\n", std::chrono::seconds(5));
    int status = 0;
    if (head.rfind("HTTP/1.1 ", 0) == 0) status = std::atoi(head.c_str() + 9);
    return {fd, status};
}

// A running server on a store of three stations' gangs, on the engine under test.
class LineViewTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::Sqlite) {
            location_ = *store::ParseStoreLocation((folder_ / "production.db").string());
        } else {
            std::string why;
            auto server = testing::PostgresTestServer::SharedUri(why);
            if (!server) GTEST_SKIP() << why;
            std::string database = "lv";
            for (char c : std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
                database += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '_';
            auto uri = testing::FreshDatabase(*server, database.substr(0, 40), why);
            ASSERT_TRUE(uri) << why;
            location_ = *store::ParseStoreLocation(*uri);
        }
        writer_ = std::make_unique<ProductionStore>(Open());
        // Yesterday's gang counts for the last operation, not for today's yield.
        Record({"station-a", UtcSecondsAgo(36 * 3600), {false, false}});
        Record({"station-a", UtcSecondsAgo(0), {true, true, true, false}});
        Record({"station-b", UtcSecondsAgo(0), {true, true}, "QV2008"});
        Record({kMarkupStation, UtcSecondsAgo(0), {true}});
    }

    void TearDown() override { StopServer(); }

    ProductionStore Open() {
        auto opened = ProductionStore::Open(location_);
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
        return std::move(*opened);
    }
    void Record(const GangRecord& gang) {
        Status recorded = RecordGang(*writer_, gang);
        ASSERT_TRUE(recorded) << recorded.error().message;
    }

    void StartServer(std::optional<std::string> token = std::nullopt, ViewSettings view = {}) {
        ServeOptions options{location_, "127.0.0.1", 0, std::move(token)};
        options.view = std::move(view);
        StartServerWith(std::move(options));
    }
    void StartServerWith(ServeOptions options) {
        auto server = LineServer::Create(std::move(options));
        ASSERT_TRUE(server) << server.error().message;
        server_ = std::move(*server);
        ASSERT_TRUE(server_->Bind());
        serving_ = std::thread([this] { server_->Run(); });
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
        client_->set_read_timeout(10, 0);
    }
    void StopServer() {
        if (server_) server_->Stop();
        if (serving_.joinable()) serving_.join();
        server_.reset();
    }

    // The answer's status and its body as JSON (null when it is none).
    std::pair<int, json> Get(const std::string& path, const httplib::Headers& headers = {}) {
        auto result = client_->Get(path.c_str(), headers);
        if (!result) return {0, json()};
        return {result->status, json::parse(result->body, nullptr, false)};
    }

    TempDirectory folder_;
    store::StoreLocation location_;
    std::unique_ptr<ProductionStore> writer_;
    std::unique_ptr<LineServer> server_;
    std::thread serving_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_P(LineViewTest, StationsShowEveryStationWithTodaysYieldAndLastOperation) {
    StartServer();
    auto [status, body] = Get("/api/v1/stations");
    ASSERT_EQ(status, 200) << body;
    std::map<std::string, json> byName;
    for (const json& s : body["stations"]) byName[s["station"]] = s;
    ASSERT_EQ(byName.size(), 3u) << body;
    EXPECT_EQ(byName["station-a"]["ok"], 3);  // yesterday's two failures are not today's
    EXPECT_EQ(byName["station-a"]["failed"], 1);
    EXPECT_EQ(byName["station-b"]["ok"], 2);
    EXPECT_EQ(byName[kMarkupStation]["ok"], 1);
    const json& last = byName["station-a"]["last"];
    EXPECT_EQ(last["station"], "station-a");
    EXPECT_EQ(last["outcome"], "failed");
    // The CLI's --json keys: the audit line's, station and blockId.
    for (const char* key :
         {"time", "chip", "burner", "burnerId", "outcome", "message", "rollingCode", "blockId"})
        EXPECT_TRUE(last.contains(key)) << key;

    // Since a time: yesterday's gang counts too.
    auto [sinceStatus, since] = Get("/api/v1/stations?since=" + UtcSecondsAgo(48 * 3600));
    ASSERT_EQ(sinceStatus, 200);
    for (const json& s : since["stations"])
        if (s["station"] == "station-a") {
            EXPECT_EQ(s["failed"], 3);
        }
}

TEST_P(LineViewTest, OperationsAreFilteredAndPagedNewestFirst) {
    StartServer();
    struct Case {
        std::string query;
        std::size_t expected;
    };
    const std::string hourAgo = UtcSecondsAgo(3600);
    for (const Case& c : std::vector<Case>{{"", 9},
                                           {"station=station-a", 6},
                                           {"station=station-a&outcome=failed", 3},
                                           {"outcome=ok", 6},
                                           {"chip=QV2008", 2},
                                           {"since=" + hourAgo, 7},
                                           {"until=" + hourAgo, 2},
                                           {"station=nobody", 0},
                                           {"series=default", 9},
                                           {"series=default&station=station-b", 2},
                                           {"series=other", 0},
                                           {"job=remote", 0},  // none ran under a job
                                           // Odd characters are values, never SQL.
                                           {"series=%27%20OR%201%3D1%20--", 0},
                                           {"station=%27%3B%20DROP%20TABLE%20operations%3B--", 0},
                                           {"chip=%E8%8A%AF%F0%9F%98%80%00x", 0}}) {
        auto [status, body] = Get("/api/v1/operations?" + c.query);
        ASSERT_EQ(status, 200) << c.query << body;
        EXPECT_EQ(body["operations"].size(), c.expected) << c.query;
    }

    // Huge values are refused with the limit, not searched for.
    for (const std::string& huge : {"series=" + std::string(300, 'x'), "station=" + std::string(100000, 's'),
                                    std::string("limit=99999999999999999999"), std::string("before=-1")}) {
        auto [status, body] = Get("/api/v1/operations?" + huge);
        EXPECT_TRUE(status == 400 || status == 414 || status == 431) << huge.substr(0, 20) << " " << status;
    }
    auto [after, all] = Get("/api/v1/operations");
    EXPECT_EQ(after, 200);
    EXPECT_EQ(all["operations"].size(), 9u);  // and the table is all there

    // Pages of two, each following the last: all nine once, newest first.
    std::vector<int64_t> ids;
    std::string next;
    for (int page = 0; page < 10; ++page) {
        auto [status, body] = Get("/api/v1/operations?limit=2" + (next.empty() ? "" : "&before=" + next));
        ASSERT_EQ(status, 200) << body;
        for (const json& op : body["operations"]) ids.push_back(op["id"]);
        if (body["next"].is_null()) break;
        next = std::to_string(body["next"].get<int64_t>());
    }
    ASSERT_EQ(ids.size(), 9u);
    EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend()));
    EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), 9u);
}

TEST_P(LineViewTest, BadInputGetsAClearAnswerAndTheServerGoesOn) {
    StartServer();
    struct Case {
        std::string path;
        int status;
        std::string names;  // in the error
    };
    for (const Case& c : std::vector<Case>{
             {"/api/v1/nothing", 404, "/api/v1/nothing"},
             {"/api/v2/stations", 404, "no such path"},
             {"/api/v1/operations?limit=0", 400, "limit"},
             {"/api/v1/operations?limit=1001", 400, "limit"},
             {"/api/v1/operations?limit=ten", 400, "limit"},
             {"/api/v1/operations?before=-3", 400, "before"},
             {"/api/v1/operations?outcome=maybe", 400, "outcome"},
             {"/api/v1/operations?since=yesterday", 400, "since"},
             {"/api/v1/operations?colour=red", 400, "colour"},
             {"/api/v1/stations?since=2026-13", 400, "since"},
             {"/api/v1/yield?hours=0", 400, "hours"},
             {"/api/v1/trace/12345G", 400, "code"},
             {"/api/v1/trace/123456789", 400, "code"},
             {"/api/v1/trace/FFFFFFFF", 404, "FFFFFFFF"},
         }) {
        auto [status, body] = Get(c.path);
        EXPECT_EQ(status, c.status) << c.path;
        EXPECT_NE(body.value("error", std::string()).find(c.names), std::string::npos) << c.path << body;
    }
    auto [status, body] = Get("/api/v1/stations");
    EXPECT_EQ(status, 200);
}

TEST_P(LineViewTest, SeriesCountCodesByWhatBecameOfThem) {
    auto blocks = writer_->Blocks(std::nullopt);
    ASSERT_TRUE(blocks);
    const auto issued =
        std::find_if(blocks->begin(), blocks->end(), [](auto& b) { return b.state == "issued"; });
    ASSERT_NE(issued, blocks->end());
    ASSERT_TRUE(writer_->CloseBlock(issued->id, 30, "lot ended"));
    Record({"station-b", UtcSecondsAgo(0), {true}, "QV2008", "other", 7});
    StartServer();
    auto [status, body] = Get("/api/v1/series");
    ASSERT_EQ(status, 200) << body;
    ASSERT_EQ(body["series"].size(), 2u);
    const json& d = body["series"][0];
    EXPECT_EQ(d["series"], "default");
    EXPECT_EQ(d["blocks"], 9);
    EXPECT_EQ(d["used"], 30);
    EXPECT_EQ(d["gap"], 70);
    EXPECT_EQ(d["issued"], 500);
    EXPECT_EQ(d["void"], 300);
    EXPECT_EQ(d["reserved"], 0);
    EXPECT_EQ(d["next"], 0x1000 + 900);
    EXPECT_EQ(d["left"], (int64_t{1} << 32) - (0x1000 + 900));
    EXPECT_EQ(body["series"][1]["issued"], 7);
}

TEST_P(LineViewTest, TraceNamesTheStationAndBurnerOfACode) {
    StartServer();
    auto trace = writer_->TraceCode(0x1000 + 350, std::nullopt);
    ASSERT_TRUE(trace && trace->size() == 1);
    auto [status, body] = Get("/api/v1/trace/115e");
    ASSERT_EQ(status, 200) << body;
    EXPECT_EQ(body["code"], 0x1000 + 350);
    EXPECT_EQ(body["block"]["id"], trace->front().block.id);
    EXPECT_EQ(body["operation"]["station"], trace->front().operation->station);
    EXPECT_EQ(body["operation"]["burner"], trace->front().operation->burner);
    ASSERT_EQ(body["blocks"].size(), 1u);
    EXPECT_EQ(body["blocks"][0]["block"]["series"], trace->front().block.series);
}

TEST_P(LineViewTest, TheEventStreamCarriesOperationsRecordedAfterItOpened) {
    StartServer();
    std::atomic<bool> done{false};
    std::string received;
    std::mutex mutex;
    httplib::Client streamClient("127.0.0.1", server_->Port());
    streamClient.set_read_timeout(10, 0);
    std::thread listening([&] {
        streamClient.Get("/api/v1/events", [&](const char* data, std::size_t length) {
            std::lock_guard lock(mutex);
            received.append(data, length);
            return !done.load();
        });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Record({"station-c", UtcSecondsAgo(0), {true}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard lock(mutex);
        seen = received.find("\"station\":\"station-c\"") != std::string::npos;
    }
    done = true;
    Record({"station-d", UtcSecondsAgo(0), {true}});  // wakes the reader so it can hang up
    listening.join();
    EXPECT_TRUE(seen) << received;
    // Only what came after the stream opened.
    EXPECT_EQ(received.find("station-b"), std::string::npos) << received;
    EXPECT_NE(received.find("event: operation"), std::string::npos);
}

TEST_P(LineViewTest, AnswersCarryAPolicyWithoutInlineScriptAndStoredMarkupAsText) {
    StartServer();
    for (const char* path : {"/", "/api/v1/stations"}) {
        auto result = client_->Get(path);
        ASSERT_TRUE(result);
        const std::string policy = result->get_header_value("Content-Security-Policy");
        EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << path;
        EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << path;
        EXPECT_EQ(result->get_header_value("X-Content-Type-Options"), "nosniff");
    }
    auto page = client_->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find("<script>"), std::string::npos) << "no inline script in the page";
    auto script = client_->Get("/line.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->body.find("innerHTML"), std::string::npos) << "stored texts go in as textContent";
}

TEST_P(LineViewTest, WithATokenEveryRequestMustCarryIt) {
    StartServer(kToken);
    struct Case {
        std::string path;
        httplib::Headers headers;
        int status;
    };
    const std::string credentials = std::string("line:") + kToken;
    std::string encoded(4 * (credentials.size() + 2) / 3 + 1, '\0');
    encoded.resize(static_cast<std::size_t>(EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(encoded.data()),
        reinterpret_cast<const unsigned char*>(credentials.data()), static_cast<int>(credentials.size()))));
    const std::string basic = "Basic " + encoded;
    for (const Case& c : std::vector<Case>{
             {"/", {}, 401},
             {"/line.js", {}, 401},
             {"/api/v1/stations", {}, 401},
             {"/api/v1/events", {}, 401},
             {"/api/v1/nothing", {}, 401},
             {"/api/v1/stations", {{"Authorization", "Bearer wrong-token-0123456789"}}, 401},
             {"/api/v1/stations", {{"Authorization", std::string("Bearer ") + kToken + "x"}}, 401},
             {"/api/v1/stations", {{"Authorization", std::string("Bearer ") + kToken}}, 200},
             {"/", {{"Authorization", basic}}, 200},
         }) {
        auto result = client_->Get(c.path.c_str(), c.headers);
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, c.status) << c.path;
        if (c.status == 401) {
            EXPECT_TRUE(result->body.empty()) << "nothing but 401: " << result->body;
        }
    }
}

TEST_P(LineViewTest, ListeningBeyondLoopbackNeedsAToken) {
    auto refused = LineServer::Create({location_, "0.0.0.0", 0, std::nullopt});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("--token-file"), std::string::npos);
    EXPECT_TRUE(LineServer::Create({location_, "0.0.0.0", 0, std::string(kToken)}));
    for (const char* host : {"127.0.0.1", "127.8.0.1", "::1", "localhost"})
        EXPECT_TRUE(IsLoopback(host)) << host;
    for (const char* host : {"0.0.0.0", "::", "10.0.0.1", "128.0.0.1", "localhost.example"})
        EXPECT_FALSE(IsLoopback(host)) << host;
}

TEST_P(LineViewTest, OnLoopbackOnlyThisMachinesNamesAreAnswered) {
    StartServer();
    for (const auto& [host, status] : std::vector<std::pair<std::string, int>>{{"127.0.0.1:8470", 200},
                                                                               {"localhost:8470", 200},
                                                                               {"[::1]:8470", 200},
                                                                               {"evil.example:8470", 403}}) {
        auto result = client_->Get("/api/v1/stations", {{"Host", host}});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, status) << host;
    }
}

TEST_P(LineViewTest, AStoreOfAFutureVersionIsRefusedWithItsReason) {
    auto byHand = testing::OpenStoreDatabase(location_);
    ASSERT_TRUE(byHand) << byHand.error().message;
    ASSERT_TRUE((*byHand)->Execute("UPDATE tovrin_store SET value = '99' WHERE name = 'schema_version'"));
    auto refused = LineServer::Create({location_, "127.0.0.1", 0, std::nullopt});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("newer"), std::string::npos) << refused.error().message;
}

TEST_P(LineViewTest, AStalledClientIsDroppedWhileOthersAreAnswered) {
    StartServer();
    const int stalled = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server_->Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string half = "GET /api/v1/stations HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    ASSERT_EQ(send(stalled, half.data(), half.size(), 0), static_cast<ssize_t>(half.size()));
    EXPECT_EQ(Get("/api/v1/stations").first, 200);
    // The server gives up on the half request after its read time-out and hangs up.
    timeval wait{15, 0};
    setsockopt(stalled, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char bytes[4096];
    const auto started = std::chrono::steady_clock::now();
    ssize_t got = 0;
    while ((got = recv(stalled, bytes, sizeof bytes, 0)) > 0) {
    }
    EXPECT_EQ(got, 0) << "hung up, not timed out here";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(12));
    close(stalled);
}

TEST_P(LineViewTest, TheStationsAnswerIsCappedAndSaysSo) {
    for (const char* station : {"station-c", "station-d", "station-e"})
        Record({station, UtcSecondsAgo(0), {true}});
    StartServer();
    auto [status, all] = Get("/api/v1/stations");
    ASSERT_EQ(status, 200) << all;
    EXPECT_EQ(all["stations"].size(), 6u);
    EXPECT_EQ(all["truncated"], false);
    auto [cappedStatus, capped] = Get("/api/v1/stations?limit=2");
    ASSERT_EQ(cappedStatus, 200) << capped;
    ASSERT_EQ(capped["stations"].size(), 2u);
    EXPECT_EQ(capped["truncated"], true);
    // The first by name, each with its counts.
    EXPECT_EQ(capped["stations"][0]["station"], kMarkupStation);
    EXPECT_EQ(capped["stations"][1]["station"], "station-a");
    EXPECT_EQ(capped["stations"][1]["ok"], 3);
    EXPECT_EQ(capped["stations"][1]["failed"], 1);
    EXPECT_EQ(Get("/api/v1/stations?limit=6").second["truncated"], false);
    for (const char* bad : {"limit=0", "limit=1001", "limit=many"}) {
        auto [badStatus, body] = Get(std::string("/api/v1/stations?") + bad);
        EXPECT_EQ(badStatus, 400) << bad;
        EXPECT_NE(body.value("error", std::string()).find("limit"), std::string::npos) << body;
    }
}

TEST_P(LineViewTest, TheStoreRefusesAStationNameLongerThanTheRule) {
    const std::string longest(store::kMaxStationNameLength, 's');
    std::string chinese;
    for (std::size_t i = 0; i < store::kMaxStationNameLength; ++i) chinese += "站";
    for (const std::string& fits : {longest, chinese}) {
        Status recorded = RecordGang(*writer_, {fits, UtcSecondsAgo(0), {true}});
        EXPECT_TRUE(recorded) << recorded.error().message;
    }
    for (const std::string& tooLong : {longest + "s", chinese + "站"}) {
        Status refused = RecordGang(*writer_, {tooLong, UtcSecondsAgo(0), {true}});
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().message.find("at most 64 characters"), std::string::npos)
            << refused.error().message;
        // A refused draw or record leaves nothing behind.
        auto byHand = testing::OpenStoreDatabase(location_);
        ASSERT_TRUE(byHand) << byHand.error().message;
        auto rows = (*byHand)->Query("SELECT COUNT(*) FROM operations WHERE station = $1", {tooLong});
        ASSERT_TRUE(rows);
        EXPECT_EQ(store::AsInteger(rows->front()[0]).value_or(-1), 0);
    }
}

TEST_P(LineViewTest, TimesAreReadStrictlyAndTheirOffsetsHonoured) {
    StartServer();
    // An hour ago, written in three zones: each finds the same seven operations.
    auto zoned = [](int64_t offsetHours, const std::string& offset) {
        std::string text = UtcSecondsAgo(3600 - offsetHours * 3600);
        return text.substr(0, text.size() - 1) + offset;
    };
    for (const std::string& since : {UtcSecondsAgo(3600), zoned(8, "+08:00"), zoned(-5, "-05:00")}) {
        auto [status, body] = Get("/api/v1/operations?since=" + httplib::detail::encode_query_param(since));
        ASSERT_EQ(status, 200) << since << body;
        EXPECT_EQ(body["operations"].size(), 7u) << since;
    }
    // The CLI's relative form, and a time before now in the server's zone.
    for (const std::string& since : {std::string("2h"), std::string("90m")}) {
        auto [status, body] = Get("/api/v1/operations?since=" + since);
        ASSERT_EQ(status, 200) << since << body;
        EXPECT_EQ(body["operations"].size(), 7u) << since;
    }
    for (const char* bad :
         {"2026-13-45T99:99:99Z", "2026-02-29", "garbage", "yesterday", "%00", "99999999999999999999h"}) {
        auto [status, body] = Get(std::string("/api/v1/stations?since=") + bad);
        EXPECT_EQ(status, 400) << bad;
        const std::string error = body.value("error", std::string());
        EXPECT_EQ(error.find("since: "), 0u) << error;
        EXPECT_NE(error.find(store::kQueryTimeForms), std::string::npos) << error;
    }
    // Tomorrow is refused as a slip, with the time now; an until may lie ahead.
    auto [future, refusal] = Get("/api/v1/operations?since=2h&until=2999-01-01");
    EXPECT_EQ(future, 200) << refusal;
    auto [status, body] = Get("/api/v1/operations?since=2999-01-01");
    EXPECT_EQ(status, 400);
    EXPECT_NE(body.value("error", std::string()).find("in the future"), std::string::npos) << body;
}

// A UTC+8 factory's "today" starts at its own midnight, and the API says
// so with the offset; the page learns the zone from /api/v1/view.
TEST_P(LineViewTest, TodayAndTimesFollowTheFactorysZone) {
    auto shanghai = zone::TimeZone::Named("Asia/Shanghai");
    if (!shanghai) GTEST_SKIP() << "no zone file for Asia/Shanghai (install package tzdata)";
    ViewSettings view;
    view.timeZone = std::move(*shanghai);
    view.greenYield = 99.5;
    StartServer(std::nullopt, view);
    auto [status, body] = Get("/api/v1/stations");
    ASSERT_EQ(status, 200) << body;
    const std::string since = body["since"];
    EXPECT_EQ(since.substr(10), "T00:00:00+08:00") << since;
    auto [viewStatus, settings] = Get("/api/v1/view");
    ASSERT_EQ(viewStatus, 200);
    EXPECT_EQ(settings["timeZone"], "Asia/Shanghai");
    EXPECT_EQ(settings["greenYield"], 99.5);
    EXPECT_EQ(settings["amberYield"], 90.0);
    // A local time is the factory's: 8 hours later than the same figures in UTC.
    auto [localStatus, local] = Get("/api/v1/stations?since=2026-12-13T08:00:00");
    ASSERT_EQ(localStatus, 200) << local;
    EXPECT_EQ(local["since"], "2026-12-13T08:00:00+08:00");
    auto [yieldStatus, yield] = Get("/api/v1/yield?hours=2");
    ASSERT_EQ(yieldStatus, 200);
    EXPECT_EQ(yield["since"].get<std::string>().substr(13), ":00:00+08:00") << yield;
}

// Each hour of the chart is an hour of the factory's clock, whatever part of
// an hour its offset holds and across a change of offset: a record lands in
// the local hour its UTC minute falls in.
TEST_P(LineViewTest, TheHourlyChartCountsTheZonesOwnHours) {
    struct Landing {
        std::string utc;
        bool ok = true;
    };
    struct Case {
        std::string zone, now;
        int hours = 0;
        std::vector<Landing> records;
        std::vector<std::string> expectedHours;
        std::vector<int64_t> ok, failed;
    };
    const std::vector<Case> cases = {
        {"UTC",
         "2026-06-01T10:20:00Z",
         3,
         {{"2026-06-01T07:59:59Z"},
          {"2026-06-01T08:59:59Z"},
          {"2026-06-01T09:00:00Z", false},
          {"2026-06-01T10:19:00Z"}},
         {"2026-06-01T08:00:00Z", "2026-06-01T09:00:00Z", "2026-06-01T10:00:00Z"},
         {1, 0, 1},
         {0, 1, 0}},
        {"Asia/Shanghai",
         "2026-06-02T10:20:00Z",
         2,
         {{"2026-06-02T09:00:00Z"}, {"2026-06-02T09:59:59Z"}, {"2026-06-02T10:00:00Z"}},
         {"2026-06-02T17:00:00+08:00", "2026-06-02T18:00:00+08:00"},
         {2, 1},
         {0, 0}},
        // The UTC hour 08 holds the end of 13:00 and the start of 14:00.
        {"Asia/Kolkata",
         "2026-06-03T10:20:00Z",
         3,
         {{"2026-06-03T07:29:59Z"},
          {"2026-06-03T07:30:00Z"},
          {"2026-06-03T08:29:59Z", false},
          {"2026-06-03T08:30:00Z"},
          {"2026-06-03T09:45:00Z"},
          {"2026-06-03T10:10:00Z"}},
         {"2026-06-03T13:00:00+05:30", "2026-06-03T14:00:00+05:30", "2026-06-03T15:00:00+05:30"},
         {1, 1, 2},
         {1, 0, 0}},
        {"Asia/Kathmandu",
         "2026-06-04T10:20:00Z",
         2,
         {{"2026-06-04T09:14:59Z"},
          {"2026-06-04T09:15:00Z"},
          {"2026-06-04T10:14:59Z"},
          {"2026-06-04T10:15:00Z"}},
         {"2026-06-04T15:00:00+05:45", "2026-06-04T16:00:00+05:45"},
         {2, 1},
         {0, 0}},
        // Clocks go back at 03:00: the hour from 02:00 is there twice, each with its own records.
        {"Europe/Berlin",
         "2026-10-25T02:30:00Z",
         4,
         {{"2026-10-24T23:10:00Z"},
          {"2026-10-25T00:30:00Z"},
          {"2026-10-25T01:30:00Z"},
          {"2026-10-25T01:40:00Z"}},
         {"2026-10-25T01:00:00+02:00", "2026-10-25T02:00:00+02:00", "2026-10-25T02:00:00+01:00",
          "2026-10-25T03:00:00+01:00"},
         {1, 1, 2, 0},
         {0, 0, 0, 0}},
        // Clocks go forward at 02:00: that hour never was.
        {"Europe/Berlin",
         "2026-03-29T01:30:00Z",
         3,
         {{"2026-03-29T00:59:59Z"}, {"2026-03-29T01:00:00Z"}},
         {"2026-03-29T00:00:00+01:00", "2026-03-29T01:00:00+01:00", "2026-03-29T03:00:00+02:00"},
         {0, 1, 1},
         {0, 0, 0}},
        {"Australia/Adelaide",
         "2026-10-03T17:45:00Z",
         3,
         {{"2026-10-03T16:29:59Z"},
          {"2026-10-03T16:30:00Z"},
          {"2026-10-03T17:29:59Z"},
          {"2026-10-03T17:30:00Z"}},
         {"2026-10-04T01:00:00+09:30", "2026-10-04T03:00:00+10:30", "2026-10-04T04:00:00+10:30"},
         {1, 2, 1},
         {0, 0, 0}},
        // Half an hour forward at 02:00: the hour after the change starts with it.
        {"Australia/Lord_Howe",
         "2026-10-03T16:10:00Z",
         3,
         {{"2026-10-03T15:29:59Z"},
          {"2026-10-03T15:30:00Z"},
          {"2026-10-03T15:59:59Z"},
          {"2026-10-03T16:00:00Z"}},
         {"2026-10-04T01:00:00+10:30", "2026-10-04T02:30:00+11:00", "2026-10-04T03:00:00+11:00"},
         {1, 2, 1},
         {0, 0, 0}},
    };
    std::vector<zone::TimeZone> zones;
    for (const Case& c : cases) {
        auto zone = zone::TimeZone::Named(c.zone);
        if (!zone) GTEST_SKIP() << "no zone file for " << c.zone << " (install package tzdata)";
        zones.push_back(std::move(*zone));
    }
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (const Landing& r : cases[i].records) Record({"zone-" + std::to_string(i), r.utc, {r.ok}});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.zone + " at " + c.now);
        const auto now = store::ParseQueryMoment(c.now, {});
        ASSERT_TRUE(now);
        auto answer = HourlyYield(*writer_, zones[i], c.hours, *now);
        ASSERT_TRUE(answer) << answer.error().message;
        const json body = json::parse(answer->dump());
        EXPECT_EQ(body["hours"], json(c.expectedHours));
        EXPECT_EQ(body["since"], c.expectedHours.front());
        json counts;
        for (const json& s : body["stations"])
            if (s["station"] == "zone-" + std::to_string(i)) counts = s;
        EXPECT_EQ(counts["ok"], json(c.ok)) << body;
        EXPECT_EQ(counts["failed"], json(c.failed)) << body;
    }
}

// The alarm watch's one question: each station that recorded within the
// period, its newest time, and the yield of its last operations, found by id
// whenever they were.
TEST_P(LineViewTest, TheAlarmWatchLearnsEveryStationsRecentWorkAtOnce) {
    Record({"station-gone", UtcSecondsAgo(30 * 3600), {true}});
    auto works = writer_->RecentWorks(UtcSecondsAgo(24 * 3600), 5);
    ASSERT_TRUE(works) << works.error().message;
    std::vector<std::string> names;
    for (const auto& w : *works) names.push_back(w.station);
    EXPECT_EQ(names, (std::vector<std::string>{kMarkupStation, "station-a", "station-b"}));
    ASSERT_EQ(works->size(), 3u);
    // station-a: its last five are today's four (three ok) and one of yesterday's failures.
    EXPECT_EQ((*works)[1].okOfWindow, 3);
    EXPECT_LE((*works)[1].lastTime, UtcSecondsAgo(0));
    EXPECT_GE((*works)[1].lastTime, UtcSecondsAgo(60));
    EXPECT_EQ((*works)[2].okOfWindow, std::nullopt);  // two operations are no window of five
}

// The export streams every filtered operation, a page at a time, as cells a
// spreadsheet shows as text: no formula runs, no comma or quote splits a cell.
TEST_P(LineViewTest, TheCsvExportStreamsEveryFilteredOperationAsPlainCells) {
    Record({"station-c", UtcSecondsAgo(0), std::vector<bool>(1203, true), "=SUM(1,2)\"x"});
    StartServer();
    auto csv = client_->Get("/api/v1/operations.csv?station=station-c");
    ASSERT_TRUE(csv);
    ASSERT_EQ(csv->status, 200) << csv->body;
    EXPECT_EQ(csv->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = csv->body.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(csv->body.substr(at, end - at));
    ASSERT_EQ(lines.size(), 1u + 1203u);  // across two pages of the store
    EXPECT_EQ(lines[0].substr(0, 17), "id,time,station,o");
    EXPECT_NE(lines[1].find(",\"'=SUM(1,2)\"\"x\","), std::string::npos) << lines[1];
    std::set<std::string> ids;
    for (std::size_t i = 1; i < lines.size(); ++i) ids.insert(lines[i].substr(0, lines[i].find(',')));
    EXPECT_EQ(ids.size(), 1203u);

    auto markup = client_->Get("/api/v1/operations.csv?outcome=ok&station=" +
                               httplib::detail::encode_query_param(kMarkupStation));
    ASSERT_TRUE(markup);
    EXPECT_EQ(markup->status, 200);
    EXPECT_EQ(std::count(markup->body.begin(), markup->body.end(), '\n'), 2);
    auto [status, body] = Get("/api/v1/operations.csv?outcome=maybe");
    EXPECT_EQ(status, 400);
    EXPECT_EQ(body.value("error", std::string()), "outcome: ok or failed");
}

TEST(CsvTextTest, CellsAreQuotedAndFormulasDisarmed) {
    struct Case {
        std::string text, cell;
    };
    for (const Case& c : std::vector<Case>{{"line-1", "line-1"},
                                           {"", ""},
                                           {"a,b", "\"a,b\""},
                                           {"say \"hi\"", "\"say \"\"hi\"\"\""},
                                           {"two\nlines", "\"two\nlines\""},
                                           {"=1+2", "'=1+2"},
                                           {"+1", "'+1"},
                                           {"-1", "'-1"},
                                           {"@SUM(A1)", "'@SUM(A1)"},
                                           {"\tx", "'\tx"},
                                           {"=HYPERLINK(\"x\",1)", "\"'=HYPERLINK(\"\"x\"\",1)\""},
                                           {"Q3L88\xC4", "Q3L88\xEF\xBF\xBD"}}) {
        EXPECT_EQ(CsvCell(c.text), c.cell) << c.text;
    }
    EXPECT_EQ(CsvLine({"a", "b,c"}), "a,\"b,c\"\r\n");
}

// Waits until the server shows `count` alarms; their list.
json WaitForAlarms(httplib::Client& client, std::size_t count) {
    json alarms;
    for (int tries = 0; tries < 200; ++tries) {
        auto result = client.Get("/api/v1/alarms");
        if (result && result->status == 200) {
            alarms = json::parse(result->body)["alarms"];
            if (alarms.size() == count) return alarms;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return alarms;
}

// A station's yield over its last operations below the threshold, and a
// station gone quiet, are shown until acknowledged; each new alarm goes to
// the alarm command on its stdin.
TEST_P(LineViewTest, AlarmsAreShownUntilAcknowledgedAndHandedToTheCommand) {
    Record({"station-q", UtcSecondsAgo(30 * 60), {true}});
    const auto received = folder_ / "alarms.jsonl";
    ServeOptions options{location_, "127.0.0.1", 0, std::nullopt};
    options.view.alarmWindow = 4;  // station-a: 3 of its last 4 ok, 75 %
    options.alarmPeriod = std::chrono::milliseconds(50);
    options.alarmCommand = "cat >> '" + received.string() + "'";
    StartServerWith(std::move(options));
    const json alarms = WaitForAlarms(*client_, 2);
    ASSERT_EQ(alarms.size(), 2u) << alarms;
    std::map<std::string, json> byKind;
    for (const json& alarm : alarms) byKind[alarm["kind"]] = alarm;
    EXPECT_EQ(byKind["yield"]["station"], "station-a");
    EXPECT_EQ(byKind["yield"]["yield"], 75.0);
    EXPECT_EQ(byKind["quiet"]["station"], "station-q");
    EXPECT_GE(byKind["quiet"]["quietMinutes"].get<int>(), 29);

    // Only a request carrying the header may acknowledge: no other site's form can.
    const std::string path =
        "/api/v1/alarms/" + std::to_string(byKind["yield"]["id"].get<int64_t>()) + "/acknowledge";
    auto bare = client_->Post(path);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 405);
    auto acknowledged = client_->Post(path, {{kAcknowledgeHeader, "1"}}, "", "text/plain");
    ASSERT_TRUE(acknowledged);
    EXPECT_EQ(acknowledged->status, 200) << acknowledged->body;
    auto again = client_->Post(path, {{kAcknowledgeHeader, "1"}}, "", "text/plain");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 404);
    const json left = WaitForAlarms(*client_, 1);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["kind"], "quiet");

    StopServer();  // the command has run for both by the time the server is gone
    std::ifstream lines(received);
    std::string text((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"station\":\"station-a\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"kind\":\"quiet\""), std::string::npos) << text;
}

// A command that fails or hangs is logged, the hanging one killed after its
// time-out with whatever it started, and the API answers all the while.
// The page's texts: the browser's first language decides unless the page
// names one; Chinese are the catalogue's source texts, English its entries.
TEST_P(LineViewTest, ThePageTextsFollowAcceptLanguageOrTheSwitch) {
    ServeOptions options{location_, "127.0.0.1", 0, std::nullopt};
    options.english = [](std::string_view source) {
        return source == "实时" ? std::string("live") : std::string();
    };
    StartServerWith(std::move(options));
    struct Case {
        std::string query;
        std::string acceptLanguage;
        std::string language, live;
    };
    for (const Case& c : std::vector<Case>{{"", "zh-CN,zh;q=0.9,en;q=0.8", "zh", "实时"},
                                           {"", "en-US,en;q=0.9,zh;q=0.8", "en", "live"},
                                           {"", "", "en", "live"},
                                           {"?language=zh", "en-US", "zh", "实时"},
                                           {"?language=en", "zh-TW", "en", "live"}}) {
        auto [status, body] = Get("/api/v1/texts" + c.query, {{"Accept-Language", c.acceptLanguage}});
        ASSERT_EQ(status, 200) << c.query << c.acceptLanguage;
        EXPECT_EQ(body["language"], c.language) << c.acceptLanguage;
        EXPECT_EQ(body["texts"]["live"], c.live) << c.acceptLanguage;
        EXPECT_EQ(body["texts"]["title"], "产线一览");  // no English: the source text, never nothing
    }
    auto [status, body] = Get("/api/v1/texts?language=fr");
    EXPECT_EQ(status, 400);
}

// A name the page asks for that the catalogue lacks shows as the bare name,
// in English, on the Chinese page. The page names a text in t("name"),
// data-text and data-placeholder, and as a camel-case literal (a word's text).
TEST_P(LineViewTest, EveryTextThePageNamesIsServed) {
    StartServer();
    auto [status, body] = Get("/api/v1/texts?language=zh");
    ASSERT_EQ(status, 200);
    auto script = client_->Get("/line.js");
    auto page = client_->Get("/");
    ASSERT_TRUE(script && page);
    struct Source {
        std::string text;
        std::regex name;
    };
    std::set<std::string> named;
    for (const Source& source :
         {Source{script->body, std::regex(R"re(\bt\("(\w+)")re")},
          Source{script->body, std::regex(R"re("([a-z][a-z0-9]*[A-Z]\w*)")re")},
          Source{page->body, std::regex(R"re(data-(?:text|placeholder)="(\w+)")re")}}) {
        for (std::sregex_iterator m(source.text.begin(), source.text.end(), source.name), end; m != end; ++m)
            named.insert((*m)[1].str());
    }
    EXPECT_GT(named.size(), 40u) << "the patterns no longer find the page's texts";
    for (const std::string& name : named) EXPECT_TRUE(body["texts"].contains(name)) << name;
}

TEST(AlarmCommandTest, AFailingOrHangingCommandIsLoggedAndKilled) {
    struct Case {
        std::string command;
        std::string logged;
    };
    for (const Case& c : std::vector<Case>{{"cat > /dev/null; exit 3", "exited with status 3"},
                                           {"sleep 30 & sleep 30", "killed it"},
                                           {"exec 0<&-; sleep 0.05; exit 0", ""}}) {
        std::mutex mutex;
        std::vector<std::string> log;
        const auto started = std::chrono::steady_clock::now();
        {
            AlarmCommand command(c.command, std::chrono::milliseconds(300), [&](const std::string& line) {
                std::lock_guard lock(mutex);
                log.push_back(line);
            });
            command.Raise("{\"kind\":\"quiet\"}");
            command.Drain();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.command;
        if (c.logged.empty()) {
            EXPECT_TRUE(log.empty()) << c.command << ": " << (log.empty() ? "" : log.front());
        } else {
            ASSERT_EQ(log.size(), 1u) << c.command;
            EXPECT_NE(log.front().find(c.logged), std::string::npos) << log.front();
        }
    }
}

TEST_P(LineViewTest, AnEventStreamSlotIsFreedAsSoonAsItsClientLeaves) {
    StartServer();
    std::vector<int> streams;
    for (;;) {
        auto [fd, status] = OpenEventStream(server_->Port());
        ASSERT_GE(fd, 0);
        if (status != 200) {
            EXPECT_EQ(status, 503);
            close(fd);
            break;
        }
        streams.push_back(fd);
        ASSERT_LE(streams.size(), static_cast<std::size_t>(kMaxEventStreams))
            << "the server never refused an event stream";
    }
    for (int fd : streams) close(fd);
    // Within a second, not at the next heartbeat.
    const auto left = std::chrono::steady_clock::now();
    int status = 0;
    while (status != 200 && std::chrono::steady_clock::now() - left < std::chrono::seconds(3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto [fd, answered] = OpenEventStream(server_->Port());
        status = answered;
        if (fd >= 0) close(fd);
    }
    EXPECT_EQ(status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - left, std::chrono::milliseconds(1500));
}

INSTANTIATE_TEST_SUITE_P(Engines, LineViewTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const auto& info) {
                             return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
                         });

// The store going away and coming back, without restarting the server.
TEST(LineViewRestartTest, TheStoreConnectionIsRemadeAfterPostgresRestarts) {
    testing::PostgresTestServer server;
    if (!server.Uri()) GTEST_SKIP() << server.Why();
    std::string why;
    auto uri = testing::FreshDatabase(*server.Uri(), "restart", why);
    ASSERT_TRUE(uri) << why;
    const auto location = *store::ParseStoreLocation(*uri);
    {
        auto writer = ProductionStore::Open(location);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(RecordGang(*writer, {"station-a", UtcSecondsAgo(0), {true}}));
    }
    auto created = LineServer::Create({location, "127.0.0.1", 0, std::nullopt});
    ASSERT_TRUE(created) << created.error().message;
    auto& line = **created;
    ASSERT_TRUE(line.Bind());
    std::thread serving([&] { line.Run(); });
    httplib::Client client("127.0.0.1", line.Port());
    client.set_read_timeout(15, 0);
    auto before = client.Get("/api/v1/stations");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->status, 200);

    ASSERT_TRUE(server.Stop());
    auto away = client.Get("/api/v1/stations");
    ASSERT_TRUE(away);
    EXPECT_EQ(away->status, 503);
    EXPECT_FALSE(json::parse(away->body).value("error", std::string()).empty());

    ASSERT_TRUE(server.Start());
    auto back = client.Get("/api/v1/stations");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, 200) << back->body;
    line.Stop();
    serving.join();
}

// Every browser of a line reconnects at once after a restart: the kernel
// must hold all of their connections until the server takes them, or the
// ones it dropped wait a second or more to try again.
TEST(LineViewRestartTest, AWholeLinesBrowsersConnectingAtOnceAreAllHeld) {
    TempDirectory folder;
    const auto location = *store::ParseStoreLocation((folder / "production.db").string());
    ASSERT_TRUE(ProductionStore::Open(location));
    auto created = LineServer::Create({location, "127.0.0.1", 0, std::nullopt});
    ASSERT_TRUE(created) << created.error().message;
    auto& line = **created;
    ASSERT_TRUE(line.Bind());
    // Not serving yet: only the kernel's queue holds the connections.
    constexpr int kBrowsers = 100;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(line.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> browsers;
    for (int i = 0; i < kBrowsers; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        (void)connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        browsers.push_back({fd, POLLOUT, 0});
    }
    // A held connection is made at once; a dropped one never is, however long we wait.
    std::size_t held = 0;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         held < browsers.size() && std::chrono::steady_clock::now() < until;) {
        (void)poll(browsers.data(), browsers.size(), 100);
        held = static_cast<std::size_t>(std::count_if(browsers.begin(), browsers.end(), [](const pollfd& p) {
            int error = 0;
            socklen_t size = sizeof error;
            return (p.revents & POLLOUT) && getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                   error == 0;
        }));
    }
    EXPECT_EQ(held, browsers.size());
    for (const pollfd& p : browsers) close(p.fd);
}

TEST(LineViewRestartTest, AnSqliteStoreMovedAwayAndBackIsServedAgain) {
    TempDirectory folder;
    const auto path = folder / "production.db";
    const auto location = *store::ParseStoreLocation(path.string());
    {
        auto writer = ProductionStore::Open(location);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(RecordGang(*writer, {"station-a", UtcSecondsAgo(0), {true}}));
    }
    auto created = LineServer::Create({location, "127.0.0.1", 0, std::nullopt});
    ASSERT_TRUE(created) << created.error().message;
    auto& line = **created;
    ASSERT_TRUE(line.Bind());
    std::thread serving([&] { line.Run(); });
    httplib::Client client("127.0.0.1", line.Port());
    // Two answers at once take two connections; then the file goes away.
    std::thread other([&] { client.Get("/api/v1/series"); });
    EXPECT_EQ(client.Get("/api/v1/stations")->status, 200);
    other.join();
    std::filesystem::rename(path, folder / "aside.db");
    std::filesystem::remove(folder / "production.db-wal");
    std::filesystem::remove(folder / "production.db-shm");
    // A fresh connection finds no store; the server says so and goes on.
    auto bogus = client.Get("/api/v1/operations?before=1");
    ASSERT_TRUE(bogus);
    std::filesystem::rename(folder / "aside.db", path);
    auto back = client.Get("/api/v1/stations");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, 200) << back->body;
    line.Stop();
    serving.join();
}

// A store file replaced under the server's feet is the new one at once; a
// deleted one is unavailable until a file has its name again.
TEST(LineViewRestartTest, AnSqliteStoreReplacedOrDeletedIsNoticed) {
    TempDirectory folder;
    const auto path = folder / "A.db", other = folder / "C.db";
    for (const auto& [file, station] : {std::pair{path, "station-a"}, std::pair{other, "station-c"}}) {
        const auto location = *store::ParseStoreLocation(file.string());
        auto writer = ProductionStore::Open(location);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(RecordGang(*writer, {station, UtcSecondsAgo(0), {true}}));
        // Whole in its file, as a store copied or moved in one piece is.
        auto byHand = testing::OpenStoreDatabase(location);
        ASSERT_TRUE(byHand && (*byHand)->Query("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    auto created =
        LineServer::Create({*store::ParseStoreLocation(path.string()), "127.0.0.1", 0, std::nullopt});
    ASSERT_TRUE(created) << created.error().message;
    auto& line = **created;
    ASSERT_TRUE(line.Bind());
    std::thread serving([&] { line.Run(); });
    httplib::Client client("127.0.0.1", line.Port());
    client.set_read_timeout(10, 0);
    auto stationsNow = [&]() -> std::pair<int, std::string> {
        auto result = client.Get("/api/v1/stations");
        if (!result) return {0, ""};
        return {result->status, result->body};
    };
    auto [before, beforeBody] = stationsNow();
    EXPECT_EQ(before, 200);
    EXPECT_NE(beforeBody.find("station-a"), std::string::npos);

    auto [stream, streamStatus] = OpenEventStream(line.Port());
    ASSERT_EQ(streamStatus, 200);
    ReadUntil(stream, "retry:", std::chrono::seconds(2));

    std::filesystem::rename(other, path);  // mv C.db A.db
    auto [replaced, replacedBody] = stationsNow();
    EXPECT_EQ(replaced, 200);
    EXPECT_NE(replacedBody.find("station-c"), std::string::npos) << replacedBody;
    EXPECT_EQ(replacedBody.find("station-a"), std::string::npos) << replacedBody;
    // The open stream says so, then carries what the new file records.
    const std::string told = ReadUntil(stream, "event: replaced", std::chrono::seconds(3));
    EXPECT_NE(told.find("event: replaced"), std::string::npos) << told;
    {
        auto writer = ProductionStore::Open(*store::ParseStoreLocation(path.string()));
        ASSERT_TRUE(writer);
        ASSERT_TRUE(RecordGang(*writer, {"station-z", UtcSecondsAgo(0), {true}}));
    }
    const std::string carried = ReadUntil(stream, "station-z", std::chrono::seconds(3));
    EXPECT_NE(carried.find("station-z"), std::string::npos) << carried;
    close(stream);

    std::filesystem::remove(path);
    auto [gone, goneBody] = stationsNow();
    EXPECT_EQ(gone, 503);
    EXPECT_NE(goneBody.find("gone"), std::string::npos) << goneBody;
    line.Stop();
    serving.join();
}

// Slow and silent clients hold sockets, never the threads that answer:
// one sending a header byte now and then is hung up at its deadline
// however it keeps trickling, and an authenticated request is answered at once.
TEST(LineViewSlowClientsTest, TricklingAndSilentConnectionsDelayNoOne) {
    TempDirectory folder;
    const auto location = *store::ParseStoreLocation((folder / "production.db").string());
    {
        auto writer = ProductionStore::Open(location);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(RecordGang(*writer, {"station-a", UtcSecondsAgo(0), {true}}));
    }
    constexpr auto kDeadline = std::chrono::seconds(2);
    ServeOptions options{location, "127.0.0.1", 0, std::string(kToken)};
    options.requestDeadline = kDeadline;
    auto created = LineServer::Create(options);
    ASSERT_TRUE(created) << created.error().message;
    auto& line = **created;
    ASSERT_TRUE(line.Bind());
    std::thread serving([&] { line.Run(); });

    constexpr int kTricklers = 40, kSilent = 300;
    std::vector<int> tricklers, silent;
    for (int i = 0; i < kTricklers; ++i) tricklers.push_back(ConnectTo(line.Port()));
    for (int i = 0; i < kSilent; ++i) silent.push_back(ConnectTo(line.Port()));
    const auto started = std::chrono::steady_clock::now();
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        const std::string head = "GET /api/v1/stations HTTP/1.1\r\nX-Slow: ";
        for (std::size_t at = 0; trickling; ++at) {
            for (int fd : tricklers) SendText(fd, std::string(1, at < head.size() ? head[at] : 'a'));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });

    httplib::Client client("127.0.0.1", line.Port());
    client.set_read_timeout(5, 0);
    // Each answer comes before any slow client's deadline has passed: none
    // of them held a worker. (The first may wait while the silent
    // connections still pass through accept, longer under a sanitizer.)
    for (int round = 0; round < 3; ++round) {
        const auto asked = std::chrono::steady_clock::now();
        auto answer = client.Get("/api/v1/stations", {{"Authorization", std::string("Bearer ") + kToken}});
        ASSERT_TRUE(answer) << "round " << round;
        EXPECT_EQ(answer->status, 200);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, kDeadline) << "round " << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // Every trickler hung up soon after its deadline, for all it kept sending.
    int hungUp = 0;
    for (int fd : tricklers) {
        ReadUntil(fd, "never sent",
                  kDeadline + std::chrono::seconds(3) -
                      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            started));
        char byte;
        const ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno == ECONNRESET)) ++hungUp;
    }
    EXPECT_EQ(hungUp, kTricklers);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kDeadline + std::chrono::seconds(4));
    trickling = false;
    trickle.join();
    for (int fd : tricklers) close(fd);
    for (int fd : silent) close(fd);
    line.Stop();
    serving.join();
}
}  // namespace
}  // namespace tovrin::production::lineview

namespace tovrin::production::lineview {
namespace {

TEST(ServeOptionsTest, ListenAddressesAreReadOrRefusedWithTheReason) {
    struct Case {
        std::string text;
        std::optional<std::pair<std::string, int>> expected;
    };
    for (const Case& c : std::vector<Case>{{"8470", std::pair{std::string("127.0.0.1"), 8470}},
                                           {"0.0.0.0:80", std::pair{std::string("0.0.0.0"), 80}},
                                           {"[::1]:8470", std::pair{std::string("::1"), 8470}},
                                           {"localhost:0", std::pair{std::string("localhost"), 0}},
                                           {"host:", std::nullopt},
                                           {":8470", std::nullopt},
                                           {"host:70000", std::nullopt},
                                           {"host:-1", std::nullopt},
                                           {"host:84x", std::nullopt},
                                           {"[::1]8470", std::nullopt}}) {
        auto parsed = ParseListen(c.text);
        EXPECT_EQ(parsed.ok(), c.expected.has_value()) << c.text;
        if (parsed && c.expected) {
            EXPECT_EQ(*parsed, *c.expected) << c.text;
        }
        if (!parsed) {
            EXPECT_NE(parsed.error().message.find("--listen"), std::string::npos) << c.text;
        }
    }
}

TEST(ServeOptionsTest, ATokenFileGivesItsFirstLineOrARefusal) {
    testing::TempDirectory folder;
    struct Case {
        std::string content;
        std::optional<std::string> token;
        std::string reason;
    };
    for (const Case& c : std::vector<Case>{
             {"0123456789abcdef\n", "0123456789abcdef", ""},
             {"0123456789abcdefXYZ \r\nsecond line\n", "0123456789abcdefXYZ", ""},
             {"short\n", std::nullopt, "shorter than 16"},
             {"\n0123456789abcdef\n", std::nullopt, "shorter than 16"},
             {"0123456789 abcdef\n", std::nullopt, "space"},
             {"0123456789abcdef\xC3\xA9\n", std::nullopt, "not ASCII"},
             {std::string(5000, 'a'), std::nullopt, "larger than 4 KiB"},
         }) {
        const auto path = folder / "token";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        auto token = ReadTokenFile(path.string());
        EXPECT_EQ(token.ok(), c.token.has_value()) << c.content;
        if (token && c.token) {
            EXPECT_EQ(*token, *c.token);
        }
        if (!token) {
            EXPECT_NE(token.error().message.find(c.reason), std::string::npos) << token.error().message;
        }
    }
    EXPECT_FALSE(ReadTokenFile((folder / "missing").string()));
}

}  // namespace
}  // namespace tovrin::production::lineview

/*
 * Test helpers around PostgreSQL servers that external scripts start and stop. Each script run
 * fills a state folder: a uri file when a server is up, an unavailable file with the reason
 * otherwise, and bindir and cluster files that Stop and Start use to call pg_ctl directly. The
 * shared fixture server is only read from its folder. Private servers and replica pairs start
 * their own server in the constructor and stop it in the destructor; a failure is quiet, with the
 * reason left in Why(). FreshDatabase gives each test process a database of its own on a given
 * server.
 */
#include "tests/postgres/PostgresTestServer.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "production/store/PostgresDatabase.h"

namespace tovrin::testing {
namespace {

// Gives an empty string when the file is missing or empty, since getline then leaves line
// untouched.
std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Reads the state a postgres-server start left: the URI, or why there is none.
std::optional<std::string> UriIn(const std::filesystem::path& state, std::string& why) {
    // A uri file wins over an unavailable file if both exist.
    if (std::filesystem::exists(state / "uri")) return FirstLine(state / "uri");
    if (std::filesystem::exists(state / "unavailable"))
        why = "no PostgreSQL server for the tests: " + FirstLine(state / "unavailable");
    else
        why = "no PostgreSQL server for the tests: the fixture postgres_server_start did not run (" +
              state.string() + ")";
    return std::nullopt;
}

// The script and state paths are wrapped in single quotes for the shell and all output is
// discarded; callers only compare the std::system status with 0.
int Script(std::string_view verb, const std::filesystem::path& state,
           const char* script = TOVRIN_POSTGRES_SERVER_SCRIPT) {
    const std::string command =
        std::string("'") + script + "' " + std::string(verb) + " '" + state.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str());
}

// Folders sit beside the fixture's state folder. The pid keeps parallel test processes apart and
// the atomic serial keeps objects within one process apart, e.g. postgres-private-4242-0 then
// postgres-private-4242-1.
std::filesystem::path PrivateState(std::string_view kind) {
    static std::atomic<int> serial{0};
    return std::filesystem::path(TOVRIN_POSTGRES_FIXTURE_STATE).parent_path() /
           (std::string(kind) + std::to_string(::getpid()) + "-" + std::to_string(serial++));
}

}  // namespace

std::optional<std::string> PostgresTestServer::SharedUri(std::string& why) {
    return UriIn(TOVRIN_POSTGRES_FIXTURE_STATE, why);
}

// Nothing here throws: a failed start shows only as an empty Uri() with the reason in Why().
PostgresTestServer::PostgresTestServer() {
    state_ = PrivateState("postgres-private-");
    Script("start", state_);
    uri_ = UriIn(state_, why_);
}

PostgresTestServer::~PostgresTestServer() {
    Script("stop", state_);
}

bool PostgresTestServer::Stop() {
    const std::string bindir = FirstLine(state_ / "bindir"), cluster = FirstLine(state_ / "cluster");
    // When the tests run as root, pg_ctl is run as nobody, since PostgreSQL refuses to run under
    // root.
    const std::string as = ::getuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups -- " : "";
    const std::string command =
        as + "'" + bindir + "/pg_ctl' -D '" + cluster + "/data' -m immediate -w stop >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool PostgresTestServer::Start() {
    const std::string bindir = FirstLine(state_ / "bindir"), cluster = FirstLine(state_ / "cluster");
    const std::string as = ::getuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups -- " : "";
    // The restart listens on no TCP address, only on a Unix socket in the cluster folder; it waits
    // up to 60 seconds and turns fsync off.
    const std::string command =
        as + "'" + bindir + "/pg_ctl' -D '" + cluster + "/data' -l '" + cluster +
        "/server.log' -w -t 60 -o \"-c listen_addresses='' -c unix_socket_directories='" + cluster +
        "' -c fsync=off\" start >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

PostgresReplicaPair::PostgresReplicaPair() {
    state_ = PrivateState("postgres-replicas-");
    Script("start", state_, TOVRIN_POSTGRES_REPLICAS_SCRIPT);
    uri_ = UriIn(state_, why_);
}

PostgresReplicaPair::~PostgresReplicaPair() {
    Script("stop", state_, TOVRIN_POSTGRES_REPLICAS_SCRIPT);
}

bool PostgresReplicaPair::KillPrimary() {
    return Script("kill-primary", state_, TOVRIN_POSTGRES_REPLICAS_SCRIPT) == 0;
}

bool PostgresReplicaPair::Promote() {
    return Script("promote", state_, TOVRIN_POSTGRES_REPLICAS_SCRIPT) == 0;
}

std::optional<std::string> FreshDatabase(const std::string& serverUri, std::string_view name,
                                         std::string& why) {
    auto admin = production::store::OpenPostgresDatabase(serverUri, "test server", false);
    if (!admin) {
        why = admin.error().message;
        return std::nullopt;
    }
    // The pid suffix keeps test processes that share one server apart. The DROP clears a leftover
    // from an earlier process with the same pid, and its result is ignored.
    const std::string database = std::string(name) + "_" + std::to_string(::getpid());
    (void)(*admin)->Execute("DROP DATABASE IF EXISTS " + database);
    if (Status made = (*admin)->Execute("CREATE DATABASE " + database); !made) {
        why = made.error().message;
        return std::nullopt;
    }
    // The URI names the database in its path: replace "/postgres?".
    std::string uri = serverUri;
    const std::size_t at = uri.find("/postgres?");
    if (at == std::string::npos) {
        why = "unexpected server URI " + uri;
        return std::nullopt;
    }
    // 10 is the length of "/postgres?"; for name "orders" and pid 4242 the URI's path becomes
    // /orders_4242? and the query after it is kept.
    uri.replace(at, 10, "/" + database + "?");
    return uri;
}

}  // namespace tovrin::testing

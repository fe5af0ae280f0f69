#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::testing {

// A PostgreSQL server: the CTest fixture's shared one, or a private one a
// test may stop and start (the server going away mid-gang).
class PostgresTestServer {
public:
    // The fixture's server, or nullopt with the reason in why.
    static std::optional<std::string> SharedUri(std::string& why);

    // Starts a private server in its own folder; check Uri() before use.
    PostgresTestServer();
    ~PostgresTestServer();
    PostgresTestServer(const PostgresTestServer&) = delete;
    PostgresTestServer& operator=(const PostgresTestServer&) = delete;

    const std::optional<std::string>& Uri() const { return uri_; }
    const std::string& Why() const { return why_; }
    bool Stop();   // immediate shutdown, as a crashed server
    bool Start();  // the same cluster again

private:
    std::filesystem::path state_;
    std::optional<std::string> uri_;
    std::string why_;
};

// A primary with a synchronous standby, reached by one multi-host URI that
// takes the server accepting writes: for failover tests.
class PostgresReplicaPair {
public:
    PostgresReplicaPair();
    ~PostgresReplicaPair();
    PostgresReplicaPair(const PostgresReplicaPair&) = delete;
    PostgresReplicaPair& operator=(const PostgresReplicaPair&) = delete;

    const std::optional<std::string>& Uri() const { return uri_; }
    const std::string& Why() const { return why_; }
    bool KillPrimary();  // SIGKILL to its postmaster
    bool Promote();      // the standby takes writes

private:
    std::filesystem::path state_;
    std::optional<std::string> uri_;
    std::string why_;
};

// Creates a database of its own on the server at serverUri and returns its URI.
std::optional<std::string> FreshDatabase(const std::string& serverUri, std::string_view name,
                                         std::string& why);

}  // namespace tovrin::testing

#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/system/Result.h"
#include "production/store/ProductionStore.h"
#include "production/store/StoreLocation.h"

namespace tovrin::production::lineview {

// Read-only store connections for the server's threads: a store is not for
// several threads at once, so each question takes one of its own. A
// connection that failed is dropped, not returned, so the next question
// opens afresh: after the database restarted, or the file was replaced.
// An SQLite file is looked at before each question: once another file has
// taken its name, connections to the old one are dropped; while none has
// the name, questions are refused.
class StorePool {
public:
    explicit StorePool(store::StoreLocation location) : location_(std::move(location)) {}

    template <class T>
    Result<T> Ask(const std::function<Result<T>(store::ProductionStore&)>& question) {
        auto connection = Take();
        if (!connection) return connection.error();
        Result<T> answer = question(*connection->store);
        if (answer) Give(std::move(*connection));
        return answer;
    }

    // Opens one connection now, to refuse a store that cannot serve at all.
    Status Check();
    // Counts the times another file took the store's name: what a client
    // holds from before (row ids above all) means nothing in the new one.
    uint64_t Generation() const { return generation_; }

private:
    // Which file an SQLite store's name stood for; none for PostgreSQL.
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    struct Connection {
        std::unique_ptr<store::ProductionStore> store;
        std::optional<FileIdentity> file;
    };

    Result<std::optional<FileIdentity>> CurrentFile() const;
    Result<Connection> Take();
    void Give(Connection connection);

    store::StoreLocation location_;
    std::mutex mutex_;
    std::vector<Connection> idle_;
    std::optional<FileIdentity> current_;
    std::atomic<uint64_t> generation_{0};
};

}  // namespace tovrin::production::lineview

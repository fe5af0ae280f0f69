#include "production/lineview/StorePool.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tovrin::production::lineview {
namespace {
// Idle connections kept for the next questions. A burst of more questions
// at once opens more; those past this many are closed as they come back.
constexpr std::size_t kMaxIdle = 16;
// Opening races a rename only rarely; a few tries settle it.
constexpr int kOpenTries = 3;
}  // namespace

Status StorePool::Check() {
    auto connection = Take();
    if (!connection) return connection.error();
    Give(std::move(*connection));
    return Status::Ok();
}

Result<std::optional<StorePool::FileIdentity>> StorePool::CurrentFile() const {
    if (location_.engine != store::StoreLocation::Engine::Sqlite) return std::optional<FileIdentity>();
    struct stat status {};
    if (stat(location_.target.c_str(), &status) != 0) {
        if (errno == ENOENT) return Error{location_.display + ": the store file is gone (moved or deleted)"};
        return Error{location_.display + ": " + std::strerror(errno)};
    }
    return std::optional<FileIdentity>(FileIdentity{status.st_dev, status.st_ino});
}

Result<StorePool::Connection> StorePool::Take() {
    for (int attempt = 0; attempt < kOpenTries; ++attempt) {
        // While no file has the name, idle connections are kept: the same
        // file may come back (moved aside and back), and they still read it whole.
        auto before = CurrentFile();
        if (!before) return before.error();
        {
            std::lock_guard lock(mutex_);
            if (current_ && *before && *current_ != **before) ++generation_;
            if (*before) current_ = **before;
            // Connections to a file that no longer has the name serve nothing any more.
            std::erase_if(idle_, [&](const Connection& c) { return c.file != *before; });
            if (!idle_.empty()) {
                Connection connection = std::move(idle_.back());
                idle_.pop_back();
                return connection;
            }
        }
        auto opened = store::ProductionStore::Open(location_, store::ProductionStore::Access::ReadOnly);
        if (!opened) return opened.error();
        // The file opened is the one looked at only if the name still leads there.
        auto after = CurrentFile();
        if (after && *after == *before)
            return Connection{std::make_unique<store::ProductionStore>(std::move(*opened)), *before};
    }
    return Error{location_.display + ": the store file keeps being replaced; try again"};
}

void StorePool::Give(Connection connection) {
    std::lock_guard lock(mutex_);
    if (idle_.size() < kMaxIdle) idle_.push_back(std::move(connection));
}

}  // namespace tovrin::production::lineview

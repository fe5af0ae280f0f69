#include "production/AuditLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

#include "platform/text/HexText.h"
#include "production/RecordJson.h"

namespace tovrin::production {

using nlohmann::ordered_json;

std::string AuditLine(const OperationRecord& record) {
    ordered_json line = ordered_json::object();
    AddAuditFields(line, record);
    return JsonText(line) + "\n";
}

std::string StoreFailureLine(std::string_view store, std::string_view why,
                             const std::vector<OperationRecord>& unrecorded) {
    ordered_json records = ordered_json::array();
    for (const OperationRecord& r : unrecorded) {
        ordered_json item = {
            {"time", r.time},
            {"burner", r.burner},
            {"burnerId", r.burnerId ? ordered_json(text::HexDigitsOf(*r.burnerId, 8)) : ordered_json()},
            {"outcome", OutcomeOf(r)},
            {"blockId", r.blockId ? ordered_json(*r.blockId) : ordered_json()}};
        if (r.serialBlock) item["serialBlock"] = SerialBlockJson(*r.serialBlock);
        records.push_back(std::move(item));
    }
    // Who and what wrote it are those of the records it names.
    const OperationRecord first = unrecorded.empty() ? OperationRecord{} : unrecorded.front();
    const ordered_json line = {{"time", UtcTimestamp()},       {"host", first.host},
                               {"user", first.user},           {"version", first.version},
                               {"operation", "store-failure"}, {"store", std::string(store)},
                               {"message", std::string(why)},  {"unrecorded", records}};
    return JsonText(line) + "\n";
}

Result<AuditLog> AuditLog::Open(const std::filesystem::path& path) {
    // Non-blocking, so that a FIFO with no reader is refused at once instead
    // of holding the command before anything is sent.
    // Not through a symbolic link either, as the store: records would land
    // in whatever file the link was pointed at.
    UniqueFd fd(::open(path.c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0666));
    if (!fd) {
        if (errno == ENXIO)
            return Error{"cannot open the log " + path.string() + ": it is a FIFO with no reader"};
        if (errno == ELOOP)
            return Error{"cannot open the log " + path.string() +
                         ": it is a symbolic link; name the file it points to"};
        return Error{"cannot open the log " + path.string() + ": " + std::strerror(errno)};
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return Error{"cannot open the log " + path.string() + ": " + std::strerror(errno)};
    // Only a regular file can take back a line cut short.
    if (!S_ISREG(status.st_mode))
        return Error{"cannot open the log " + path.string() + ": it is not a regular file"};
    return AuditLog(path, std::move(fd));
}

Status AuditLog::Append(const OperationRecord& record) const {
    return AppendLine(AuditLine(record));
}

Status AuditLog::AppendLine(const std::string& line) const {
    // The lock keeps other writers out between the end we note and the end
    // of our line, so a line cut short can be taken back whole.
    // Another station holds it only for one line; one that holds it longer
    // is stuck, and must not stop this one without a word.
    const auto giveUp = std::chrono::steady_clock::now() + kAuditLockWait;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Error{"cannot lock the log " + path_.string() + ": " + std::strerror(errno)};
        if (std::chrono::steady_clock::now() >= giveUp)
            return Error{
                "cannot lock the log " + path_.string() + ": another process has held it for " +
                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kAuditLockWait).count()) +
                " s; the record was not written"};
        std::this_thread::sleep_for(kAuditLockRetry);
    }
    struct stat status {};
    const bool sized = ::fstat(fd_.get(), &status) == 0;
    std::size_t done = 0;
    int failure = 0;
    while (done < line.size()) {
        const ssize_t written = ::write(fd_.get(), line.data() + done, line.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failure = written < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    std::string outcome;
    if (failure != 0) {
        outcome = "cannot append to the log " + path_.string() + ": " + std::strerror(failure);
        // A part of a line would glue the next good record to it and lose
        // both to a JSON Lines reader: cut the file back to where it began.
        if (done > 0) {
            if (sized && ::ftruncate(fd_.get(), status.st_size) == 0)
                outcome += " (the part written was taken back)";
            else
                outcome += " (a part of the record stays in the log)";
        }
    }
    ::flock(fd_.get(), LOCK_UN);
    if (!outcome.empty()) return Error{outcome};
    return Status::Ok();
}

}  // namespace tovrin::production

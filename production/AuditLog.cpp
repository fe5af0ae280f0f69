#include "production/AuditLog.h"

#include <fcntl.h>
#include <pwd.h>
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

namespace tovrin::production {
namespace {

using nlohmann::ordered_json;

std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

template <class T, class F>
ordered_json OrNull(const std::optional<T>& value, F&& convert) {
    return value ? ordered_json(convert(*value)) : ordered_json();
}

}  // namespace

std::string AuditLine(const AuditRecord& r) {
    const auto hex4 = [](uint16_t v) { return Hex(v, 4); };
    ordered_json rolling;
    if (r.rollingCode) {
        ordered_json addresses = ordered_json::array();
        for (uint16_t a : r.rollingCode->addresses) addresses.push_back(Hex(a, 4));
        rolling = {{"start", Hex(r.rollingCode->start, 8)},
                   {"step", Hex(r.rollingCode->step, 8)},
                   {"addresses", addresses}};
    }
    ordered_json line = {{"time", r.time},
                         {"host", r.host},
                         {"user", r.user},
                         {"version", r.version},
                         {"operation", r.operation},
                         {"chip", r.chip},
                         {"source", OrNull(r.source, [](const std::string& s) { return s; })},
                         {"sourceSha256", OrNull(r.sourceSha256, [](const std::string& s) { return s; })},
                         {"imageBytes", r.imageBytes},
                         {"qvbChecksum", OrNull(r.qvbChecksum, hex4)},
                         {"romChecksum", OrNull(r.romChecksum, hex4)},
                         {"flags", Hex(r.flags, 2)},
                         {"rollingCode", rolling},
                         {"burner", r.burner},
                         {"burnerId", OrNull(r.burnerId, [](uint32_t id) { return Hex(id, 8); })},
                         {"firmware", OrNull(r.firmware, [](const std::string& s) { return s; })},
                         {"outcome", r.ok ? "ok" : "failed"},
                         {"message", r.message},
                         {"packets", r.packets},
                         {"resends", r.resends},
                         {"ms", r.ms}};
    if (r.verified) line["verified"] = *r.verified;
    if (r.serialBlock)
        line["serialBlock"] = {{"start", Hex(r.serialBlock->start, 8)},
                               {"count", r.serialBlock->count},
                               {"step", Hex(r.serialBlock->step, 8)}};
    // Texts from outside (a firmware string, a path) need not be UTF-8;
    // replacing bad bytes keeps the line valid JSON instead of losing it.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string StoreFailureLine(std::string_view store, std::string_view why,
                             const std::vector<UnrecordedOperation>& unrecorded) {
    ordered_json records = ordered_json::array();
    for (const UnrecordedOperation& u : unrecorded) {
        const AuditRecord& r = u.record;
        ordered_json item = {{"time", r.time},
                             {"burner", r.burner},
                             {"burnerId", OrNull(r.burnerId, [](uint32_t id) { return Hex(id, 8); })},
                             {"outcome", r.ok ? "ok" : "failed"},
                             {"blockId", OrNull(u.blockId, [](int64_t id) { return id; })}};
        if (r.serialBlock)
            item["serialBlock"] = {{"start", Hex(r.serialBlock->start, 8)},
                                   {"count", r.serialBlock->count},
                                   {"step", Hex(r.serialBlock->step, 8)}};
        records.push_back(std::move(item));
    }
    // Who and what wrote it are those of the records it names.
    const AuditRecord first = unrecorded.empty() ? AuditRecord{} : unrecorded.front().record;
    const ordered_json line = {{"time", UtcTimestamp()},       {"host", first.host},
                               {"user", first.user},           {"version", first.version},
                               {"operation", "store-failure"}, {"store", std::string(store)},
                               {"message", std::string(why)},  {"unrecorded", records}};
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string UtcTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {0};
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

std::string UserName() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_name;
    const char* user = std::getenv("USER");
    return user != nullptr ? user : std::to_string(::geteuid());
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

Status AuditLog::Append(const AuditRecord& record) const {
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

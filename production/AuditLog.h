#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"
#include "platform/system/UniqueFd.h"
#include "production/OperationRecord.h"

namespace tovrin::production {

// The record as one line of JSON, line feed included.
std::string AuditLine(const OperationRecord& record);

// The line that says a store lost records the log holds: operation
// "store-failure", the store, why, and each record's burner, outcome and
// block. A new operation word, so readers of downloads pass it by.
std::string StoreFailureLine(std::string_view store, std::string_view why,
                             const std::vector<OperationRecord>& unrecorded);

// How long an append waits for another process's lock on the log, and how
// often it tries again meanwhile.
inline constexpr std::chrono::milliseconds kAuditLockWait{3000};
inline constexpr std::chrono::milliseconds kAuditLockRetry{20};

// An append-only JSON Lines file. Each record goes out as a single write on
// an O_APPEND descriptor, so processes sharing the log never tear a line.
class AuditLog {
public:
    // Opens (creating) the log for appending; fails when it cannot be
    // written, so a command can refuse before it sends anything.
    static Result<AuditLog> Open(const std::filesystem::path& path);

    AuditLog(AuditLog&& other) noexcept = default;
    AuditLog& operator=(AuditLog&& other) noexcept = default;
    ~AuditLog() = default;

    // Safe to call from several threads at once.
    Status Append(const OperationRecord& record) const;
    // One whole line, as AuditLine or StoreFailureLine make it.
    Status AppendLine(const std::string& line) const;
    const std::filesystem::path& Path() const { return path_; }

private:
    AuditLog(std::filesystem::path path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
    std::filesystem::path path_;
    UniqueFd fd_;
};

}  // namespace tovrin::production

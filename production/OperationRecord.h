#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "production/SerialBlocks.h"

namespace tovrin::image {
struct ImageFacts;
}

namespace tovrin::production {

class GangMember;
struct BurnerOutcome;

// The job an operation ran under: its name, its identity (the digest of
// its bytes) and the work order it is for.
struct JobReference {
    std::string name;
    std::string sha256;
    std::string workOrder;
};

// The rolling code an image carries, as its header holds it.
struct RollingCodeRecord {
    uint32_t start = 0;
    uint32_t step = 0;
    std::vector<uint16_t> addresses;  // the selected count of them
};

// How an operation ended, as the log and the store write it.
inline constexpr std::string_view kOutcomeOk = "ok";
inline constexpr std::string_view kOutcomeFailed = "failed";
// The station stopped after the burner was started and before it answered:
// the chip may carry the block's codes.
inline constexpr std::string_view kOutcomeUnknown = "unknown";
constexpr std::string_view OutcomeWord(bool ok) {
    return ok ? kOutcomeOk : kOutcomeFailed;
}

// One burner, one operation: what was sent where, and how it ended. The
// same record goes to the audit log, the production store, tovrin-cli's
// JSON and the line view. The audit log's JSON keys are a promise to
// scripts; add keys, never rename them.
struct OperationRecord {
    int64_t id = 0;                  // the store's number for it; 0 until stored
    std::string station;             // where it ran, as the store names stations
    std::optional<int64_t> blockId;  // the store's number of serialBlock
    std::string time;                // UTC, ISO 8601
    std::string host;
    std::string user;
    std::string version;
    std::string operation;  // "download" or "checksum"
    std::string chip;
    std::optional<std::string> source;
    std::optional<std::string> sourceSha256;
    std::size_t imageBytes = 0;
    std::optional<uint16_t> qvbChecksum;
    std::optional<uint16_t> romChecksum;
    uint8_t flags = 0;
    std::optional<RollingCodeRecord> rollingCode;  // absent when the rolling code is off
    std::string burner;                            // the selector
    std::optional<uint32_t> burnerId;
    std::optional<std::string> firmware;
    bool ok = false;
    std::string message;
    std::size_t packets = 0;
    std::size_t resends = 0;
    int64_t ms = 0;
    // Only when the image was compared: a download with --verify-download,
    // a checksum read-back given the image's source.
    std::optional<bool> verified;
    std::optional<SerialBlock> serialBlock;  // its start, count and step
    std::optional<JobReference> job;         // absent when run without a job
    // Unique across stations (random, 128 bits), so a record delivered
    // twice is stored once; empty for records made before there was one.
    std::string recordId;
    // Journaled before the burner ran, and it never answered.
    bool outcomeUnknown = false;
};

// ok, failed or unknown.
constexpr std::string_view OutcomeOf(const OperationRecord& record) {
    return record.outcomeUnknown ? kOutcomeUnknown : OutcomeWord(record.ok);
}

// 32 hexadecimal digits from the kernel's random source; empty only when
// the kernel gives none.
std::string NewRecordId();

// The time as the log writes it: 2026-12-11T16:37:05Z.
std::string UtcTimestamp();
// This host's name and the user running us, for the record.
std::string HostName();
std::string UserName();

// What every record of one command shares.
struct OperationFacts {
    std::string operation;  // "download" or "checksum"
    std::string chip;       // as the catalogue names it (8-bit text)
    std::optional<std::string> source;
    std::optional<std::string> sourceSha256;
    std::optional<JobReference> job{};
    // The same for every member, so asked once rather than on each member's
    // thread as its download ends.
    std::string host = HostName();
    std::string user = UserName();
};

// The record of one member after its operation, with the facts of the image
// it was sent (or compared with); a checksum record without a source carries
// the checksums the burner read back instead.
OperationRecord MakeOperationRecord(const OperationFacts& facts, const GangMember& member,
                                    const image::ImageFacts& image, const std::optional<SerialBlock>& block);
// The same for a burner that is not a gang's member (the window's own).
OperationRecord MakeOperationRecord(const OperationFacts& facts, const std::string& burner,
                                    const BurnerOutcome& outcome, const image::ImageFacts& image,
                                    const std::optional<SerialBlock>& block);

}  // namespace tovrin::production

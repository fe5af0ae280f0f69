#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/Result.h"

namespace tovrin::production::job {

// What an engineer approved for the line: one document a station burns from
// and nothing else. Its identity is the SHA-256 of its bytes, and only the
// canonical form is accepted (sorted keys, no insignificant whitespace,
// binary parts in base64), so the digest of the file is the job's identity.
inline constexpr int kJobFormatVersion = 1;
inline constexpr std::size_t kMaxJobBytes = std::size_t{64} << 20;
inline constexpr std::string_view kJobFileExtension = ".tovjob";
// The namespace a job's SSH signature is made for (ssh-keygen -Y sign -n).
inline constexpr std::string_view kJobSignatureNamespace = "tovrin-job";

inline constexpr std::size_t kMaxJobNameLength = 64;
inline constexpr std::size_t kMaxJobTextLength = 200;   // work order, lot
inline constexpr std::size_t kMaxJobNoteLength = 4000;  // the free text
inline constexpr uint64_t kMaxJobQuantity = 1'000'000'000;

struct JobDocument {
    std::string name;  // how the store and the line name it
    std::string chip;
    // The complete image as a project file: header, option words and
    // checksums, so the flags, the pin test and the rolling code travel in it.
    std::vector<uint8_t> projectFile;
    std::vector<uint8_t> testPattern;   // empty when the chip has none
    std::vector<uint8_t> testPattern2;  // empty when the chip has none
    std::string serialSeries;           // where serial blocks come from
    uint32_t serialBlock = 0;           // rolling codes per burner; 0: none drawn
    bool verifyDownload = false;        // the checksums are read back after each download
    uint64_t quantity = 0;              // accepted chips the job may make
    std::string workOrder;
    std::string lot;
    std::string note;
    int64_t createdAt = 0;              // Unix seconds; the validity starts here
    std::optional<int64_t> validUntil;  // Unix seconds, inclusive; none: no end
};

// The canonical bytes of a job; the document must pass CheckJob.
std::string SerializeJob(const JobDocument& job);

// Field rules every job keeps (lengths, ranges, the name's characters); the
// error names the field.
Status CheckJob(const JobDocument& job);

// The document from its bytes: bounded, every field's type checked, no field
// missing or unknown, and the bytes exactly the canonical form.
Result<JobDocument> ParseJob(std::span<const uint8_t> bytes);

// Reads and parses a job file; the error names the file.
struct LoadedJob {
    JobDocument document;
    std::vector<uint8_t> bytes;
    std::string sha256;  // lower-case hexadecimal digest of bytes
};
Result<LoadedJob> LoadJobBytes(std::vector<uint8_t> bytes);
Result<LoadedJob> ReadJobFile(const std::string& path);

// Times as a job shows them: UTC, 2026-12-13T08:00:00Z.
std::string JobTimeText(int64_t unixSeconds);
// 2026-12-13T08:00:00Z, or a date 2026-12-13 meaning the end of that day.
Result<int64_t> ParseJobEndTime(std::string_view text);

}  // namespace tovrin::production::job

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/Result.h"
#include "production/AuditLog.h"

namespace tovrin::production {

// Rolling codes are 32-bit: no block may hand out a value past this.
inline constexpr uint64_t kLastRollingCode = 0xFFFFFFFFu;

// The last code of the block start, start + step, ... of count codes, or
// nothing when there is none (no codes, a step of 0) or it would pass the
// 32-bit end. Any 64-bit inputs, from a ledger or a row edited by hand,
// are safe: the product is never formed where it could overflow.
constexpr std::optional<uint32_t> LastCodeOf(uint64_t start, uint64_t count, uint64_t step) {
    if (count == 0 || step == 0 || start > kLastRollingCode) return std::nullopt;
    if (count - 1 > (kLastRollingCode - start) / step) return std::nullopt;
    return static_cast<uint32_t>(start + (count - 1) * step);
}

// Who asks for a block: the burner's selector and its identity, if known.
struct SerialBlockRequest {
    std::string burner;
    std::optional<uint32_t> burnerId;
};

// A block handed out: the burner counts start, start + step, ... for count chips.
struct SerialBlock {
    int64_t id = 0;  // the store's number for it
    std::string series;
    std::string burner;
    std::optional<uint32_t> burnerId;
    uint32_t start = 0;
    uint32_t count = 0;
    uint32_t step = 0;
    std::string time;
};

// Where a gang's serial blocks come from and where its records go: the
// production store. Members record from their own threads.
class ProductionRecorder {
public:
    virtual ~ProductionRecorder() = default;

    // One block of count codes per request, in one transaction, or none.
    // A series met for the first time starts at initial.
    virtual Result<std::vector<SerialBlock>> DrawBlocks(const std::vector<SerialBlockRequest>& requests,
                                                        uint32_t count, uint32_t step, uint32_t initial) = 0;
    // One burner's record. Its block becomes issued when the record says ok,
    // else void with the record's message. A recorder may keep records until
    // Flush, to write a whole gang's at once.
    virtual Status Record(const AuditRecord& record, const std::optional<SerialBlock>& block) = 0;
    virtual Status Flush() { return Status::Ok(); }
    // The store as messages may name it.
    virtual std::string Name() const = 0;
};

}  // namespace tovrin::production

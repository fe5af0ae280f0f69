#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/system/Result.h"
#include "production/OperationRecord.h"
#include "production/SerialBlocks.h"

namespace tovrin::production {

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
    virtual Status Record(const OperationRecord& record, const std::optional<SerialBlock>& block) = 0;
    virtual Status Flush() { return Status::Ok(); }
    // For a gang that draws no blocks: how many of `wanted` burners a job's
    // quantity still lets go ahead, held at once; every one without a job.
    // A job's DrawBlocks holds them with its blocks instead, and may hand
    // out fewer blocks than asked for.
    virtual Result<std::size_t> HoldChips(std::size_t wanted) { return wanted; }
    // Before the first packet goes to any of a gang's burners: the entries
    // that stand for their records if the station dies before the burners
    // answer, written together. An error means none may be programmed.
    virtual Status Begin(std::span<const OperationRecord> /*entries*/) { return Status::Ok(); }
    // True when records the store did not take are kept for a later
    // delivery, so a failed Flush has lost nothing.
    virtual bool KeepsUndelivered() const { return false; }
    // The store as messages may name it.
    virtual std::string Name() const = 0;
};

}  // namespace tovrin::production

#pragma once

#include <mutex>
#include <string>

#include "production/ProductionRecorder.h"
#include "production/store/ProductionStore.h"

namespace tovrin::production::store {

// A gang's serial blocks and records in one series of a production store,
// under one station's name.
class StoreRecorder final : public ProductionRecorder {
public:
    StoreRecorder(ProductionStore& store, std::string series, std::string station)
        : store_(store), series_(std::move(series)), station_(std::move(station)) {}

    Result<std::vector<SerialBlock>> DrawBlocks(const std::vector<SerialBlockRequest>& requests,
                                                uint32_t count, uint32_t step, uint32_t initial) override;
    // Kept until Flush: a gang's records go out in one transaction, so the
    // store adds one commit to a gang, not two a burner. A process that dies
    // before Flush loses them from the store (the audit log has them), and
    // its blocks stay reserved, never handed out again.
    Status Record(const OperationRecord& record, const std::optional<SerialBlock>& block) override;
    Status Flush() override;
    std::string Name() const override { return store_.Display(); }
    Result<std::size_t> HoldChips(std::size_t wanted) override;

    // Every draw from now on holds chips of this job's quantity, settled
    // with the gang's records at Flush: accepted ones used, the rest given back.
    void ForJob(std::string sha256) { jobSha256_ = std::move(sha256); }

private:
    ProductionStore& store_;
    std::string series_;
    std::string station_;
    // One connection serves every member's thread, one at a time.
    std::mutex mutex_;
    std::vector<OperationRecord> pending_;
    std::optional<std::string> jobSha256_;
    int64_t held_ = 0;  // chips of the job's quantity held since the last Flush
};

}  // namespace tovrin::production::store

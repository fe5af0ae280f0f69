/*
 * Buffers a gang's operation records under one mutex and writes them to the store in a single
 * RecordOutcomes call at Flush. Draws and quota holds go to the store at once. Once ForJob has set
 * a job, each drawn block and each chip granted by HoldChips adds to held_. Flush turns that count
 * into a quota settlement, with successful downloads counted as accepted.
 */
#include "production/store/StoreRecorder.h"

namespace tovrin::production::store {

Result<std::vector<SerialBlock>> StoreRecorder::DrawBlocks(const std::vector<SerialBlockRequest>& requests,
                                                           uint32_t count, uint32_t step, uint32_t initial) {
    DrawRequest request{series_, initial, count, step, station_, requests, jobSha256_};
    std::lock_guard lock(mutex_);
    auto drawn = store_.DrawBlocks(request);
    // Each drawn block counts as one held chip, and only while a job is set.
    if (drawn && jobSha256_) held_ += static_cast<int64_t>(drawn->size());
    return drawn;
}

Result<std::size_t> StoreRecorder::HoldChips(std::size_t wanted) {
    // With no job, or nothing wanted, the full request is granted without asking the store.
    if (!jobSha256_ || wanted == 0) return wanted;
    std::lock_guard lock(mutex_);
    auto held = store_.HoldQuota(*jobSha256_, static_cast<int64_t>(wanted));
    if (!held) return held.error();
    held_ += *held;
    return static_cast<std::size_t>(*held);
}

Status StoreRecorder::Record(const OperationRecord& record, const std::optional<SerialBlock>& block) {
    OperationRecord stored = record;
    stored.station = station_;
    stored.blockId = block ? std::optional<int64_t>(block->id) : std::nullopt;
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(stored));
    return Status::Ok();
}

Status StoreRecorder::Flush() {
    std::lock_guard lock(mutex_);
    std::optional<QuotaSettlement> quota;
    if (jobSha256_ && held_ > 0) {
        // Only a burner that was sent the image can have ended ok.
        int64_t accepted = 0;
        // Only records that are both ok and a "download" count as accepted. Everything else held
        // goes back in the settlement.
        for (const OperationRecord& r : pending_) accepted += r.ok && r.operation == "download" ? 1 : 0;
        quota = QuotaSettlement{*jobSha256_, held_, accepted};
    }
    Status written = store_.RecordOutcomes(pending_, quota);
    // pending_ and held_ are reset whatever RecordOutcomes returns, so records from a failed write
    // are not sent again at the next Flush.
    pending_.clear();
    held_ = 0;
    return written;
}

}  // namespace tovrin::production::store

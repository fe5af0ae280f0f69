#include "production/store/StoreRecorder.h"

namespace tovrin::production::store {

Result<std::vector<SerialBlock>> StoreRecorder::DrawBlocks(const std::vector<SerialBlockRequest>& requests,
                                                           uint32_t count, uint32_t step, uint32_t initial) {
    const DrawRequest request{series_, initial, count, step, station_, requests};
    std::lock_guard lock(mutex_);
    return store_.DrawBlocks(request);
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
    Status written = store_.RecordOutcomes(pending_);
    pending_.clear();
    return written;
}

}  // namespace tovrin::production::store

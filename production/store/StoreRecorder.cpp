#include "production/store/StoreRecorder.h"

namespace tovrin::production::store {

Result<std::vector<SerialBlock>> StoreRecorder::DrawBlocks(const std::vector<SerialBlockRequest>& requests,
                                                           uint32_t count, uint32_t step, uint32_t initial) {
    DrawRequest request{series_, initial, count, step, station_, {}};
    for (const SerialBlockRequest& burner : requests)
        request.burners.push_back({burner.burner, burner.burnerId});
    std::lock_guard lock(mutex_);
    auto drawn = store_.DrawBlocks(request);
    if (!drawn) return drawn.error();
    std::vector<SerialBlock> blocks;
    for (const StoredBlock& b : *drawn)
        blocks.push_back({b.id, b.series, b.burner, b.burnerId, b.start, b.count, b.step, b.time});
    return blocks;
}

Status StoreRecorder::Record(const AuditRecord& record, const std::optional<SerialBlock>& block) {
    std::lock_guard lock(mutex_);
    pending_.push_back({record, block ? std::optional<int64_t>(block->id) : std::nullopt});
    return Status::Ok();
}

Status StoreRecorder::Flush() {
    std::lock_guard lock(mutex_);
    Status written = store_.RecordOutcomes(pending_, station_);
    pending_.clear();
    return written;
}

}  // namespace tovrin::production::store

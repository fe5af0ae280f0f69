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
    // The block's state first: a record that could not be written still
    // leaves the block saying whether its burner took it.
    Status state = Status::Ok();
    if (block) state = record.ok ? store_.MarkIssued(block->id) : store_.MarkVoid(block->id, record.message);
    auto recorded =
        store_.RecordOperation(record, station_, block ? std::optional<int64_t>(block->id) : std::nullopt);
    if (!state) return state;
    if (!recorded) return recorded.error();
    return Status::Ok();
}

}  // namespace tovrin::production::store

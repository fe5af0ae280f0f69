#include "production/lineview/StorePool.h"

namespace tovrin::production::lineview {
namespace {
// More idle connections than the server has threads are never needed.
constexpr std::size_t kMaxIdle = 16;
}  // namespace

Status StorePool::Check() {
    auto store = Take();
    if (!store) return store.error();
    Give(std::move(*store));
    return Status::Ok();
}

Result<std::unique_ptr<store::ProductionStore>> StorePool::Take() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto store = std::move(idle_.back());
            idle_.pop_back();
            return store;
        }
    }
    auto opened = store::ProductionStore::Open(location_, store::ProductionStore::Access::ReadOnly);
    if (!opened) return opened.error();
    return std::make_unique<store::ProductionStore>(std::move(*opened));
}

void StorePool::Give(std::unique_ptr<store::ProductionStore> store) {
    std::lock_guard lock(mutex_);
    if (idle_.size() < kMaxIdle) idle_.push_back(std::move(store));
}

}  // namespace tovrin::production::lineview

#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/system/Result.h"
#include "production/store/ProductionStore.h"
#include "production/store/StoreLocation.h"

namespace tovrin::production::lineview {

// Read-only store connections for the server's threads: a store is not for
// several threads at once, so each question takes one of its own. A
// connection that failed is dropped, not returned, so the next question
// opens afresh: after the database restarted, or the file was replaced.
class StorePool {
public:
    explicit StorePool(store::StoreLocation location) : location_(std::move(location)) {}

    template <class T>
    Result<T> Ask(const std::function<Result<T>(store::ProductionStore&)>& question) {
        auto store = Take();
        if (!store) return store.error();
        Result<T> answer = question(**store);
        if (answer) Give(std::move(*store));
        return answer;
    }

    // Opens one connection now, to refuse a store that cannot serve at all.
    Status Check();
    const store::StoreLocation& Location() const { return location_; }

private:
    Result<std::unique_ptr<store::ProductionStore>> Take();
    void Give(std::unique_ptr<store::ProductionStore> store);

    store::StoreLocation location_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<store::ProductionStore>> idle_;
};

}  // namespace tovrin::production::lineview

#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/system/Result.h"

namespace tovrin::production::journal {

// Writes that arrive together, from the members of one gang, share one
// synced commit: a sync costs the same for one row as for eight. Each
// writer still returns only once the commit holding its item is done, so
// nothing is acknowledged before it is on disk.
template <typename Item>
class GroupCommit {
public:
    // Writes a batch in one transaction; its result is every writer's.
    using CommitBatch = std::function<Status(std::span<const Item>)>;

    explicit GroupCommit(CommitBatch commit) : commit_(std::move(commit)) {}

    Status Write(Item item) {
        std::vector<Item> one;
        one.push_back(std::move(item));
        return Write(std::move(one));
    }

    // Items that must be on disk together: they share one commit.
    Status Write(std::vector<Item> items) {
        std::unique_lock lock(mutex_);
        for (Item& item : items) pending_.push_back(std::move(item));
        const std::shared_ptr<Outcome> mine = open_;
        while (!mine->status) {
            if (committing_) {
                done_.wait(lock);
                continue;
            }
            // This writer commits what has gathered, its own item included;
            // items that arrive meanwhile wait for the next commit.
            committing_ = true;
            std::vector<Item> batch = std::exchange(pending_, {});
            const std::shared_ptr<Outcome> taken = std::exchange(open_, std::make_shared<Outcome>());
            lock.unlock();
            Status status = commit_(std::span<const Item>(batch));
            lock.lock();
            taken->status = std::move(status);
            committing_ = false;
            done_.notify_all();
        }
        return *mine->status;
    }

private:
    struct Outcome {
        std::optional<Status> status;
    };

    CommitBatch commit_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool committing_ = false;
    std::vector<Item> pending_;
    std::shared_ptr<Outcome> open_ = std::make_shared<Outcome>();
};

}  // namespace tovrin::production::journal

// Writers of one gang share syncs, and none hears "written" before the
// commit holding its own item is done.
#include "production/journal/GroupCommit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace tovrin::production::journal {
namespace {

// Writer 0's commit is held open until every writer has started, and then it fails. The other
// writers, arriving meanwhile, must queue into later batches that succeed, and each Write must
// return its own batch's result.
TEST(GroupCommitTest, WritersArrivingDuringACommitShareTheNextAndEachHearsItsOwnOutcome) {
    constexpr int kWriters = 8;
    std::mutex batchesMutex;
    std::vector<std::vector<int>> batches;
    std::atomic<int> started = 0;
    GroupCommit<int> commits([&](std::span<const int> items) -> Status {
        bool first = false;
        {
            std::lock_guard lock(batchesMutex);
            first = batches.empty();
            batches.emplace_back(items.begin(), items.end());
        }
        // Only the first batch is delayed and fails; every later batch commits at once.
        if (!first) return Status::Ok();
        // Hold the first commit until the others are queued behind it; it fails.
        while (started < kWriters) std::this_thread::yield();
        // The pause gives the started writers time to reach Write and queue behind the held
        // commit.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return Error{"disk full"};
    });

    std::vector<Status> heard(kWriters);
    std::vector<std::thread> writers;
    writers.emplace_back([&] {
        ++started;
        heard[0] = commits.Write(0);
    });
    while (batches.empty()) std::this_thread::yield();
    // The other writers start only once the first commit is under way, so none of them can join
    // writer 0's batch.
    for (int i = 1; i < kWriters; ++i)
        writers.emplace_back([&, i] {
            ++started;
            heard[i] = commits.Write(i);
        });
    for (std::thread& t : writers) t.join();

    ASSERT_FALSE(heard[0]);
    EXPECT_EQ(heard[0].error().message, "disk full");
    for (int i = 1; i < kWriters; ++i) EXPECT_TRUE(heard[i]) << i;
    ASSERT_GE(batches.size(), 2u);
    // Fewer batches than writers means at least two writes shared one commit.
    EXPECT_LT(batches.size(), static_cast<std::size_t>(kWriters)) << "no writes were shared";
    EXPECT_EQ(batches.front(), std::vector<int>{0});
    std::multiset<int> written;
    for (const auto& batch : batches) written.insert(batch.begin(), batch.end());
    EXPECT_EQ(written, (std::multiset<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
}  // namespace tovrin::production::journal

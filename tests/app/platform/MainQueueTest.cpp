// The main queue: closures from any thread run in order on the main thread's step, and a
// closure that posts again waits for the next step.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/platform/MainQueue.h"
#include "foundation/KFStepClock.h"

namespace {

TEST(MainQueueTest, ClosuresFromWorkersRunInOrderOnTheStep) {
    MainQueue queue;
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            queue.post([&order, i] { order.push_back(i); });
        }
    });
    worker.join();
    EXPECT_TRUE(order.empty()) << "nothing runs before the step";
    queue.update(1.0f / 60.0f);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    EXPECT_EQ(0u, queue.pendingCount());
}

TEST(MainQueueTest, ClosurePostedWhileRunningWaitsForTheNextStep) {
    MainQueue queue;
    int runs = 0;
    queue.post([&] {
        ++runs;
        queue.post([&] { ++runs; });
    });
    EXPECT_EQ(1u, queue.runPending());
    EXPECT_EQ(1, runs);
    EXPECT_EQ(1u, queue.runPending());
    EXPECT_EQ(2, runs);
}

TEST(MainQueueTest, SharedQueueRunsWithTheUpdateStep) {
    bool ran = false;
    MainQueue::sharedQueue()->post([&] { ran = true; });
    KFStepClock::sharedClock()->step(1.0f / 60.0f);
    EXPECT_TRUE(ran);
}

} // namespace

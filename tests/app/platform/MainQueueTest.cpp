// The main queue: closures from any thread run in order on the main thread's step, and a
// closure that posts again waits for the next step.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "app/platform/MainQueue.h"
#include "foundation/KFStepClock.h"
#include "foundation/KFUpdateLoop.h"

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

// The update loop's list has no lock: a worker that asks for the queue first must not be the
// one to put it on the loop (that raced the main thread's own adds and corrupted the heap).
TEST(MainQueueTest, OnlyTheMainThreadPutsTheQueueOnAnUpdateLoop) {
    MainQueue queue;
    KFUpdateLoop loop;
    bool joinedOnWorker = true;
    std::thread worker([&] { joinedOnWorker = queue.joinUpdateLoop(&loop); });
    worker.join();
    EXPECT_FALSE(joinedOnWorker);
    EXPECT_EQ(0u, loop.updatableObjectCount());
    EXPECT_TRUE(queue.joinUpdateLoop(&loop));
    EXPECT_TRUE(queue.joinUpdateLoop(&loop));
    EXPECT_EQ(1u, loop.updatableObjectCount()) << "joined once";
    loop.removeUpdatableObject(&queue);
}

// The shared queue asked for on a worker is the main thread's, already stepped.
TEST(MainQueueTest, TheSharedQueueAskedForOnAWorkerRunsWithTheStep) {
    MainQueue* fromMain = MainQueue::sharedQueue();
    MainQueue* fromWorker = nullptr;
    bool ran = false;
    std::thread worker([&] {
        fromWorker = MainQueue::sharedQueue();
        fromWorker->post([&] { ran = true; });
    });
    worker.join();
    EXPECT_EQ(fromMain, fromWorker);
    KFStepClock::sharedClock()->step(1.0f / 60.0f);
    EXPECT_TRUE(ran);
}

} // namespace

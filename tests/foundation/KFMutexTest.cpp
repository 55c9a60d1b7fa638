/*
 * Checks the engine mutex across threads: recursive locking, exclusion under contention, the
 * choice of core and the locking helper. Where a faulty lock would block for ever, the locking
 * runs on a worker while the test thread waits up to five seconds for an atomic flag. A worker
 * that times out is detached before the test fails, because destroying a std::thread that is still
 * joinable ends the process.
 */
#include "foundation/KFMutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/KFMutexCore_CPP11.h"
#include "support/RuntimeTestSupport.h"

namespace {

class KFMutexTest : public RuntimeTest {};

TEST_F(KFMutexTest, DescriptionIsTheNameFollowedByTheAddress) {
    KFMutex mutex("KFFileSystemMutex", true);
    KFString expected = KFString::stringWithFormat("KFFileSystemMutex(%p)", (void*)&mutex);
    EXPECT_EQ(describe(mutex), textOf(expected));
    EXPECT_EQ(textOf(mutex.name()), "KFFileSystemMutex");
}

TEST_F(KFMutexTest, RecursiveMutexIsTakenTwiceByOneThreadAndFreedByTwoUnlocks) {
    KFMutex mutex("recursive", true);
    std::atomic<bool> nested{false};
    // On a worker, so that a lock that is not recursive shows as a timeout, not a hung test.
    std::thread owner([&] {
        mutex.lock();
        mutex.lock();
        nested = true;
        mutex.unlock();
        mutex.unlock();
    });
    bool finished = waitUntil([&] { return nested.load(); }, 5.0);
    if (!finished) {
        owner.detach();
        FAIL() << "a second lock by the owning thread blocked";
    }
    // nested is set before the unlocks, so only the join guarantees that both have run.
    owner.join();
    // Fully released: another thread takes it at once.
    std::atomic<bool> taken{false};
    std::thread other([&] {
        mutex.lock();
        taken = true;
        mutex.unlock();
    });
    other.join();
    EXPECT_TRUE(taken);
}

TEST_F(KFMutexTest, MutexKeepsCountersExactUnderContention) {
    for (bool recursive : {false, true}) {
        KFMutex mutex("counter", recursive);
        // A plain long, so nothing but the mutex keeps the increments apart: 4 threads times 20000
        // rounds must give exactly 80000.
        long counter = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 20000; ++i) {
                    mutex.lock();
                    ++counter;
                    mutex.unlock();
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(counter, 80000) << "recursive " << recursive;
    }
}

TEST_F(KFMutexTest, MakeMutexCoreChoosesTheStandardCoreWithTheAskedKind) {
    // The owner is not recursive, yet the core is asked for both ways: its kind follows the
    // argument, not the owner.
    KFMutex owner("owner", false);
    for (bool recursive : {false, true}) {
        KFMutexCore* core = makeMutexCore(&owner, recursive);
        KFMutexCore_CPP11* standard = dynamic_cast<KFMutexCore_CPP11*>(core);
        // Stops the test before a null pointer is used, should the core be of another class.
        ASSERT_NE(standard, nullptr);
        EXPECT_EQ(standard->isRecursive(), recursive);
        EXPECT_EQ(core->owner(), &owner);
        // The caller owns the core it gets and has to release it.
        core->release();
    }
}

TEST_F(KFMutexTest, WithLockReturnsTheWorkResultAndReleasesTheLock) {
    KFMutex mutex("plain", false);
    int value = withLock(mutex, [] { return 42; });
    EXPECT_EQ(value, 42);
    // A plain mutex left locked would block this second use for ever.
    std::atomic<bool> done{false};
    // This callable returns nothing, so the helper has to work for void as well as for a value.
    std::thread other([&] { withLock(mutex, [&] { done = true; }); });
    bool finished = waitUntil([&] { return done.load(); }, 5.0);
    if (!finished) {
        other.detach();
        FAIL() << "the lock was still held";
    }
    other.join();
}

} // namespace

/*
 * Checks the life of a thread object: starting, running under its name, finishing, and staying in
 * a process-wide registry until it is reaped. A recording thread notes what it sees in its run and
 * can be held at a gate, which lets a test act while the run is surely in progress. Finishing and
 * being reaped are separate steps, as a finished thread stays registered until another start or an
 * explicit reap. The last test ends a whole process with a worker still using that registry.
 */
#include "foundation/KFThread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "support/RuntimeTestSupport.h"

namespace {

class KFThreadTest : public RuntimeTest {};

// Records what its run saw; optionally held at a gate until the test lets it end.
class RecordingThread : public KFThread {
public:
    // Both pointers are optional and not owned; the gate and the flag must outlive the thread
    // object.
    explicit RecordingThread(Gate* gate = nullptr, bool* destroyed = nullptr)
        : mGate(gate), mDestroyed(destroyed) {}

    // The observations are recorded before the gate is entered, so a test that sees the gate
    // entered knows that they have been made.
    void run() override {
        char name[32] = {0};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        mOSName = name;
        mRanOnMainThread = isMainThread();
        mRuns.fetch_add(1);
        if (mGate) {
            mGate->pass();
        }
    }

    ~RecordingThread() override {
        if (mDestroyed) {
            *mDestroyed = true;
        }
    }

    std::atomic<int> mRuns{0};
    // Starts as true so that a run that never happened cannot pass for one off the main thread.
    std::atomic<bool> mRanOnMainThread{true};
    // Not atomic, so tests read it only after the run has ended.
    std::string mOSName;

private:
    Gate* mGate;
    bool* mDestroyed;
};

bool waitForEnd(KFThread& thread) {
    return waitUntil([&] { return !thread.isRunning(); });
}

TEST_F(KFThreadTest, StartingTwiceBeforeItFinishesRunsOneThread) {
    Gate gate;
    RecordingThread* thread = new RecordingThread(&gate);
    EXPECT_TRUE(thread->start());
    // Waiting for the gate proves that the first run is under way, so the second start meets a
    // running thread and must return false.
    ASSERT_TRUE(waitUntil([&] { return gate.entered(); }));
    EXPECT_FALSE(thread->start());
    gate.open();
    ASSERT_TRUE(waitForEnd(*thread));
    EXPECT_EQ(thread->mRuns.load(), 1);
    thread->release();
}

TEST_F(KFThreadTest, IsMainThreadOnlyOnTheThreadThatLoadedTheProgram) {
    EXPECT_TRUE(isMainThread());
    RecordingThread* thread = new RecordingThread();
    thread->start();
    ASSERT_TRUE(waitForEnd(*thread));
    EXPECT_EQ(thread->mRuns.load(), 1);
    EXPECT_FALSE(thread->mRanOnMainThread.load());
    thread->release();
}

TEST_F(KFThreadTest, WorkerCarriesTheThreadNameAndDescribesWithItsAddress) {
    RecordingThread* thread = new RecordingThread();
    EXPECT_EQ(textOf(thread->name()), "kvxThread");
    EXPECT_EQ(describe(*thread), textOf(KFString::stringWithFormat("kvxThread(%p)", (void*)thread)));
    thread->start();
    ASSERT_TRUE(waitForEnd(*thread));
    EXPECT_EQ(thread->mOSName, "kvxThread");
    thread->release();
}

TEST_F(KFThreadTest, FinishedThreadLeavesTheRegistryAtTheNextStartOfAnyThread) {
    RecordingThread* first = new RecordingThread();
    RecordingThread* second = new RecordingThread();
    first->start();
    // The end of the run is awaited first, so that the second start finds a thread ready to be
    // reaped.
    ASSERT_TRUE(waitForEnd(*first));
    // Finished but not reaped: nothing has started since.
    EXPECT_TRUE(first->isRegistered());
    second->start();
    EXPECT_FALSE(first->isRegistered());
    ASSERT_TRUE(waitForEnd(*second));
    // Reaped, it may be started again.
    EXPECT_TRUE(first->start());
    ASSERT_TRUE(waitForEnd(*first));
    EXPECT_EQ(first->mRuns.load(), 2);
    first->release();
    second->release();
}

TEST_F(KFThreadTest, RegistryKeepsAReleasedThreadAliveUntilItIsReaped) {
    Gate gate;
    bool destroyed = false;
    RecordingThread* thread = new RecordingThread(&gate, &destroyed);
    thread->start();
    // Drops the test's reference while the run is held, which leaves the registry to keep the
    // object alive. The pointer must not be used after this.
    thread->release();
    ASSERT_TRUE(waitUntil([&] { return gate.entered(); }));
    EXPECT_FALSE(destroyed);
    gate.open();
    // The run ends some time after the gate opens, so one reap could come too early; reaping is
    // repeated until the destructor sets the flag.
    ASSERT_TRUE(waitUntil([&] {
        KFThread::reapThreads();
        return destroyed;
    }));
}

// Keeps using the process-wide thread state until the process ends around it.
class BusyThread : public KFThread {
public:
    void run() override {
        for (;;) {
            KFThread::registeredThreadCount();
            // Set after a registry call, so a test that sees it knows the worker has already used
            // the shared state.
            mBusy.store(true);
            std::this_thread::yield();
        }
    }
    std::atomic<bool> mBusy{false};
};

TEST(KFThreadExitTest, WorkerStillRunningAtExitFindsTheProcessWideStateIntact) {
    // This style runs the statement in a newly started copy of the test program instead of a bare
    // fork, which matters because other threads may exist here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A crash during static destruction would end the child by a signal or another code and fail
    // the check for exit code 0.
    EXPECT_EXIT(
        {
            BusyThread* thread = new BusyThread();
            thread->start();
            waitUntil([&] { return thread->mBusy.load(); });
            // Static destruction runs while the worker still takes the registry lock.
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

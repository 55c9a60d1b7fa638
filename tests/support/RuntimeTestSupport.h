#pragma once
// Helpers for the tests of threads, tasks, timers and messages: a bounded wait for another
// thread (never for a timer: time in these tests is stepped by hand), a gate that holds a
// worker until the test opens it, and a fixture that settles the process-wide runtime state
// before and after each test so that its leak check counts only what the test made.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/KFMessageDispatcher.h"
#include "foundation/KFStepClock.h"
#include "foundation/KFTask.h"
#include "foundation/KFThread.h"
#include "foundation/KFTimer.h"
#include "foundation/KFTimerDelegate.h"
#include "foundation/KFUpdateLoop.h"
#include "support/ContainerTestSupport.h"

// Spins (yielding) until the condition holds; false when another thread failed to get there
// within the bound, which only a hung or broken worker reaches.
template <typename Condition> bool waitUntil(Condition condition, double seconds = 10.0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Holds whoever calls pass until open is called; entered tells that someone is waiting.
class Gate {
public:
    void pass() {
        mEntered.store(true, std::memory_order_release);
        while (!mOpen.load(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
    }
    void open() { mOpen.store(true, std::memory_order_release); }
    bool entered() const { return mEntered.load(std::memory_order_acquire); }

private:
    std::atomic<bool> mOpen{false};
    std::atomic<bool> mEntered{false};
};

// Whether `operation`, started on a second thread while `holder` sits inside a locked call on
// a first thread (held there by the gate), waited for the holder: the operation is under the
// same lock. An unlocked operation finishes well inside the window and is caught.
template <typename Holder, typename Operation>
bool operationWaitsForLock(Gate& gate, Holder holder, Operation operation) {
    std::thread holding(holder);
    if (!waitUntil([&] { return gate.entered(); })) {
        gate.open();
        holding.join();
        return false;
    }
    std::atomic<bool> done{false};
    std::thread contending([&] {
        operation();
        done.store(true, std::memory_order_release);
    });
    bool finishedWhileHeld = waitUntil([&] { return done.load(std::memory_order_acquire); }, 0.03);
    gate.open();
    holding.join();
    contending.join();
    return !finishedWhileHeld;
}

// An element whose description stops at the gate: a container's description holds the
// container's lock while it asks for its elements' descriptions.
class GatedObject : public KFObject {
public:
    explicit GatedObject(Gate* gate) : mGate(gate) {}
    KFString description() const override {
        mGate->pass();
        return "gated";
    }

private:
    Gate* mGate;
};

namespace runtime_test_detail {

class WarmTask : public KFTask {
public:
    void run() override { finish(true); }
};

class WarmDelegate : public KFTimerDelegate {
public:
    void timerFired(KFTimer*) override {}
};

class WarmUpdatable : public KFUpdatableObject {
public:
    void update(float) override {}
};

// Gives back the references that finished workers still hold and drops finished threads.
inline bool settleWorkers() {
    bool settled = waitUntil([] {
        KFTask::updateTasks(0.0f);
        KFThread::reapThreads();
        return KFTask::workerCount() == 0 && KFThread::registeredThreadCount() == 0;
    });
    return settled;
}

// The process-wide sets and tables keep their storage once used; using each once before
// the first baseline keeps that storage out of every test's count.
inline void warmRuntime() {
    static bool warmed = false;
    if (warmed) {
        return;
    }
    warmed = true;
    WarmDelegate delegate;
    KFTimer* timer = KFTimer::scheduledTimer(false, &delegate, nullptr, 0.0f);
    timer->release();
    KFTimer::updateTimers(0.0f);

    WarmTask* foreground = new WarmTask();
    foreground->start();
    foreground->release();
    WarmTask* background = new WarmTask();
    background->setRunsInBackground(true);
    background->start();
    background->waitUntilFinished();
    background->release();
    settleWorkers();

    WarmUpdatable updatable;
    KFUpdateLoop::sharedUpdateLoop()->addUpdatableObject(&updatable);
    KFUpdateLoop::sharedUpdateLoop()->removeUpdatableObject(&updatable);
    KFStepClock::sharedClock();
    KFMessageDispatcher::sharedDispatcher();
}

} // namespace runtime_test_detail

// Every object a test makes, and every worker it starts, must be gone when the test ends.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime_test_detail::warmRuntime();
        ASSERT_TRUE(runtime_test_detail::settleWorkers()) << "a worker from an earlier test still runs";
        mBaseline = KFObject::liveObjectCount();
    }
    void TearDown() override {
        EXPECT_EQ(KFTask::liveTaskCount(), 0u) << "tasks left running";
        EXPECT_EQ(KFTimer::activeTimerCount(), 0u) << "timers left scheduled";
        EXPECT_TRUE(runtime_test_detail::settleWorkers()) << "a worker did not end";
        EXPECT_EQ(KFObject::liveObjectCount(), mBaseline) << "objects left alive";
    }

private:
    u32 mBaseline = 0;
};

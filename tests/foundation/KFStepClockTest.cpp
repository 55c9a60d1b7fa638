/*
 * Checks the order in which a manual clock step drives its clients, and the count and time it
 * keeps. Three recorders append their names to a log owned by the test, so the log's sequence is
 * the order of the calls. None of them is handed to the clock, so each test must unregister what
 * it started before its locals go away.
 */
#include "foundation/KFStepClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RuntimeTestSupport.h"

namespace {

class KFStepClockTest : public RuntimeTest {};

typedef std::vector<std::string> Log;

class StepTask : public KFTask {
public:
    explicit StepTask(Log* log) : mLog(log) {}
    void update(float) override { mLog->push_back("task"); }
    Log* mLog;
};

class StepDelegate : public KFTimerDelegate {
public:
    explicit StepDelegate(Log* log) : mLog(log) {}
    void timerFired(KFTimer*) override { mLog->push_back("timer"); }
    Log* mLog;
};

class StepUpdatable : public KFUpdatableObject {
public:
    explicit StepUpdatable(Log* log) : mLog(log) {}
    void update(float) override { mLog->push_back("loop"); }
    Log* mLog;
};

TEST_F(KFStepClockTest, StepRunsTasksThenTimersThenTheUpdateLoop) {
    Log log;
    KFStepClock clock;
    StepTask* task = new StepTask(&log);
    task->start();
    StepDelegate delegate(&log);
    KFTimer* timer = KFTimer::scheduledTimer(true, &delegate, nullptr, 0.0f);
    StepUpdatable updatable(&log);
    KFUpdateLoop::sharedUpdateLoop()->addUpdatableObject(&updatable);
    clock.step(0.5f);
    clock.step(0.25f);
    EXPECT_EQ(log, (Log{"task", "timer", "loop", "task", "timer", "loop"}));
    EXPECT_EQ(clock.stepCount(), 2u);
    EXPECT_DOUBLE_EQ(clock.time(), 0.75);
    EXPECT_EQ(clock.lastStep(), 0.25f);
    KFUpdateLoop::sharedUpdateLoop()->removeUpdatableObject(&updatable);
    timer->invalidate();
    timer->release();
    task->finish(true);
    task->release();
}

TEST_F(KFStepClockTest, AdvanceOnlyRecordsAndResetStartsOver) {
    Log log;
    KFStepClock clock;
    StepDelegate delegate(&log);
    KFTimer* timer = KFTimer::scheduledTimer(false, &delegate, nullptr, 0.0f);
    // The pending timer has a zero interval, so the empty log shows that advance counts and adds
    // time without firing anything.
    clock.advance(1.0f / 60);
    clock.advance(1.0f / 60);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(clock.stepCount(), 2u);
    // The float step is widened before it is doubled, so the expected value carries the same
    // rounding as the clock's sum.
    EXPECT_DOUBLE_EQ(clock.time(), 2.0 * (1.0f / 60));
    clock.reset();
    EXPECT_EQ(clock.stepCount(), 0u);
    EXPECT_EQ(clock.time(), 0.0);
    timer->invalidate();
    timer->release();
}

} // namespace

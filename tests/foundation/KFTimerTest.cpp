/*
 * Checks when timers fire, and what happens when they are invalidated, rescheduled or added while
 * a tick is being processed. Time moves only through explicit updates, so the tests are exact and
 * need no waiting. A recording delegate notes each firing with the current step, and may run an
 * action inside it to change timers in mid-tick. Scheduling puts a timer in a shared active set
 * that holds a reference to it, so tests invalidate what is still repeating before their delegate
 * goes away.
 */
#include "foundation/KFTimer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/KFTimerDelegate.h"
#include "support/RuntimeTestSupport.h"

namespace {

class KFTimerTest : public RuntimeTest {};

// Records the step at which each timer fires, and runs an optional action inside the firing.
class RecordingDelegate : public KFTimerDelegate {
public:
    // Records before running the action, so the firing is kept whatever the action does to the
    // timer. The pointer is stored without a retain.
    void timerFired(KFTimer* timer) override {
        fired.push_back({timer, step});
        if (action) {
            action(timer);
        }
    }
    // Compares pointers without following them, and returns the steps in firing order.
    std::vector<int> stepsFor(KFTimer* timer) const {
        std::vector<int> steps;
        for (const Firing& firing : fired) {
            if (firing.timer == timer) {
                steps.push_back(firing.step);
            }
        }
        return steps;
    }

    struct Firing {
        KFTimer* timer;
        int step;
    };
    std::vector<Firing> fired;
    // Empty by default, in which case a firing is just recorded.
    std::function<void(KFTimer*)> action;
    int step = 0;
};

// The step is raised before the update, so firings in the first tick are recorded as step 1. One
// update reaches the whole active set, not just the timers of this delegate.
void tick(RecordingDelegate& delegate, float seconds, int steps = 1) {
    for (int i = 0; i < steps; ++i) {
        ++delegate.step;
        KFTimer::updateTimers(seconds);
    }
}

TEST_F(KFTimerTest, FiresAtTheStepsItsIntervalReaches) {
    struct Row {
        const char* name;
        bool repeats;
        float interval;
        float step;
        int steps;
        std::vector<int> expected;
    };
    // The steps follow from one rule: when the remaining time is no more than the step, the timer
    // fires and a repeating one adds its interval; otherwise the step is subtracted. With 0.1 s by
    // 0.25 s, step 1 fires and leaves 0.2, step 2 fires and leaves 0.3, step 3 only brings it to
    // 0.05, and steps 4 and 5 fire.
    const Row rows[] = {
        {"one-shot 1 s by 0.25 s", false, 1.0f, 0.25f, 14, {4}},
        // The firing step is not taken off the time: the period is 1.25 s.
        {"repeating 1 s by 0.25 s", true, 1.0f, 0.25f, 14, {4, 9, 14}},
        {"one-shot equal to the step", false, 0.25f, 0.25f, 3, {1}},
        // At most once per step; what the firing step did not need carries over.
        {"repeating shorter than the step", true, 0.1f, 0.25f, 5, {1, 2, 4, 5}},
        {"repeating equal to the step fires every other step", true, 0.25f, 0.25f, 5, {1, 3, 5}},
        {"zero interval", true, 0.0f, 0.25f, 3, {1, 2, 3}},
    };
    for (const Row& row : rows) {
        RecordingDelegate delegate;
        KFTimer* timer = KFTimer::scheduledTimer(row.repeats, &delegate, nullptr, row.interval);
        tick(delegate, row.step, row.steps);
        EXPECT_EQ(delegate.stepsFor(timer), row.expected) << row.name;
        // After the last step a repeating timer is still active, while a one-shot has stopped
        // itself and left the set.
        EXPECT_EQ(timer->isActive(), row.repeats) << row.name;
        EXPECT_EQ(timer->isInActiveSet(), row.repeats) << row.name;
        // Needed for the repeating rows: releasing alone would leave the timer in the set, calling
        // a delegate that is destroyed at the end of this iteration.
        timer->invalidate();
        timer->release();
    }
}

TEST_F(KFTimerTest, OneShotLeavesTheActiveSetAfterFiring) {
    RecordingDelegate delegate;
    KFTimer* timer = KFTimer::scheduledTimer(false, &delegate, nullptr, 0.5f);
    EXPECT_EQ(KFTimer::activeTimerCount(), 1u);
    tick(delegate, 0.5f);
    EXPECT_EQ(delegate.fired.size(), 1u);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(KFTimer::activeTimerCount(), 0u);
    // The set has dropped its reference, so the one returned to the caller remains.
    EXPECT_EQ(timer->retainCount(), 1);
    timer->release();
}

TEST_F(KFTimerTest, TimerInvalidatedInItsOwnFiringStaysInTheSetUntilTheTickEnds) {
    RecordingDelegate delegate;
    bool inSetDuringTick = false;
    delegate.action = [&](KFTimer* timer) {
        timer->invalidate();
        // Sampled inside the firing, because the timer is inactive at once but leaves the set only
        // when the tick is over.
        inSetDuringTick = timer->isInActiveSet();
    };
    KFTimer* timer = KFTimer::scheduledTimer(true, &delegate, nullptr, 0.25f);
    // A repeating timer of this interval would fire again at step 3, so three ticks show that the
    // invalidation held.
    tick(delegate, 0.25f, 3);
    EXPECT_EQ(delegate.stepsFor(timer), std::vector<int>{1});
    EXPECT_TRUE(inSetDuringTick);
    EXPECT_FALSE(timer->isInActiveSet());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->remaining(), 0.0f);
    timer->release();
}

TEST_F(KFTimerTest, TimerInvalidatedAndScheduledAgainInOneTickStaysActiveAndFires) {
    // One-shot timers of 0.5 s, ticked by 0.5 s; at step 1 a delegate invalidates and schedules
    // the subject again.
    struct Row {
        const char* name;
        bool byItsOwnDelegate;
        float subjectInterval;
        std::vector<int> expected;
    };
    // In the first row the subject fires at step 1, restarts with 0.5 s and fires at step 2. In
    // the second it restarts with its full 1.0 s during step 1, drops to 0.5 s at step 2 and fires
    // at step 3; without the restart it would have fired at step 2.
    const Row rows[] = {
        {"in its own firing", true, 0.5f, {1, 2}},
        {"by another timer's delegate", false, 1.0f, {3}},
    };
    for (const Row& row : rows) {
        RecordingDelegate delegate;
        KFTimer* subject = KFTimer::scheduledTimer(false, &delegate, nullptr, row.subjectInterval);
        KFTimer* other =
            row.byItsOwnDelegate ? nullptr : KFTimer::scheduledTimer(false, &delegate, nullptr, 0.5f);
        KFTimer* actor = row.byItsOwnDelegate ? subject : other;
        delegate.action = [&](KFTimer* timer) {
            // Limited to step 1, since the subject rescheduling itself at each firing would never
            // leave the set.
            if (delegate.step == 1 && timer == actor) {
                subject->invalidate();
                subject->schedule();
            }
        };
        tick(delegate, 0.5f);
        EXPECT_TRUE(subject->isActive()) << row.name;
        EXPECT_TRUE(subject->isInActiveSet()) << row.name;
        // The full interval must remain: the tick in which a timer is rescheduled takes nothing
        // off, in whatever order the set visits the two timers.
        EXPECT_EQ(subject->remaining(), row.subjectInterval) << row.name;
        tick(delegate, 0.5f, 3);
        EXPECT_EQ(delegate.stepsFor(subject), row.expected) << row.name;
        EXPECT_EQ(KFTimer::activeTimerCount(), 0u) << row.name;
        subject->release();
        if (other) {
            other->release();
        }
    }
}

TEST_F(KFTimerTest, TimerScheduledDuringATickJoinsAtOnceAndCountsFromTheNextStep) {
    RecordingDelegate delegate;
    KFTimer* added = nullptr;
    u32 countInTick = 0;
    delegate.action = [&](KFTimer*) {
        // Adds one timer only; without this check the new timer's own firing would schedule a
        // further one.
        if (!added) {
            added = KFTimer::scheduledTimer(false, &delegate, nullptr, 0.25f);
            countInTick = KFTimer::activeTimerCount();
        }
    };
    KFTimer* first = KFTimer::scheduledTimer(false, &delegate, nullptr, 0.25f);
    tick(delegate, 0.25f);
    // The first timer still counts during its own firing, which together with the new one gives 2.
    EXPECT_EQ(countInTick, 2u);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->remaining(), 0.25f) << "the tick that scheduled it does not count it down";
    EXPECT_TRUE(delegate.stepsFor(added).empty());
    tick(delegate, 0.25f);
    EXPECT_EQ(delegate.stepsFor(first), std::vector<int>{1});
    EXPECT_EQ(delegate.stepsFor(added), std::vector<int>{2});
    first->release();
    added->release();
}

TEST_F(KFTimerTest, TimerInvalidatedByAnotherTimersDelegateDoesNotFireInThatTick) {
    RecordingDelegate delegate;
    // A zero interval fires at every step.
    KFTimer* a = KFTimer::scheduledTimer(true, &delegate, nullptr, 0.0f);
    KFTimer* b = KFTimer::scheduledTimer(true, &delegate, nullptr, 0.0f);
    // The first tick shows the order in which the set walks them.
    tick(delegate, 0.25f);
    ASSERT_EQ(delegate.fired.size(), 2u);
    // The walk order is learned from the first tick instead of assumed from the order of creation.
    // The test relies on the next tick visiting the unchanged set the same way.
    KFTimer* walkedFirst = delegate.fired[0].timer;
    KFTimer* walkedSecond = delegate.fired[1].timer;
    delegate.action = [&](KFTimer* timer) {
        if (timer == walkedFirst) {
            walkedSecond->invalidate();
        }
    };
    // The timer walked first fires at step 2 and invalidates the other before its turn, so the
    // second has just its firing from step 1.
    tick(delegate, 0.25f);
    EXPECT_EQ(delegate.stepsFor(walkedFirst), (std::vector<int>{1, 2}));
    EXPECT_EQ(delegate.stepsFor(walkedSecond), std::vector<int>{1});
    EXPECT_FALSE(walkedSecond->isInActiveSet());
    // Still repeating, so it has to be taken out of the set before the local delegate is
    // destroyed.
    walkedFirst->invalidate();
    a->release();
    b->release();
}

TEST_F(KFTimerTest, ReleasingTheCallersReferenceDoesNotStopItButInvalidatingDoes) {
    RecordingDelegate delegate;
    KFString* info = new KFString("info");
    KFTimer* timer = KFTimer::scheduledTimer(true, &delegate, info, 0.0f);
    EXPECT_EQ(info->retainCount(), 2);
    // The active set now keeps the timer alive, so the pointer is good only for as long as the
    // timer stays scheduled.
    timer->release();
    tick(delegate, 0.25f, 2);
    EXPECT_EQ(delegate.stepsFor(timer), (std::vector<int>{1, 2}));
    delegate.action = [](KFTimer* fired) { fired->invalidate(); };
    // The first of these ticks fires and invalidates, the second finds nothing to fire: 2 + 1 = 3
    // firings in total.
    tick(delegate, 0.25f, 2);
    EXPECT_EQ(delegate.fired.size(), 3u);
    // Out of the set, its last reference went and it let go of its user information.
    EXPECT_EQ(info->retainCount(), 1);
    info->release();
}

TEST_F(KFTimerTest, InvalidatingTwiceAndOutsideATickIsHarmless) {
    RecordingDelegate delegate;
    // Creating a timer this way does not schedule it, so it has no remaining time and is not in
    // the set until schedule() is called.
    KFTimer* timer = KFTimer::timerWithInterval(false, &delegate, nullptr, 1.0f);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timer->remaining(), 0.0f);
    EXPECT_FALSE(timer->isInActiveSet());
    timer->invalidate();
    timer->schedule();
    EXPECT_EQ(timer->remaining(), 1.0f);
    timer->invalidate();
    timer->invalidate();
    EXPECT_FALSE(timer->isInActiveSet());
    // A step as long as the interval would make the timer fire if it were still scheduled.
    tick(delegate, 1.0f);
    EXPECT_TRUE(delegate.fired.empty());
    timer->release();
}

TEST_F(KFTimerTest, UserInformationIsRetainedAndReplacedSafely) {
    KFString* first = new KFString("first");
    KFString* second = new KFString("second");
    KFTimer* timer = KFTimer::timerWithInterval(false, nullptr, first, 1.0f);
    EXPECT_EQ(first->retainCount(), 2);
    // Setting the object already held must leave its count unchanged, with any new retain matched
    // by a release.
    timer->setUserInfo(first);
    EXPECT_EQ(first->retainCount(), 2);
    timer->setUserInfo(second);
    EXPECT_EQ(first->retainCount(), 1);
    EXPECT_EQ(second->retainCount(), 2);
    EXPECT_EQ(timer->userInfo(), second);
    // The timer was never scheduled, so this is its last reference, and destroying it lets go of
    // the second string.
    timer->release();
    EXPECT_EQ(second->retainCount(), 1);
    first->release();
    second->release();
}

TEST_F(KFTimerTest, ScheduledTimerWithStringHoldsItsOwnCopyOfTheText) {
    RecordingDelegate delegate;
    // Lives on the stack, so a timer keeping a pointer to it could outlast the text; the checks
    // below require a separate object.
    KFString text("save");
    KFTimer* timer = KFTimer::scheduledTimerWithString(false, &delegate, text, 1.0f);
    ASSERT_NE(timer->userInfo(), nullptr);
    EXPECT_NE(timer->userInfo(), &text);
    EXPECT_EQ(describe(*timer->userInfo()), "save");
    // The timer is the sole owner of the copy, so no reference is left for the caller to release.
    EXPECT_EQ(timer->userInfo()->retainCount(), 1);
    EXPECT_TRUE(timer->isActive());
    timer->invalidate();
    timer->release();
}

TEST_F(KFTimerTest, TimerWithoutDelegateStillRunsItsCourse) {
    // Updates are called directly because the tick helper needs a delegate. A null delegate must
    // not stop the countdown or keep the timer in the set.
    KFTimer* timer = KFTimer::scheduledTimer(false, nullptr, nullptr, 0.5f);
    KFTimer::updateTimers(0.25f);
    EXPECT_TRUE(timer->isActive());
    // Exact comparison works because 0.5 and 0.25 have exact binary forms.
    EXPECT_EQ(timer->remaining(), 0.25f);
    KFTimer::updateTimers(0.25f);
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(timer->isInActiveSet());
    timer->release();
}

} // namespace

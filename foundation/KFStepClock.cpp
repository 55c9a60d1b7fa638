/*
 * Sums the steps into a double total and keeps the last one as a float. step moves the clock
 * before the tasks, timers and update loop run, so a step of 0.5 from 2.0 lets them read 2.5, the
 * time at the step's end.
 */
#include "foundation/KFStepClock.h"

#include "foundation/KFTask.h"
#include "foundation/KFTimer.h"
#include "foundation/KFUpdateLoop.h"

KFStepClock::KFStepClock() : mTime(0.0), mStepCount(0), mLastStep(0.0f) {}

KFStepClock* KFStepClock::sharedClock() {
    static KFStepClock* clock = new KFStepClock();
    return clock;
}

void KFStepClock::advance(float seconds) {
    mTime += seconds;
    ++mStepCount;
    mLastStep = seconds;
}

void KFStepClock::step(float seconds) {
    advance(seconds);
    KFTask::updateTasks(seconds);
    KFTimer::updateTimers(seconds);
    KFUpdateLoop::sharedUpdateLoop()->update(seconds);
}

double KFStepClock::time() const {
    return mTime;
}

u64 KFStepClock::stepCount() const {
    return mStepCount;
}

float KFStepClock::lastStep() const {
    return mLastStep;
}

void KFStepClock::reset() {
    mTime = 0.0;
    mStepCount = 0;
    mLastStep = 0.0f;
}

KFStepClock::~KFStepClock() {}

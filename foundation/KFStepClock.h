#pragma once
// KFStepClock: the engine's time, advanced only by the steps handed to it, never read from the
// wall clock, so every timer, time-out and update is reproducible (the tests step it by hand).
// step runs the foundation's share of one update in its fixed order: tasks, then timers, then
// the update loop. An application that interleaves its own work calls advance and the three
// services itself.
#include "foundation/KFObject.h"

class KFStepClock : public KFObject {
public:
    KFStepClock();

    // Made on first use; lives until the process ends.
    static KFStepClock* sharedClock();

    // Records one step of the given length.
    virtual void advance(float seconds);
    // advance, then KFTask::updateTasks, KFTimer::updateTimers and the shared update loop.
    virtual void step(float seconds);
    // Seconds stepped so far, and the number of steps.
    virtual double time() const;
    virtual u64 stepCount() const;
    virtual float lastStep() const;
    // Back to time 0 and no steps.
    virtual void reset();

    ~KFStepClock() override;

private:
    double mTime;
    u64 mStepCount;
    float mLastStep;
};

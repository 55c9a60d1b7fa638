#pragma once
// DelayedScriptCalls: the game view controller's delayed script calls. Each is a one-shot
// timer whose user info names a global script function and its arguments; when it fires the
// function is called through the script handler of the map current then (a handler without
// owner when there is no map), so a call made before a map change runs in the new state.
// Calls end when they fire or when this object ends, which cancels every pending one.
#include "foundation/KFArray.h"
#include "foundation/KFTimerDelegate.h"

class KFTimer;

class DelayedScriptCalls : public KFObject, public KFTimerDelegate {
public:
    DelayedScriptCalls();
    DelayedScriptCalls(const DelayedScriptCalls&) = delete;
    DelayedScriptCalls& operator=(const DelayedScriptCalls&) = delete;

    // A negative delay or one that is no number fires at the next step; an infinite one never
    // fires. Arguments may be null.
    virtual void performFunctionAfterDelay(const KFString& functionName, KFArray* arguments, float delay);
    void timerFired(KFTimer* timer) override;
    // The timers still waiting ("delayedCallTimers").
    u32 pendingCount() const { return mTimers.count(); }

    ~DelayedScriptCalls() override;

private:
    KFArray mTimers;
};

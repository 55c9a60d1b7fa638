#pragma once
// KFTimer: calls its delegate after an interval, once or repeatedly, from the per-step tick
// (updateTimers) with the step's time. A scheduled timer is held by the active-timer set, so
// its creator may release it at once; invalidating it stops it. Main thread only.
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KFTimerDelegate;

class KFTimer : public KFObject {
public:
    // Not scheduled; the user information is retained.
    KFTimer(bool repeats, KFTimerDelegate* delegate, KFObject* userInfo, float interval);
    KFTimer(const KFTimer&) = delete;
    KFTimer& operator=(const KFTimer&) = delete;

    // A new timer (caller owns), not scheduled.
    static KFTimer* timerWithInterval(bool repeats, KFTimerDelegate* delegate, KFObject* userInfo,
                                      float interval);
    // A new timer, scheduled; the caller owns one reference.
    static KFTimer* scheduledTimer(bool repeats, KFTimerDelegate* delegate, KFObject* userInfo,
                                   float interval);
    // As scheduledTimer, with a heap copy of the string as user information.
    static KFTimer* scheduledTimerWithString(bool repeats, KFTimerDelegate* delegate, const KFString& string,
                                             float interval);

    // The per-step tick: each active timer fires at most once per call.
    static void updateTimers(float seconds);
    static u32 activeTimerCount();

    // Retains the new object before releasing the old, so setting the same object is safe.
    virtual void setUserInfo(KFObject* userInfo);
    virtual KFObject* userInfo() const;
    // Starts the countdown from the full interval and puts the timer in the active set.
    virtual void schedule();
    // Stops the timer; during a tick it leaves the active set when the tick ends.
    virtual void invalidate();

    bool isActive() const { return mActive; }
    // In the active-timer set (a timer invalidated during a tick stays there until its end).
    bool isInActiveSet() const;
    float interval() const { return mInterval; }
    float remaining() const { return mRemaining; }
    bool repeats() const { return mRepeats; }
    KFTimerDelegate* delegate() const { return mDelegate; }
    void setDelegate(KFTimerDelegate* delegate) { mDelegate = delegate; }

    ~KFTimer() override;

private:
    bool mActive;
    float mInterval;
    float mRemaining;
    bool mRepeats;
    KFRef<KFObject> mUserInfo;
    KFTimerDelegate* mDelegate;
    // The tick during which the timer was last scheduled: that tick does not count down a
    // timer that joined (or joined again) in the middle of it.
    u64 mScheduledInTick;
};

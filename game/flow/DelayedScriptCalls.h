#pragma once
// DelayedScriptCalls: the game view controller's delayed script calls. Each is a one-shot
// timer whose user info names a global script function and its arguments; when it fires the
// function is called through the script handler of the map current then (a handler without
// owner when there is no map), so a call made before a map change runs in the new state.
// Calls end when they fire or when this object ends, which cancels every pending one.
// Scripts schedule them, so what waits is bounded: at most kPendingCap timers, whose
// arguments hold at most kHeldBytesCap together (measured as the game variables are). A
// call with an endless delay never fires: it is counted, and nothing of it is kept.
#include <unordered_map>

#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "foundation/KFTimerDelegate.h"

class KFArray;
class KFTimer;

class DelayedScriptCalls : public KFObject, public KFTimerDelegate {
public:
    static constexpr u32 kPendingCap = 65536;
    static constexpr u64 kHeldBytesCap = 8u << 20;

    DelayedScriptCalls();
    DelayedScriptCalls(const DelayedScriptCalls&) = delete;
    DelayedScriptCalls& operator=(const DelayedScriptCalls&) = delete;

    // A negative delay or one that is no number fires at the next step; an infinite one never
    // fires. Arguments may be null. False (nothing scheduled) when the call would pass either
    // bound.
    virtual bool performFunctionAfterDelay(const KFString& functionName, KFArray* arguments, float delay);
    void timerFired(KFTimer* timer) override;
    // The calls still waiting ("delayedCallTimers"), the endless ones with them.
    u32 pendingCount() const { return u32(mTimers.size()) + mEndlessCount; }
    // What the waiting timers' arguments hold.
    u64 heldBytes() const { return mHeldBytes; }
    // The waiting timers compared so far in finding them (as they are added and fire): the work
    // of keeping them, as a count, about one a call however many wait.
    u64 timerComparisons() const { return mTimerComparisons; }

    ~DelayedScriptCalls() override;

private:
    // Whether two timers are the same, counting each comparison made.
    struct SameTimer {
        u64* comparisons;
        bool operator()(const KFTimer* a, const KFTimer* b) const {
            ++*comparisons;
            return a == b;
        }
    };

    // A waiting timer, held, and what its arguments hold.
    struct Waiting {
        KFRef<KFTimer> timer;
        u64 bytes = 0;
    };

    // The waiting timers, found and removed in constant time when one fires.
    std::unordered_map<KFTimer*, Waiting, std::hash<KFTimer*>, SameTimer> mTimers;
    u64 mHeldBytes;
    u64 mTimerComparisons;
    u32 mEndlessCount;
};

#include "foundation/KFTimer.h"

#include <vector>

#include "foundation/KFSet.h"
#include "foundation/KFTimerDelegate.h"

namespace {

// Process-wide, main-thread state, never destroyed.
KFSet& activeTimers() {
    static KFSet* timers = new KFSet();
    return *timers;
}

KFSet& removedTimers() {
    static KFSet* timers = new KFSet();
    return *timers;
}

// The timers a tick walks, taken before any fires: a timer scheduled by a delegate joins the
// active set at once without disturbing the walk, and no timer is looked at twice in a step.
// Kept between ticks so a steady tick allocates nothing.
std::vector<KFTimer*>& tickTimers() {
    static std::vector<KFTimer*>* timers = new std::vector<KFTimer*>();
    return *timers;
}

bool gTicking = false;
// Numbers the ticks; 0 is never a tick, so a timer scheduled outside a tick never matches.
u64 gTickSerial = 0;

} // namespace

KFTimer::KFTimer(bool repeats, KFTimerDelegate* delegate, KFObject* userInfo, float interval)
    : mActive(false), mInterval(interval), mRemaining(0.0f), mRepeats(repeats), mUserInfo(userInfo),
      mDelegate(delegate), mScheduledInTick(0) {}

KFTimer* KFTimer::timerWithInterval(bool repeats, KFTimerDelegate* delegate, KFObject* userInfo,
                                    float interval) {
    return new KFTimer(repeats, delegate, userInfo, interval);
}

KFTimer* KFTimer::scheduledTimer(bool repeats, KFTimerDelegate* delegate, KFObject* userInfo,
                                 float interval) {
    KFTimer* timer = new KFTimer(repeats, delegate, userInfo, interval);
    timer->schedule();
    return timer;
}

KFTimer* KFTimer::scheduledTimerWithString(bool repeats, KFTimerDelegate* delegate, const KFString& string,
                                           float interval) {
    auto userInfo = KFRef<KFObject>::adopt(string.copy());
    return scheduledTimer(repeats, delegate, userInfo, interval);
}

void KFTimer::updateTimers(float seconds) {
    KFSet& active = activeTimers();
    if (gTicking || active.count() == 0) {
        return;
    }
    gTicking = true;
    ++gTickSerial;
    std::vector<KFTimer*>& timers = tickTimers();
    for (KFObject* object = active.enumerationFirstObject(); object;
         object = active.enumerationNextObject()) {
        timers.push_back(static_cast<KFTimer*>(object));
    }
    // Nothing leaves the active set before the tick ends, so the walked timers stay alive.
    for (KFTimer* timer : timers) {
        if (!timer->mActive || timer->mScheduledInTick == gTickSerial) {
            continue;
        }
        if (timer->mRemaining <= seconds) {
            if (timer->mDelegate) {
                timer->mDelegate->timerFired(timer);
            }
            // A delegate that scheduled the timer again in its firing has set a new course
            // that the end of this firing must not undo.
            // Likewise one that it invalidated keeps its stopped state.
            if (timer->mScheduledInTick == gTickSerial || !timer->mActive) {
                continue;
            }
            if (timer->mRepeats) {
                timer->mRemaining += timer->mInterval;
            } else {
                timer->invalidate();
            }
        } else {
            timer->mRemaining -= seconds;
        }
    }
    timers.clear();
    gTicking = false;

    KFSet& removed = removedTimers();
    if (removed.count() > 0) {
        for (KFObject* object = removed.enumerationFirstObject(); object;
             object = removed.enumerationNextObject()) {
            active.removeObject(object);
        }
        removed.removeAllObjects();
    }
}

u32 KFTimer::activeTimerCount() {
    return activeTimers().count();
}

void KFTimer::setUserInfo(KFObject* userInfo) {
    mUserInfo = userInfo;
}

KFObject* KFTimer::userInfo() const {
    return mUserInfo;
}

void KFTimer::schedule() {
    mActive = true;
    mRemaining = mInterval;
    activeTimers().addObject(this);
    // Invalidated earlier in this tick and scheduled again: it must stay in the active set.
    if (gTicking) {
        removedTimers().removeObject(this);
        mScheduledInTick = gTickSerial;
    }
}

void KFTimer::invalidate() {
    mActive = false;
    mRemaining = 0.0f;
    if (gTicking) {
        if (activeTimers().containsObject(this)) {
            removedTimers().addObject(this);
        }
    } else {
        activeTimers().removeObject(this);
    }
}

bool KFTimer::isInActiveSet() const {
    return activeTimers().containsObject(this);
}

KFTimer::~KFTimer() {}

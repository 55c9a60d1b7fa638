#pragma once
// KFTimerDelegate: told on the main thread, during the per-step tick, when a timer fires.
// Not an engine object: classes of any kind implement it beside their own base.
class KFTimer;

class KFTimerDelegate {
public:
    virtual void timerFired(KFTimer* timer) = 0;
    virtual ~KFTimerDelegate() = default;
};

#pragma once
// MainQueue: work handed to the main thread from any thread (the game service answers on
// workers of its own). Closures posted here run in order when the update loop steps the
// queue; the shared queue puts itself on the shared update loop when it is made.
#include <functional>
#include <mutex>
#include <vector>
#include "foundation/KFObject.h"
#include "foundation/KFUpdatableObject.h"

class MainQueue : public KFObject, public KFUpdatableObject {
public:
    MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;
    // Made on first use and added to the shared update loop; lives until the process ends.
    static MainQueue* sharedQueue();
    // Any thread.
    virtual void post(std::function<void()> closure);
    // Main thread: runs what was posted before the call; closures posted while these run
    // wait for the next step, so a closure that posts again cannot hold a step forever.
    virtual u32 runPending();
    virtual u32 pendingCount() const;
    void update(float seconds) override;
    KFString className() const override;
    ~MainQueue() override;
private:
    mutable std::mutex mMutex;
    std::vector<std::function<void()>> mClosures;
};

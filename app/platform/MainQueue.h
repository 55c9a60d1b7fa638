#pragma once
// MainQueue: work handed to the main thread from any thread (the game service answers on
// workers of its own). Closures posted here run in order when the update loop steps the
// queue. The shared queue may be asked for on any thread, but it joins the shared update loop
// only from the main thread: the loop's list belongs to the main thread and has no lock, and a
// worker adding to it while the main thread steps or adds corrupts the heap. The application
// asks for it at start-up, before any worker can.
#include <functional>
#include <mutex>
#include <vector>
#include "foundation/KFObject.h"
#include "foundation/KFUpdatableObject.h"

class KFUpdateLoop;

class MainQueue : public KFObject, public KFUpdatableObject {
public:
    MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;
    // Made on first use (any thread); added to the shared update loop by the first call on the
    // main thread. Lives until the process ends.
    static MainQueue* sharedQueue();
    // On the main thread, adds the queue to the loop unless it is there already; elsewhere
    // nothing. True when the queue is on the loop.
    virtual bool joinUpdateLoop(KFUpdateLoop* loop);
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
    // Main thread only.
    KFUpdateLoop* mLoop;
};

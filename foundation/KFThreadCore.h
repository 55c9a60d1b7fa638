#pragma once
// KFThreadCore: the platform half of a KFThread. The base class runs the thread's work on the
// calling thread; KFThreadCore_CPP11 starts a detached operating-system thread instead.
#include <atomic>

#include "foundation/KFObject.h"

class KFThread;

class KFThreadCore : public KFObject {
public:
    explicit KFThreadCore(KFThread* thread);

    virtual bool start();
    virtual void yield();
    virtual bool join();

    KFThread* thread() const { return mThread; }
    // Set by the starter before the work begins and cleared by the worker when the work has
    // returned; read by the registry on another thread, hence the acquire/release pair.
    bool isRunning() const { return mRunning.load(std::memory_order_acquire); }
    void setRunning(bool running) { mRunning.store(running, std::memory_order_release); }

    ~KFThreadCore() override;

protected:
    // Not retained: the thread owns its core.
    KFThread* mThread;
    std::atomic<bool> mRunning;
};

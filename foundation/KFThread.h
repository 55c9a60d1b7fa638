#pragma once
// KFThread: a worker thread object. A subclass supplies run; start runs it once on a new,
// detached operating-system thread. Started threads stay in a process-wide registry (which
// keeps them alive while they work) until a later start finds them finished and reaps them.
// isMainThread answers for the thread that loaded the program.
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class KFThreadCore;

class KFThread : public KFObject {
public:
    KFThread();
    KFThread(const KFThread&) = delete;
    KFThread& operator=(const KFThread&) = delete;

    // "name(address)".
    KFString description() const override;
    void setName(const KFString& name) override;
    KFString name() const override;

    // The work; it runs on the new thread.
    virtual void run() = 0;
    // Starts the work unless this thread is registered already (started and not yet reaped).
    // False when it was registered or the platform could not start a thread.
    virtual bool start();
    // Gives up the processor; nothing before the thread has started.
    virtual void yield();
    // True from start until run has returned.
    virtual bool isRunning() const;
    // In the registry: started and not yet reaped.
    virtual bool isRegistered() const;

    // Joins and drops every registered thread whose run has returned.
    static void reapThreads();
    static u32 registeredThreadCount();

    ~KFThread() override;

protected:
    KFRef<KFThreadCore> mCore;
    KFString mName;
    // Handed to the core when it is made; the standard core has no use for it.
    u32 mCoreParameter;
};

// True on the thread that loaded the program (the thread that runs main).
bool isMainThread();

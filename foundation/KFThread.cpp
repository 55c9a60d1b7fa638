#include "foundation/KFThread.h"

#include <thread>

#include "foundation/KFArray.h"
#include "foundation/KFMutex.h"
#include "foundation/KFSet.h"
#include "foundation/KFThreadCore_CPP11.h"

namespace {

// The first thread to ask. It is asked once while the program loads (below), before main
// runs and before any worker exists, so the thread recorded is the one that runs main, even
// when another file's load-time code asks first.
const std::thread::id& mainThreadID() {
    static const std::thread::id identity = std::this_thread::get_id();
    return identity;
}

[[maybe_unused]] const bool gMainThreadRecorded = (mainThreadID(), true);

// The registry and its lock are never destroyed: a worker still running at exit must not
// find them gone.
KFMutex& registryMutex() {
    static KFMutex* mutex = new KFMutex("KFThreadMutex", false);
    return *mutex;
}

KFSet& registry() {
    static KFSet* threads = new KFSet();
    return *threads;
}

} // namespace

bool isMainThread() {
    return std::this_thread::get_id() == mainThreadID();
}

KFThread::KFThread() : mName("kvxThread"), mCoreParameter(16) {}

KFString KFThread::description() const {
    return KFString::stringWithFormat("%s(%p)", mName.cString() ? mName.cString() : "", (const void*)this);
}

void KFThread::setName(const KFString& name) {
    mName = name;
}

KFString KFThread::name() const {
    return mName;
}

bool KFThread::start() {
    reapThreads();
    return withLock(registryMutex(), [&] {
        if (registry().containsObject(this)) {
            return false;
        }
        if (mCore) {
            // A reaped thread started again: its old core has been joined already.
            mCore.reset();
        }
        auto core = KFRef<KFThreadCore>::adopt(new KFThreadCore_CPP11(this));
        core->setRunning(true);
        // Registered before the work starts, so the registry's reference keeps this object
        // alive for as long as the worker may touch it.
        registry().addObject(this);
        if (!core->start()) {
            core->setRunning(false);
            core.reset();
            registry().removeObject(this);
            return false;
        }
        mCore = std::move(core);
        return true;
    });
}

void KFThread::yield() {
    if (mCore) {
        mCore->yield();
    }
}

bool KFThread::isRunning() const {
    return mCore && mCore->isRunning();
}

bool KFThread::isRegistered() const {
    return withLock(registryMutex(), [&] { return registry().containsObject(this); });
}

void KFThread::reapThreads() {
    // The copy keeps the reaped threads alive until the lock is dropped, so a thread's
    // destructor never runs under the registry lock. It is made only when a thread has
    // finished: every start reaps first, and a start with nothing to reap costs nothing.
    KFRef<KFArray> finished;
    withLock(registryMutex(), [&] {
        KFArray registered = registry().allObjects();
        u32 count = registered.count();
        for (u32 i = 0; i < count; ++i) {
            KFThread* thread = static_cast<KFThread*>(registered.objectAtIndex(i));
            if (thread->mCore && !thread->mCore->isRunning()) {
                thread->mCore->join();
                if (!finished) {
                    finished = KFRef<KFArray>::adopt(new KFArray());
                }
                finished->addObject(thread);
                registry().removeObject(thread);
            }
        }
    });
}

u32 KFThread::registeredThreadCount() {
    return withLock(registryMutex(), [] { return registry().count(); });
}

KFThread::~KFThread() {
    if (mCore) {
        mCore->join();
        mCore.reset();
    }
}

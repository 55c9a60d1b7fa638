#pragma once
// KFMutexCore: the platform half of a KFMutex. The base class locks nothing; a platform
// variant (KFMutexCore_CPP11 here) supplies the real lock. makeMutexCore picks the variant.
#include "foundation/KFObject.h"

class KFMutex;

class KFMutexCore : public KFObject {
public:
    explicit KFMutexCore(KFMutex* owner);

    virtual void lock();
    virtual void unlock();

    KFMutex* owner() const { return mOwner; }

    ~KFMutexCore() override;

protected:
    // Not retained: the mutex owns its core, never the other way round.
    KFMutex* mOwner;
};

// A new core (owned by the caller) for the given mutex; the platform variant is chosen here.
KFMutexCore* makeMutexCore(KFMutex* owner, bool recursive);

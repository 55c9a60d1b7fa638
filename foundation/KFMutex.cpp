/*
 * Forwards lock and unlock to a core that makeMutexCore supplies at construction and the mutex
 * owns; without a core, both calls return having locked nothing.
 */
#include "foundation/KFMutex.h"

#include "foundation/KFMutexCore.h"

KFMutex::KFMutex(const KFString& name, bool recursive) : mName(name) {
    mCore.resetAdopting(makeMutexCore(this, recursive));
}

KFString KFMutex::description() const {
    return KFString::stringWithFormat("%s(%p)", mName.cString() ? mName.cString() : "", (const void*)this);
}

KFString KFMutex::name() const {
    return mName;
}

void KFMutex::lock() {
    if (mCore) {
        mCore->lock();
    }
}

void KFMutex::unlock() {
    if (mCore) {
        mCore->unlock();
    }
}

KFMutex::~KFMutex() {
    mCore.reset();
}

/*
 * Creates mutex cores on request and forwards locking to the standard library.
 */
#include "foundation/KFMutexCore_CPP11.h"

KFMutexCore* makeMutexCore(KFMutex* owner, bool recursive) {
    return new KFMutexCore_CPP11(owner, recursive);
}

KFMutexCore_CPP11::KFMutexCore_CPP11(KFMutex* owner, bool recursive)
    : KFMutexCore(owner), mRecursive(recursive) {}

void KFMutexCore_CPP11::lock() {
    // Relocking by the holding thread is undefined on the plain mutex; the recursive one needs one
    // unlock per lock.
    if (mRecursive) {
        mRecursiveMutex.lock();
    } else {
        mPlainMutex.lock();
    }
}

void KFMutexCore_CPP11::unlock() {
    if (mRecursive) {
        mRecursiveMutex.unlock();
    } else {
        mPlainMutex.unlock();
    }
}

KFMutexCore_CPP11::~KFMutexCore_CPP11() {}

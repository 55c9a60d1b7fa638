/*
 * Does the work synchronously: start returns only after run has, so join has nothing to wait for.
 */
#include "foundation/KFThreadCore.h"

#include "foundation/KFThread.h"

KFThreadCore::KFThreadCore(KFThread* thread) : mThread(thread), mRunning(false) {}

bool KFThreadCore::start() {
    mThread->run();
    return true;
}

void KFThreadCore::yield() {}

bool KFThreadCore::join() {
    return false;
}

KFThreadCore::~KFThreadCore() {}

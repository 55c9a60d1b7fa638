#include "foundation/KFThreadCore_CPP11.h"

#include <pthread.h>
#include <sched.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "foundation/KFThread.h"

namespace {

// The worker's whole life. The registry keeps the thread object (and so this core) alive
// until the running flag is clear, so clearing it must be the worker's last touch of either.
void runWorker(KFThreadCore* core, std::string osName) {
    // Named by the worker itself before any work, so the work always runs under its name.
    pthread_setname_np(pthread_self(), osName.c_str());
    KFThread* thread = core->thread();
    thread->run();
    core->setRunning(false);
}

} // namespace

KFThreadCore_CPP11::KFThreadCore_CPP11(KFThread* thread) : KFThreadCore(thread) {}

bool KFThreadCore_CPP11::start() {
    // The name is read here, on the starting thread, so the worker never reads a string the
    // main thread may be changing. Linux thread names hold 15 characters.
    char osName[16] = {0};
    KFString name = mThread->name();
    if (name.cString()) {
        snprintf(osName, sizeof(osName), "%s", name.cString());
    }
    try {
        mStdThread = std::thread(runWorker, this, std::string(osName));
    } catch (const std::system_error&) {
        return false;
    }
    mStdThread.detach();
    return true;
}

void KFThreadCore_CPP11::yield() {
    sched_yield();
}

bool KFThreadCore_CPP11::join() {
    if (!mStdThread.joinable()) {
        return false;
    }
    mStdThread.join();
    return true;
}

KFThreadCore_CPP11::~KFThreadCore_CPP11() {}

/*
 * Collects closures from any thread under a lock and runs them on each update, once sharedQueue or
 * joinUpdateLoop has put the queue on a loop from the main thread.
 */
#include "app/platform/MainQueue.h"

#include "foundation/KFString.h"
#include "foundation/KFThread.h"
#include "foundation/KFUpdateLoop.h"

MainQueue::MainQueue() : mLoop(nullptr) {}

MainQueue* MainQueue::sharedQueue() {
    static MainQueue* shared = new MainQueue();
    shared->joinUpdateLoop(KFUpdateLoop::sharedUpdateLoop());
    return shared;
}

bool MainQueue::joinUpdateLoop(KFUpdateLoop* loop) {
    if (!isMainThread() || !loop) {
        return false;
    }
    if (mLoop != loop) {
        loop->addUpdatableObject(this);
        mLoop = loop;
    }
    return true;
}

void MainQueue::post(std::function<void()> closure) {
    if (!closure) {
        return;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mClosures.push_back(std::move(closure));
}

u32 MainQueue::runPending() {
    std::vector<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The swap empties the queue under the lock, and the closures run after it is released, so
        // one of them may call post without locking mMutex twice.
        due.swap(mClosures);
    }
    for (auto& closure : due) {
        closure();
    }
    return u32(due.size());
}

u32 MainQueue::pendingCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return u32(mClosures.size());
}

void MainQueue::update(float) { runPending(); }

KFString MainQueue::className() const { return "MainQueue"; }

MainQueue::~MainQueue() {}

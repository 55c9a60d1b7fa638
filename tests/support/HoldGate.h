#pragma once
// HoldGate: input or output held open on another thread for as long as a test likes. The held
// thread calls hold() and stays there until the gate opens; the test makes its own calls and
// then asks whether they came back while the gate was still shut. A keeper thread opens the gate
// once those calls are back, or after a bound when they are not (the fault: they wait for the
// held thread), so a test of that fault fails instead of hanging.
#include <chrono>
#include <condition_variable>
#include <mutex>

class HoldGate {
public:
    // On the held thread.
    void hold() {
        std::unique_lock<std::mutex> guard(mLock);
        mEntered = true;
        mChanged.notify_all();
        mChanged.wait(guard, [this] { return mOpen; });
    }
    // False when no thread came to hold() within the bound.
    bool waitUntilHeld() {
        std::unique_lock<std::mutex> guard(mLock);
        return mChanged.wait_for(guard, std::chrono::seconds(30), [this] { return mEntered; });
    }
    // On the keeper thread.
    void openAfterTheCallsOrTheBound(std::chrono::seconds bound = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> guard(mLock);
        mChanged.wait_for(guard, bound, [this] { return mCallsReturned; });
        mOpen = true;
        mChanged.notify_all();
    }
    // On the test's thread, once its calls are back: true when the gate was still shut.
    bool callsReturned() {
        std::lock_guard<std::mutex> guard(mLock);
        mCallsReturned = true;
        mChanged.notify_all();
        return !mOpen;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mEntered = false;
    bool mOpen = false;
    bool mCallsReturned = false;
};

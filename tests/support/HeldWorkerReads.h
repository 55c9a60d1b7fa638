#pragma once
// HeldWorkerReads: a store that holds any thread but the main one inside its read of a file whose
// path ends as given, until the gate opens: a worker as late as it can be, while the main thread's
// own reads of such files go on as always (the store serves nothing; the disk answers). A keeper
// thread opens the gate once the caller's own calls are back (open), or after the bound.
#include <chrono>
#include <string>
#include <thread>

#include "foundation/KFFileSystemExtension.h"
#include "foundation/KFThread.h"
#include "HoldGate.h"

class HeldWorkerReads : public KFFileSystemExtension {
public:
    explicit HeldWorkerReads(const char* suffix, std::chrono::seconds bound = std::chrono::seconds(600))
        : mSuffix(suffix), mKeeper([this, bound]() { mGate.openAfterTheCallsOrTheBound(bound); }) {}

    bool handlesPath(const KFString& path) override { return path.hasSuffix(KFString(mSuffix.c_str())); }
    KFData* readFile(const KFString&) override {
        holdAWorker();
        return nullptr;
    }
    KFFileHandle* openFile(const KFString&) override {
        holdAWorker();
        return nullptr;
    }
    // False when no worker came to a held read within the gate's bound.
    bool waitUntilHeld() { return mGate.waitUntilHeld(); }
    // Lets the held worker go on, once; true when the gate was still shut (the caller's calls
    // came back without the worker).
    bool open() {
        if (!mKeeper.joinable()) {
            return false;
        }
        bool shut = mGate.callsReturned();
        mKeeper.join();
        return shut;
    }

    ~HeldWorkerReads() override { open(); }

private:
    void holdAWorker() {
        if (!isMainThread()) {
            mGate.hold();
        }
    }

    std::string mSuffix;
    HoldGate mGate;
    std::thread mKeeper;
};

#pragma once
// A store that refuses every write and removal of the files whose names end as given, as a save
// folder that is read-only or full does. While in force it is asked before every other store;
// reads and look-ups go on to them, so what the file held stays readable. The file system's
// extensions are put back as they were when it goes.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemExtension.h"

class WriteRefusingStore : public KFFileSystemExtension {
public:
    explicit WriteRefusingStore(const char* fileName) : mFileName(fileName) {}

    bool handlesPath(const KFString& path) override {
        std::string text = path.cString() ? std::string(path.cString(), path.byteLength()) : std::string();
        return text.size() >= mFileName.size() && text.compare(text.size() - mFileName.size(), mFileName.size(), mFileName) == 0;
    }
    KFData* readServedFile(const KFString&, u32* errorCode) override {
        *errorCode = KFFileSystemErrorNone;
        return nullptr;
    }
    bool writeServedFile(KFData*, const KFString&, u32* errorCode) override {
        refused++;
        *errorCode = KFFileSystemErrorWriteFailed;
        return false;
    }
    bool removeFile(const KFString&) override { return false; }

    KFString className() const override { return "WriteRefusingStore"; }

    u32 refused = 0;

private:
    std::string mFileName;
};

// A store that holds every write of the files whose names end as given until the test lets it
// go, as a slow disk does, then lets it land (on the stores behind it) or refuses it. A write
// still held after the bound goes on by itself and is counted, so that a main thread waiting on
// the write fails the test rather than hanging it.
class WriteHoldingStore : public WriteRefusingStore {
public:
    explicit WriteHoldingStore(const char* fileName) : WriteRefusingStore(fileName) {}

    bool writeServedFile(KFData*, const KFString&, u32* errorCode) override {
        std::unique_lock<std::mutex> lock(mMutex);
        mEntered++;
        mChanged.notify_all();
        if (!mChanged.wait_for(lock, std::chrono::seconds(kBoundSeconds), [this] { return mReleased; })) {
            mOutlasted++;
        }
        if (mLands) {
            *errorCode = KFFileSystemErrorNone;
            return false; // the stores behind write it
        }
        refused++;
        *errorCode = KFFileSystemErrorWriteFailed;
        return false;
    }
    // Waits (bounded) until a write has come in; false when none did.
    bool waitForWrite() {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(kBoundSeconds), [this] { return mEntered > 0; });
    }
    // Every write held, now and from now on, lands or is refused.
    void letGo(bool lands) {
        std::lock_guard<std::mutex> lock(mMutex);
        mLands = lands;
        mReleased = true;
        mChanged.notify_all();
    }
    u32 outlasted() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mOutlasted;
    }

    static constexpr int kBoundSeconds = 60;

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    u32 mEntered = 0;
    u32 mOutlasted = 0;
    bool mReleased = false;
    bool mLands = true;
};

// Puts a refusing store first among the file system's stores for its lifetime.
class RefusedWrites {
public:
    explicit RefusedWrites(const char* fileName) : RefusedWrites(new WriteRefusingStore(fileName)) {}
    // Takes the store given.
    explicit RefusedWrites(WriteRefusingStore* store) : mStore(store) {
        KFFileSystem* files = KFFileSystem::sharedFileSystem();
        KFArray listed = files->extensions();
        std::vector<KFFileSystemExtension*> others;
        for (u32 i = 0; i < listed.count(); i++) {
            others.push_back(static_cast<KFFileSystemExtension*>(listed.objectAtIndex(i)));
            others.back()->retain();
        }
        for (KFFileSystemExtension* other : others) {
            files->removeExtension(other);
        }
        files->addExtension(mStore);
        for (KFFileSystemExtension* other : others) {
            files->addExtension(other);
            other->release();
        }
    }
    RefusedWrites(const RefusedWrites&) = delete;
    RefusedWrites& operator=(const RefusedWrites&) = delete;
    ~RefusedWrites() { end(); }

    // The store takes writes again.
    void end() {
        if (mStore) {
            KFFileSystem::sharedFileSystem()->removeExtension(mStore);
            mStore->release();
            mStore = nullptr;
        }
    }
    u32 refused() const { return mStore ? mStore->refused : 0; }

private:
    WriteRefusingStore* mStore;
};

#pragma once
// A store that refuses every write and removal of the files whose names end as given, as a save
// folder that is read-only or full does. While in force it is asked before every other store;
// reads and look-ups go on to them, so what the file held stays readable. The file system's
// extensions are put back as they were when it goes.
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

// Puts a refusing store first among the file system's stores for its lifetime.
class RefusedWrites {
public:
    explicit RefusedWrites(const char* fileName) : mStore(new WriteRefusingStore(fileName)) {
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

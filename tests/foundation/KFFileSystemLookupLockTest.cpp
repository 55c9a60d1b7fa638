// The file system's lock guards its own lists and the Library bracket, never a store's or the
// disk's work: an extension stays alive while another thread is inside it, and no operation
// waits for another thread's input or output.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemExtension.h"
#include "foundation/KFFileSystem_Standard.h"
#include "support/FileTestSupport.h"
#include "support/HoldGate.h"

namespace {

// Answers every path; its openFile dwells a while and then reads its own field, which a
// removal that did not wait would have freed.
class DwellingExtension : public KFFileSystemExtension {
public:
    std::atomic<bool>* inside = nullptr;
    std::atomic<int>* seenBy = nullptr;
    volatile int marker = 7;
    bool handlesPath(const KFString&) override { return true; }
    KFFileHandle* openFile(const KFString&) override {
        inside->store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        seenBy->store(marker);
        return nullptr;
    }
};

const char* const kHeldPrefix = "/held-by-the-test/";
const char* const kHeldPath = "/held-by-the-test/Save.plist";

// Serves the paths below kHeldPrefix; each of its operations, once entered, waits until the
// test opens the gate: input or output held open on another thread.
class HoldingExtension : public KFFileSystemExtension {
public:
    bool handlesPath(const KFString& path) override { return path.hasPrefix(kHeldPrefix); }
    bool fileExists(const KFString&) override { return held(); }
    bool removeFile(const KFString&) override { return held(); }
    KFData* readFile(const KFString&) override { return held() ? new KFData("held", 4) : nullptr; }
    bool writeFile(KFData*, const KFString&) override { return held(); }
    KFFileHandle* openFile(const KFString& path) override {
        return held() ? new KFFileHandle{path, nullptr, KFRef<KFData>::adopt(new KFData("held", 4)), 0} : nullptr;
    }
    KFString locationOfPath(const KFString& path) override {
        held();
        return path;
    }

    HoldGate gate;

private:
    bool held() {
        gate.hold();
        return true;
    }
};

struct Operation {
    const char* name;
    std::function<void(KFFileSystem*, const KFString&)> run;
};

void releaseData(KFData* data) {
    if (data) {
        data->release();
    }
}

// Every operation of the file system that touches a path, each a way a thread may come to wait.
std::vector<Operation> operationsOnAPath() {
    return {
        {"fileExists", [](KFFileSystem* files, const KFString& path) { files->fileExists(path, nullptr); }},
        {"readFile", [](KFFileSystem* files, const KFString& path) { releaseData(files->readFile(path, false, nullptr)); }},
        {"readFileQuietly",
         [](KFFileSystem* files, const KFString& path) {
             u32 code = 0;
             releaseData(files->readFileQuietly(path, &code));
         }},
        {"writeFile",
         [](KFFileSystem* files, const KFString& path) {
             KFData data("new", 3);
             files->writeFile(&data, path, false, nullptr);
         }},
        {"removeFile", [](KFFileSystem* files, const KFString& path) { files->removeFile(path); }},
        {"openFile", [](KFFileSystem* files, const KFString& path) { files->closeHandle(files->openFile(path, true)); }},
        {"locationOfPath", [](KFFileSystem* files, const KFString& path) { files->locationOfPath(path); }},
    };
}

} // namespace

TEST(KFFileSystemLookupLockTest, AnExtensionRemovedWhileAHandleLookupIsInsideItLivesUntilTheLookupIsDone) {
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    std::atomic<bool> inside(false);
    DwellingExtension* extension = new DwellingExtension();
    std::atomic<int> seen(0);
    extension->inside = &inside;
    extension->seenBy = &seen;
    fileSystem->addExtension(extension);
    extension->release();
    std::thread reader([&]() {
        KFFileHandle* handle = fileSystem->openFile(KFString("/nowhere/at/all"), true);
        fileSystem->closeHandle(handle);
    });
    while (!inside.load()) {
        std::this_thread::yield();
    }
    // The list holds the only reference but the lookup's own: removal must not destroy the
    // extension under it.
    fileSystem->removeExtension(extension);
    reader.join();
    EXPECT_EQ(seen.load(), 7);
    EXPECT_EQ(fileSystem->extensions().indexOfObject(extension), KFNotFound);
}

// Each operation held open inside a store on a worker, against each operation on this (the main)
// thread on a path of the disk, and the lookups the main thread makes through the shared
// environment: every one comes back while the held one is still held.
TEST(KFFileSystemLookupLockTest, NoOperationWaitsForAnotherThreadsInputOrOutput) {
    TemporaryFolder folder;
    std::string onDisk = folder.write("Present.plist", "on disk");
    KFFileSystem* fileSystem = new KFFileSystem_Standard();
    std::vector<Operation> mainThreadCalls = operationsOnAPath();
    mainThreadCalls.push_back({"environment fileExists", [](KFFileSystem*, const KFString& path) {
                                   KFEnvironment::sharedEnvironment()->fileExists(path, nullptr);
                               }});
    mainThreadCalls.push_back({"environment pathForResource", [](KFFileSystem*, const KFString&) {
                                   KFEnvironment::sharedEnvironment()->pathForResource("NoSuchResource.plist");
                               }});
    for (const Operation& held : operationsOnAPath()) {
        for (const Operation& call : mainThreadCalls) {
            HoldingExtension* store = new HoldingExtension();
            fileSystem->addExtension(store);
            std::thread worker([&]() { held.run(fileSystem, KFString(kHeldPath)); });
            ASSERT_TRUE(store->gate.waitUntilHeld()) << held.name;
            std::thread keeper([&]() { store->gate.openAfterTheCallsOrTheBound(); });

            call.run(fileSystem, KFString(onDisk.c_str()));
            bool stillHeld = store->gate.callsReturned();
            keeper.join();
            worker.join();
            EXPECT_TRUE(stillHeld) << call.name << " on the main thread waited for " << held.name
                                   << " held on a worker";
            fileSystem->removeExtension(store);
            store->release();
            writeWholeFile(onDisk, "on disk");
        }
    }
    fileSystem->release();
}

namespace {

const char* const kCountedPath = "/counted-by-the-test/Save.plist";

// Serves the paths below its folder at once: an operation on the file system holds it only
// while the operation runs.
class ServingExtension : public KFFileSystemExtension {
public:
    bool handlesPath(const KFString& path) override { return path.hasPrefix("/counted-by-the-test/"); }
    bool fileExists(const KFString&) override { return true; }
};

// The ways a holder on the main thread takes up and lets go a mounted store, as the code that
// mounts stores and the lists copied from the file system's do.
const std::pair<const char*, std::function<void(KFFileSystemExtension*)>> kMainThreadHolds[] = {
    {"retained and released", [](KFFileSystemExtension* store) {
         store->retain();
         store->release();
     }},
    {"held by a copy of the list", [](KFFileSystemExtension*) {
         KFArray copy;
         KFArray listed = KFFileSystem::sharedFileSystem()->extensions();
         for (u32 i = 0; i < listed.count(); i++)
             copy.addObject(listed.objectAtIndex(i));
     }},
};

} // namespace

// A worker's operations hold the store they ask while a holder on the main thread takes it up and
// lets it go: the counts are not atomic, so a change lost between the two threads would free the
// store while it is still mounted (or leave it never freed). Each way of holding it, over enough
// rounds for the threads to meet, leaves the count where it was.
TEST(KFFileSystemLookupLockTest, AMountedStoresCountLosesNoChangeMadeOnTwoThreadsAtOnce) {
    const u32 kRounds = 200000;
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    for (const auto& hold : kMainThreadHolds) {
        ServingExtension* store = new ServingExtension();
        fileSystem->addExtension(store);
        u32 overReleasesBefore = KFObject::overReleaseCount();
        std::atomic<bool> workerDone{false};
        std::thread worker([&]() {
            for (u32 i = 0; i < kRounds; i++)
                fileSystem->fileExists(KFString(kCountedPath), nullptr);
            workerDone.store(true);
        });
        for (u32 i = 0; i < kRounds || !workerDone.load(); i++)
            hold.second(store);
        worker.join();
        EXPECT_EQ(store->retainCount(), 2) << hold.first << ": the test's and the file system's";
        EXPECT_EQ(KFObject::overReleaseCount(), overReleasesBefore) << hold.first;
        fileSystem->removeExtension(store);
        store->release();
    }
}

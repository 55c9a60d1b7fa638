// An extension stays alive while a lookup on another thread is inside it: removing it waits
// for the file system's lock, which every lookup (opening a handle included) holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemExtension.h"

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

} // namespace

TEST(KFFileSystemLookupLockTest, RemovingAnExtensionWaitsForAHandleLookupInsideIt) {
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
    // The list holds the only reference: removal destroys the extension.
    fileSystem->removeExtension(extension);
    reader.join();
    EXPECT_EQ(seen.load(), 7);
    EXPECT_EQ(fileSystem->extensions().indexOfObject(extension), KFNotFound);
}

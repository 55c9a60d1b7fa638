/*
 * Runs the file system against temporary folders, in-memory stores and recording listeners, and
 * checks who answers an operation and who hears of its failure. The fixture gives each of its
 * tests a KFFileSystem_Standard of its own; tests that use the shared one have to take their
 * listeners and extensions off it again. Background operations report through tasks, so a test
 * pumps them until an outcome is recorded, or waits for the pending writes when just the disk
 * matters. Data returned by a read belongs to the test, which releases it.
 */
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <cstdio>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/BundleFileSystem.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFFileSystemExtension.h"
#include "foundation/KFFileSystem_Standard.h"
#include "foundation/KFNumber.h"
#include "foundation/KFTask.h"
#include "foundation/KFThread.h"
#include "support/AllocationCounter.h"
#include "support/FileTestSupport.h"

namespace {

// A string without characters becomes "<null>", because building a std::string from a null pointer
// is undefined.
std::string text(const KFString& string) {
    return string.cString() ? string.cString() : "<null>";
}

// The length is passed along, so zero bytes inside the data are kept. Null becomes "<null>", which
// lets a table of expected contents also name the case where nothing was read.
std::string bytesOf(KFData* data) {
    return data ? std::string((const char*)data->bytes(), data->length()) : "<null>";
}

// The caller owns the reference it gets: it either releases the data or hands it to KFRef::adopt.
KFData* dataWith(const std::string& contents) {
    return new KFData(contents.data(), (u32)contents.size());
}

// One failure as a listener heard it, copied into plain values so that it can be checked after the
// callback's path and information are gone.
struct ErrorReport {
    std::string path;
    u32 code;
    bool write;
    // -1 when the information had no "requiredSpace".
    int requiredSpace;
    // Has to be taken during the callback, since the checks run later and on the test's own
    // thread.
    bool onMainThread;
};

// Keeps what it is told for later checks. The vectors have no lock of their own, so callbacks must
// not arrive on two threads at once. Tests create it on the stack, so it has to be off the shared
// file system, and have heard its background reports, before it goes out of scope.
class RecordingListener : public KFFileSystemListener {
public:
    void fileSystemDidWrite(KFFileSystem*, const KFString& path) override {
        written.push_back(text(path));
        mainThreadOnly = mainThreadOnly && isMainThread();
    }
    void fileSystemDidRead(KFFileSystem*, const KFString& path, KFData* data) override {
        read.push_back(text(path) + "=" + bytesOf(data));
        mainThreadOnly = mainThreadOnly && isMainThread();
    }
    void fileSystemError(KFFileSystem*, const KFString& path, u32 code, bool write,
                         KFDictionary* information) override {
        // Both the dictionary and its entry may be absent, and either case is recorded as -1, so
        // it cannot be mistaken for a required space of 0.
        KFObject* space = information ? information->objectForKey("requiredSpace") : nullptr;
        errors.push_back({text(path), code, write, space ? space->intValue() : -1, isMainThread()});
    }
    // Adds up successes and failures alike, so a test that waits for "more than 0" also stops
    // waiting when the operation ends the other way, and then fails on the exact check that
    // follows.
    u32 outcomes() const { return (u32)(written.size() + read.size() + errors.size()); }

    std::vector<std::string> written;
    std::vector<std::string> read;
    std::vector<ErrorReport> errors;
    // Once false it stays false, so a single callback off the main thread is not hidden by later
    // ones. It covers writes and reads; a failure carries its own onMainThread.
    bool mainThreadOnly = true;
};

// A store that serves every path below its prefix from memory.
class MemoryExtension : public KFFileSystemExtension {
public:
    explicit MemoryExtension(const std::string& prefix) : mPrefix(prefix) {}

    bool handlesPath(const KFString& path) override {
        // A plain comparison of text, not of folders: the prefix "/a/b" also matches "/a/bc". A
        // path shorter than the prefix compares unequal and is not handled.
        return text(path).compare(0, mPrefix.size(), mPrefix) == 0;
    }
    bool fileExists(const KFString& path) override { return files.count(text(path)) > 0; }
    bool removeFile(const KFString& path) override {
        // Counted before the refusal is looked at, so that a test can tell a store that was asked
        // and refused from one that was not asked.
        removals++;
        return !refusesRemoval && files.erase(text(path)) > 0;
    }
    KFData* readFile(const KFString& path) override {
        // Misses count too: the tests use this to see which stores were asked, not which ones had
        // the file.
        reads++;
        auto found = files.find(text(path));
        return found == files.end() ? nullptr : dataWith(found->second);
    }
    bool writeFile(KFData* data, const KFString& path) override {
        if (!acceptsWrites) {
            // Refusing here lets the file system offer the write to the next extension.
            return false;
        }
        files[text(path)] = bytesOf(data);
        return true;
    }
    KFFileHandle* openFile(const KFString& path) override {
        auto found = files.find(text(path));
        // A null file together with data marks a handle that reads from memory. The reference made
        // by dataWith passes to the KFRef, so nothing is released here.
        return found == files.end() ? nullptr : new KFFileHandle{path, nullptr, KFRef<KFData>::adopt(dataWith(found->second)), 0};
    }

    std::map<std::string, std::string> files;
    bool refusesRemoval = false;
    bool acceptsWrites = true;
    int reads = 0;
    int removals = 0;

private:
    std::string mPrefix;
};

// Counts the Library access bracket and can make either end of it fail.
class BracketedFileSystem : public KFFileSystem_Standard {
public:
    // Does not call the base class: the call is noted with its mode, as in "begin1", and the
    // chosen code is returned. Any code but 0 stands for a refusal.
    u32 beginLibraryAccess(u32 mode) override {
        calls.push_back("begin" + std::to_string(mode));
        return beginCode;
    }
    // Noted even when it is set to fail, so the list shows that the closing was attempted.
    u32 endLibraryAccess(u32 mode) override {
        calls.push_back("end" + std::to_string(mode));
        return endCode;
    }
    std::vector<std::string> calls;
    u32 beginCode = 0;
    u32 endCode = 0;
};

// Notes, for each write that reaches a store or the disk, whether the writing thread held the
// file system's lock at that moment (the lock is counted per thread as it is taken).
class LockWatchingFileSystem : public KFFileSystem_Standard {
public:
    // The depth is raised after the lock is taken and lowered before it is let go, so the lock
    // itself guards the map that several threads change.
    void lock() override {
        KFFileSystem_Standard::lock();
        depths[std::this_thread::get_id()]++;
    }
    void unlock() override {
        depths[std::this_thread::get_id()]--;
        KFFileSystem_Standard::unlock();
    }
    bool heldHere() {
        lock();
        // The lock() above has already added one for this call. A depth of 1 therefore means the
        // caller held nothing, and 2 or more means it came in with the lock. This needs a lock
        // that one thread may take again while holding it.
        bool held = depths[std::this_thread::get_id()] > 1;
        unlock();
        return held;
    }
    bool backendWriteFile(KFData* data, const KFString& path, u32* errorCode) override {
        // Noted before the write is passed on, at the moment the disk's work would begin.
        writesUnderLock.push_back(heldHere());
        return KFFileSystem_Standard::backendWriteFile(data, path, errorCode);
    }

    std::map<std::thread::id, int> depths;
    std::vector<bool> writesUnderLock;
};

class LockWatchingExtension : public MemoryExtension {
public:
    // The owner is a plain pointer without a reference. The file system already holds its
    // extensions, so a reference back would keep both alive; in return the owner must outlive the
    // store's last write.
    LockWatchingExtension(const std::string& prefix, LockWatchingFileSystem* owner)
        : MemoryExtension(prefix), mOwner(owner) {}
    bool writeFile(KFData* data, const KFString& path) override {
        // Asks the owner, because the depth is counted there for each thread. This runs on
        // whichever thread performs the write, which is the one that matters.
        writesUnderLock.push_back(mOwner->heldHere());
        return MemoryExtension::writeFile(data, path);
    }
    std::vector<bool> writesUnderLock;

private:
    LockWatchingFileSystem* mOwner;
};

class KFFileSystemTest : public ::testing::Test {
protected:
    KFFileSystemTest() : fileSystem(new KFFileSystem_Standard()) {}
    // Runs after the test's body has returned, so the listeners on its stack are already gone. A
    // test that gives a listener to a background operation must therefore pump until the report
    // has come before it returns.
    ~KFFileSystemTest() override {
        // Background tasks hold the file system; let them all report before it goes.
        KFFileSystem::waitForPendingWrites();
        // Finished writes are not enough: their tasks still have to run here on the main thread
        // before they let go of the file system.
        pumpTasksUntil([]() { return KFTask::liveTaskCount() == 0; });
        fileSystem->release();
    }

    // Lists names holding the marker of temporary files. An empty result after a write, failed or
    // not, means that it cleaned up after itself.
    std::vector<std::string> temporaryLeftovers() {
        std::vector<std::string> leftovers;
        for (const std::string& name : folderEntries(folder.path())) {
            if (name.find(".kvx-") != std::string::npos) {
                leftovers.push_back(name);
            }
        }
        return leftovers;
    }

    // As a member it is destroyed after the destructor's body, so work still pending there finds
    // its folder in place.
    TemporaryFolder folder;
    KFFileSystem* fileSystem;
};

TEST_F(KFFileSystemTest, SharedFileSystemIsOneStandardFileSystem) {
    KFFileSystem* shared = KFFileSystem::sharedFileSystem();
    EXPECT_EQ(shared, KFFileSystem::sharedFileSystem());
    EXPECT_EQ(text(shared->className()), "KFFileSystem_Standard");
    EXPECT_EQ(shared->fileSystemKind(), 3u);
}

// Each row puts a copy with different contents in some of the three places, so the bytes that come
// back tell which place answered.
TEST_F(KFFileSystemTest, ExtensionsAreAskedInTheOrderAddedThenTheDisk) {
    struct {
        const char* inFirst;
        const char* inSecond;
        const char* onDisk;
        const char* expected;
    } cases[] = {
        {"first", "second", "disk", "first"},
        {nullptr, "second", "disk", "second"},
        {nullptr, nullptr, "disk", "disk"},
        {nullptr, nullptr, nullptr, "<null>"},
    };
    MemoryExtension* first = new MemoryExtension(folder.path());
    MemoryExtension* second = new MemoryExtension(folder.path());
    fileSystem->addExtension(first);
    fileSystem->addExtension(second);
    ASSERT_EQ(fileSystem->extensions().count(), 2u);
    EXPECT_EQ(fileSystem->extensions().objectAtIndex(0), first);
    int row = 0;
    for (const auto& c : cases) {
        // Each row has a file name of its own, so no copy from an earlier row can answer for it.
        std::string path = folder.file("f" + std::to_string(row++));
        if (c.inFirst) {
            first->files[path] = c.inFirst;
        }
        if (c.inSecond) {
            second->files[path] = c.inSecond;
        }
        if (c.onDisk) {
            writeWholeFile(path, c.onDisk);
        }
        KFData* data = fileSystem->readFile(path.c_str(), false, nullptr);
        EXPECT_EQ(bytesOf(data), c.expected) << path;
        EXPECT_EQ(fileSystem->fileExists(path.c_str(), nullptr), c.onDisk || c.inFirst || c.inSecond);
        if (data) {
            data->release();
        }
    }
    // The first store is asked in all four rows. Row 0 ends with it, so the second is asked in the
    // remaining three, also in the last row where nobody has the file.
    EXPECT_EQ(first->reads, 4);
    EXPECT_EQ(second->reads, 3) << "asked only when the first gave nothing";
    first->release();
    second->release();
}

// Adding the first store a second time must change nothing: after one removal a single extension
// is left. Removing null is accepted and leaves the list as it is.
TEST_F(KFFileSystemTest, ARemovedExtensionIsNoLongerAskedAndTheOthersKeepTheirOrder) {
    MemoryExtension* first = new MemoryExtension(folder.path());
    MemoryExtension* second = new MemoryExtension(folder.path());
    fileSystem->addExtension(first);
    fileSystem->addExtension(second);
    fileSystem->addExtension(first);
    std::string path = folder.file("f");
    first->files[path] = "first";
    second->files[path] = "second";
    fileSystem->removeExtension(first);
    fileSystem->removeExtension(nullptr);
    ASSERT_EQ(fileSystem->extensions().count(), 1u);
    KFData* data = fileSystem->readFile(path.c_str(), false, nullptr);
    EXPECT_EQ(bytesOf(data), "second");
    data->release();
    EXPECT_EQ(first->reads, 0);
    // The one reference left is the test's own, so the second add took none that the removal
    // failed to give back.
    EXPECT_EQ(first->retainCount(), 1);
    first->release();
    second->release();
}

TEST_F(KFFileSystemTest, ARemovedListenerHearsNoMoreFailures) {
    RecordingListener kept;
    RecordingListener removed;
    fileSystem->addListener(&kept);
    fileSystem->addListener(&removed);
    fileSystem->removeListener(&removed);
    fileSystem->removeListener(nullptr);
    // Reading a folder is a failure that listeners are told of, unlike reading a missing file, so
    // it shows who is still registered.
    std::string sub = folder.makeFolder("sub");
    EXPECT_EQ(fileSystem->readFile(sub.c_str(), false, nullptr), nullptr);
    EXPECT_EQ(kept.errors.size(), 1u);
    EXPECT_EQ(removed.outcomes(), 0u);
}

// The refusing store stands first, so the write has to move on from it, and it has to stop at the
// second store before the disk.
TEST_F(KFFileSystemTest, WritesGoToTheFirstExtensionThatTakesThem) {
    MemoryExtension* refusing = new MemoryExtension(folder.path());
    refusing->acceptsWrites = false;
    MemoryExtension* taking = new MemoryExtension(folder.path());
    fileSystem->addExtension(refusing);
    fileSystem->addExtension(taking);
    std::string path = folder.file("w");
    KFData* data = dataWith("bytes");
    EXPECT_TRUE(fileSystem->writeFile(data, path.c_str(), false, nullptr));
    EXPECT_EQ(taking->files[path], "bytes");
    EXPECT_FALSE(pathExists(path)) << "the disk is not written when an extension took the write";
    data->release();
    refusing->release();
    taking->release();
}

// A store that serves its paths and fails on them with a code of its own.
class FailingExtension : public MemoryExtension {
public:
    using MemoryExtension::MemoryExtension;
    // Three outcomes are kept apart: data; null with code 0, which lets the search go on; and null
    // with another code, which ends the read with that code.
    KFData* readServedFile(const KFString& path, u32* errorCode) override {
        *errorCode = readCode;
        return readCode ? nullptr : MemoryExtension::readFile(path);
    }
    // A refusal with a code is final, unlike the plain false of a MemoryExtension that does not
    // accept writes, after which the next store or the disk is tried.
    bool writeServedFile(KFData* data, const KFString& path, u32* errorCode) override {
        *errorCode = writeCode;
        return writeCode ? false : MemoryExtension::writeFile(data, path);
    }
    u32 readCode = 0;
    u32 writeCode = 0;
};

// A store that holds the newer copy and fails must not let the device's older copy answer.
TEST_F(KFFileSystemTest, ServedFailureEndsTheOperationWithItsCodeAndNeverReachesTheDisk) {
    FailingExtension* extension = new FailingExtension(folder.path());
    fileSystem->addExtension(extension);
    RecordingListener listener;
    fileSystem->addListener(&listener);
    // A device file at the very path that the store serves makes a fall-through visible: a read
    // would return its text and a write would change it.
    std::string path = folder.write("slot", "older device copy");

    extension->readCode = KFFileSystemErrorCorruptFile;
    EXPECT_EQ(fileSystem->readFile(path.c_str(), false, nullptr), nullptr);
    extension->writeCode = KFFileSystemErrorInsufficientSpace;
    KFData* data = dataWith("newer");
    EXPECT_FALSE(fileSystem->writeFile(data, path.c_str(), false, nullptr));
    EXPECT_EQ(readWholeFile(path), "older device copy") << "a refused write falls through to no device file";

    ASSERT_EQ(listener.errors.size(), 2u);
    EXPECT_EQ(listener.errors[0].code, (u32)KFFileSystemErrorCorruptFile);
    EXPECT_FALSE(listener.errors[0].write);
    EXPECT_EQ(listener.errors[1].code, (u32)KFFileSystemErrorInsufficientSpace);
    // The length of "newer", the data that found no room.
    EXPECT_EQ(listener.errors[1].requiredSpace, 5);

    // Code 0 is "not here": the device answers as before.
    extension->readCode = 0;
    KFData* read = fileSystem->readFile(path.c_str(), false, nullptr);
    EXPECT_EQ(bytesOf(read), "older device copy");
    read->release();
    data->release();
    extension->release();
}

// For a removal, handling the path is enough to settle it: the store has no such file and answers
// false, yet the device's file must stay. Otherwise a refused removal would delete a copy that the
// store stands in front of.
TEST_F(KFFileSystemTest, RemovalRefusedByTheServingExtensionNeverReachesTheDisk) {
    MemoryExtension* extension = new MemoryExtension(folder.path());
    extension->refusesRemoval = true;
    fileSystem->addExtension(extension);
    std::string path = folder.write("keep.sav", "k");
    EXPECT_FALSE(fileSystem->removeFile(path.c_str()));
    EXPECT_EQ(extension->removals, 1);
    EXPECT_TRUE(pathExists(path));
    extension->release();
}

// There are two switches, one on the extension and one on the file system, and both must be on for
// the store to be asked. The different contents on disk and in memory show who answered.
TEST_F(KFFileSystemTest, DisabledExtensionsAreSkipped) {
    MemoryExtension* extension = new MemoryExtension(folder.path());
    std::string path = folder.write("f", "disk");
    extension->files[path] = "memory";
    fileSystem->addExtension(extension);

    extension->setEnabled(false);
    KFData* data = fileSystem->readFile(path.c_str(), false, nullptr);
    EXPECT_EQ(bytesOf(data), "disk");
    data->release();

    extension->setEnabled(true);
    fileSystem->setExtensionsEnabled(false);
    data = fileSystem->readFile(path.c_str(), false, nullptr);
    EXPECT_EQ(bytesOf(data), "disk");
    data->release();
    KFFileHandle* handle = fileSystem->openFile(path.c_str(), true);
    ASSERT_NE(handle, nullptr);
    // A disk handle has an open file, while a store's handle has a null file and carries data.
    // This shows that the switch applies to opening as well as to reading.
    EXPECT_NE(handle->file, nullptr) << "a disk handle, not the extension's";
    fileSystem->closeHandle(handle);

    fileSystem->setExtensionsEnabled(true);
    data = fileSystem->readFile(path.c_str(), false, nullptr);
    EXPECT_EQ(bytesOf(data), "memory");
    data->release();
    // Just the last read, with both switches on, reached the store; the earlier two must not even
    // have asked it.
    EXPECT_EQ(extension->reads, 1);
    extension->release();
}

TEST_F(KFFileSystemTest, ExistenceNeedsTheExactCaseOfTheName) {
    folder.write("Saves/Slot1.sav", "s");
    // The case counts in the folder's name as well as in the file's, and a slash at the end of a
    // folder's name changes nothing.
    struct {
        const char* name;
        bool exists;
        bool isDirectory;
    } cases[] = {
        {"Saves/Slot1.sav", true, false},
        {"Saves/slot1.sav", false, false},
        {"Saves/SLOT1.SAV", false, false},
        {"Saves/Slot1.Sav", false, false},
        {"Saves", true, true},
        {"saves", false, false},
        {"Saves/", true, true},
        {"Saves/missing", false, false},
    };
    for (const auto& row : cases) {
        // Starts as the opposite of what is expected, so a call that leaves it unset fails the
        // row. For a path that does not exist it must be set to false.
        bool isDirectory = !row.isDirectory;
        EXPECT_EQ(fileSystem->fileExists(folder.file(row.name).c_str(), &isDirectory), row.exists)
            << row.name;
        EXPECT_EQ(isDirectory, row.isDirectory) << row.name;
    }
}

// Each byte holds its own index, so the buffer shows where the read began. From 90 of 120 bytes a
// request for 100 gives 120 - 90 = 30, the values 90 to 119, and leaves the position at 120.
TEST_F(KFFileSystemTest, InMemoryHandleReadsOnlyWhatIsLeft) {
    std::string bytes(120, '\0');
    for (int i = 0; i < 120; i++) {
        bytes[i] = (char)i;
    }
    KFFileHandle* handle = new KFFileHandle{"memory", nullptr, KFRef<KFData>::adopt(dataWith(bytes)), 0};
    u8 buffer[128];
    fileSystem->seekHandle(handle, 90);
    EXPECT_EQ(fileSystem->readHandle(handle, buffer, 100), 30u);
    EXPECT_EQ(handle->position, 120u);
    EXPECT_EQ(buffer[0], 90);
    EXPECT_EQ(buffer[29], 119);
    EXPECT_EQ(fileSystem->readHandle(handle, buffer, 100), 0u);
    // Seeking beyond the end is allowed, so the read has to compare before it subtracts: 120 - 500
    // in unsigned numbers would come out as a huge count of bytes left.
    fileSystem->seekHandle(handle, 500);
    EXPECT_EQ(fileSystem->readHandle(handle, buffer, 10), 0u) << "a position past the end reads nothing";
    fileSystem->closeHandle(handle);
}

// The same steps run on a disk handle and on one in memory, which must behave alike. Finding the
// length of an open file may mean moving in it, so the read that follows checks that the place was
// kept: after 3 bytes it gets "34".
TEST_F(KFFileSystemTest, HandleLengthLeavesThePositionAlone) {
    std::string path = folder.write("h.bin", "0123456789");
    KFFileHandle* handles[] = {
        fileSystem->openFile(path.c_str(), false),
        new KFFileHandle{"memory", nullptr, KFRef<KFData>::adopt(dataWith("0123456789")), 0},
    };
    for (KFFileHandle* handle : handles) {
        ASSERT_NE(handle, nullptr);
        char buffer[4] = {};
        EXPECT_EQ(fileSystem->readHandle(handle, buffer, 3), 3u);
        EXPECT_EQ(fileSystem->handleLength(handle), 10u);
        EXPECT_EQ(handle->position, 3u);
        EXPECT_EQ(fileSystem->readHandle(handle, buffer, 2), 2u);
        EXPECT_EQ(std::string(buffer, 2), "34");
        fileSystem->closeHandle(handle);
    }
}

TEST_F(KFFileSystemTest, DiskHandleSeeksAndReadsToTheEnd) {
    std::string path = folder.write("d.bin", "abcdefghij");
    KFFileHandle* handle = fileSystem->openFile(path.c_str(), true);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(text(handle->path), path);
    fileSystem->seekHandle(handle, 7);
    EXPECT_EQ(handle->position, 7u);
    char buffer[8] = {};
    // Asked for 8 bytes from position 7 of 10, the handle gives the 3 that are left and moves by
    // those 3, not by the 8.
    EXPECT_EQ(fileSystem->readHandle(handle, buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "hij");
    EXPECT_EQ(handle->position, 10u);
    fileSystem->closeHandle(handle);
    EXPECT_EQ(fileSystem->openFile(folder.file("none").c_str(), true), nullptr);
}

// Opening a folder just gives null; reading it is also reported. That is why two refused calls
// leave one error.
TEST_F(KFFileSystemTest, AFolderCannotBeReadOrOpenedAsAFile) {
    RecordingListener listener;
    fileSystem->addListener(&listener);
    std::string sub = folder.makeFolder("sub");
    EXPECT_EQ(fileSystem->openFile(sub.c_str(), true), nullptr);
    EXPECT_EQ(fileSystem->readFile(sub.c_str(), false, nullptr), nullptr);
    ASSERT_EQ(listener.errors.size(), 1u);
    EXPECT_EQ(listener.errors[0].code, (u32)KFFileSystemErrorReadFailed);
    EXPECT_FALSE(listener.errors[0].write);
    EXPECT_EQ(listener.errors[0].path, sub);
}

// Whatever is not a regular file is refused at once: a named pipe with no writer would block
// the open for good, and a device would hand out endless bytes.
TEST_F(KFFileSystemTest, NothingButARegularFileIsReadOrOpenedAndNothingBlocks) {
    // Makes one kind of non-regular file at the path and returns whether that worked, so a row
    // that could not be set up is not taken for a refusal.
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
    };
    // The links are judged by what they lead to, since a device is behind each of them. The null
    // device would end a read at once with no bytes, and is refused all the same instead of
    // passing for an empty file.
    const Case cases[] = {
        {"pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }},
        {"zeros", [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; }},
        {"noise", [](const std::string& path) { return symlink("/dev/urandom", path.c_str()) == 0; }},
        {"empty", [](const std::string& path) { return symlink("/dev/null", path.c_str()) == 0; }},
    };
    // A blocked open ends the program (and fails the test) instead of hanging it.
    alarm(20);
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        RecordingListener listener;
        fileSystem->addListener(&listener);
        std::string path = folder.file(entry.name);
        ASSERT_TRUE(entry.make(path));
        EXPECT_EQ(fileSystem->openFile(path.c_str(), true), nullptr);
        EXPECT_EQ(fileSystem->readFile(path.c_str(), false, nullptr), nullptr);
        ASSERT_EQ(listener.errors.size(), 1u);
        EXPECT_EQ(listener.errors[0].code, (u32)KFFileSystemErrorReadFailed);
        // The listener lives for one round of the loop, while the file system lives on into the
        // next.
        fileSystem->removeListener(&listener);
    }
    // Cancels the alarm, which would otherwise end whatever test is running when the 20 seconds
    // are over.
    alarm(0);
}

// Asking for a file that may not exist is ordinary, so neither the registered listener nor the
// caller's hears of it, even when the folder above is missing too. A removal says so by returning
// false.
TEST_F(KFFileSystemTest, AMissingFileIsNoFailure) {
    RecordingListener registered;
    RecordingListener caller;
    fileSystem->addListener(&registered);
    EXPECT_EQ(fileSystem->readFile(folder.file("none").c_str(), false, &caller), nullptr);
    EXPECT_EQ(fileSystem->readFile(folder.file("none/deeper").c_str(), false, &caller), nullptr);
    EXPECT_FALSE(fileSystem->removeFile(folder.file("none").c_str()));
    EXPECT_EQ(registered.outcomes(), 0u);
    EXPECT_EQ(caller.outcomes(), 0u);
}

// The first listener is registered twice and is also passed along with the first write, yet it
// hears two failures for two writes. The caller's listener is not registered and hears just the
// write it was given to.
TEST_F(KFFileSystemTest, EachListenerHearsAFailureOnce) {
    RecordingListener first;
    RecordingListener second;
    RecordingListener caller;
    fileSystem->addListener(&first);
    fileSystem->addListener(&second);
    fileSystem->addListener(&first);
    std::string blocker = folder.write("blocker", "a file, not a folder");
    KFData* data = dataWith("twelve bytes");
    // A path below a regular file cannot be created by anyone, root included, so this write fails
    // wherever the test runs.
    EXPECT_FALSE(fileSystem->writeFile(data, (blocker + "/a.sav").c_str(), false, &first));
    EXPECT_FALSE(fileSystem->writeFile(data, (blocker + "/b.sav").c_str(), false, &caller));
    data->release();
    EXPECT_EQ(first.errors.size(), 2u);
    EXPECT_EQ(second.errors.size(), 2u);
    ASSERT_EQ(caller.errors.size(), 1u);
    EXPECT_EQ(caller.errors[0].path, blocker + "/b.sav");
}

// The listener passed with the call and the registered one must get the same full report, with the
// 123 bytes of the data as the required space.
TEST_F(KFFileSystemTest, EveryFailedWriteCarriesTheBytesItNeeded) {
    RecordingListener registered;
    RecordingListener caller;
    fileSystem->addListener(&registered);
    std::string blocker = folder.write("blocker", "x");
    std::string target = blocker + "/save.plist";
    KFData* data = dataWith(std::string(123, 'z'));
    EXPECT_FALSE(fileSystem->writeFile(data, target.c_str(), false, &caller));
    data->release();
    for (RecordingListener* listener : {&registered, &caller}) {
        ASSERT_EQ(listener->errors.size(), 1u);
        const ErrorReport& report = listener->errors[0];
        EXPECT_EQ(report.path, target);
        EXPECT_EQ(report.code, (u32)KFFileSystemErrorWriteFailed);
        EXPECT_TRUE(report.write);
        EXPECT_EQ(report.requiredSpace, 123);
    }
}

// The direction of the operation matters: ENOENT becomes 4 when reading, where the file is simply
// not there, but 1 when writing. A full disk and a used-up quota both give 6 when writing, and
// ENOSPC gives 6 in either direction.
TEST(KFFileSystem_Standard, SystemErrorsBecomeListenerCodes) {
    struct {
        int error;
        bool write;
        u32 code;
    } cases[] = {
        {ENOSPC, true, 6},  {EDQUOT, true, 6},  {ENOSPC, false, 6}, {EACCES, true, 1},  {EIO, true, 1},
        {EFBIG, true, 1},   {EROFS, true, 1},   {ENOENT, true, 1},  {ENOENT, false, 4}, {ENOTDIR, false, 4},
        {EISDIR, false, 2}, {EACCES, false, 2}, {EIO, false, 2},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(KFFileSystem_Standard::errorCodeForErrno(row.error, row.write), row.code)
            << strerror(row.error) << (row.write ? " writing" : " reading");
    }
}

TEST_F(KFFileSystemTest, WriteReplacesTheFileAndLeavesNoTemporaryFile) {
    // The old contents are longer than the new on purpose: writing over them in place without
    // shortening the file would leave their tail behind "new".
    std::string path = folder.write("state.plist", "old contents that are longer");
    KFData* data = dataWith("new");
    EXPECT_TRUE(fileSystem->writeFile(data, path.c_str(), false, nullptr));
    data->release();
    EXPECT_EQ(readWholeFile(path), "new");
    EXPECT_TRUE(temporaryLeftovers().empty());
    EXPECT_EQ(folderEntries(folder.path()).size(), 1u);
}

// The write puts a new file in the old one's place, so the permissions have to be carried over to
// it. The mask 0777 leaves out the bits that give the kind of file.
TEST_F(KFFileSystemTest, WriteKeepsThePermissionsOfTheFileItReplaces) {
    std::string path = folder.write("script.sh", "old");
    ASSERT_EQ(chmod(path.c_str(), 0750), 0);
    KFData* data = dataWith("new");
    EXPECT_TRUE(fileSystem->writeFile(data, path.c_str(), false, nullptr));
    data->release();
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
}

// A file made unreadable once must not stay so: the next start could not read what was written.
TEST_F(KFFileSystemTest, WriteLeavesTheFileReadableAndWritableByItsOwner) {
    // The owner's read and write bits are added to whatever was there: 0000, 0200 and 0400 all end
    // as 0600, and 0070 ends as 0670, with the group's bits kept.
    const mode_t modes[] = {0000, 0200, 0400, 0070};
    for (mode_t mode : modes) {
        SCOPED_TRACE(mode);
        std::string path = folder.write("settings" + std::to_string(mode), "old");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        KFData* data = dataWith("new");
        EXPECT_TRUE(fileSystem->writeFile(data, path.c_str(), false, nullptr));
        data->release();
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, mode | 0600);
        EXPECT_EQ(readWholeFile(path), "new");
    }
}

TEST_F(KFFileSystemTest, WriteCutShortLeavesTheOldFileWhole) {
    RecordingListener listener;
    fileSystem->addListener(&listener);
    std::string path = folder.write("save.sav", "the old, complete save");
    // Even root cannot write past the file-size limit; the kernel's signal for it is
    // ignored so the write fails with an error instead of ending the process.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Just the soft limit is lowered, so the process may raise it again afterwards. The 64 KiB of
    // data pass 4096 bytes partway, which cuts the write short after it has begun.
    small.rlim_cur = 4096;
    void (*previousHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    KFData* data = dataWith(std::string(64 * 1024, 'n'));
    bool written = fileSystem->writeFile(data, path.c_str(), false, nullptr);
    // The limit and the signal handler are put back before the first check, so that nothing
    // written later in this process is cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    data->release();
    EXPECT_FALSE(written);
    EXPECT_EQ(readWholeFile(path), "the old, complete save");
    EXPECT_TRUE(temporaryLeftovers().empty());
    ASSERT_EQ(listener.errors.size(), 1u);
    EXPECT_EQ(listener.errors[0].code, (u32)KFFileSystemErrorWriteFailed);
    // The required space is the size of the whole file, not of the part that was missing when the
    // write stopped.
    EXPECT_EQ(listener.errors[0].requiredSpace, 64 * 1024);
}

TEST_F(KFFileSystemTest, WriteThatCannotStartLeavesTheOldFileWhole) {
    std::string path = folder.write("save.sav", "old");
    // Root ignores permissions, so the folder is made unusable another way: this process
    // may open no further file.
    KFData* data = dataWith("new");
    u32 code = 0;
    // One write beforehand, so the sanitizers' type checks on this path are already settled
    // (a first check needs a file of its own).
    ASSERT_TRUE(fileSystem->backendWriteFile(data, folder.file("warm-up").c_str(), &code));
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit none = saved;
    // With a soft limit of 0 no new descriptor can be opened, while those already open go on
    // working. The write therefore fails before it has a temporary file.
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    // Calls the back end directly, so the error comes back through the code and no extension or
    // listener takes part.
    bool written = fileSystem->backendWriteFile(data, path.c_str(), &code);
    // Must come before the checks, because reading the file back needs a descriptor too.
    setrlimit(RLIMIT_NOFILE, &saved);
    data->release();
    EXPECT_FALSE(written);
    EXPECT_EQ(code, (u32)KFFileSystemErrorWriteFailed);
    EXPECT_EQ(readWholeFile(path), "old");
    EXPECT_TRUE(temporaryLeftovers().empty());
}

// The regular file in the folder's place must be left as it is, not replaced by a folder to make
// room for the save.
TEST_F(KFFileSystemTest, WriteIntoAFileInsteadOfAFolderFails) {
    std::string blocker = folder.write("blocker", "x");
    KFData* data = dataWith("new");
    u32 code = 0;
    EXPECT_FALSE(fileSystem->backendWriteFile(data, (blocker + "/save.sav").c_str(), &code));
    EXPECT_EQ(code, (u32)KFFileSystemErrorWriteFailed);
    EXPECT_EQ(readWholeFile(blocker), "x");
    data->release();
}

// Here the target itself is a folder. A file cannot be renamed over a folder, so the write must
// fail, take its temporary file away and leave the folder's contents alone.
TEST_F(KFFileSystemTest, WriteOverAFolderFailsAndKeepsTheFolder) {
    folder.write("slot/inside.txt", "kept");
    KFData* data = dataWith("new");
    u32 code = 0;
    EXPECT_FALSE(fileSystem->backendWriteFile(data, folder.file("slot").c_str(), &code));
    EXPECT_EQ(code, (u32)KFFileSystemErrorWriteFailed);
    EXPECT_EQ(readWholeFile(folder.file("slot/inside.txt")), "kept");
    EXPECT_TRUE(temporaryLeftovers().empty());
    data->release();
}

TEST_F(KFFileSystemTest, StrayTemporaryFileDoesNotDisturbAWrite) {
    std::string path = folder.write("save.sav", "old");
    // What an interrupted earlier write would have left behind, under the name a write uses.
    std::string prefix = text(KFFileSystem_Standard::temporaryPrefixForPath(path.c_str()));
    // The temporary name is a dot, the file's name and ".kvx-", in the same folder as the target;
    // a suffix of six characters follows. Staying in that folder lets the finished file be renamed
    // into place.
    EXPECT_EQ(prefix, folder.file(".save.sav.kvx-"));
    std::string stray = prefix + "AbC123";
    writeWholeFile(stray, "half a sa");
    KFData* data = dataWith("new save");
    EXPECT_TRUE(fileSystem->writeFile(data, path.c_str(), false, nullptr));
    data->release();
    EXPECT_EQ(readWholeFile(path), "new save");
    EXPECT_EQ(readWholeFile(stray), "half a sa") << "another writer's file is not touched";
    // The one leftover is the stray file, made during this run; the write's own temporary file is
    // gone. So the two did not share a name.
    EXPECT_EQ(temporaryLeftovers().size(), 1u);
}

// A run killed during a write leaves its temporary file; the next run's first write into the
// folder clears those of earlier runs, and nothing else.
TEST_F(KFFileSystemTest, FirstWriteIntoAFolderClearsTemporaryFilesEarlierRunsLeft) {
    // One entry placed in the folder before the write, and whether it should be gone afterwards.
    struct Entry {
        const char* name;
        bool earlierRun; // last changed an hour before this process began
        bool folder;
        bool removed;
    };
    // To be cleared, an entry has to be a regular file from an earlier run, named with a dot, some
    // name, ".kvx-" and exactly six letters or digits. The other rows each miss one point: "AbC12"
    // has five, "AbC1234" seven, "AbC12!" a sign, "..kvx-AbC123" no name between the dot and the
    // marker. "..hidden.kvx-000000" does belong to a file, one called ".hidden".
    const Entry entries[] = {
        {".save3.plist.kvx-AbC123", true, false, true},
        {".Settings.plist.kvx-zz9ZZ9", true, false, true},
        {"..hidden.kvx-000000", true, false, true},
        {".save3.plist.kvx-Q1w2E3", false, false, false},
        {".save3.plist.kvx-AbC12", true, false, false},
        {".save3.plist.kvx-AbC1234", true, false, false},
        {".save3.plist.kvx-AbC12!", true, false, false},
        {"save3.plist.kvx-AbC123", true, false, false},
        {"..kvx-AbC123", true, false, false},
        {".save3.plist.tmp-AbC123", true, false, false},
        {".save3.plist.kvx-D1r123", true, true, false},
        {"save3.plist", true, false, false},
    };
    TemporaryFolder other;
    // This name and age would be cleared in the written folder, so its survival shows that the
    // clearing stays in that folder.
    std::string untouched = other.write(".save3.plist.kvx-AbC123", "another folder");
    // Sets the access and change times back by 3600 seconds, so the entry looks older than this
    // process. It has to run after the contents are written, since writing would set the time to
    // now.
    auto age = [](const std::string& path) {
        timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    };
    age(untouched);
    for (const Entry& entry : entries) {
        std::string path = entry.folder ? folder.makeFolder(entry.name) : folder.write(entry.name, "half a save");
        if (entry.earlierRun) {
            age(path);
        }
    }

    KFData* data = dataWith("new save");
    // The written name is none of the table's, so the clearing goes by folder and not by the
    // target's own temporary prefix.
    ASSERT_TRUE(fileSystem->writeFile(data, folder.file("save5.plist").c_str(), false, nullptr));
    data->release();
    for (const Entry& entry : entries) {
        EXPECT_EQ(pathExists(folder.file(entry.name)), !entry.removed) << entry.name;
    }
    EXPECT_EQ(readWholeFile(folder.file("save5.plist")), "new save");
    EXPECT_TRUE(pathExists(untouched)) << "a folder not written is not looked at";
}

TEST_F(KFFileSystemTest, RemovesFilesAndFolders) {
    std::string file = folder.write("a/f", "1");
    EXPECT_TRUE(fileSystem->removeFile(file.c_str()));
    EXPECT_FALSE(pathExists(file));
    // The same call removes a folder; by now it is empty, as its one file went first.
    EXPECT_TRUE(fileSystem->removeFile(folder.file("a").c_str()));
    EXPECT_FALSE(pathExists(folder.file("a")));
}

// "b" is written before "a", so finding "a" first shows that the list is sorted by name and not by
// creation.
TEST_F(KFFileSystemTest, StandardBackEndListsCreatesAndDates) {
    folder.write("b", "1");
    folder.write("a", "2");
    KFArray names = fileSystem->backendContentsOfDirectory(folder.path().c_str());
    ASSERT_EQ(names.count(), 2u);
    EXPECT_EQ(text(*(KFString*)names.objectAtIndex(0)), "a");
    // Neither "x" nor "y" exists, so the folders on the way have to be made as well.
    EXPECT_TRUE(fileSystem->backendCreateDirectory(folder.file("x/y").c_str(), true));
    EXPECT_TRUE(pathExists(folder.file("x/y")));
    // The time is in seconds since 1970; the bound rules out 0 and other small values that a
    // failed lookup might give.
    EXPECT_GT(fileSystem->backendLastModifiedTime(folder.file("a").c_str()), 1.7e9);
}

TEST_F(KFFileSystemTest, LibraryPathsAreBracketedWithTheirMode) {
    BracketedFileSystem* bracketed = new BracketedFileSystem();
    std::string library = text(KFEnvironment::sharedEnvironment()->libraryPath());
    std::string save = library + "/bracket.sav";
    KFData* data = dataWith("s");
    EXPECT_TRUE(bracketed->writeFile(data, save.c_str(), false, nullptr));
    KFData* read = bracketed->readFile(save.c_str(), false, nullptr);
    EXPECT_EQ(bytesOf(read), "s");
    read->release();
    EXPECT_TRUE(bracketed->fileExists(save.c_str(), nullptr));
    EXPECT_TRUE(bracketed->removeFile(save.c_str()));
    // Four operations give four pairs in order: the write and the removal use mode 1, the read and
    // the existence check mode 0. Each bracket is closed before the next operation opens its own.
    std::vector<std::string> expected = {"begin1", "end1", "begin0", "end0",
                                         "begin0", "end0", "begin1", "end1"};
    EXPECT_EQ(bracketed->calls, expected);

    bracketed->calls.clear();
    std::string outside = folder.file("outside.sav");
    EXPECT_TRUE(bracketed->writeFile(data, outside.c_str(), false, nullptr));
    EXPECT_TRUE(bracketed->calls.empty()) << "paths outside the Library are not bracketed";
    data->release();
    bracketed->release();
}

TEST_F(KFFileSystemTest, BracketFailuresFailTheOperationWithTheirCode) {
    BracketedFileSystem* bracketed = new BracketedFileSystem();
    RecordingListener listener;
    bracketed->addListener(&listener);
    std::string save = text(KFEnvironment::sharedEnvironment()->libraryPath()) + "/denied.sav";
    KFData* data = dataWith("1234");

    bracketed->beginCode = 5;
    EXPECT_FALSE(bracketed->writeFile(data, save.c_str(), false, nullptr));
    EXPECT_FALSE(pathExists(save)) << "a refused bracket stops the write before it starts";
    // No "end" follows, because a bracket that was refused was not opened.
    EXPECT_EQ(bracketed->calls, std::vector<std::string>{"begin1"});
    ASSERT_EQ(listener.errors.size(), 1u);
    EXPECT_EQ(listener.errors[0].code, 5u);
    EXPECT_EQ(listener.errors[0].requiredSpace, 4);

    // Now the opening works and the closing fails. The bytes may be on disk by then, but the
    // caller still gets false and the listener the closing's code, as the write cannot be counted
    // as complete.
    bracketed->beginCode = 0;
    bracketed->endCode = 7;
    bracketed->calls.clear();
    EXPECT_FALSE(bracketed->writeFile(data, save.c_str(), false, nullptr));
    ASSERT_EQ(listener.errors.size(), 2u);
    EXPECT_EQ(listener.errors[1].code, 7u);
    // The bracket stayed open, so the next operation does not begin it again.
    bracketed->endCode = 0;
    bracketed->calls.clear();
    EXPECT_TRUE(bracketed->fileExists(save.c_str(), nullptr));
    EXPECT_TRUE(bracketed->fileExists(save.c_str(), nullptr));
    // The two lookups do not close the bracket either: with one left open, the list stays empty.
    EXPECT_EQ(bracketed->calls, std::vector<std::string>{});
    // The write whose closing failed still landed; the next run starts from no file.
    std::remove(save.c_str());
    data->release();
    bracketed->release();
}

TEST_F(KFFileSystemTest, BackgroundReadHandsTheDataToItsListenerOnTheMainThread) {
    std::string path = folder.write("async.txt", "async bytes");
    RecordingListener listener;
    // The result of a background read is null whatever happens; the data comes through the
    // listener, which is recorded as "path=contents".
    EXPECT_EQ(fileSystem->readFile(path.c_str(), true, &listener), nullptr);
    ASSERT_TRUE(pumpTasksUntil([&]() { return listener.outcomes() > 0; }));
    ASSERT_EQ(listener.read.size(), 1u);
    EXPECT_EQ(listener.read[0], path + "=async bytes");
    EXPECT_TRUE(listener.mainThreadOnly);
}

// A synchronous read shows a missing file by returning null. In the background nothing useful is
// returned, so the caller has to be told, with the code for a file not found. For the registered
// listeners it remains no failure.
TEST_F(KFFileSystemTest, BackgroundReadOfAMissingFileTellsOnlyItsCaller) {
    RecordingListener registered;
    RecordingListener caller;
    fileSystem->addListener(&registered);
    std::string path = folder.file("missing.txt");
    fileSystem->readFile(path.c_str(), true, &caller);
    ASSERT_TRUE(pumpTasksUntil([&]() { return caller.outcomes() > 0; }));
    ASSERT_EQ(caller.errors.size(), 1u);
    EXPECT_EQ(caller.errors[0].code, (u32)KFFileSystemErrorFileNotFound);
    EXPECT_FALSE(caller.errors[0].write);
    EXPECT_TRUE(caller.errors[0].onMainThread);
    EXPECT_EQ(registered.outcomes(), 0u);
}

TEST_F(KFFileSystemTest, BackgroundWriteReportsSuccessOnTheMainThread) {
    std::string path = folder.file("async.sav");
    RecordingListener listener;
    KFData* data = dataWith("written later");
    EXPECT_TRUE(fileSystem->writeFile(data, path.c_str(), true, &listener));
    // The test gives up its reference while the write may still be waiting, so the write must not
    // depend on the caller keeping the data.
    data->release();
    ASSERT_TRUE(pumpTasksUntil([&]() { return listener.outcomes() > 0; }));
    EXPECT_EQ(listener.written, std::vector<std::string>{path});
    EXPECT_TRUE(listener.mainThreadOnly);
    EXPECT_EQ(readWholeFile(path), "written later");
}

// The true that comes back means the write was accepted, not that it worked. The failure arrives
// later with the same code, path and required space as a synchronous one, here 77 bytes.
TEST_F(KFFileSystemTest, BackgroundWriteFailureReachesEachListenerOnceOnTheMainThread) {
    RecordingListener registered;
    RecordingListener caller;
    fileSystem->addListener(&registered);
    std::string blocker = folder.write("blocker", "x");
    std::string path = blocker + "/save.sav";
    KFData* data = dataWith(std::string(77, 'q'));
    EXPECT_TRUE(fileSystem->writeFile(data, path.c_str(), true, &caller)) << "true at once, whatever happens";
    data->release();
    ASSERT_TRUE(pumpTasksUntil([&]() { return caller.outcomes() > 0; }));
    for (RecordingListener* listener : {&registered, &caller}) {
        ASSERT_EQ(listener->errors.size(), 1u);
        const ErrorReport& report = listener->errors[0];
        EXPECT_EQ(report.code, (u32)KFFileSystemErrorWriteFailed);
        EXPECT_TRUE(report.write);
        EXPECT_EQ(report.requiredSpace, 77);
        EXPECT_TRUE(report.onMainThread);
        EXPECT_EQ(report.path, path);
    }
}

TEST_F(KFFileSystemTest, BackgroundWriteFailureHeardOnceByARegisteredCaller) {
    RecordingListener listener;
    fileSystem->addListener(&listener);
    std::string blocker = folder.write("blocker", "x");
    KFData* data = dataWith("q");
    fileSystem->writeFile(data, (blocker + "/s").c_str(), true, &listener);
    data->release();
    ASSERT_TRUE(pumpTasksUntil([&]() { return listener.outcomes() > 0; }));
    // Waits for the remaining tasks too, so that a second report to the same listener would have
    // arrived before the count is checked.
    pumpTasksUntil([]() { return KFTask::liveTaskCount() == 0; });
    EXPECT_EQ(listener.errors.size(), 1u);
}

TEST_F(KFFileSystemTest, BackgroundWriteWritesTheBytesAsTheyWereWhenAsked) {
    std::string path = folder.file("snapshot.sav");
    KFData* data = dataWith("before");
    fileSystem->writeFile(data, path.c_str(), true, nullptr);
    // Changes the caller's bytes right after the call. The text has the same length as the old
    // one, so a write that still looked at this buffer would leave "AFTER!" in the file.
    memcpy(data->bytes(), "AFTER!", 6);
    data->release();
    KFFileSystem::waitForPendingWrites();
    EXPECT_EQ(readWholeFile(path), "before");
}

TEST_F(KFFileSystemTest, WritesToOnePathLandInTheOrderAsked) {
    std::string path = folder.file("ordered.sav");
    const int kWrites = 24;
    for (int i = 0; i < kWrites; i++) {
        // Older images are the larger ones, so they take longer to write.
        KFData* data = dataWith(std::string((kWrites - i) * 4096, 'a' + (i % 26)) + std::to_string(i));
        fileSystem->writeFile(data, path.c_str(), true, nullptr);
        data->release();
    }
    KFFileSystem::waitForPendingWrites();
    EXPECT_EQ(KFFileSystem::pendingWriteCount(), 0u);
    std::string last = readWholeFile(path);
    // The last image ends in "23", and its number has two digits, so the last two characters name
    // the write that landed last.
    EXPECT_EQ(last.substr(last.size() - 2), std::to_string(kWrites - 1));

    for (int i = 0; i < 8; i++) {
        KFData* data = dataWith(std::string(64 * 1024, 'b') + "async");
        fileSystem->writeFile(data, path.c_str(), true, nullptr);
        data->release();
    }
    // Eight background writes to the path have just been asked for. The synchronous one must land
    // after them, and the wait below gives any late one the chance to overwrite it before the
    // check.
    KFData* newest = dataWith("the synchronous write came last");
    EXPECT_TRUE(fileSystem->writeFile(newest, path.c_str(), false, nullptr));
    newest->release();
    KFFileSystem::waitForPendingWrites();
    EXPECT_EQ(readWholeFile(path), "the synchronous write came last");
}

// A sync takes milliseconds on a real disk: a background write holding the lock through it
// would stall every read of the main thread for as long.
TEST_F(KFFileSystemTest, WritesReachTheirStoreAndTheDiskWithoutTheLock) {
    LockWatchingFileSystem* watched = new LockWatchingFileSystem();
    // The store serves the paths below "served/" from memory, so one file system has both a path
    // that goes to a store and one that goes to the disk.
    LockWatchingExtension* store = new LockWatchingExtension(folder.file("served/"), watched);
    watched->addExtension(store);
    KFData* data = dataWith("bytes");
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "synchronous");
        store->writesUnderLock.clear();
        watched->writesUnderLock.clear();
        std::string disk = folder.file(background ? "disk-b.sav" : "disk-s.sav");
        std::string served = folder.file(background ? "served/b.sav" : "served/s.sav");
        EXPECT_TRUE(watched->writeFile(data, disk.c_str(), background, nullptr));
        EXPECT_TRUE(watched->writeFile(data, served.c_str(), background, nullptr));
        // Makes the background round comparable: both writes are done and noted before the lists
        // are read.
        KFFileSystem::waitForPendingWrites();
        EXPECT_EQ(readWholeFile(disk), "bytes");
        EXPECT_EQ(store->files[served], "bytes");
        // The single entry says two things: the disk was reached once, so the served path did not
        // also go there, and the lock was not held at that time.
        EXPECT_EQ(watched->writesUnderLock, std::vector<bool>{false});
        EXPECT_EQ(store->writesUnderLock, std::vector<bool>{false});
    }
    data->release();
    // Tasks of the background writes may still hold the file system, so they run out before the
    // store is removed and both are let go.
    pumpTasksUntil([]() { return KFTask::liveTaskCount() == 0; });
    watched->removeExtension(store);
    store->release();
    watched->release();
}

TEST(KFFileSystem, PendingWritesFinishBeforeTheProgramExits) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The child process runs this test again from the top; it takes the parent's path from
    // the environment instead of making a folder of its own.
    const char* kPathVariable = "KVX_TEST_WRITE_AT_EXIT";
    const char* inherited = getenv(kPathVariable);
    std::unique_ptr<TemporaryFolder> folder;
    std::string path;
    if (inherited) {
        path = inherited;
    } else {
        folder.reset(new TemporaryFolder());
        path = folder->file("at-exit.sav");
        setenv(kPathVariable, path.c_str(), 1);
    }
    // At 8 MiB the write takes a while, so it is likely still under way when the child calls exit
    // right after asking for it.
    std::string contents(8 * 1024 * 1024, 'e');
    // The child exits without waiting or pumping, so the exit itself has to let the write finish.
    // The parent then checks the file at the path they share.
    EXPECT_EXIT(
        {
            KFData* data = dataWith(contents);
            KFFileSystem::sharedFileSystem()->writeFile(data, path.c_str(), true, nullptr);
            data->release();
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Cleared once the child is done, so that a repeated run in this process takes the parent's
    // part again and makes its own folder.
    unsetenv(kPathVariable);
    // Comparing sizes is enough to find a write that was cut short, and keeps megabytes of text
    // out of a failure message.
    EXPECT_EQ(readWholeFile(path).size(), contents.size());
}

TEST_F(KFFileSystemTest, ScriptHooksResolveNamesAndRefuseEscapes) {
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    // The environment is shared by the whole process, so search paths left by other tests go
    // first, and the test's own goes at the end.
    environment->removeAllSearchPaths();
    std::string scripts = folder.makeFolder("scripts");
    folder.write("scripts/quest.lua", "return 42");
    folder.write("secret.lua", "os.exit()");
    environment->addSearchPath(scripts.c_str());
    EXPECT_TRUE(scriptFileExists("quest.lua"));
    EXPECT_STREQ(scriptFileText("quest.lua"), "return 42");
    EXPECT_FALSE(scriptFileExists("missing.lua"));
    EXPECT_EQ(scriptFileText("missing.lua"), nullptr);
    // "secret.lua" really exists beside the scripts folder, so the first two names would be found
    // if the dots were followed; a missing file is not the reason for the refusal. The second one
    // hides its climb behind a folder name.
    const char* escapes[] = {"../secret.lua", "sub/../../secret.lua", "/etc/passwd"};
    for (const char* name : escapes) {
        EXPECT_FALSE(scriptFileExists(name)) << name;
        EXPECT_EQ(scriptFileText(name), nullptr) << name;
    }
    std::string saved = text(environment->libraryPath()) + "/autosave.lua";
    writeWholeFile(saved, "return 'saved'");
    EXPECT_TRUE(scriptFileExists(saved.c_str())) << "an absolute path inside the Library is the game's own";
    EXPECT_STREQ(scriptFileText(saved.c_str()), "return 'saved'");
    environment->removeAllSearchPaths();
}

} // namespace

namespace {

// A game file that fails to read, or whose content its loader reported as damaged, is asked for
// again every frame while its screen is up: it is neither read again nor named again until it
// changes on disk, and a file of the player's own is told every time.
struct RememberedFailureRow {
    const char* name;
    // Makes the damaged file, under the folder, at the path.
    std::function<void(const std::string& path)> damage;
    // How its failure comes: the read itself fails (false), or a loader reports the bytes it got.
    bool loaderReports;
    // True for a file looked up as a resource, whose failure is remembered; false for one of the
    // player's own, which is read and told each time.
    bool gameFile;
};

} // namespace

TEST_F(KFFileSystemTest, AFailedGameFileIsReadAndNamedOnceUntilItChangesOnDisk) {
    // The folder and the link that leads to itself fail in the read. The two cut files read well,
    // and it is the loader's report that makes them failures.
    const RememberedFailureRow rows[] = {
        {"Folder.png", [](const std::string& path) { mkdir(path.c_str(), 0755); }, false, true},
        {"Loop.png", [](const std::string& path) { ASSERT_EQ(symlink("Loop.png", path.c_str()), 0); }, false, true},
        {"Cut.png", [](const std::string& path) { writeWholeFile(path, "\x89PN"); }, true, true},
        {"save9.plist", [](const std::string& path) { writeWholeFile(path, "\x89PN"); }, true, false},
    };
    KFFileSystem* shared = KFFileSystem::sharedFileSystem();
    KFEnvironment::sharedEnvironment()->addSearchPath(KFString(folder.path().c_str()));
    for (const RememberedFailureRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = folder.file(row.name);
        row.damage(path);
        // All four files lie in one folder that is a search path. The game's are looked up by
        // name, the player's is passed as a plain path, and the check below makes sure that the
        // lookup found this very file.
        KFString asked = row.gameFile ? KFEnvironment::sharedEnvironment()->pathForResource(row.name)
                                      : KFString(path.c_str());
        ASSERT_EQ(text(asked), path);
        RecordingListener listener;
        shared->addListener(&listener);
        // The counter covers the whole process, so the difference is what counts, not its value.
        u64 readsBefore = KFFileSystem::performedReadCount();
        for (int frame = 0; frame < 5; frame++) {
            KFData* data = shared->readFile(asked, false, nullptr);
            // Stands in for a loader that rejects the bytes. A remembered failure gives null, so
            // for a game file this happens in the first frame and not in the next four.
            if (data && row.loaderReports) {
                shared->reportFailure(asked, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
            }
            if (data) {
                data->release();
            }
        }
        u64 reads = KFFileSystem::performedReadCount() - readsBefore;
        // Over five frames a game file gives one read and one report, and the player's file five
        // of each.
        EXPECT_EQ(listener.errors.size(), row.gameFile ? 1u : 5u);
        EXPECT_EQ(reads, row.gameFile ? 1u : 5u) << "a remembered failure is not read again";
        // Repaired: read whole, nothing told.
        removeTree(path);
        unlink(path.c_str());
        writeWholeFile(path, "whole");
        listener.errors.clear();
        // The change on disk must end the remembered failure without any call that clears it.
        KFData* repaired = shared->readFile(asked, false, nullptr);
        EXPECT_EQ(bytesOf(repaired), "whole");
        if (repaired) {
            repaired->release();
        }
        EXPECT_TRUE(listener.errors.empty());
        // Damaged again: a new failure, named again.
        unlink(path.c_str());
        // The repaired file had to go first, since neither a folder nor a link can be made under a
        // name in use.
        row.damage(path);
        KFData* again = shared->readFile(asked, false, nullptr);
        if (again && row.loaderReports) {
            shared->reportFailure(asked, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
        }
        if (again) {
            again->release();
        }
        EXPECT_EQ(listener.errors.size(), 1u) << "damaged again after a repair";
        shared->removeListener(&listener);
    }
}

// A failure told already, asked for again every frame, tells no listener, and costs the same
// whether one listener or many are registered: no list of them is taken for nobody to hear.
TEST_F(KFFileSystemTest, ARememberedFailureAskedAgainCostsTheSameWhateverListensAndTellsNobody) {
    if (!AllocationCounter::isAvailable()) {
        GTEST_SKIP() << "allocations cannot be counted in this build";
    }
    KFFileSystem* shared = KFFileSystem::sharedFileSystem();
    KFEnvironment::sharedEnvironment()->addSearchPath(KFString(folder.path().c_str()));
    writeWholeFile(folder.file("Cut.png"), "\x89PN");
    KFString asked = KFEnvironment::sharedEnvironment()->pathForResource("Cut.png");
    RecordingListener listeners[6];
    shared->addListener(&listeners[0]);
    // The first report is told and remembered; the ones after it are the repeats being measured.
    shared->reportFailure(asked, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
    ASSERT_EQ(listeners[0].errors.size(), 1u);
    // Counts the allocations made by a single repeated report. The counter is made anew in each
    // call, so the counts do not add up.
    auto askAgain = [&]() {
        AllocationCounter counter;
        shared->reportFailure(asked, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
        return counter.count();
    };
    // This first repeat is not measured, so allocations that happen just once do not end up in the
    // count with one listener.
    askAgain();
    u64 withOne = askAgain();
    for (int i = 1; i < 6; i++) {
        shared->addListener(&listeners[i]);
    }
    u64 withSix = askAgain();
    for (RecordingListener& listener : listeners) {
        shared->removeListener(&listener);
    }
    // Copying the list of listeners before finding that nobody needs to be told would make the
    // count for six differ from the count for one.
    EXPECT_EQ(withSix, withOne);
    EXPECT_EQ(listeners[0].errors.size(), 1u);
    for (int i = 1; i < 6; i++) {
        EXPECT_TRUE(listeners[i].errors.empty());
    }
    // The caller that asked is still told its own outcome.
    RecordingListener caller;
    shared->reportFailure(asked, KFFileSystemErrorCorruptFile, false, 0, &caller, false);
    EXPECT_EQ(caller.errors.size(), 1u);
}

// Background and quiet reads pass the same memory: a remembered failure gives their caller a
// failure without a read.
TEST_F(KFFileSystemTest, BackgroundAndQuietReadsOfARememberedFailureFailWithoutAReadAndTellTheirCaller) {
    KFFileSystem* shared = KFFileSystem::sharedFileSystem();
    KFEnvironment::sharedEnvironment()->addSearchPath(KFString(folder.path().c_str()));
    // A folder under a resource's name makes the read fail, and the lookup by name still finds it.
    folder.makeFolder("Gone.plist");
    KFString asked = KFEnvironment::sharedEnvironment()->pathForResource("Gone.plist");
    RecordingListener registered;
    shared->addListener(&registered);
    EXPECT_EQ(shared->readFile(asked, false, nullptr), nullptr);
    ASSERT_EQ(registered.errors.size(), 1u);
    // Taken after the first read has failed, so the quiet and the background read below must add
    // nothing to it.
    u64 readsBefore = KFFileSystem::performedReadCount();
    u32 code = 0;
    EXPECT_EQ(shared->readFileQuietly(asked, &code), nullptr);
    // The remembered failure keeps its code, so the quiet reader learns the same reason as from a
    // real read.
    EXPECT_EQ(code, (u32)KFFileSystemErrorReadFailed);
    RecordingListener caller;
    shared->readFile(asked, true, &caller);
    ASSERT_TRUE(pumpTasksUntil([&]() { return caller.outcomes() > 0; }));
    ASSERT_EQ(caller.errors.size(), 1u) << "the caller hears its own outcome";
    EXPECT_EQ(registered.errors.size(), 1u) << "the listeners heard it once";
    EXPECT_EQ(KFFileSystem::performedReadCount(), readsBefore);
    shared->removeListener(&registered);
}

// A bundle cut short while the game runs: each file that then fails inside it is the bundle's
// failure, told once as the bundle (where the file really is), whichever inner file fails next.
TEST_F(KFFileSystemTest, FilesThatFailInsideABundleAreToldOnceAsTheBundle) {
    // The index places 16-byte files at 1000, 1020 and 1040. The last ends at 1056, inside the
    // 1100 bytes, so the bundle is sound when it is mounted.
    std::string bundlePath = folder.write("Cut.kbundle", std::string(1100, '.'));
    const char* const inner[] = {"Data/one.bin", "Data/two.bin", "Data/three.bin"};
    KFDictionary* index = new KFDictionary();
    for (u32 i = 0; i < 3; i++) {
        KFDictionary* place = new KFDictionary();
        place->setIntForKey(s32(1000 + 20 * i), KFString("offset"));
        place->setIntForKey(16, KFString("size"));
        index->setObjectForKey(place, KFString(inner[i]));
        place->release();
    }
    BundleFileSystem* bundle = BundleFileSystem::fileSystemWithPath(KFString(bundlePath.c_str()), index);
    index->release();
    ASSERT_NE(bundle, nullptr);
    KFFileSystem* shared = KFFileSystem::sharedFileSystem();
    shared->addExtension(bundle);
    // Cut to 16 bytes after mounting: every inner file now begins beyond the end, while the index
    // still lists it.
    ASSERT_EQ(truncate(bundlePath.c_str(), 16), 0);
    RecordingListener listener;
    shared->addListener(&listener);
    std::string resources = text(KFEnvironment::sharedEnvironment()->resourcePath());
    for (const char* name : inner) {
        KFString path((resources + "/" + name).c_str());
        // The inner file still counts as existing, because the index knows it, though its bytes
        // are gone. The read must then fail and not go on to the resource folder.
        ASSERT_TRUE(shared->fileExists(path, nullptr)) << name;
        // Each inner path leads to the bundle's own file. With one location for all three, the
        // second and third failure are recognised as told already.
        EXPECT_EQ(text(shared->locationOfPath(path)), bundlePath) << name;
        KFData* data = shared->readFile(path, false, nullptr);
        EXPECT_EQ(data, nullptr) << name << ": not read from the disk beside the bundle";
        if (data)
            data->release();
    }
    // The shared file system is put back in order before the last assertion, which would leave the
    // test early if it failed.
    shared->removeListener(&listener);
    shared->removeExtension(bundle);
    bundle->release();
    ASSERT_EQ(listener.errors.size(), 1u) << "told once for the bundle";
    EXPECT_EQ(listener.errors[0].code, (u32)KFFileSystemErrorReadFailed);
}

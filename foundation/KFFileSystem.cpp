#include "foundation/KFFileSystem.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileReadTask.h"
#include "foundation/KFFileSystemExtension.h"
#include "foundation/KFFileSystem_Standard.h"
#include "foundation/KFFileWriteTask.h"
#include "foundation/KFPropertyListCopy.h"
#include "foundation/KFMutex.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPointer.h"

namespace {

// Made by the first file system and never destroyed: worker threads may still write
// while the program exits.
KFMutex* gFileSystemMutex = nullptr;
std::once_flag gFileSystemMutexMade;

// Turns of the writes to each path. A ticket is served once every earlier ticket of the
// same path has finished.
struct PathTurns {
    u64 nextTicket = 0;
    u64 servedUpTo = 0;
    std::set<u64> finishedEarly;
};

struct WriteQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, PathTurns> paths;
    u32 outstanding = 0;
};

// Failure reports being told to the listeners: a listener removed meanwhile (an application
// going away) must not be freed while a worker is still telling it of a failed read.
struct ReportsInFlight {
    std::mutex lock;
    std::condition_variable finished;
    u32 count = 0;
};

ReportsInFlight& reportsInFlight() {
    static ReportsInFlight* reports = new ReportsInFlight();
    return *reports;
}

// How deep this thread is in telling listeners: a listener that removes itself (or another)
// while it is being told must not wait for its own report.
thread_local u32 tTellingDepth = 0;

WriteQueue& writeQueue() {
    // Never destroyed, like the lock: writes may still finish during exit.
    static WriteQueue* queue = new WriteQueue();
    return *queue;
}

std::string queueKey(const KFString& path) {
    return path.cString() ? path.cString() : "";
}

void finishPendingWritesAtExit() {
    KFFileSystem::waitForPendingWrites();
}

// What a path on disk looked like when its read failed: a file rewritten, replaced or repaired
// since then is another file and is read again.
struct FileStamp {
    bool exists = false;
    bool isDirectory = false;
    double modified = 0.0;
    bool operator==(const FileStamp& other) const {
        return exists == other.exists && isDirectory == other.isDirectory && modified == other.modified;
    }
};

// The game's own files whose read or load failed, each with its stamp at the failure. Picture,
// font and interface loads run again every frame while their screen is up; a file remembered
// here is neither read again nor reported again until it changes.
struct FailedResources {
    std::mutex lock;
    std::map<std::string, FileStamp> stamps;
};

// Reads that reached a store or the disk, for the tests that prove a remembered failure is not
// read again.
std::atomic<u64> gPerformedReads{0};

FailedResources& failedResources() {
    // Never destroyed: workers may still read during exit.
    static FailedResources* failed = new FailedResources();
    return *failed;
}

} // namespace

// --- Write order -------------------------------------------------------------------------

u64 KFFileSystem::WriteOrder::takeTicket(const KFString& path) {
    WriteQueue& queue = writeQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.outstanding++;
    return queue.paths[queueKey(path)].nextTicket++;
}

void KFFileSystem::WriteOrder::waitForTurn(const KFString& path, u64 ticket) {
    WriteQueue& queue = writeQueue();
    std::unique_lock<std::mutex> guard(queue.lock);
    std::string key = queueKey(path);
    queue.changed.wait(guard, [&]() { return queue.paths[key].servedUpTo == ticket; });
}

void KFFileSystem::WriteOrder::finishTicket(const KFString& path, u64 ticket) {
    WriteQueue& queue = writeQueue();
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        std::string key = queueKey(path);
        PathTurns& turns = queue.paths[key];
        turns.finishedEarly.insert(ticket);
        while (turns.finishedEarly.erase(turns.servedUpTo) > 0) {
            turns.servedUpTo++;
        }
        if (turns.servedUpTo == turns.nextTicket) {
            queue.paths.erase(key);
        }
        queue.outstanding--;
    }
    queue.changed.notify_all();
}

void KFFileSystem::WriteOrder::waitUntilIdle() {
    WriteQueue& queue = writeQueue();
    std::unique_lock<std::mutex> guard(queue.lock);
    queue.changed.wait(guard, [&]() { return queue.outstanding == 0; });
}

u32 KFFileSystem::WriteOrder::outstandingCount() {
    WriteQueue& queue = writeQueue();
    std::lock_guard<std::mutex> guard(queue.lock);
    return queue.outstanding;
}

void KFFileSystem::waitForPendingWrites() {
    WriteOrder::waitUntilIdle();
}

u32 KFFileSystem::pendingWriteCount() {
    return WriteOrder::outstandingCount();
}

// --- Construction ------------------------------------------------------------------------

KFFileSystem::KFFileSystem() : mAccessDepth(0), mExtensionsEnabled(true) {
    std::call_once(gFileSystemMutexMade, []() {
        gFileSystemMutex = new KFMutex("KFFileSystemMutex", true);
        // A background write still under way when main returns lands before the exit.
        std::atexit(finishPendingWritesAtExit);
    });
}

KFFileSystem* KFFileSystem::sharedFileSystem() {
    static KFFileSystem* fileSystem = new KFFileSystem_Standard();
    return fileSystem;
}

// --- Base back end -----------------------------------------------------------------------

u32 KFFileSystem::beginLibraryAccess(u32) {
    return KFFileSystemErrorNone;
}

u32 KFFileSystem::endLibraryAccess(u32) {
    return KFFileSystemErrorNone;
}

u32 KFFileSystem::fileSystemKind() {
    return 3;
}

bool KFFileSystem::backendFileExists(const KFString& path, bool* isDirectory) {
    if (isDirectory) {
        *isDirectory = false;
    }
    FILE* file = path.byteLength() > 0 ? fopen(path.cString(), "rb") : nullptr;
    if (!file) {
        return false;
    }
    fclose(file);
    return true;
}

double KFFileSystem::backendLastModifiedTime(const KFString&) {
    return 0.0;
}

KFArray KFFileSystem::backendContentsOfDirectory(const KFString&) {
    return KFArray();
}

bool KFFileSystem::backendCreateDirectory(const KFString&, bool) {
    return false;
}

KFData* KFFileSystem::backendReadFile(const KFString& path, u32* errorCode) {
    FILE* file = path.byteLength() > 0 ? fopen(path.cString(), "rb") : nullptr;
    if (!file) {
        return nullptr;
    }
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0) {
        size = ftell(file);
    }
    if (size < 0 || (unsigned long)size >= 0xffffffffUL || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        *errorCode = KFFileSystemErrorReadFailed;
        return nullptr;
    }
    gPerformedReads++;
    void* bytes = malloc(size > 0 ? (size_t)size : 1);
    size_t read = bytes ? fread(bytes, 1, (size_t)size, file) : 0;
    fclose(file);
    if (!bytes || read != (size_t)size) {
        free(bytes);
        *errorCode = KFFileSystemErrorReadFailed;
        return nullptr;
    }
    gPerformedReads++;
    return new KFData(bytes, (u32)size, true);
}

bool KFFileSystem::backendWriteFile(KFData* data, const KFString& path, u32* errorCode) {
    FILE* file = path.byteLength() > 0 ? fopen(path.cString(), "wb") : nullptr;
    if (!file) {
        *errorCode = KFFileSystemErrorWriteFailed;
        return false;
    }
    bool written = data->length() == 0 || fwrite(data->bytes(), 1, data->length(), file) == data->length();
    written = fflush(file) == 0 && written;
    written = fclose(file) == 0 && written;
    if (!written) {
        *errorCode = KFFileSystemErrorWriteFailed;
    }
    return written;
}

bool KFFileSystem::backendRemoveFile(const KFString&, u32*) {
    return false;
}

KFFileHandle* KFFileSystem::backendOpenFile(const KFString&) {
    return nullptr;
}

u32 KFFileSystem::backendReadHandle(KFFileHandle*, void*, u32) {
    return 0;
}

u32 KFFileSystem::backendSeekHandle(KFFileHandle* handle, u32) {
    return handle->position;
}

u32 KFFileSystem::backendHandleLength(KFFileHandle*) {
    return 0;
}

void KFFileSystem::backendCloseHandle(KFFileHandle*) {}

void KFFileSystem::lock() {
    gFileSystemMutex->lock();
}

void KFFileSystem::unlock() {
    gFileSystemMutex->unlock();
}

KFString KFFileSystem::resolvedPath(const KFString& path) {
    return path;
}

// --- The common frame ----------------------------------------------------------------------

bool KFFileSystem::isLibraryPath(const KFString& path) {
    KFString library = KFEnvironment::sharedEnvironment()->libraryPath();
    return library.byteLength() > 0 && path.hasPrefix(library);
}

bool KFFileSystem::openLibraryAccess(bool library, u32 mode, u32* errorCode) {
    if (!library) {
        return true;
    }
    if (mAccessDepth == 0) {
        u32 code = beginLibraryAccess(mode);
        if (code != KFFileSystemErrorNone) {
            *errorCode = code;
            return false;
        }
    }
    mAccessDepth++;
    return true;
}

// False when closing the bracket failed and the operation must count as failed.
bool KFFileSystem::closeLibraryAccess(bool library, u32 mode, u32* errorCode) {
    if (!library) {
        return true;
    }
    if (mAccessDepth > 1) {
        mAccessDepth--;
        return true;
    }
    u32 code = endLibraryAccess(mode);
    if (code == KFFileSystemErrorNone) {
        mAccessDepth = 0;
        return true;
    }
    // The bracket stays open; the next operation will not ask to begin again.
    if (*errorCode == KFFileSystemErrorNone) {
        *errorCode = code;
    }
    return false;
}

bool KFFileSystem::usesExtension(KFFileSystemExtension* extension, const KFString& path) const {
    return mExtensionsEnabled && extension->isEnabled() && extension->handlesPath(path);
}

bool KFFileSystem::existsProper(const std::vector<KFRef<KFFileSystemExtension>>& serving, const KFString& path,
                               bool* isDirectory) {
    for (KFFileSystemExtension* extension : serving) {
        if (extension->fileExists(path)) {
            if (isDirectory) {
                *isDirectory = false;
            }
            return true;
        }
    }
    return backendFileExists(path, isDirectory);
}

KFData* KFFileSystem::readProper(const std::vector<KFRef<KFFileSystemExtension>>& serving, const KFString& path,
                                 u32* errorCode) {
    for (KFFileSystemExtension* extension : serving) {
        u32 code = KFFileSystemErrorNone;
        KFData* data = extension->readServedFile(path, &code);
        if (data || code != KFFileSystemErrorNone) {
            *errorCode = code;
            return data;
        }
    }
    return backendReadFile(path, errorCode);
}

// The stores that serve the path, in the order asked, each retained: the operation itself runs
// without the lock, and an extension removed meanwhile must outlive it. Called under the lock.
std::vector<KFRef<KFFileSystemExtension>> KFFileSystem::servingExtensions(const KFString& path) {
    std::vector<KFRef<KFFileSystemExtension>> serving;
    for (u32 i = 0; i < mExtensions.count(); i++) {
        KFFileSystemExtension* extension = (KFFileSystemExtension*)mExtensions.objectAtIndex(i);
        if (usesExtension(extension, path)) {
            serving.emplace_back(extension);
        }
    }
    return serving;
}

// Reference counts are not atomic: the stores are let go under the lock, as they were taken.
void KFFileSystem::releaseExtensions(std::vector<KFRef<KFFileSystemExtension>>& serving) {
    lock();
    serving.clear();
    unlock();
}

// Every operation on a path passes here. The lock guards the file system's own state only (its
// lists of extensions and listeners, the Library bracket): it is taken to open the bracket and
// pick the stores, and again to let them go and close the bracket, never while a store or the
// disk is asked. So a lookup on the main thread never waits for another thread's input or output.
bool KFFileSystem::beginOperation(const KFString& resolved, u32 mode, std::vector<KFRef<KFFileSystemExtension>>* serving,
                                  u32* errorCode) {
    bool library = isLibraryPath(resolved);
    lock();
    bool opened = openLibraryAccess(library, mode, errorCode);
    if (opened) {
        *serving = servingExtensions(resolved);
    }
    unlock();
    return opened;
}

// False when closing the bracket failed and the operation must count as failed.
bool KFFileSystem::endOperation(const KFString& resolved, u32 mode, std::vector<KFRef<KFFileSystemExtension>>& serving,
                                u32* errorCode) {
    bool library = isLibraryPath(resolved);
    lock();
    serving.clear();
    bool closed = closeLibraryAccess(library, mode, errorCode);
    unlock();
    return closed;
}

bool KFFileSystem::writeProper(const std::vector<KFRef<KFFileSystemExtension>>& serving, KFData* data,
                               const KFString& path, u32* errorCode) {
    for (KFFileSystemExtension* extension : serving) {
        u32 code = KFFileSystemErrorNone;
        if (extension->writeServedFile(data, path, &code)) {
            return true;
        }
        if (code != KFFileSystemErrorNone) {
            *errorCode = code;
            return false;
        }
    }
    return backendWriteFile(data, path, errorCode);
}

// --- Front end -----------------------------------------------------------------------------

bool KFFileSystem::fileExists(const KFString& path, bool* isDirectory) {
    KFString resolved = resolvedPath(path);
    u32 code = KFFileSystemErrorNone;
    bool exists = false;
    std::vector<KFRef<KFFileSystemExtension>> serving;
    if (beginOperation(resolved, KFFileSystemAccessRead, &serving, &code)) {
        exists = existsProper(serving, resolved, isDirectory);
        endOperation(resolved, KFFileSystemAccessRead, serving, &code);
    }
    return exists;
}

namespace {

// A bare name the resource lookup found nowhere: a file the game asked for and lacks.
bool isMissingResourceName(const KFString& path) {
    return !path.isAbsolutePath() && KFEnvironment::sharedEnvironment()->wasLookedUpAndMissing(path);
}

} // namespace

bool KFFileSystem::isUnreachableResource(const KFString& path) {
    return KFEnvironment::sharedEnvironment()->wasFoundAsResource(path) || isMissingResourceName(path);
}

bool KFFileSystem::isThereToRead(const KFString& path, bool* isDirectory) {
    return sharedFileSystem()->fileExists(path, isDirectory) ||
           KFEnvironment::sharedEnvironment()->wasFoundAsResource(path);
}

bool KFFileSystem::reportMissingResource(const KFString& path) {
    if (!isMissingResourceName(path)) {
        return false;
    }
    sharedFileSystem()->reportFailure(path, KFFileSystemErrorReadFailed, false, 0, nullptr, false);
    return true;
}

bool KFFileSystem::isResourceFile(const KFString& path) {
    if (path.byteLength() == 0) {
        return false;
    }
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFString resources = environment->resourcePath();
    u32 length = resources.byteLength();
    bool inside = length > 0 && path.byteLength() > length && path.hasPrefix(resources) && path.cString()[length] == '/';
    return inside || environment->wasFoundAsResource(path);
}

KFFileSystem::Stamp KFFileSystem::stampOf(const KFString& resolved) {
    bool isDirectory = false;
    bool exists = backendFileExists(resolved, &isDirectory);
    return Stamp{exists, isDirectory, exists ? backendLastModifiedTime(resolved) : 0.0};
}

bool KFFileSystem::hasFailedUnchanged(const KFString& resolved) {
    FailedResources& failed = failedResources();
    FileStamp then;
    {
        std::lock_guard<std::mutex> guard(failed.lock);
        auto found = failed.stamps.find(queueKey(resolved));
        if (found == failed.stamps.end()) {
            return false;
        }
        then = found->second;
    }
    Stamp now = stampOf(resolved);
    if (then == FileStamp{now.exists, now.isDirectory, now.modified}) {
        return true;
    }
    // Changed since: a new file, whose own failure, if it fails, is told again.
    std::lock_guard<std::mutex> guard(failed.lock);
    failed.stamps.erase(queueKey(resolved));
    return false;
}

// False when the path was remembered with this same stamp already.
bool KFFileSystem::rememberStamp(const KFString& path) {
    Stamp now = stampOf(path);
    FileStamp stamp{now.exists, now.isDirectory, now.modified};
    FailedResources& failed = failedResources();
    std::lock_guard<std::mutex> guard(failed.lock);
    auto found = failed.stamps.find(queueKey(path));
    if (found != failed.stamps.end() && found->second == stamp) {
        return false;
    }
    failed.stamps[queueKey(path)] = stamp;
    return true;
}

bool KFFileSystem::rememberFailedResource(const KFString& resolved) {
    // A name found nowhere is remembered too, so that a file the game lacks is told once.
    if (!isResourceFile(resolved) && !isMissingResourceName(resolved)) {
        return true;
    }
    bool newPath = rememberStamp(resolved);
    // A file served from inside another (a bundle) is that file's failure: the bundle is told
    // once, whichever of its files fails after.
    KFString location = locationOfPath(resolved);
    if (location.isNull() || location.isEqualToString(resolved)) {
        return newPath;
    }
    return rememberStamp(location);
}

void KFFileSystem::forgetFailedResources() {
    FailedResources& failed = failedResources();
    std::lock_guard<std::mutex> guard(failed.lock);
    failed.stamps.clear();
}

u64 KFFileSystem::performedReadCount() {
    return gPerformedReads.load();
}

u32 KFFileSystem::failedResourceCount() {
    FailedResources& failed = failedResources();
    std::lock_guard<std::mutex> guard(failed.lock);
    return static_cast<u32>(failed.stamps.size());
}

KFData* KFFileSystem::performRead(const KFString& resolved, u32* errorCode) {
    u32 code = KFFileSystemErrorNone;
    KFRef<KFData> data;
    // A game file that failed and has not changed since fails again without being read.
    if (hasFailedUnchanged(resolved)) {
        *errorCode = KFFileSystemErrorReadFailed;
        return nullptr;
    }
    gPerformedReads++;
    std::vector<KFRef<KFFileSystemExtension>> serving;
    if (beginOperation(resolved, KFFileSystemAccessRead, &serving, &code)) {
        data.resetAdopting(readProper(serving, resolved, &code));
        if (!data && code == KFFileSystemErrorNone) {
            // Whatever failed without saying why: a missing file is not worth an alert,
            // any other failure is a failed read.
            code = existsProper(serving, resolved, nullptr) ? KFFileSystemErrorReadFailed
                                                            : KFFileSystemErrorFileNotFound;
        }
        endOperation(resolved, KFFileSystemAccessRead, serving, &code);
    }
    // No file the game ships is empty: one emptied on the player's disk (a script, a table, a
    // text) is damaged, not a file that says nothing.
    if (data && data->length() == 0 && isResourceFile(resolved)) {
        data.reset();
        code = KFFileSystemErrorCorruptFile;
    }
    *errorCode = code;
    return data.take();
}

KFData* KFFileSystem::readFile(const KFString& path, bool asynchronous, KFFileSystemListener* listener) {
    KFString resolved = resolvedPath(path);
    if (asynchronous) {
        KFRef<KFFileReadTask>::adopt(new KFFileReadTask(this, resolved, listener))->start();
        return nullptr;
    }
    u32 code = KFFileSystemErrorNone;
    KFData* data = performRead(resolved, &code);
    // A resource the lookup found that is not there when read was removed since, and one it
    // found nowhere is gone: the game counted on it by reading it (a file it can do without is
    // asked for first), so it is a failure like any other, named once.
    if (code == KFFileSystemErrorFileNotFound && isUnreachableResource(resolved)) {
        code = KFFileSystemErrorReadFailed;
    }
    if (code != KFFileSystemErrorNone && code != KFFileSystemErrorFileNotFound) {
        reportFailure(resolved, code, false, 0, listener, false);
    }
    return data;
}

bool KFFileSystem::performWrite(KFData* data, const KFString& resolved, u32* errorCode) {
    u32 code = KFFileSystemErrorNone;
    bool written = false;
    std::vector<KFRef<KFFileSystemExtension>> serving;
    if (beginOperation(resolved, KFFileSystemAccessWrite, &serving, &code)) {
        written = data && writeProper(serving, data, resolved, &code);
        written = endOperation(resolved, KFFileSystemAccessWrite, serving, &code) && written;
    }
    if (!written && code == KFFileSystemErrorNone) {
        // Every failed write reaches the listeners, even one whose store gave no reason.
        code = KFFileSystemErrorWriteFailed;
    }
    *errorCode = code;
    return written;
}

bool KFFileSystem::writeFile(KFData* data, const KFString& path, bool asynchronous,
                             KFFileSystemListener* listener) {
    KFString resolved = resolvedPath(path);
    if (asynchronous) {
        // The task keeps itself alive while it runs: only the reference handed to us goes.
        KFRef<KFTask>::adopt(startWrite(data, path, listener));
        return true;
    }
    u64 ticket = WriteOrder::takeTicket(resolved);
    u32 code = KFFileSystemErrorNone;
    bool written = writeInTurn(data, resolved, ticket, &code);
    if (!written) {
        reportFailure(resolved, code, true, data ? data->length() : 0, listener, false);
    }
    return written;
}

KFTask* KFFileSystem::startWrite(KFData* data, const KFString& path, KFFileSystemListener* listener) {
    KFString resolved = resolvedPath(path);
    KFFileWriteTask* task = new KFFileWriteTask(this, resolved, data, listener, WriteOrder::takeTicket(resolved));
    task->start();
    return task;
}

KFTask* KFFileSystem::startWriteOfPropertyList(const KFObject* root, u32 format, const KFString& path,
                                               KFFileSystemListener* listener) {
    KFString resolved = resolvedPath(path);
    KFFileWriteTask* task = new KFFileWriteTask(this, resolved, KFPropertyListCopy::privateCopy(root), format,
                                                listener, WriteOrder::takeTicket(resolved));
    task->start();
    return task;
}

// Earlier background writes to this path land first, so this newer image is the last.
bool KFFileSystem::writeInTurn(KFData* data, const KFString& resolved, u64 ticket, u32* errorCode) {
    WriteOrder::waitForTurn(resolved, ticket);
    bool written = performWrite(data, resolved, errorCode);
    WriteOrder::finishTicket(resolved, ticket);
    return written;
}

KFData* KFFileSystem::readFileQuietly(const KFString& path, u32* errorCode) {
    return performRead(resolvedPath(path), errorCode);
}

bool KFFileSystem::writeFileQuietly(KFData* data, const KFString& path, u32* errorCode) {
    KFString resolved = resolvedPath(path);
    return writeInTurn(data, resolved, WriteOrder::takeTicket(resolved), errorCode);
}

bool KFFileSystem::removeFile(const KFString& path) {
    KFString resolved = resolvedPath(path);
    u32 code = KFFileSystemErrorNone;
    bool removed = false;
    std::vector<KFRef<KFFileSystemExtension>> serving;
    if (beginOperation(resolved, KFFileSystemAccessWrite, &serving, &code)) {
        // The serving store decides alone, even when it refuses.
        removed = serving.empty() ? backendRemoveFile(resolved, &code) : serving.front()->removeFile(resolved);
        removed = endOperation(resolved, KFFileSystemAccessWrite, serving, &code) && removed;
    }
    if (!removed && code != KFFileSystemErrorNone) {
        reportFailure(resolved, code, true, 0, nullptr, false);
    }
    return removed;
}

KFString KFFileSystem::locationOfPath(const KFString& path) {
    KFString resolved = resolvedPath(path);
    lock();
    std::vector<KFRef<KFFileSystemExtension>> serving = servingExtensions(resolved);
    unlock();
    KFString location = serving.empty() ? resolved : serving.front()->locationOfPath(resolved);
    releaseExtensions(serving);
    return location;
}

void KFFileSystem::reportFailure(const KFString& path, u32 errorCode, bool write, u32 requiredSpace,
                                 KFFileSystemListener* callerListener, bool alwaysTellCaller) {
    // Listeners run outside the lock: one that touches files from another thread, or waits
    // for a worker that needs the lock, cannot deadlock.
    ReportsInFlight& reports = reportsInFlight();
    {
        std::lock_guard<std::mutex> guard(reports.lock);
        reports.count++;
    }
    tTellingDepth++;
    tellFailure(path, errorCode, write, requiredSpace, callerListener, alwaysTellCaller);
    tTellingDepth--;
    {
        std::lock_guard<std::mutex> guard(reports.lock);
        reports.count--;
    }
    reports.finished.notify_all();
}

void KFFileSystem::tellFailure(const KFString& path, u32 errorCode, bool write, u32 requiredSpace,
                               KFFileSystemListener* callerListener, bool alwaysTellCaller) {
    bool reportable = errorCode != KFFileSystemErrorNone && errorCode != KFFileSystemErrorFileNotFound;
    // A game file is named once, not at every frame that asks for it again: the listeners hear
    // of it again only once it has changed on disk. The caller still hears its own outcome.
    bool tellListeners = reportable && (write || rememberFailedResource(path));
    bool tellCaller = callerListener && (reportable || alwaysTellCaller);
    // A failure told already, asked for again every frame (a missing sound at each blow), costs
    // no listener list and no details.
    if (!tellListeners && !tellCaller) {
        return;
    }
    std::vector<KFFileSystemListener*> told;
    if (tellListeners) {
        told = listeners();
    }
    auto information = KFRef<KFDictionary>::adopt(new KFDictionary());
    if (write) {
        information->setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber((int)requiredSpace)), "requiredSpace");
    }
    bool callerRegistered = false;
    for (KFFileSystemListener* listener : told) {
        callerRegistered = callerRegistered || listener == callerListener;
        listener->fileSystemError(this, path, errorCode, write, information.get());
    }
    if (tellCaller && !callerRegistered) {
        callerListener->fileSystemError(this, path, errorCode, write, information.get());
    }
}

// --- Handles -------------------------------------------------------------------------------

KFFileHandle* KFFileSystem::openFile(const KFString& path, bool askExtensions) {
    if (askExtensions && mExtensionsEnabled) {
        // The stores are picked under the lock and asked without it, like every other lookup:
        // one removed on another thread meanwhile lives on until this one is done with it.
        lock();
        std::vector<KFRef<KFFileSystemExtension>> serving = servingExtensions(path);
        unlock();
        KFFileHandle* handle = nullptr;
        for (size_t i = 0; i < serving.size() && !handle; i++) {
            handle = serving[i]->openFile(path);
        }
        releaseExtensions(serving);
        if (handle) {
            return handle;
        }
    }
    return backendOpenFile(path);
}

u32 KFFileSystem::readHandle(KFFileHandle* handle, void* buffer, u32 count) {
    u32 read = 0;
    if (handle->data) {
        u32 length = handle->data->length();
        u32 left = handle->position < length ? length - handle->position : 0;
        read = count < left ? count : left;
        if (read > 0) {
            memcpy(buffer, (const u8*)handle->data->bytes() + handle->position, read);
        }
    } else if (handle->file) {
        read = backendReadHandle(handle, buffer, count);
    }
    handle->position += read;
    return read;
}

u32 KFFileSystem::handleLength(KFFileHandle* handle) {
    if (handle->data) {
        return handle->data->length();
    }
    return handle->file ? backendHandleLength(handle) : 0;
}

void KFFileSystem::seekHandle(KFFileHandle* handle, u32 offset) {
    if (handle->data) {
        handle->position = offset;
    } else if (handle->file) {
        backendSeekHandle(handle, offset);
    }
}

void KFFileSystem::closeHandle(KFFileHandle* handle) {
    if (!handle) {
        return;
    }
    // The bytes of an in-memory handle go with it.
    if (!handle->data && handle->file) {
        backendCloseHandle(handle);
    }
    delete handle;
}

// --- Listeners and extensions ----------------------------------------------------------------

void KFFileSystem::addListener(KFFileSystemListener* listener) {
    if (!listener) {
        return;
    }
    lock();
    mListeners.addObject(KFRef<KFPointer>::adopt(new KFPointer(listener, false)));
    unlock();
}

void KFFileSystem::removeListener(KFFileSystemListener* listener) {
    lock();
    KFPointer holder(listener, false);
    mListeners.removeObject(&holder);
    unlock();
    // A report on another thread may have taken the listener before it went: it is told in
    // full before the caller may free it.
    if (tTellingDepth > 0)
        return;
    ReportsInFlight& reports = reportsInFlight();
    std::unique_lock<std::mutex> guard(reports.lock);
    reports.finished.wait(guard, [&reports] { return reports.count == 0; });
}

std::vector<KFFileSystemListener*> KFFileSystem::listeners() {
    std::vector<KFFileSystemListener*> registered;
    lock();
    KFArray all = mListeners.allObjects();
    for (u32 i = 0; i < all.count(); i++) {
        registered.push_back((KFFileSystemListener*)((KFPointer*)all.objectAtIndex(i))->pointerValue());
    }
    unlock();
    return registered;
}

void KFFileSystem::addExtension(KFFileSystemExtension* extension) {
    if (!extension) {
        return;
    }
    lock();
    mExtensions.addObject(extension);
    unlock();
}

void KFFileSystem::removeExtension(KFFileSystemExtension* extension) {
    lock();
    while (mExtensions.indexOfObject(extension) != KFNotFound) {
        mExtensions.removeObjectAtIndex(mExtensions.indexOfObject(extension));
    }
    unlock();
}

KFArray KFFileSystem::extensions() const {
    return mExtensions;
}

void KFFileSystem::setExtensionsEnabled(bool enabled) {
    mExtensionsEnabled = enabled;
}

bool KFFileSystem::extensionsEnabled() const {
    return mExtensionsEnabled;
}

KFFileSystem::~KFFileSystem() {}

// --- Script hooks ----------------------------------------------------------------------------

namespace {

// The path a script name stands for; null when the name would leave the game's folders.
KFString scriptPath(const char* name) {
    KFString text(name);
    if (text.byteLength() == 0 || !KFEnvironment::isContainedResourceName(text)) {
        return KFString();
    }
    if (text.isAbsolutePath("/")) {
        return text;
    }
    return KFEnvironment::sharedEnvironment()->pathForResource(text);
}

} // namespace

bool scriptFileExists(const char* name) {
    KFString path = scriptPath(name);
    return path.byteLength() > 0 && KFEnvironment::sharedEnvironment()->fileExists(path, nullptr);
}

const char* scriptFileText(const char* name) {
    // One holder for the last text, as the script loader copies it before asking again.
    static KFRef<KFString>* lastText = new KFRef<KFString>();
    lastText->reset();
    KFString path = scriptPath(name);
    if (path.byteLength() == 0) {
        return nullptr;
    }
    lastText->resetAdopting(KFString::stringWithContentsOfFile(path, false));
    return *lastText ? (*lastText)->cString() : nullptr;
}

#pragma once
// KFFileSystem: the one door to files. It answers existence, whole-file reads and writes,
// removal and reading by handle; it asks its extensions first, then its back end
// (KFFileSystem_Standard on this platform). Reads and writes may run as background tasks.
// Failures go to the registered listeners and to a listener passed with the call.
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFFileHandle.h"
#include "foundation/KFFileSystemListener.h"
#include "foundation/KFRef.h"
#include "foundation/KFSet.h"

class KFData;
class KFDictionary;
class KFFileSystemExtension;
class KFTask;

// The codes listeners receive. The application turns 1, 2, 6, 7 and 8 into alerts.
enum KFFileSystemErrorCode : u32 {
    KFFileSystemErrorNone = 0,
    KFFileSystemErrorWriteFailed = 1,
    KFFileSystemErrorReadFailed = 2,
    // Never reported: a missing file is an answer, not a failure.
    KFFileSystemErrorFileNotFound = 4,
    KFFileSystemErrorInsufficientSpace = 6,
    KFFileSystemErrorCorruptFile = 7,
    // A value larger than its store keeps (a cloud store's entry): no free space would help.
    KFFileSystemErrorEntryTooLarge = 8,
};

enum KFFileSystemAccessMode : u32 {
    KFFileSystemAccessRead = 0,
    KFFileSystemAccessWrite = 1,
};

class KFFileSystem : public KFObject {
public:
    KFFileSystem();
    KFFileSystem(const KFFileSystem&) = delete;
    KFFileSystem& operator=(const KFFileSystem&) = delete;

    // The shared file system (a KFFileSystem_Standard), made on first use, kept for the run.
    static KFFileSystem* sharedFileSystem();

    // Hooks around operations on paths in the Library folder; a code other than 0 fails
    // the operation with that code.
    virtual u32 beginLibraryAccess(u32 mode);
    virtual u32 endLibraryAccess(u32 mode);
    virtual u32 fileSystemKind();

    // The back end, asked after the extensions.
    virtual bool backendFileExists(const KFString& path, bool* isDirectory);
    virtual double backendLastModifiedTime(const KFString& path);
    virtual KFArray backendContentsOfDirectory(const KFString& path);
    virtual bool backendCreateDirectory(const KFString& path, bool withIntermediateDirectories);
    // A new data the caller owns, or null with the error code set.
    virtual KFData* backendReadFile(const KFString& path, u32* errorCode);
    virtual bool backendWriteFile(KFData* data, const KFString& path, u32* errorCode);
    virtual bool backendRemoveFile(const KFString& path, u32* errorCode);
    virtual KFFileHandle* backendOpenFile(const KFString& path);
    virtual u32 backendReadHandle(KFFileHandle* handle, void* buffer, u32 count);
    virtual u32 backendSeekHandle(KFFileHandle* handle, u32 offset);
    virtual u32 backendHandleLength(KFFileHandle* handle);
    virtual void backendCloseHandle(KFFileHandle* handle);

    // The process-wide recursive lock "KFFileSystemMutex". It guards the file system's own state
    // (the extensions, the listeners, the Library bracket) and is never held while a store or
    // the disk is asked, so no thread waits on it for another thread's input or output.
    virtual void lock();
    virtual void unlock();
    virtual KFString resolvedPath(const KFString& path);

    bool fileExists(const KFString& path, bool* isDirectory);
    // A new data the caller owns, or null. Asynchronous: null at once, the outcome goes to
    // the listener on the main thread.
    KFData* readFile(const KFString& path, bool asynchronous, KFFileSystemListener* listener);
    // The file is replaced whole or not at all. Writes to one path land in the order they
    // were asked for. Asynchronous: true at once, the outcome goes to the listener on the
    // main thread.
    bool writeFile(KFData* data, const KFString& path, bool asynchronous, KFFileSystemListener* listener);
    // The asynchronous write, handed back as its started task (retained for the caller), so
    // that the caller can wait for it to land and report (KFTask::waitUntilFinished).
    KFTask* startWrite(KFData* data, const KFString& path, KFFileSystemListener* listener);
    // The same for a property-list tree, printed in the format (a KFPropertyListFormat) on the
    // worker from a private copy taken now, so neither the printing nor the write holds the
    // caller: the task is a KFFileWriteTask, whose printedData gives the bytes once completed.
    KFTask* startWriteOfPropertyList(const KFObject* root, u32 format, const KFString& path,
                                     KFFileSystemListener* listener);
    bool removeFile(const KFString& path);
    // Where the file of a path really is: the place the first store serving it keeps it (the
    // cloud store's entry file for a Library path), else the path. Failures are reported with
    // the path asked for; whoever names the file to a person names this.
    KFString locationOfPath(const KFString& path);
    // The same synchronous read and write for a file the caller can do without or rebuild (an
    // index of other files): the outcome goes to the caller alone, through the code, and the
    // listeners hear nothing, so its failure never reaches the player as a failed save.
    KFData* readFileQuietly(const KFString& path, u32* errorCode);
    bool writeFileQuietly(KFData* data, const KFString& path, u32* errorCode);

    KFFileHandle* openFile(const KFString& path, bool askExtensions);
    u32 readHandle(KFFileHandle* handle, void* buffer, u32 count);
    u32 handleLength(KFFileHandle* handle);
    void seekHandle(KFFileHandle* handle, u32 offset);
    void closeHandle(KFFileHandle* handle);

    // Listeners are not retained; one that goes away removes itself first.
    void addListener(KFFileSystemListener* listener);
    void removeListener(KFFileSystemListener* listener);
    // The registered listeners, in no particular order.
    std::vector<KFFileSystemListener*> listeners();
    void addExtension(KFFileSystemExtension* extension);
    // Every entry of that extension; the others keep their order.
    void removeExtension(KFFileSystemExtension* extension);
    KFArray extensions() const;
    void setExtensionsEnabled(bool enabled);
    bool extensionsEnabled() const;

    // Blocks until every write asked for so far has landed or failed. Runs by itself when
    // the program exits.
    static void waitForPendingWrites();
    static u32 pendingWriteCount();

    // The work of a read or a write on an already resolved path, without its reports; the
    // file tasks run these on their worker and report on the main thread. Like every operation,
    // they hold the lock only to open and close the Library bracket and to pick their stores:
    // the reading, the writing, the sync and the rename run without it.
    KFData* performRead(const KFString& resolvedPath, u32* errorCode);
    bool performWrite(KFData* data, const KFString& resolvedPath, u32* errorCode);
    // Tells every registered listener, then the caller's listener when it is not one of
    // them. Codes 0 and 4 reach only the caller's listener, and only when told to.
    void reportFailure(const KFString& path, u32 errorCode, bool write, u32 requiredSpace,
                       KFFileSystemListener* callerListener, bool alwaysTellCaller);
    // reportFailure's telling of the listeners and the caller, counted as in flight around it.
    void tellFailure(const KFString& path, u32 errorCode, bool write, u32 requiredSpace,
                     KFFileSystemListener* callerListener, bool alwaysTellCaller);

    // A failed read or load of a game file (inside the resource folder, or found by a resource
    // lookup) is remembered with the file's stamp: until the file changes on disk, reading it
    // fails at once without touching it, and its failure reaches the listeners only the first
    // time. Every read (synchronous, background, quiet) and every report passes here.
    static bool isResourceFile(const KFString& path);
    // A game file that is not there to read: found by the lookup and gone since (a link to
    // itself or to nowhere among them), or a bare name the lookup found nowhere. Reading one is
    // a failed read, named once; asking whether it is there is not.
    static bool isUnreachableResource(const KFString& path);
    // Whether a reader is to try the path: a file or folder is there, or the lookup found a
    // resource there that cannot be followed now (a link to itself or to nowhere, a file gone
    // since), whose read fails and is named where a reader passing over it would tell nobody.
    static bool isThereToRead(const KFString& path, bool* isDirectory = nullptr);
    // For a file the game needs that it checks for before reading: a bare name the lookup found
    // nowhere is told as a failed read (named once). False, and nothing told, for any other path.
    static bool reportMissingResource(const KFString& path);
    // Remembers a game file's failure; false when it was remembered with this same stamp
    // already (its failure was told). Always true for a file that is not the game's. Whoever
    // names a damaged file outside the reports asks this first.
    bool rememberFailedResource(const KFString& resolvedPath);
    bool hasFailedUnchanged(const KFString& resolvedPath);
    static void forgetFailedResources();
    static u32 failedResourceCount();
    // Reads that reached a store or the disk since the start.
    static u64 performedReadCount();

    // Keeps writes to one path in the order they were asked for, across worker threads.
    class WriteOrder {
    public:
        // Taken on the thread that asks for the write, at the moment it asks.
        static u64 takeTicket(const KFString& path);
        static void waitForTurn(const KFString& path, u64 ticket);
        // Also for a ticket whose write never ran, so later writes are not held up.
        static void finishTicket(const KFString& path, u64 ticket);
        static void waitUntilIdle();
        static u32 outstandingCount();
    };

    ~KFFileSystem() override;

protected:
    struct Stamp {
        bool exists;
        bool isDirectory;
        double modified;
    };
    Stamp stampOf(const KFString& resolvedPath);
    bool rememberStamp(const KFString& path);

    bool isLibraryPath(const KFString& path);
    bool openLibraryAccess(bool library, u32 mode, u32* errorCode);
    bool closeLibraryAccess(bool library, u32 mode, u32* errorCode);
    bool usesExtension(KFFileSystemExtension* extension, const KFString& path) const;
    // Opens the Library bracket and picks the stores serving the path (retained) under the
    // lock; endOperation lets them go and closes the bracket under it. What lies between runs
    // without the lock.
    bool beginOperation(const KFString& resolved, u32 mode, std::vector<KFRef<KFFileSystemExtension>>* serving,
                        u32* errorCode);
    bool endOperation(const KFString& resolved, u32 mode, std::vector<KFRef<KFFileSystemExtension>>& serving,
                      u32* errorCode);
    bool existsProper(const std::vector<KFRef<KFFileSystemExtension>>& serving, const KFString& path, bool* isDirectory);
    KFData* readProper(const std::vector<KFRef<KFFileSystemExtension>>& serving, const KFString& path, u32* errorCode);
    std::vector<KFRef<KFFileSystemExtension>> servingExtensions(const KFString& path);
    void releaseExtensions(std::vector<KFRef<KFFileSystemExtension>>& serving);
    bool writeProper(const std::vector<KFRef<KFFileSystemExtension>>& serving, KFData* data, const KFString& path,
                     u32* errorCode);
    bool writeInTurn(KFData* data, const KFString& resolvedPath, u64 ticket, u32* errorCode);

    u32 mAccessDepth;
    KFSet mListeners;
    KFArray mExtensions;
    bool mExtensionsEnabled;
};

// For the script library's module search and loader: names are resolved as resources;
// names that leave the game's folders are refused.
bool scriptFileExists(const char* name);
// The file's text, valid until the next call; null when it cannot be read.
const char* scriptFileText(const char* name);

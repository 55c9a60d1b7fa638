#pragma once
// KFFileSystemListener: told how background reads and writes ended and of every failure the
// file system reports. The application listens to turn failures into alerts; a caller may
// also pass one with a single read or write.
#include "foundation/KFTypes.h"

class KFData;
class KFDictionary;
class KFFileSystem;
class KFString;

class KFFileSystemListener {
public:
    // A background write succeeded (on the main thread).
    virtual void fileSystemDidWrite(KFFileSystem* fileSystem, const KFString& path) = 0;
    // A background read succeeded (on the main thread); the data stays the file system's.
    virtual void fileSystemDidRead(KFFileSystem* fileSystem, const KFString& path, KFData* data) = 0;
    // A failure: the error code (see KFFileSystemErrorCode), whether it was a write, and for
    // writes "requiredSpace", the byte count being written. Information may be null.
    virtual void fileSystemError(KFFileSystem* fileSystem, const KFString& path, u32 errorCode, bool write,
                                 KFDictionary* information) = 0;

    virtual ~KFFileSystemListener() {}
};

#pragma once
// KFFileSystem_Standard: the back end over the platform's files. Writes replace a file
// atomically through a temporary file beside it; failures carry real error codes; names
// that differ from the file on disk only in letter case do not exist.
#include "foundation/KFFileSystem.h"

class KFFileSystem_Standard : public KFFileSystem {
public:
    KFFileSystem_Standard();

    u32 fileSystemKind() override;
    bool backendFileExists(const KFString& path, bool* isDirectory) override;
    double backendLastModifiedTime(const KFString& path) override;
    KFArray backendContentsOfDirectory(const KFString& path) override;
    bool backendCreateDirectory(const KFString& path, bool withIntermediateDirectories) override;
    // Regular files only: a folder or a device fails with a read failure.
    KFData* backendReadFile(const KFString& path, u32* errorCode) override;
    // The bytes go to a temporary file in the same folder, are flushed and synced, and the
    // temporary file is renamed over the target; on any failure the old file stays whole.
    bool backendWriteFile(KFData* data, const KFString& path, u32* errorCode) override;
    // Removing what is not there fails quietly (code 0); other failures are write failures.
    bool backendRemoveFile(const KFString& path, u32* errorCode) override;
    KFFileHandle* backendOpenFile(const KFString& path) override;
    u32 backendReadHandle(KFFileHandle* handle, void* buffer, u32 count) override;
    u32 backendSeekHandle(KFFileHandle* handle, u32 offset) override;
    u32 backendHandleLength(KFFileHandle* handle) override;
    void backendCloseHandle(KFFileHandle* handle) override;

    KFString className() const override;

    ~KFFileSystem_Standard() override;

    // The listener code for an operating-system error: a full disk or quota is too little
    // free space, a missing file on reading is "not found", anything else a read or write
    // failure.
    static u32 errorCodeForErrno(int error, bool write);
    // The prefix of the temporary files a write makes beside its target.
    static KFString temporaryPrefixForPath(const KFString& path);
};

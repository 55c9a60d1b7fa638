#pragma once
// KFFileSystemExtension: a store that serves some paths itself (a mounted resource bundle,
// the cloud key-value store). The file system asks its extensions, in the order they were
// added, before its own back end. The base class serves nothing.
#include "foundation/KFFileHandle.h"

class KFData;

class KFFileSystemExtension : public KFObject {
public:
    KFFileSystemExtension();

    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }

    virtual bool handlesPath(const KFString& path);
    virtual bool fileExists(const KFString& path);
    virtual bool removeFile(const KFString& path);
    virtual double lastModifiedTime(const KFString& path);
    // A new data the caller owns, or null.
    virtual KFData* readFile(const KFString& path);
    virtual bool writeFile(KFData* data, const KFString& path);
    // For a store that can fail on a path it serves (the cloud store): a failure with a code
    // other than 0 (see KFFileSystemErrorCode) ends the operation with that code, so the file
    // system neither asks the next store nor falls back to the device's file, which the
    // store's newer copy would otherwise have hidden. Code 0 means "not here" and the search
    // goes on. By default they call readFile and writeFile and never fail.
    virtual KFData* readServedFile(const KFString& path, u32* errorCode);
    virtual bool writeServedFile(KFData* data, const KFString& path, u32* errorCode);
    virtual KFFileHandle* openFile(const KFString& path);
    // Where the store keeps the file of a path it serves, for naming it in a report: the path
    // itself by default.
    virtual KFString locationOfPath(const KFString& path);

    // A mounted store is held by every operation that asks it, on whatever thread, and by
    // whoever mounted it or copied the list of stores: the counts are not atomic, so each
    // change of a store's count is made under the file system's lock, and a last release frees
    // it there, never while an operation is taking it up.
    void retain() override;
    void release() override;

    ~KFFileSystemExtension() override;

private:
    // A disabled extension is passed over.
    bool mEnabled;
};

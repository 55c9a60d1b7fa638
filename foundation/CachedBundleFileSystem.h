#pragma once
// CachedBundleFileSystem: a resource bundle loaded whole into memory (in any of the three
// property-list forms). It also takes writes and removals, in memory only; they are never
// written back to the bundle file. The file system asks it from any thread without its own
// lock, so the contents have a lock of their own.
#include <mutex>

#include "foundation/KFDictionary.h"
#include "foundation/KFFileSystemExtension.h"
#include "foundation/KFRef.h"

class CachedBundleFileSystem : public KFFileSystemExtension {
public:
    // A new extension the caller owns, or null when the bundle does not load as a
    // dictionary. Only entries holding data become files.
    static CachedBundleFileSystem* fileSystemWithPath(const KFString& bundlePath);

    bool handlesPath(const KFString& path) override;
    bool fileExists(const KFString& path) override;
    bool removeFile(const KFString& path) override;
    double lastModifiedTime(const KFString& path) override;
    KFData* readFile(const KFString& path) override;
    bool writeFile(KFData* data, const KFString& path) override;
    KFFileHandle* openFile(const KFString& path) override;
    KFString className() const override;

    virtual KFString bundleName() const;

    ~CachedBundleFileSystem() override;

private:
    CachedBundleFileSystem(const KFString& bundlePath, KFRef<KFDictionary> contents);
    KFString keyForPath(const KFString& path) const;

    KFString mBundlePath;
    std::mutex mLock;
    KFRef<KFDictionary> mContents;
};

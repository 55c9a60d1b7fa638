#pragma once
// BundleFileSystem: a mounted ".kbundle" resource bundle that reads each file's bytes from
// the bundle file on demand, through an index of offsets and sizes (read from the bundle's
// binary form in index mode, or handed over ready-made). Added to the shared file system
// as an extension, it answers for the paths under the resource folder that it holds.
#include "foundation/KFDictionary.h"
#include "foundation/KFFileSystemExtension.h"
#include "foundation/KFRef.h"

class BundleFileSystem : public KFFileSystemExtension {
public:
    // A new extension the caller owns, or null when the bundle file cannot be read or its
    // root is not a dictionary. Index entries whose bytes do not lie inside the bundle file
    // are left out, so they count as missing.
    static BundleFileSystem* fileSystemWithPath(const KFString& bundlePath, KFDictionary* index);

    // The key of a path inside a bundle: what follows the resource folder and its
    // separator (whether or not the folder's own text ends with one), or, for a path
    // outside it, the file name alone.
    static KFString relativePath(const KFString& path, const KFString& resourceDirectory);

    bool handlesPath(const KFString& path) override;
    bool fileExists(const KFString& path) override;
    bool removeFile(const KFString& path) override;
    double lastModifiedTime(const KFString& path) override;
    KFData* readFile(const KFString& path) override;
    // A file the bundle holds that cannot be read from it (the bundle cut or gone since it was
    // mounted) is a failed read, not a file to look for elsewhere.
    KFData* readServedFile(const KFString& path, u32* errorCode) override;
    bool writeFile(KFData* data, const KFString& path) override;
    KFFileHandle* openFile(const KFString& path) override;
    // The bundle file, for a path it holds: a file inside it that fails is the bundle's fault.
    KFString locationOfPath(const KFString& path) override;
    KFString className() const override;

    virtual KFString bundleName() const;

    const KFDictionary* index() const { return mIndex; }

    ~BundleFileSystem() override;

private:
    BundleFileSystem(const KFString& bundlePath, KFRef<KFDictionary> index);

    KFString mBundlePath;
    KFRef<KFDictionary> mIndex;
};

// Whether a path begins with the application's resource folder (shared by both bundle kinds).
bool isResourcePath(const KFString& path);

/*
 * Serves files out of one bundle file through an index that maps relative keys to a byte offset
 * and size. Mounting measures the bundle, takes the index from the caller or parses it from the
 * file, and keeps just the entries that fit inside. A read turns the path into a key, finds its
 * entry, then opens the bundle afresh, seeks, and copies that span into memory. These methods
 * leave the index alone after mounting, and they refuse writes and removals.
 */
#include "foundation/BundleFileSystem.h"

#include <cstdlib>

#include "foundation/KFArray.h"
#include "foundation/KFBinaryPropertyList.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFNumber.h"

namespace {

// A missing entry arrives as null, which fails the cast, so callers can pass a lookup result
// straight in. The outputs are written on success alone.
bool placeOfEntry(KFObject* entry, u64* offset, u64* size) {
    KFDictionary* place = dynamic_cast<KFDictionary*>(entry);
    if (!place) {
        return false;
    }
    KFNumber* offsetNumber = dynamic_cast<KFNumber*>(place->objectForKey("offset"));
    KFNumber* sizeNumber = dynamic_cast<KFNumber*>(place->objectForKey("size"));
    // Signs are checked before the casts below: -1 turned into u64 would be a huge offset.
    if (!offsetNumber || !sizeNumber || offsetNumber->longLongValue() < 0 ||
        sizeNumber->longLongValue() < 0) {
        return false;
    }
    *offset = u64(offsetNumber->longLongValue());
    *size = u64(sizeNumber->longLongValue());
    return true;
}

// The byte length of the bundle file, or -1 when it cannot be opened.
long long bundleFileLength(const KFString& bundlePath) {
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    KFFileHandle* handle = fileSystem->openFile(bundlePath, false);
    if (!handle) {
        return -1;
    }
    long long length = fileSystem->handleLength(handle);
    fileSystem->closeHandle(handle);
    return length;
}

// A copy of the entries whose bytes lie inside a file of that length.
KFRef<KFDictionary> checkedIndex(KFDictionary* entries, u64 fileLength) {
    KFArray keys = entries->allKeys();
    // The caller's dictionary is left as it was; the filtered one is built beside it.
    auto index = KFRef<KFDictionary>::adopt(new KFDictionary(keys.count()));
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* key = keys.objectAtIndex(i);
        KFObject* entry = entries->objectForKey(key);
        u64 offset = 0;
        u64 size = 0;
        // Written as a subtraction so that offset + size cannot wrap, with the offset tested first
        // so the subtraction cannot either. In a 100-byte file, offset 90 with size 20 fails
        // because 20 > 10, while offset 100 with size 0 passes.
        if (placeOfEntry(entry, &offset, &size) && offset <= fileLength && size <= fileLength - offset) {
            index->setObjectForKey(entry, key);
        }
    }
    return index;
}

} // namespace

bool isResourcePath(const KFString& path) {
    KFString resources = KFEnvironment::sharedEnvironment()->resourcePath();
    // With no resource folder set, the length test answers false; an empty prefix would otherwise
    // match every path.
    return resources.byteLength() > 0 && path.hasPrefix(resources);
}

BundleFileSystem::BundleFileSystem(const KFString& bundlePath, KFRef<KFDictionary> index)
    : mBundlePath(bundlePath), mIndex(std::move(index)) {}

namespace {

// A bundle file that is there but does not open as a bundle, or holds entries past its end (cut
// short): named to the file system's listeners, which tell the player which bundle it was.
void reportDamagedBundle(const KFString& bundlePath) {
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    if (fileSystem->fileExists(bundlePath, nullptr) || KFFileSystem::isResourceFile(bundlePath)) {
        fileSystem->reportFailure(bundlePath, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
    }
}

} // namespace

BundleFileSystem* BundleFileSystem::fileSystemWithPath(const KFString& bundlePath, KFDictionary* index) {
    long long length = bundleFileLength(bundlePath);
    if (length < 0) {
        reportDamagedBundle(bundlePath);
        return nullptr;
    }
    // Owns the parsed root until the function returns, since entries is a borrowed pointer into
    // it. With a ready-made index nothing is parsed and root stays null.
    auto root = KFRef<KFObject>::adopt(index ? nullptr : binaryPropertyListWithFile(bundlePath, true));
    KFDictionary* entries = index ? index : dynamic_cast<KFDictionary*>(root.get());
    if (!entries) {
        reportDamagedBundle(bundlePath);
        return nullptr;
    }
    KFRef<KFDictionary> checked = checkedIndex(entries, u64(length));
    // What lies inside is still served; what the cut took is missing, and the bundle is named.
    if (checked->count() < entries->count()) {
        reportDamagedBundle(bundlePath);
    }
    return new BundleFileSystem(bundlePath, std::move(checked));
}

KFString BundleFileSystem::relativePath(const KFString& path, const KFString& resourceDirectory) {
    KFString normalized = path.stringByReplacingOccurrencesOfString("\\", "/");
    u32 directoryLength = resourceDirectory.byteLength();
    if (directoryLength > 0 && normalized.hasPrefix(resourceDirectory)) {
        const char* rest = normalized.cString() + directoryLength;
        // Skips the separator only when the folder's text did not already take it in, so both
        // spellings of the folder give the same key.
        if (*rest == '/' && resourceDirectory.cString()[directoryLength - 1] != '/') {
            rest++;
        }
        return KFString(rest);
    }
    return normalized.lastComponentSeparatedByString("/");
}

// Claims the whole resource folder, even paths the bundle lacks; fileExists tells which ones it
// holds.
bool BundleFileSystem::handlesPath(const KFString& path) {
    return isResourcePath(path);
}

bool BundleFileSystem::fileExists(const KFString& path) {
    KFString key = relativePath(path, KFEnvironment::sharedEnvironment()->resourcePath());
    // Asks the index alone, so the answer stays true even if the bundle file has gone since
    // mounting.
    return mIndex->objectForKey(key) != nullptr;
}

bool BundleFileSystem::removeFile(const KFString&) {
    return false;
}

double BundleFileSystem::lastModifiedTime(const KFString&) {
    return 0;
}

KFData* BundleFileSystem::readFile(const KFString& path) {
    KFString key = relativePath(path, KFEnvironment::sharedEnvironment()->resourcePath());
    u64 offset = 0;
    u64 size = 0;
    if (!placeOfEntry(mIndex->objectForKey(key), &offset, &size)) {
        return nullptr;
    }
    KFFileSystem* fileSystem = KFFileSystem::sharedFileSystem();
    // Each read opens its own handle, so reads on several threads never share a position.
    KFFileHandle* handle = fileSystem->openFile(mBundlePath, false);
    if (!handle) {
        return nullptr;
    }
    void* buffer = nullptr;
    u64 length = fileSystem->handleLength(handle);
    // The length is measured again here because the check made at mounting covers the file only as
    // it was then.
    if (offset <= length && size <= length - offset) {
        // An empty file still asks for one byte: malloc(0) may return null, which would look like
        // a failed read below.
        buffer = malloc(size > 0 ? size : 1);
    }
    bool complete = false;
    if (buffer) {
        fileSystem->seekHandle(handle, u32(offset));
        complete = fileSystem->readHandle(handle, buffer, u32(size)) == size;
    }
    fileSystem->closeHandle(handle);
    // A bundle changed or cut short since it was mounted: no bytes (the file system hears of it
    // as a failed read through readServedFile).
    if (!complete) {
        free(buffer);
        return nullptr;
    }
    return new KFData(buffer, u32(size), true);
}

KFData* BundleFileSystem::readServedFile(const KFString& path, u32* errorCode) {
    KFData* data = readFile(path);
    // The error code is set only for a path the index holds; for any other path it is left
    // untouched.
    if (!data && fileExists(path)) {
        *errorCode = KFFileSystemErrorReadFailed;
    }
    return data;
}

bool BundleFileSystem::writeFile(KFData*, const KFString&) {
    return false;
}

KFString BundleFileSystem::locationOfPath(const KFString& path) {
    return fileExists(path) ? mBundlePath : path;
}

// Reads the whole entry up front, so the handle works on bytes in memory, starting at position 0,
// and the bundle is closed again by the time it is returned.
KFFileHandle* BundleFileSystem::openFile(const KFString& path) {
    KFData* data = readFile(path);
    if (!data) {
        return nullptr;
    }
    return new KFFileHandle{path, nullptr, KFRef<KFData>::adopt(data), 0};
}

KFString BundleFileSystem::className() const {
    return "BundleFileSystem";
}

KFString BundleFileSystem::bundleName() const {
    return mBundlePath.lastComponentSeparatedByString("/");
}

BundleFileSystem::~BundleFileSystem() {}

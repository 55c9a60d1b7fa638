/*
 * Keeps a bundle's data entries in a dictionary in memory and serves them under the same relative
 * keys as BundleFileSystem. Loading filters the parsed property list into that dictionary.
 * Afterwards each read, write, removal or existence check builds its key first, then touches the
 * dictionary under mLock. The stored data objects are not handed out: readers get copies made
 * while the lock is held.
 */
#include "foundation/CachedBundleFileSystem.h"

#include "foundation/BundleFileSystem.h"
#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"

CachedBundleFileSystem::CachedBundleFileSystem(const KFString& bundlePath, KFRef<KFDictionary> contents)
    : mBundlePath(bundlePath), mContents(std::move(contents)) {}

CachedBundleFileSystem* CachedBundleFileSystem::fileSystemWithPath(const KFString& bundlePath) {
    auto loaded = KFRef<KFDictionary>::adopt(dictionaryWithPropertyListFile(bundlePath, false));
    if (!loaded) {
        return nullptr;
    }
    KFArray keys = loaded->allKeys();
    auto contents = KFRef<KFDictionary>::adopt(new KFDictionary(keys.count()));
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* value = loaded->objectForKey(keys.objectAtIndex(i));
        // Values of other kinds are dropped here, so a key found later can be taken to hold data.
        if (dynamic_cast<KFData*>(value)) {
            contents->setObjectForKey(value, keys.objectAtIndex(i));
        }
    }
    return new CachedBundleFileSystem(bundlePath, std::move(contents));
}

KFString CachedBundleFileSystem::keyForPath(const KFString& path) const {
    return BundleFileSystem::relativePath(path, KFEnvironment::sharedEnvironment()->resourcePath());
}

bool CachedBundleFileSystem::handlesPath(const KFString& path) {
    return isResourcePath(path);
}

bool CachedBundleFileSystem::fileExists(const KFString& path) {
    // The key does not depend on the contents, so it is built before the lock is taken.
    KFString key = keyForPath(path);
    std::lock_guard<std::mutex> guard(mLock);
    return mContents->objectForKey(key) != nullptr;
}

bool CachedBundleFileSystem::removeFile(const KFString& path) {
    KFString key = keyForPath(path);
    std::lock_guard<std::mutex> guard(mLock);
    // Test and removal share one lock, so of two threads removing the same path just one gets
    // true.
    if (!mContents->objectForKey(key)) {
        return false;
    }
    mContents->removeObjectForKey(key);
    return true;
}

double CachedBundleFileSystem::lastModifiedTime(const KFString&) {
    return 0;
}

// A copy of its own for each reader: the reader lets it go on whatever thread it likes, and
// reference counts are not atomic.
KFData* CachedBundleFileSystem::readFile(const KFString& path) {
    KFString key = keyForPath(path);
    std::lock_guard<std::mutex> guard(mLock);
    KFData* data = dynamic_cast<KFData*>(mContents->objectForKey(key));
    return data ? new KFData(data->bytes(), data->length()) : nullptr;
}

bool CachedBundleFileSystem::writeFile(KFData* data, const KFString& path) {
    if (data) {
        KFString key = keyForPath(path);
        // Must come before the copy: locals are destroyed in reverse order, so the copy's
        // reference is dropped while the lock is still held.
        std::lock_guard<std::mutex> guard(mLock);
        // Made and let go under the lock: counts are not atomic, and a remover may run beside us.
        auto copy = KFRef<KFData>::adopt(new KFData(data->bytes(), data->length()));
        mContents->setObjectForKey(copy, key);
    }
    return true;
}

KFFileHandle* CachedBundleFileSystem::openFile(const KFString& path) {
    // The handle gets the copy readFile made, so a later write or removal of this path does not
    // change what an open handle reads.
    KFData* data = readFile(path);
    if (!data) {
        return nullptr;
    }
    return new KFFileHandle{path, nullptr, KFRef<KFData>::adopt(data), 0};
}

KFString CachedBundleFileSystem::className() const {
    return "CachedBundleFileSystem";
}

KFString CachedBundleFileSystem::bundleName() const {
    return mBundlePath.lastComponentSeparatedByString("/");
}

CachedBundleFileSystem::~CachedBundleFileSystem() {}

#include "foundation/CachedBundleFileSystem.h"

#include "foundation/BundleFileSystem.h"
#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"

CachedBundleFileSystem::CachedBundleFileSystem(const KFString& bundlePath, KFDictionary* contents)
    : mBundlePath(bundlePath), mContents(contents) {}

CachedBundleFileSystem* CachedBundleFileSystem::fileSystemWithPath(const KFString& bundlePath) {
    KFDictionary* loaded = dictionaryWithPropertyListFile(bundlePath, false);
    if (!loaded) {
        return nullptr;
    }
    KFArray keys = loaded->allKeys();
    KFDictionary* contents = new KFDictionary(keys.count());
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* value = loaded->objectForKey(keys.objectAtIndex(i));
        if (dynamic_cast<KFData*>(value)) {
            contents->setObjectForKey(value, keys.objectAtIndex(i));
        }
    }
    loaded->release();
    return new CachedBundleFileSystem(bundlePath, contents);
}

KFString CachedBundleFileSystem::keyForPath(const KFString& path) const {
    return BundleFileSystem::relativePath(path, KFEnvironment::sharedEnvironment()->resourcePath());
}

bool CachedBundleFileSystem::handlesPath(const KFString& path) {
    return isResourcePath(path);
}

bool CachedBundleFileSystem::fileExists(const KFString& path) {
    KFString key = keyForPath(path);
    std::lock_guard<std::mutex> guard(mLock);
    return mContents->objectForKey(key) != nullptr;
}

bool CachedBundleFileSystem::removeFile(const KFString& path) {
    KFString key = keyForPath(path);
    std::lock_guard<std::mutex> guard(mLock);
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
        KFData* copy = new KFData(data->bytes(), data->length());
        KFString key = keyForPath(path);
        std::lock_guard<std::mutex> guard(mLock);
        mContents->setObjectForKey(copy, key);
        copy->release();
    }
    return true;
}

KFFileHandle* CachedBundleFileSystem::openFile(const KFString& path) {
    KFData* data = readFile(path);
    if (!data) {
        return nullptr;
    }
    return new KFFileHandle{path, nullptr, data, 0};
}

KFString CachedBundleFileSystem::className() const {
    return "CachedBundleFileSystem";
}

KFString CachedBundleFileSystem::bundleName() const {
    return mBundlePath.lastComponentSeparatedByString("/");
}

CachedBundleFileSystem::~CachedBundleFileSystem() {
    mContents->release();
}

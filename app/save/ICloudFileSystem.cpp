#include "app/save/ICloudFileSystem.h"

#include "app/platform/UbiquitousKeyValueStore.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/platform/KFPlatform.h"

namespace {

bool isDictionary(KFObject* object) {
    return object && object->objectType() == KFObjectTypeDictionary;
}

// "", "." and ".." would name the Library folder itself or leave it.
bool hasOnlyPlainComponents(const char* relative, u32 length) {
    u32 start = 0;
    for (u32 i = 0; i <= length; i++) {
        if (i < length && relative[i] != '/') {
            continue;
        }
        u32 size = i - start;
        bool dots = size <= 2 && (size == 0 || (relative[start] == '.' && (size == 1 || relative[start + 1] == '.')));
        if (dots) {
            return false;
        }
        start = i + 1;
    }
    return true;
}

} // namespace

ICloudFileSystem::ICloudFileSystem() : ICloudFileSystem(UbiquitousKeyValueStore::defaultStore()) {}

ICloudFileSystem::ICloudFileSystem(UbiquitousKeyValueStore* store) : mStore(store) {
    setEnabled(true);
}

ICloudFileSystem* ICloudFileSystem::sharedFileSystem() {
    static ICloudFileSystem* shared = new ICloudFileSystem();
    return shared;
}

KFString ICloudFileSystem::keyForPath(const KFString& path) {
    KFString library = KFEnvironment::sharedEnvironment()->libraryPath();
    u32 prefix = library.byteLength();
    if (prefix == 0 || path.byteLength() <= prefix + 1 || !path.hasPrefix(library) || path.cString()[prefix] != '/') {
        return KFString();
    }
    const char* relative = path.cString() + prefix + 1;
    u32 length = path.byteLength() - prefix - 1;
    if (!hasOnlyPlainComponents(relative, length)) {
        return KFString();
    }
    return KFString(relative, length, KFStringEncodingDetect);
}

// The store's own files are never its entries, even when its folder lies inside the Library
// folder: each entry would be written as an entry of itself, nested without end.
bool ICloudFileSystem::handlesPath(const KFString& path) {
    return keyForPath(path).byteLength() > 0 && !isInsideStore(path);
}

bool ICloudFileSystem::isInsideStore(const KFString& path) const {
    KFString folder = mStore->folder();
    u32 length = folder.byteLength();
    return length > 0 && path.byteLength() > length && path.hasPrefix(folder) && path.cString()[length] == '/';
}

bool ICloudFileSystem::fileExists(const KFString& path) {
    KFString key = keyForPath(path);
    return key.byteLength() > 0 && mStore->hasObjectForKey(key);
}

bool ICloudFileSystem::removeFile(const KFString& path) {
    KFString key = keyForPath(path);
    if (key.byteLength() == 0) {
        return false;
    }
    u32 code = KFFileSystemErrorNone;
    bool entryGone = mStore->removeObjectForKey(key, &code);
    code = KFFileSystemErrorNone;
    // Removing what is not there fails with code 0: then nothing is left either.
    bool deviceGone = KFFileSystem::sharedFileSystem()->backendRemoveFile(path, &code) ||
                      code == KFFileSystemErrorNone;
    return entryGone && deviceGone;
}

double ICloudFileSystem::lastModifiedTime(const KFString& path) {
    KFString key = keyForPath(path);
    if (key.byteLength() == 0) {
        return 0.0;
    }
    u32 code = KFFileSystemErrorNone;
    auto entry = KFRef<KFObject>::adopt(mStore->objectForKey(key, &code));
    return isDictionary(entry) ? static_cast<KFDictionary*>(entry.get())->doubleForKey("timestamp") : 0.0;
}

KFData* ICloudFileSystem::readFile(const KFString& path) {
    u32 code = KFFileSystemErrorNone;
    return readServedFile(path, &code);
}

bool ICloudFileSystem::writeFile(KFData* data, const KFString& path) {
    u32 code = KFFileSystemErrorNone;
    return writeServedFile(data, path, &code);
}

KFData* ICloudFileSystem::readServedFile(const KFString& path, u32* errorCode) {
    *errorCode = KFFileSystemErrorNone;
    KFString key = keyForPath(path);
    return key.byteLength() > 0 ? readEntryData(key, errorCode) : nullptr;
}

KFData* ICloudFileSystem::readEntryData(const KFString& key, u32* errorCode) {
    auto entry = KFRef<KFObject>::adopt(mStore->objectForKey(key, errorCode));
    if (!entry) {
        return nullptr;
    }
    KFObject* data = isDictionary(entry) ? static_cast<KFDictionary*>(entry.get())->objectForKey("data") : nullptr;
    if (!data || data->objectType() != KFObjectTypeData) {
        *errorCode = KFFileSystemErrorCorruptFile;
        return nullptr;
    }
    // The caller owns the bytes read; the entry around them goes.
    return KFRef<KFData>(static_cast<KFData*>(data)).take();
}

bool ICloudFileSystem::writeServedFile(KFData* data, const KFString& path, u32* errorCode) {
    *errorCode = KFFileSystemErrorNone;
    KFString key = keyForPath(path);
    if (key.byteLength() == 0) {
        return false;
    }
    if (!data) {
        *errorCode = KFFileSystemErrorWriteFailed;
        return false;
    }
    auto entry = KFRef<KFDictionary>::adopt(new KFDictionary(2));
    entry->setDoubleForKey(KFEnvironment::sharedEnvironment()->currentTime(), "timestamp");
    entry->setObjectForKey(data, "data");
    return mStore->setObjectForKey(entry, key, errorCode);
}

KFString ICloudFileSystem::locationOfPath(const KFString& path) {
    KFString key = keyForPath(path);
    KFString entry = key.byteLength() > 0 ? mStore->pathForKey(key) : KFString();
    if (entry.byteLength() == 0) {
        return path;
    }
    if (mStore->hasObjectForKey(key)) {
        return entry;
    }
    // A file the store holds no entry for is read from the device, where it lies under its own
    // path (a damaged score file in the Library folder is named there, not in the store); with
    // nothing there either, it is the file the store writes (a slot saved for the first time),
    // never one in the Library folder.
    KFPlatform* platform = KFPlatform::sharedPlatform();
    bool onDevice = platform->itemExists(path, nullptr) || platform->isBrokenLink(path);
    return onDevice ? path : entry;
}

KFString ICloudFileSystem::className() const {
    return "ICloudFileSystem";
}

ICloudFileSystem::~ICloudFileSystem() {}

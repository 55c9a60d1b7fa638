#include "app/platform/UbiquitousKeyValueStore.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "foundation/platform/KFPlatform.h"

namespace {

UbiquitousKeyValueStore*& defaultSlot() {
    static UbiquitousKeyValueStore* store = nullptr;
    return store;
}

bool isPlainByte(unsigned char byte, bool first) {
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) {
        return true;
    }
    return byte == '-' || byte == '_' || (byte == '.' && !first);
}

std::string plainText(const KFString& text) {
    return text.cString() ? std::string(text.cString(), text.byteLength()) : std::string();
}

KFString toString(const std::string& text) {
    return KFString(text.data(), (u32)text.size(), KFStringEncodingDetect);
}

// -1 when the file is missing or cannot be asked.
long long fileSize(const KFString& path) {
    struct stat info;
    if (path.byteLength() == 0 || stat(path.cString(), &info) != 0) {
        return -1;
    }
    return (long long)info.st_size;
}

} // namespace

// A folder that is a file, or a link to a device, holds no entries: read as empty, the game would
// look like a fresh install and then fail each write. It is refused instead, said once on
// standard error, and nothing is written over it.
bool UbiquitousKeyValueStore::folderUsable() const {
    struct stat info;
    if (mFolder.empty() || stat(mFolder.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return true;
    }
    if (!mReportedUnusable.exchange(true)) {
        fprintf(stderr, "kolvex: the save folder %s is not a folder; the settings and saves there cannot be used\n",
                mFolder.c_str());
    }
    return false;
}

UbiquitousKeyValueStore::UbiquitousKeyValueStore(const KFString& folder) : mFolder(plainText(folder)) {}

KFString UbiquitousKeyValueStore::defaultFolder() {
    return toString(
        KFPlatform::dataDirectoryFrom(getenv("KVX_CLOUD_DIR"), getenv("XDG_DATA_HOME"), getenv("HOME"), "CloudStore"));
}

UbiquitousKeyValueStore* UbiquitousKeyValueStore::defaultStore() {
    if (!defaultSlot()) {
        defaultSlot() = new UbiquitousKeyValueStore(defaultFolder());
    }
    return defaultSlot();
}

KFString UbiquitousKeyValueStore::fileNameForKey(const KFString& key) {
    static const char* const digits = "0123456789ABCDEF";
    std::string bytes = plainText(key);
    std::string name;
    name.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); i++) {
        unsigned char byte = (unsigned char)bytes[i];
        if (isPlainByte(byte, i == 0)) {
            name.push_back((char)byte);
        } else {
            name.push_back('%');
            name.push_back(digits[byte >> 4]);
            name.push_back(digits[byte & 15]);
        }
    }
    return toString(name);
}

KFString UbiquitousKeyValueStore::pathForKey(const KFString& key) const {
    KFString name = fileNameForKey(key);
    if (name.byteLength() == 0 || mFolder.empty()) {
        return KFString();
    }
    return toString(mFolder + "/" + plainText(name));
}

KFObject* UbiquitousKeyValueStore::objectForKey(const KFString& key, u32* errorCode) {
    *errorCode = KFFileSystemErrorNone;
    if (!folderUsable()) {
        *errorCode = KFFileSystemErrorReadFailed;
        return nullptr;
    }
    KFString path = pathForKey(key);
    long long size = fileSize(path);
    if (size < 0) {
        // An entry whose link leads nowhere (a loop) is there and cannot be read: passed over,
        // the save would vanish from every list without a word.
        if (KFPlatform::sharedPlatform()->isBrokenLink(path)) {
            *errorCode = KFFileSystemErrorReadFailed;
        }
        return nullptr;
    }
    if (size > (long long)MaximumEntrySize) {
        *errorCode = KFFileSystemErrorCorruptFile;
        return nullptr;
    }
    u32 code = KFFileSystemErrorNone;
    auto data = KFRef<KFData>::adopt(KFFileSystem::sharedFileSystem()->performRead(path, &code));
    if (!data) {
        // Gone between the two looks: another process removed it.
        *errorCode = code == KFFileSystemErrorFileNotFound ? KFFileSystemErrorNone : code;
        return nullptr;
    }
    KFObject* value = propertyListWithData(data);
    data.reset();
    if (!value) {
        *errorCode = KFFileSystemErrorCorruptFile;
    }
    return value;
}

bool UbiquitousKeyValueStore::hasObjectForKey(const KFString& key) {
    KFString path = pathForKey(key);
    return fileSize(path) >= 0 || KFPlatform::sharedPlatform()->isBrokenLink(path);
}

bool UbiquitousKeyValueStore::setObjectForKey(KFObject* value, const KFString& key, u32* errorCode) {
    KFString path = pathForKey(key);
    auto data = KFRef<KFData>::adopt(value && path.byteLength() > 0 ? dataWithPropertyList(value, KFPropertyListFormatXML)
                                                                   : nullptr);
    if (!data) {
        *errorCode = KFFileSystemErrorWriteFailed;
        return false;
    }
    // The one bound of an entry, on the bytes written, as the reader counts them: what is refused
    // here is too large for any disk, so it is never called a lack of room.
    if (data->length() > MaximumEntrySize) {
        *errorCode = KFFileSystemErrorEntryTooLarge;
        return false;
    }
    if (!folderUsable()) {
        *errorCode = KFFileSystemErrorWriteFailed;
        return false;
    }
    KFPlatform::makeDirectories(mFolder);
    u32 code = KFFileSystemErrorNone;
    bool written = KFFileSystem::sharedFileSystem()->performWrite(data, path, &code);
    *errorCode = written ? KFFileSystemErrorNone : code;
    return written;
}

bool UbiquitousKeyValueStore::removeObjectForKey(const KFString& key, u32* errorCode) {
    *errorCode = KFFileSystemErrorNone;
    KFString path = pathForKey(key);
    if (path.byteLength() == 0 || !hasObjectForKey(key)) {
        return true;
    }
    u32 code = KFFileSystemErrorNone;
    if (KFFileSystem::sharedFileSystem()->backendRemoveFile(path, &code) || !hasObjectForKey(key)) {
        return true;
    }
    *errorCode = code != KFFileSystemErrorNone ? code : (u32)KFFileSystemErrorWriteFailed;
    return false;
}

KFString UbiquitousKeyValueStore::folder() const {
    return toString(mFolder);
}

KFString UbiquitousKeyValueStore::className() const {
    return "UbiquitousKeyValueStore";
}

UbiquitousKeyValueStore::~UbiquitousKeyValueStore() {}

// The file operations of KFString: reading a whole file as text and writing text to a
// file, both through KFData and so through the shared file system.
#include <cstring>

#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFString.h"

KFString* KFString::stringWithContentsOfFile(const KFString& path, bool useCache) {
    auto data = KFRef<KFData>::adopt(KFData::dataWithContentsOfFile(path, useCache));
    if (!data) {
        return nullptr;
    }
    const char* bytes = (const char*)data->bytes();
    u32 length = bytes ? (u32)strnlen(bytes, data->length()) : 0;
    // A text of the game's own holds no zero byte: one that does is another file's bytes (a
    // picture, a bundle) in its place, named and not used rather than read up to the zero.
    if (length < data->length() && KFFileSystem::isResourceFile(path)) {
        data.reset();
        KFFileSystem::sharedFileSystem()->reportFailure(path, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
        return nullptr;
    }
    return new KFString(bytes, length, KFStringEncodingDetect);
}

bool KFString::writeToFile(const KFString& path) const {
    if (isNull()) {
        return false;
    }
    auto data = KFRef<KFData>::adopt(new KFData(cString(), byteLength()));
    return data->writeToFile(path, false, nullptr);
}

// The file operations of KFData: whole-file reads, optionally through the process-wide
// file-data cache, and writes, both through the shared file system.
#include "foundation/KFData.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFStringCopy.h"
#include "foundation/KFThreadSafeDictionary.h"

namespace {

// Made before main and never destroyed: worker threads that read fonts may still reach
// it while the program exits.
KFThreadSafeDictionary* const gFileDataCache = new KFThreadSafeDictionary();

} // namespace

KFData* KFData::dataWithContentsOfFile(const KFString& path, bool useCache) {
    if (useCache) {
        KFData* cached = (KFData*)gFileDataCache->retainedObjectForKey(path);
        if (cached) {
            return cached;
        }
    }
    KFData* data = KFFileSystem::sharedFileSystem()->readFile(path, false, nullptr);
    if (data && useCache) {
        // The key is a private copy: the cache outlives the caller's string and is reached
        // from other threads.
        auto key = KFRef<KFString>::adopt(new KFString(KFStringCopy::privateCopy(path)));
        gFileDataCache->setObjectForKey(data, key);
    }
    return data;
}

bool KFData::writeToFile(const KFString& path, bool inBackground, KFFileSystemListener* listener) const {
    // The file system only reads the bytes (a background write copies them first).
    return KFFileSystem::sharedFileSystem()->writeFile(const_cast<KFData*>(this), path, inBackground,
                                                       listener);
}

// The thread-safe dictionary's property-list operations: the tree is written under its lock, so
// no other thread changes it meanwhile.
#include "foundation/KFThreadSafeDictionary.h"

bool KFThreadSafeDictionary::writeToFile(const KFString& path, u32 format, bool inBackground,
                                         KFFileSystemListener* listener) const {
    return withLock(mMutex, [&] { return KFDictionary::writeToFile(path, format, inBackground, listener); });
}

KFData* KFThreadSafeDictionary::dataWithFormat(u32 format) const {
    return withLock(mMutex, [&] { return KFDictionary::dataWithFormat(format); });
}

// The thread-safe array's property-list operations: the tree is written under its lock, so
// no other thread changes it meanwhile.
#include "foundation/KFThreadSafeArray.h"

bool KFThreadSafeArray::writeToFile(const KFString& path, u32 format, bool inBackground,
                                    KFFileSystemListener* listener) const {
    return withLock(mMutex, [&] { return KFArray::writeToFile(path, format, inBackground, listener); });
}

KFData* KFThreadSafeArray::dataWithFormat(u32 format) const {
    return withLock(mMutex, [&] { return KFArray::dataWithFormat(format); });
}

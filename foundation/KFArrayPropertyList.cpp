// The array's property-list operations, kept apart from the container code because they
// reach the file system.
#include "foundation/KFArray.h"
#include "foundation/KFPropertyList.h"

bool KFArray::writeToFile(const KFString& path, u32 format, bool inBackground,
                          KFFileSystemListener* listener) const {
    return writePropertyList(this, path, format, inBackground, listener);
}

KFData* KFArray::dataWithFormat(u32 format) const {
    return dataWithPropertyList(this, format);
}

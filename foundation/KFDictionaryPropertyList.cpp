// The dictionary's property-list operations, kept apart from the container code because
// they reach the file system.
#include "foundation/KFDictionary.h"
#include "foundation/KFPropertyList.h"

KFDictionary* KFDictionary::dictionaryWithContentsOfFile(const KFString& path, bool useCache) {
    return dictionaryWithPropertyListFile(path, useCache);
}

KFDictionary* KFDictionary::dictionaryWithData(const KFData* data) {
    return dictionaryWithPropertyListData(data);
}

bool KFDictionary::writeToFile(const KFString& path, u32 format, bool inBackground,
                               KFFileSystemListener* listener) const {
    return writePropertyList(this, path, format, inBackground, listener);
}

KFData* KFDictionary::dataWithFormat(u32 format) const {
    return dataWithPropertyList(this, format);
}

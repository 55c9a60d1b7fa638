/*
 * Rebuilds a string from its raw bytes, since plain copying shares the buffer.
 */
#include "foundation/KFStringCopy.h"

KFString KFStringCopy::privateCopy(const KFString& string) {
    if (string.isNull()) {
        return KFString();
    }
    return KFString(string.cString(), string.byteLength(), string.encoding());
}

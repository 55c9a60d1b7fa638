#pragma once
// KFStringCopy: the copy of a string that is safe to hand to another thread. String copies
// share one byte buffer whose reference count is plain, not atomic, so a string that a worker
// thread keeps, or that sits in a cache several threads reach, must share nothing with the
// caller's: it is made here, on the handing thread, with bytes of its own.
#include "foundation/KFString.h"

class KFStringCopy : public KFObject {
public:
    // The same text and encoding in a buffer of its own; the null string stays null.
    static KFString privateCopy(const KFString& string);
};

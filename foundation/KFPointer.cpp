/*
 * Stores the pointer's own bytes as the value and copies them back out when asked.
 */
#include "foundation/KFPointer.h"

#include <cstdlib>
#include <cstring>

KFPointer::KFPointer(void* pointer) : KFValue(&pointer, sizeof(pointer), "p"), mFreeWhenDone(true) {}

KFPointer::KFPointer(void* pointer, bool freeWhenDone)
    : KFValue(&pointer, sizeof(pointer), "p"), mFreeWhenDone(freeWhenDone) {}

void* KFPointer::pointerValue() const {
    void* pointer = nullptr;
    if (mBytes && mSize == sizeof(pointer)) {
        memcpy(&pointer, mBytes, sizeof(pointer));
    }
    return pointer;
}

KFPointer::~KFPointer() {
    if (mFreeWhenDone) {
        // The target must come from malloc or its relatives; freeing null does nothing.
        free(pointerValue());
    }
}

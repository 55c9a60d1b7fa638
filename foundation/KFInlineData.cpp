#include "foundation/KFInlineData.h"

#include <cstdlib>

#include "foundation/KFInlineString.h"

// Edits that need more room move the bytes to storage of their own (the data does not own
// these), which the data then frees itself.
KFInlineData::KFInlineData(u8* storage, u32 length) : KFMutableData(storage, length + 1, false) {
    storage[length] = 0;
}

void KFInlineData::operator delete(void* data) {
    free(static_cast<u8*>(data) - KFInlineString::dataOffset());
}

KFInlineData::~KFInlineData() {}

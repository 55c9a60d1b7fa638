#include "foundation/KFInlineString.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/KFInlineData.h"

size_t KFInlineString::dataOffset() {
    return (sizeof(KFInlineString) + alignof(KFInlineData) - 1) & ~(alignof(KFInlineData) - 1);
}

static bool allASCII(const u8* bytes, u32 length) {
    for (u32 i = 0; i < length; ++i) {
        if (bytes[i] >= 0x80) {
            return false;
        }
    }
    return true;
}

KFInlineString* KFInlineString::newString(const void* bytes, u32 length, u32 encoding) {
    if (length == 0xFFFFFFFFu || (!bytes && length > 0)) {
        return nullptr;
    }
    size_t bytesOffset = dataOffset() + sizeof(KFInlineData);
    u8* block = static_cast<u8*>(malloc(bytesOffset + length + 1));
    if (!block) {
        return nullptr;
    }
    u8* storage = block + bytesOffset;
    if (length > 0) {
        memcpy(storage, bytes, length);
    }
    KFInlineData* data = new (block + dataOffset()) KFInlineData(storage, length);
    bool utf8 = encoding == KFStringEncodingUTF8 || !allASCII(storage, length);
    return new (block) KFInlineString(data, utf8 ? KFStringEncodingUTF8 : KFStringEncodingASCII);
}

// The buffer starts with two references: the string's, given back as any string gives
// back its buffer, and the block's, given back once the string's memory is done with.
KFInlineString::KFInlineString(KFInlineData* data, u32 encoding) {
    mBytes = data;
    mEncoding = encoding;
}

void KFInlineString::operator delete(void* string) {
    reinterpret_cast<KFInlineData*>(static_cast<u8*>(string) + dataOffset())->release();
}

KFInlineString::~KFInlineString() {}

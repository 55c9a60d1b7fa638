#pragma once
// KFInlineData: the byte buffer of a KFInlineString, living in the string's own allocation
// with its bytes right after it, so that a short string read from a document costs one
// allocation instead of three. The allocation goes with the buffer; the string keeps a
// reference of its own on the buffer until its memory is no longer needed.
#include "foundation/KFMutableData.h"

class KFInlineString;

class KFInlineData : public KFMutableData {
public:
    // Frees the whole block, string and bytes included: only the buffer's end may.
    static void operator delete(void* data);
    ~KFInlineData() override;

private:
    friend class KFInlineString;
    // `storage` holds `length` bytes and room for the zero byte after them.
    KFInlineData(u8* storage, u32 length);
};

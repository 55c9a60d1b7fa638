#pragma once
// KFInlineString: a heap string made in one allocation together with its byte buffer and
// its bytes, for the many short strings of a large document. It behaves as any KFString:
// copies share its buffer, which keeps the block alive after the string itself is gone.
#include "foundation/KFString.h"

class KFInlineData;

class KFInlineString : public KFString {
public:
    // A new heap string (caller owns) with a copy of `length` bytes, kept as UTF-8 when
    // asked for it and otherwise as detected (ASCII when every byte is); null when memory
    // runs out or the length leaves no room for the zero byte.
    static KFInlineString* newString(const void* bytes, u32 length, u32 encoding);
    // Where the buffer lies in the block, after the string.
    static size_t dataOffset();

    // Gives back the block's reference on the buffer, whose end frees the block.
    static void operator delete(void* string);
    ~KFInlineString() override;

private:
    KFInlineString(KFInlineData* data, u32 encoding);
};

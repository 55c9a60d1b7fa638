#pragma once
// KFValue: a copy of a small run of bytes tagged with a type-encoding string, so plain
// values can live in containers. The encoding string is not copied: callers pass constants.
#include "foundation/KFObject.h"

class KFValue : public KFObject {
public:
    KFValue(const void* bytes, u32 size, const char* typeEncoding);
    KFValue(const KFValue& other);

    const char* typeEncoding() const { return mTypeEncoding; }
    const void* bytes() const { return mBytes; }
    u32 size() const { return mSize; }

    KFString description() const override;
    u32 hash() const override;
    bool isEqual(const KFObject* other) const override;
    KFString className() const override;

    ~KFValue() override;

protected:
    u8* mBytes;
    u32 mSize;
    const char* mTypeEncoding;
};

#include "foundation/KFValue.h"

#include <cstdlib>
#include <cstring>

#include "foundation/KFNumber.h"
#include "foundation/KFString.h"

// The bytes are zeroed first, so a value built without a source still hashes and
// compares the same way every time.
static u8* copyBytes(const void* bytes, u32 size) {
    if (size == 0) {
        return nullptr;
    }
    u8* copy = static_cast<u8*>(calloc(size, 1));
    if (copy && bytes) {
        memcpy(copy, bytes, size);
    }
    return copy;
}

KFValue::KFValue(const void* bytes, u32 size, const char* typeEncoding)
    : mBytes(copyBytes(bytes, size)), mSize(0), mTypeEncoding(typeEncoding ? typeEncoding : "") {
    mSize = mBytes ? size : 0;
}

KFValue::KFValue(const KFValue& other)
    : KFObject(other), mBytes(copyBytes(other.mBytes, other.mSize)), mSize(0),
      mTypeEncoding(other.mTypeEncoding) {
    mSize = mBytes ? other.mSize : 0;
}

KFString KFValue::description() const {
    return KFString::stringWithFormat("KFValue(%p)", static_cast<const void*>(this));
}

u32 KFValue::hash() const {
    u32 h = 0;
    for (u32 i = 0; i < mSize; ++i) {
        h = h * 31u + mBytes[i];
    }
    return h;
}

bool KFValue::isEqual(const KFObject* other) const {
    if (other == this) {
        return true;
    }
    const KFValue* value = dynamic_cast<const KFValue*>(other);
    if (!value) {
        return false;
    }
    // Numbers compare by what they mean, not by their bytes; letting a plain value equal a
    // number would make equality depend on which side asks.
    bool thisIsNumber = dynamic_cast<const KFNumber*>(this) != nullptr;
    bool otherIsNumber = dynamic_cast<const KFNumber*>(value) != nullptr;
    if (thisIsNumber != otherIsNumber) {
        return false;
    }
    if (value->mSize != mSize || strcmp(value->mTypeEncoding, mTypeEncoding) != 0) {
        return false;
    }
    return mSize == 0 || memcmp(value->mBytes, mBytes, mSize) == 0;
}

KFString KFValue::className() const {
    return "KFValue";
}

KFValue::~KFValue() {
    free(mBytes);
}

#pragma once
// KFNumber: one boolean, integer or real with a one-letter code ("b", "i", "q", "I",
// "Q", "f", "d"), converting to every numeric type. Property lists, settings, saves and
// interface files store every number as one.
#include "foundation/KFValue.h"

class KFNumber : public KFValue {
public:
    explicit KFNumber(bool value);
    explicit KFNumber(int value);
    explicit KFNumber(long long value);
    explicit KFNumber(unsigned int value);
    explicit KFNumber(unsigned long long value);
    explicit KFNumber(float value);
    explicit KFNumber(double value);

    // -1, 0 or 1 by doubleValue; 0 when either side is NaN.
    s32 compare(const KFNumber* other) const;

    KFString description() const override;
    u32 hash() const override;
    bool boolValue() const override;
    s8 charValue() const override;
    s16 shortValue() const override;
    s32 intValue() const override;
    s64 longValue() const override;
    s64 longLongValue() const override;
    u8 unsignedCharValue() const override;
    u16 unsignedShortValue() const override;
    u32 unsignedIntValue() const override;
    u64 unsignedLongValue() const override;
    u64 unsignedLongLongValue() const override;
    float floatValue() const override;
    double doubleValue() const override;
    u32 objectType() const override;
    KFObject* copy() const override;
    bool isEqual(const KFObject* other) const override;
    KFString className() const override;

    // The narrowest code ("C", "S", "L", "c", "l") that holds an integral value.
    virtual const char* smallestTypeCode() const;
    virtual bool isInteger() const;
    virtual bool isNonNegative() const;

    ~KFNumber() override;
};

/*
 * Converts ranges to and from dictionaries. Reading goes through float and is pinned to the
 * unsigned range, and a null dictionary gives the range 0, 0; writing picks an integer type wide
 * enough for each field.
 */
#include "foundation/KFRange.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFString.h"

// Dictionary numbers come from files, so negative, NaN and oversized values are pinned to
// the unsigned range instead of converted with undefined results.
static u32 unsignedFromFloat(float value) {
    // Written as a negated test so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0.0f)) {
        return 0;
    }
    // The bound is 2^32, the first float too large for a u32; 2.9 passes both tests and truncates
    // to 2.
    if (value >= 4294967296.0f) {
        return 0xFFFFFFFFu;
    }
    return static_cast<u32>(value);
}

static u32 readField(KFDictionary* dictionary, const char* key) {
    KFObject* value = dictionary->objectForKey(key);
    return value ? unsignedFromFloat(value->floatValue()) : 0;
}

KFRange rangeFromDictionary(KFDictionary* dictionary) {
    if (!dictionary) {
        return KFMakeRange(0, 0);
    }
    return KFMakeRange(readField(dictionary, "location"), readField(dictionary, "length"));
}

static KFNumber* integerNumber(u32 value) {
    // An int holds values up to 2^31 - 1. 0x80000000 goes through long long, so it is stored as
    // 2147483648 and not as a negative number.
    if (value <= 0x7FFFFFFFu) {
        return new KFNumber(static_cast<int>(value));
    }
    return new KFNumber(static_cast<long long>(value));
}

KFDictionary* dictionaryFromRange(KFRange range) {
    KFDictionary* dictionary = new KFDictionary();
    dictionary->setObjectForKey(KFRef<KFNumber>::adopt(integerNumber(range.location)), KFString("location"));
    dictionary->setObjectForKey(KFRef<KFNumber>::adopt(integerNumber(range.length)), KFString("length"));
    return dictionary;
}

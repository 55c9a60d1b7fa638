#pragma once
// KFRange: a location and a length in units of a string or indexes of an array.
// A not-found range has location KFNotFound and length 0.
#include "foundation/KFTypes.h"

class KFDictionary;

struct KFRange {
    u32 location;
    u32 length;
};

inline KFRange KFMakeRange(u32 location, u32 length) {
    KFRange range = {location, length};
    return range;
}

inline KFRange KFNotFoundRange() {
    return KFMakeRange(KFNotFound, 0);
}

// Reads "location" and "length" (each through floatValue, truncated); missing keys read 0.
KFRange rangeFromDictionary(KFDictionary* dictionary);
// A new heap dictionary, owned by the caller, with "location" and "length" as integers.
KFDictionary* dictionaryFromRange(KFRange range);

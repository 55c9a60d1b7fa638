#pragma once
// KFSize: a width and a height, copied by value. Views, textures, fonts and the canvas use
// it; interface files and saves store it as {"width", "height"}.
#include "foundation/KFEasingFunction.h"

class KFDictionary;

struct KFSize {
    float width = 0.0f;
    float height = 0.0f;
};

inline KFSize KFMakeSize(float width, float height) {
    KFSize size;
    size.width = width;
    size.height = height;
    return size;
}

// Reads "width" and "height"; a missing key, or a null dictionary, reads 0.
KFSize sizeFromDictionary(const KFDictionary* dictionary);
// A new heap dictionary (caller owns) holding both components as float numbers.
KFDictionary* dictionaryWithSize(KFSize size);
// Eases width and height separately.
KFSize interpolateSize(KFEasingFunction easing, KFSize from, KFSize to, float t);

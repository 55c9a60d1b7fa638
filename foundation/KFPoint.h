#pragma once
// KFPoint: a two-dimensional position, copied by value. Views, the canvas, touches and
// particles pass it around; interface files and saves store it as {"x", "y"}.
#include "foundation/KFEasingFunction.h"

class KFDictionary;

struct KFPoint {
    float x = 0.0f;
    float y = 0.0f;
};

inline KFPoint KFMakePoint(float x, float y) {
    KFPoint point;
    point.x = x;
    point.y = y;
    return point;
}

// Reads "x" and "y"; a missing key, or a null dictionary, reads 0.
KFPoint pointFromDictionary(const KFDictionary* dictionary);
// A new heap dictionary (caller owns) holding both components as float numbers.
KFDictionary* dictionaryWithPoint(KFPoint point);
// Eases x and y separately.
KFPoint interpolatePoint(KFEasingFunction easing, KFPoint from, KFPoint to, float t);

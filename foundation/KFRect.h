#pragma once
// KFRect: an origin and a size, copied by value; the frame of views and the boxes of text
// and sprites. Its dictionary form keeps all four numbers in one dictionary
// ({"x", "y", "width", "height"}), so a rect dictionary also reads as a point or a size.
#include "foundation/KFPoint.h"
#include "foundation/KFSize.h"

struct KFRect {
    KFPoint origin;
    KFSize size;
};

inline KFRect KFMakeRect(float x, float y, float width, float height) {
    KFRect rect;
    rect.origin = KFMakePoint(x, y);
    rect.size = KFMakeSize(width, height);
    return rect;
}

// Whether every point of `inner` lies in `outer`, edges included.
inline bool rectContainsRect(const KFRect& outer, const KFRect& inner) {
    return outer.origin.x <= inner.origin.x && outer.origin.y <= inner.origin.y &&
           outer.origin.x + outer.size.width >= inner.origin.x + inner.size.width &&
           outer.origin.y + outer.size.height >= inner.origin.y + inner.size.height;
}

// Reads the point and the size from the same dictionary; missing keys read 0.
KFRect rectFromDictionary(const KFDictionary* dictionary);
// A new heap dictionary (caller owns) with "x", "y", "width" and "height" as float numbers.
KFDictionary* dictionaryWithRect(KFRect rect);
// Eases x, y, width and height separately.
KFRect interpolateRect(KFEasingFunction easing, KFRect from, KFRect to, float t);

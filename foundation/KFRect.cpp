/*
 * Builds rect conversion and easing from the point and size helpers, each of which handles its own
 * half of the rect.
 */
#include "foundation/KFRect.h"

#include "foundation/KFFloatFields.h"

KFRect rectFromDictionary(const KFDictionary* dictionary) {
    KFRect rect;
    rect.origin = pointFromDictionary(dictionary);
    rect.size = sizeFromDictionary(dictionary);
    return rect;
}

KFDictionary* dictionaryWithRect(KFRect rect) {
    return dictionaryWithFloatEntries({{"x", rect.origin.x},
                                       {"y", rect.origin.y},
                                       {"width", rect.size.width},
                                       {"height", rect.size.height}});
}

KFRect interpolateRect(KFEasingFunction easing, KFRect from, KFRect to, float t) {
    KFRect rect;
    // Both halves get the same easing and the same t, so the origin and the size stay in step.
    rect.origin = interpolatePoint(easing, from.origin, to.origin, t);
    rect.size = interpolateSize(easing, from.size, to.size, t);
    return rect;
}

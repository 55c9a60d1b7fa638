/*
 * Converts points to and from dictionaries under the same two keys, and eases between two points
 * by calling the easing function once per axis.
 */
#include "foundation/KFPoint.h"

#include "foundation/KFFloatFields.h"

KFPoint pointFromDictionary(const KFDictionary* dictionary) {
    KFPoint point;
    readFloatFields(dictionary, {{"x", &point.x}, {"y", &point.y}});
    return point;
}

KFDictionary* dictionaryWithPoint(KFPoint point) {
    return dictionaryWithFloatEntries({{"x", point.x}, {"y", point.y}});
}

KFPoint interpolatePoint(KFEasingFunction easing, KFPoint from, KFPoint to, float t) {
    return KFMakePoint(easing(from.x, to.x, t), easing(from.y, to.y, t));
}

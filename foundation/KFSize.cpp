/*
 * Stores a width and height pair under the keys "width" and "height", reads it back, and blends
 * two pairs by easing each component at the same t.
 */
#include "foundation/KFSize.h"

#include "foundation/KFFloatFields.h"

KFSize sizeFromDictionary(const KFDictionary* dictionary) {
    KFSize size;
    readFloatFields(dictionary, {{"width", &size.width}, {"height", &size.height}});
    return size;
}

KFDictionary* dictionaryWithSize(KFSize size) {
    return dictionaryWithFloatEntries({{"width", size.width}, {"height", size.height}});
}

KFSize interpolateSize(KFEasingFunction easing, KFSize from, KFSize to, float t) {
    return KFMakeSize(easing(from.width, to.width, t), easing(from.height, to.height, t));
}

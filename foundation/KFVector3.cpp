/*
 * Converts vectors to and from dictionaries keyed by component, and blends two vectors by calling
 * the easing function once per component with the same t.
 */
#include "foundation/KFVector3.h"

#include "foundation/KFFloatFields.h"

KFVector3 vector3FromDictionary(const KFDictionary* dictionary) {
    KFVector3 vector;
    readFloatFields(dictionary, {{"x", &vector.x}, {"y", &vector.y}, {"z", &vector.z}});
    return vector;
}

KFDictionary* dictionaryWithVector3(KFVector3 vector) {
    return dictionaryWithFloatEntries({{"x", vector.x}, {"y", vector.y}, {"z", vector.z}});
}

KFVector3 interpolateVector3(KFEasingFunction easing, KFVector3 from, KFVector3 to, float t) {
    return KFMakeVector3(easing(from.x, to.x, t), easing(from.y, to.y, t), easing(from.z, to.z, t));
}

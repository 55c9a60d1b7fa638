#include "foundation/KFPoint.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

KFPoint pointFromDictionary(const KFDictionary* dictionary) {
    KFPoint point;
    if (dictionary) {
        point.x = dictionary->floatForKey("x");
        point.y = dictionary->floatForKey("y");
    }
    return point;
}

KFDictionary* dictionaryWithPoint(KFPoint point) {
    KFDictionary* dictionary = new KFDictionary();
    dictionary->setFloatForKey(point.x, KFString("x"));
    dictionary->setFloatForKey(point.y, KFString("y"));
    return dictionary;
}

KFPoint interpolatePoint(KFEasingFunction easing, KFPoint from, KFPoint to, float t) {
    return KFMakePoint(easing(from.x, to.x, t), easing(from.y, to.y, t));
}

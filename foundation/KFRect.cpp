#include "foundation/KFRect.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

KFRect rectFromDictionary(const KFDictionary* dictionary) {
    KFRect rect;
    rect.origin = pointFromDictionary(dictionary);
    rect.size = sizeFromDictionary(dictionary);
    return rect;
}

KFDictionary* dictionaryWithRect(KFRect rect) {
    KFDictionary* dictionary = new KFDictionary();
    dictionary->setFloatForKey(rect.origin.x, KFString("x"));
    dictionary->setFloatForKey(rect.origin.y, KFString("y"));
    dictionary->setFloatForKey(rect.size.width, KFString("width"));
    dictionary->setFloatForKey(rect.size.height, KFString("height"));
    return dictionary;
}

KFRect interpolateRect(KFEasingFunction easing, KFRect from, KFRect to, float t) {
    KFRect rect;
    rect.origin = interpolatePoint(easing, from.origin, to.origin, t);
    rect.size = interpolateSize(easing, from.size, to.size, t);
    return rect;
}

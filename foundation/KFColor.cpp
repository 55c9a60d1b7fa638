#include "foundation/KFColor.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

KFColor colorFromDictionary(const KFDictionary* dictionary) {
    KFColor color;
    if (dictionary) {
        color.r = dictionary->floatForKey("r");
        color.g = dictionary->floatForKey("g");
        color.b = dictionary->floatForKey("b");
        color.a = dictionary->floatForKey("a");
    }
    return color;
}

KFDictionary* dictionaryWithColor(KFColor color) {
    KFDictionary* dictionary = new KFDictionary();
    dictionary->setFloatForKey(color.r, KFString("r"));
    dictionary->setFloatForKey(color.g, KFString("g"));
    dictionary->setFloatForKey(color.b, KFString("b"));
    dictionary->setFloatForKey(color.a, KFString("a"));
    return dictionary;
}

KFColor interpolateColor(KFEasingFunction easing, KFColor from, KFColor to, float t) {
    return KFMakeColor(easing(from.r, to.r, t), easing(from.g, to.g, t), easing(from.b, to.b, t),
                       easing(from.a, to.a, t));
}

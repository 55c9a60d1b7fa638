#include "foundation/KFSize.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

KFSize sizeFromDictionary(const KFDictionary* dictionary) {
    KFSize size;
    if (dictionary) {
        size.width = dictionary->floatForKey("width");
        size.height = dictionary->floatForKey("height");
    }
    return size;
}

KFDictionary* dictionaryWithSize(KFSize size) {
    KFDictionary* dictionary = new KFDictionary();
    dictionary->setFloatForKey(size.width, KFString("width"));
    dictionary->setFloatForKey(size.height, KFString("height"));
    return dictionary;
}

KFSize interpolateSize(KFEasingFunction easing, KFSize from, KFSize to, float t) {
    return KFMakeSize(easing(from.width, to.width, t), easing(from.height, to.height, t));
}

#include "foundation/KFEdgeInsets.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

KFEdgeInsets edgeInsetsFromDictionary(const KFDictionary* dictionary) {
    KFEdgeInsets insets;
    if (dictionary) {
        insets.top = dictionary->floatForKey("top");
        insets.left = dictionary->floatForKey("left");
        insets.right = dictionary->floatForKey("right");
        insets.bottom = dictionary->floatForKey("bottom");
    }
    return insets;
}

KFDictionary* dictionaryWithEdgeInsets(KFEdgeInsets insets) {
    KFDictionary* dictionary = new KFDictionary();
    dictionary->setFloatForKey(insets.top, KFString("top"));
    dictionary->setFloatForKey(insets.left, KFString("left"));
    dictionary->setFloatForKey(insets.right, KFString("right"));
    dictionary->setFloatForKey(insets.bottom, KFString("bottom"));
    return dictionary;
}

#include "foundation/KFVector3.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

KFVector3 vector3FromDictionary(const KFDictionary* dictionary) {
    KFVector3 vector;
    if (dictionary) {
        vector.x = dictionary->floatForKey("x");
        vector.y = dictionary->floatForKey("y");
        vector.z = dictionary->floatForKey("z");
    }
    return vector;
}

KFDictionary* dictionaryWithVector3(KFVector3 vector) {
    KFDictionary* dictionary = new KFDictionary();
    dictionary->setFloatForKey(vector.x, KFString("x"));
    dictionary->setFloatForKey(vector.y, KFString("y"));
    dictionary->setFloatForKey(vector.z, KFString("z"));
    return dictionary;
}

KFVector3 interpolateVector3(KFEasingFunction easing, KFVector3 from, KFVector3 to, float t) {
    return KFMakeVector3(easing(from.x, to.x, t), easing(from.y, to.y, t), easing(from.z, to.z, t));
}

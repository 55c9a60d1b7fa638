#include "game/rules/RuleValues.h"

KFString stringValueForKey(const KFDictionary* dictionary, const char* key, const KFString& fallback) {
    const KFString* value = dynamic_cast<const KFString*>(dictionary->objectForKey(key));
    return value ? *value : fallback;
}

KFArray* arrayValueForKey(const KFDictionary* dictionary, const char* key) {
    return dynamic_cast<KFArray*>(dictionary->objectForKey(key));
}

s32 intValueForKey(const KFDictionary* dictionary, const char* key, s32 fallback) {
    KFObject* value = dictionary->objectForKey(key);
    return value ? value->intValue() : fallback;
}

float floatValueForKey(const KFDictionary* dictionary, const char* key, float fallback) {
    KFObject* value = dictionary->objectForKey(key);
    return value ? value->floatValue() : fallback;
}

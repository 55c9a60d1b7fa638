/*
 * Narrows a dictionary's untyped values to one asked type. The typed look-ups hand their type tag
 * to valueOfTypeForKey, which guards against a null dictionary or key and leaves the tag test to
 * objectOfType. Their static_casts rest on that test alone, so a tag and its cast must change
 * together.
 */
#include "foundation/KFDictionaryValues.h"

KFObject* objectOfType(KFObject* object, u32 type) {
    return object && object->objectType() == type ? object : nullptr;
}

KFObject* valueOfTypeForKey(const KFDictionary* dictionary, const char* key, u32 type) {
    return dictionary && key ? objectOfType(dictionary->objectForKey(key), type) : nullptr;
}

KFObject* valueOfTypeForKey(const KFDictionary* dictionary, const KFObject* key, u32 type) {
    return dictionary && key ? objectOfType(dictionary->objectForKey(key), type) : nullptr;
}

KFDictionary* dictionaryValueForKey(const KFDictionary* dictionary, const char* key) {
    return static_cast<KFDictionary*>(valueOfTypeForKey(dictionary, key, KFObjectTypeDictionary));
}

KFDictionary* dictionaryValueForKey(const KFDictionary* dictionary, const KFObject* key) {
    return static_cast<KFDictionary*>(valueOfTypeForKey(dictionary, key, KFObjectTypeDictionary));
}

KFArray* arrayValueForKey(const KFDictionary* dictionary, const char* key) {
    return static_cast<KFArray*>(valueOfTypeForKey(dictionary, key, KFObjectTypeArray));
}

KFString* stringValueForKey(const KFDictionary* dictionary, const char* key) {
    return static_cast<KFString*>(valueOfTypeForKey(dictionary, key, KFObjectTypeString));
}

KFString stringValueForKey(const KFDictionary* dictionary, const char* key, const KFString& fallback) {
    KFString* value = stringValueForKey(dictionary, key);
    // The fallback covers a missing key and a value of another type alike: a number stored under
    // the key gives the fallback, while a stored empty string is returned as it is.
    return value ? *value : fallback;
}

KFObject* numberValueForKey(const KFDictionary* dictionary, const char* key) {
    return valueOfTypeForKey(dictionary, key, KFObjectTypeNumber);
}

#pragma once
// KFDictionaryValues: how a reader of a property list (a save, a map, an interface file, a
// settings file) takes a value of one type from a dictionary. A file may hold anything under a
// key, so each look-up answers the value only when it is of the type asked, and null when the
// key is missing, the value is of another type, or there is no dictionary at all: a chain of
// look-ups down a damaged tree ends in null, never in a value read as what it is not.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

// The object when its objectType is `type`; null otherwise (a null object included).
KFObject* objectOfType(KFObject* object, u32 type);
// The value under the key when its objectType is `type`; null otherwise.
KFObject* valueOfTypeForKey(const KFDictionary* dictionary, const char* key, u32 type);
KFObject* valueOfTypeForKey(const KFDictionary* dictionary, const KFObject* key, u32 type);
KFDictionary* dictionaryValueForKey(const KFDictionary* dictionary, const char* key);
KFDictionary* dictionaryValueForKey(const KFDictionary* dictionary, const KFObject* key);
KFArray* arrayValueForKey(const KFDictionary* dictionary, const char* key);
KFString* stringValueForKey(const KFDictionary* dictionary, const char* key);
// The string under the key, or the fallback when there is none.
KFString stringValueForKey(const KFDictionary* dictionary, const char* key, const KFString& fallback);
// A number (a boolean included: property lists keep both as numbers).
KFObject* numberValueForKey(const KFDictionary* dictionary, const char* key);

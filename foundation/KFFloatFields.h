#pragma once
// The dictionary forms shared by the geometry and colour records: each record is a few
// named floats, read through floatValue (a missing key reads 0) and written as "f" numbers.
#include "foundation/KFTypes.h"

#include <initializer_list>

class KFDictionary;

struct KFFloatField {
    const char* key;
    float* value;
};

struct KFFloatEntry {
    const char* key;
    float value;
};

// Stores each key's value into its field; a missing key, or a null dictionary, stores 0.
void readFloatFields(const KFDictionary* dictionary, const KFFloatField* fields, u32 count);
void readFloatFields(const KFDictionary* dictionary, std::initializer_list<KFFloatField> fields);

// A new heap dictionary (caller owns) holding each entry as a float number, in entry order.
KFDictionary* dictionaryWithFloatEntries(const KFFloatEntry* entries, u32 count);
KFDictionary* dictionaryWithFloatEntries(std::initializer_list<KFFloatEntry> entries);

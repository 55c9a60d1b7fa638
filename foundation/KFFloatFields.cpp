/*
 * Moves the floats of a record between plain fields and a KFDictionary by key, one loop for each
 * direction; the initializer-list overloads only hand their pointer and count to those loops.
 */
#include "foundation/KFFloatFields.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"

void readFloatFields(const KFDictionary* dictionary, const KFFloatField* fields, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        *fields[i].value = dictionary ? dictionary->floatForKey(fields[i].key) : 0.0f;
    }
}

void readFloatFields(const KFDictionary* dictionary, std::initializer_list<KFFloatField> fields) {
    // The list's array outlives this call, which is long enough because the loop keeps no pointer
    // into it.
    readFloatFields(dictionary, fields.begin(), static_cast<u32>(fields.size()));
}

KFDictionary* dictionaryWithFloatEntries(const KFFloatEntry* entries, u32 count) {
    KFDictionary* dictionary = new KFDictionary();
    for (u32 i = 0; i < count; ++i) {
        dictionary->setFloatForKey(entries[i].value, KFString(entries[i].key));
    }
    return dictionary;
}

KFDictionary* dictionaryWithFloatEntries(std::initializer_list<KFFloatEntry> entries) {
    return dictionaryWithFloatEntries(entries.begin(), static_cast<u32>(entries.size()));
}

#pragma once
// RuleValues: how the rule objects read the values of their data files. A wrong type in a
// file (a number where a text belongs, a text where a list belongs) reads as absent, through
// the typed look-ups of KFDictionaryValues.
#include <limits>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFString.h"

// The value's integer conversion, or the fallback when the key is missing.
s32 intValueForKey(const KFDictionary* dictionary, const char* key, s32 fallback);
// The value's float conversion, or the fallback when the key is missing.
float floatValueForKey(const KFDictionary* dictionary, const char* key, float fallback);

// The kinds of value a saved state holds. Before a save is restored it is checked whole: a value
// of the wrong type, or out of what its field holds, makes it damaged, where the readers above
// would read it as absent, wrapped or dropped.
enum SavedValueKind : u32 {
    SavedString,
    // A finite number within s32.
    SavedInteger,
    // A finite number from 0 to the largest s32: an amount that is never negative (gold).
    SavedAmount,
    // A finite number from 1 to the largest s32: how many of a thing are held (an entry of none
    // would not be written).
    SavedCount,
    // A finite number that is the bits of a u32 written as s32 (gold): from the least s32 to the
    // largest u32, a negative one being the word of 2^31 or more.
    SavedWord,
    // A finite number (a rate, a flag).
    SavedNumber,
    // Flags by number (within s32 or u32), by name or by a list of names.
    SavedFlags,
    SavedList,
    SavedStringList,
    SavedDictionary,
};
struct SavedField {
    const char* key;
    u32 kind;
    // Numbers: what the field holds in the game, within what its kind holds.
    double lowest = -std::numeric_limits<double>::infinity();
    double highest = std::numeric_limits<double>::infinity();
    // Numbers: the field of the same state this one never exceeds, when that one is there.
    const char* atMost = nullptr;
};
bool isSavedValueOfKind(const KFObject* value, u32 kind);
// The value is of the field's kind and within its range; `state` gives the atMost field.
bool holdsSavedField(const KFDictionary* state, const SavedField& field);
// The key of the first field of the table that the state holds wrongly (of another kind or out
// of its range); null when every field it holds is sound. Absent fields pass.
const char* damagedSavedField(const KFDictionary* state, const SavedField* fields, u32 count);
// True when every field of the table the state holds is of its kind and within its range.
bool holdsSavedFields(const KFDictionary* state, const SavedField* fields, u32 count);
// The writer's side of the same rule: every number the state holds is brought to the nearest
// value its field holds (an integer toward zero, within its kind and range, and at most its
// atMost field), so that the state then passes holdsSavedFields. Values of other kinds are left
// as they are. True when any number changed.
bool bringIntoSavedFields(KFDictionary* state, const SavedField* fields, u32 count);

// A library file that is there but gave no entry (damaged, emptied, another kind of file, a
// folder) is named to the file system's listeners, which tell the player.
void reportUnloadedLibrary(const KFString& path);

// Whether every dictionary under a text key of the root passes `isRecord`.
template <typename IsRecord> bool holdsOnlyRecords(const KFDictionary* root, IsRecord isRecord) {
    KFArray keys = root->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        const KFDictionary* entry = dynamic_cast<const KFDictionary*>(root->objectForKey(keys.objectAtIndex(i)));
        if (entry && dynamic_cast<const KFString*>(keys.objectAtIndex(i)) && !isRecord(entry)) {
            return false;
        }
    }
    return true;
}

// A record's "type" names at least one type of its table (a spell's "healing", an item's
// "weapon"), as `namesAKind` judges; no type at all passes.
bool typeNamesAKind(const KFDictionary* entry, bool (*namesAKind)(const KFObject* type));

// Reads a library file (through the property-list cache) and stores one new T, made from
// (key, entry dictionary), per root key whose entry is a dictionary. A missing or unreadable
// file stores nothing. `make` is called as make(key, entry) and returns a new object. True
// when the file gave at least one entry.
// A library of another kind in the file's place (the item table where the spells should be)
// would give records of nothing the player has, and a save would then drop what they own: a file
// with an entry that `isRecord` refuses is taken for a damaged one, named, and gives no entry.
template <typename Make, typename IsRecord>
bool loadLibraryEntries(const KFString& path, KFDictionary** into, Make make, IsRecord isRecord) {
    KFDictionary* root = path.length() > 0 ? dictionaryWithPropertyListFile(path, true) : nullptr;
    *into = new KFDictionary(root ? root->count() : 0);
    if (root && !holdsOnlyRecords(root, isRecord)) {
        root->release();
        root = nullptr;
    }
    if (!root) {
        reportUnloadedLibrary(path);
        return false;
    }
    KFArray keys = root->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        const KFString* key = dynamic_cast<const KFString*>(keys.objectAtIndex(i));
        const KFDictionary* entry = dynamic_cast<const KFDictionary*>(root->objectForKey(keys.objectAtIndex(i)));
        if (key && entry) {
            KFObject* object = make(*key, entry);
            (*into)->setObjectForKey(object, *key);
            object->release();
        }
    }
    root->release();
    if ((*into)->count() == 0) {
        reportUnloadedLibrary(path);
    }
    return (*into)->count() > 0;
}

template <typename Make> bool loadLibraryEntries(const KFString& path, KFDictionary** into, Make make) {
    return loadLibraryEntries(path, into, make, [](const KFDictionary*) { return true; });
}

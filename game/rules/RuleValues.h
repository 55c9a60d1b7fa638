#pragma once
// RuleValues: how the rule objects read the values of their data files. A wrong type in a
// file (a number where a text belongs, a text where a list belongs) reads as absent, through
// the typed look-ups of KFDictionaryValues.
#include <limits>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "game/world/DataTable.h"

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

// Names each type name of a record that its kind's names lack (a typo, a kind the game does not
// have): the name counts as none, as the rule tables read it, and the designer hears which.
// Null names nothing.
void tellUnknownTypeNames(const DataTable& table, const KFString& key, const KFArray* names, const char* kind);

// Reads a library file (through the property-list cache) by the data tables' rule
// (DataTable): one new T, made by make(key, entry, table), per root key whose entry is a
// dictionary. A record that is no dictionary, or under a key that is no text, is left out and
// named. The table is refused whole, named once, and gives no entry when it is there but is no
// table of its kind: bytes that are no dictionary, the records of another kind of table (the
// item table where the spells should be: a save would then drop what the player owns), or
// entries of which not one is a record. `isOwn` recognises a record of the kind beyond the keys
// only its kind uses (a type that names one of its types). True when the table may decide what
// the player keeps: a missing file (an empty library) or one read, an empty one included.
template <typename Make, typename IsOwn>
bool loadLibraryEntries(const KFString& path, u32 kind, KFRef<KFDictionary>* into, Make make, IsOwn isOwn) {
    DataTable table(path, kind);
    KFDictionary* root = table.root();
    *into = KFRef<KFDictionary>::adopt(new KFDictionary(root ? root->count() : 0));
    if (!root) {
        return !table.isRefused();
    }
    KFArray keys = root->allKeys();
    u32 own = 0;
    for (u32 i = 0; i < keys.count(); i++) {
        const KFDictionary* entry = dynamic_cast<const KFDictionary*>(root->objectForKey(keys.objectAtIndex(i)));
        own += entry && isOwn(entry) ? 1 : 0;
    }
    if (table.refuseIfOfAnotherKind(own)) {
        return false;
    }
    for (u32 i = 0; i < keys.count(); i++) {
        const KFString* key = dynamic_cast<const KFString*>(keys.objectAtIndex(i));
        const KFDictionary* entry = dynamic_cast<const KFDictionary*>(root->objectForKey(keys.objectAtIndex(i)));
        if (!key || !entry) {
            table.leaveOut(keys.objectAtIndex(i)->description(),
                           key ? "a record is a dictionary of values" : "a record's key is a text");
            continue;
        }
        (*into)->setObjectForKey(KFRef<KFObject>::adopt(make(*key, entry, table)), *key);
    }
    if (keys.count() > 0 && (*into)->count() == 0) {
        table.refuse();
        return false;
    }
    return true;
}

template <typename Make>
bool loadLibraryEntries(const KFString& path, u32 kind, KFRef<KFDictionary>* into, Make make) {
    return loadLibraryEntries(path, kind, into, make, [](const KFDictionary*) { return false; });
}

// A library of typed records (items, spells): a type name its kind's names lack is named and
// counts as none; a record whose type in words names one of the kind's own is of the kind.
template <class T>
bool loadTypedLibraryEntries(const KFString& path, u32 kind, KFRef<KFDictionary>* into,
                             KFRef<KFArray> (*unknownTypeNames)(const KFObject*),
                             bool (*namesAType)(const KFObject*), const char* kindName) {
    return loadLibraryEntries(
        path, kind, into,
        [=](const KFString& key, const KFDictionary* entry, const DataTable& table) {
            tellUnknownTypeNames(table, key, unknownTypeNames(entry->objectForKey("type")), kindName);
            return new T(key, entry);
        },
        [=](const KFDictionary* entry) {
            // A number tells no kind.
            const KFObject* type = dynamic_cast<const KFString*>(entry->objectForKey("type"));
            return type && namesAType(type);
        });
}

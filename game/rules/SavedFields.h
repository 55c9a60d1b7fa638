#pragma once
// SavedFields: every field of a save, with the kind of value it holds and the range the game
// keeps it in, in one table per saved form. Loading checks a save whole against these tables
// before anything is restored: a value of another kind or out of its range makes the save
// damaged, and the field is named, so that a save is loaded as the game wrote it or not at all.
#include "foundation/KFDictionary.h"
#include "game/rules/RuleValues.h"

// The saved forms, each a dictionary of the save.
enum SavedForm : u32 {
    // The save itself.
    SavedFormGame,
    // "party".
    SavedFormParty,
    // An element of the party inventory's "items".
    SavedFormInventoryEntry,
    // A member under "allCombatants" (or the older "combatant").
    SavedFormMember,
    // A dictionary element of a member's own "items".
    SavedFormLootEntry,
    // "gameVariables".
    SavedFormGameVariables,
    SavedFormCount,
};

struct SavedFieldTable {
    const SavedField* fields;
    u32 count;
};

// The table of a form; an empty one for a number that names none.
SavedFieldTable savedFieldsOf(u32 form);
// The key of the first field the state holds wrongly for its form; null when it is sound.
const char* damagedFieldOfForm(const KFDictionary* state, u32 form);

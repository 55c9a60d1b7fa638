#pragma once
// saveSlotMetadata: the short description the save-slot screen shows for one saved game
// (title, subtitle, description line, icon image name, "cleared" mark). The game view
// controller calls it when it hands a save over, and the application registers it as the
// save manager's metadata function so stored slots can be described again.
#include "foundation/KFDictionary.h"

class KFData;

// A new dictionary of capacity 4 with all five keys, which the caller releases. Never null:
// data that does not read as a dictionary gives the defaults (title "Vaelmoor",
// "EmptySaveSlot.png", not cleared).
KFDictionary* saveSlotMetadata(KFData* saveData);
// The same for a save at hand as its dictionary (null gives the defaults), without printing and
// reading it again.
KFDictionary* saveSlotMetadataOfSave(KFDictionary* save);
// The slot image of a story key, "EmptySaveSlot.png" for any other.
KFString saveSlotIconForStory(const KFString& story);

/*
 * Reads the spell table once through the typed loader and answers lookups by key from the
 * dictionary that loader filled; the static accessors all work on one shared slot, filled on first
 * request or replaced from outside.
 */
#include "game/rules/SpellLibrary.h"

#include "foundation/KFEnvironment.h"
#include "game/rules/RuleTables.h"
#include "game/rules/RuleValues.h"
#include "game/rules/Spell.h"
#include "game/world/SharedInstance.h"

namespace {

KFRef<SpellLibrary>& sharedSpellLibrarySlot() {
    return sharedInstanceSlot<SpellLibrary>();
}

} // namespace

SpellLibrary::SpellLibrary(const KFString& path) : mLoaded(false) {
    mLoaded = loadTypedLibraryEntries<Spell>(path, DataTable::KindSpells, &mSpells, unknownSpellTypeNames,
                                             namesASpellType, "spell");
}

SpellLibrary* SpellLibrary::sharedLibrary() {
    if (!sharedSpellLibrarySlot()) {
        sharedSpellLibrarySlot() = KFRef<SpellLibrary>::adopt(
            new SpellLibrary(KFEnvironment::sharedEnvironment()->pathForResource("SpellLibrary.plist")));
    }
    return sharedSpellLibrarySlot();
}

SpellLibrary* SpellLibrary::existingSharedLibrary() {
    return sharedSpellLibrarySlot();
}

void SpellLibrary::setSharedLibrary(SpellLibrary* library) {
    sharedSpellLibrarySlot() = library;
}

// The checked cast gives null for an entry that is not a Spell, so callers see the same result as
// for an unknown key.
Spell* SpellLibrary::spellForKey(const KFString& key) const {
    return dynamic_cast<Spell*>(mSpells->objectForKey(key));
}

u32 SpellLibrary::count() const {
    return mSpells->count();
}

SpellLibrary::~SpellLibrary() {}

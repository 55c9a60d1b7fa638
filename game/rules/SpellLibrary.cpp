#include "game/rules/SpellLibrary.h"

#include "foundation/KFEnvironment.h"
#include "game/rules/RuleTables.h"
#include "game/rules/RuleValues.h"
#include "game/rules/Spell.h"
#include "game/world/SharedInstance.h"

namespace {

KFRef<SpellLibrary>& sharedSlot() {
    return sharedInstanceSlot<SpellLibrary>();
}

} // namespace

SpellLibrary::SpellLibrary(const KFString& path) : mLoaded(false) {
    mLoaded = loadTypedLibraryEntries<Spell>(path, DataTable::KindSpells, &mSpells, unknownSpellTypeNames,
                                             namesASpellType, "spell");
}

SpellLibrary* SpellLibrary::sharedLibrary() {
    if (!sharedSlot()) {
        sharedSlot() = KFRef<SpellLibrary>::adopt(
            new SpellLibrary(KFEnvironment::sharedEnvironment()->pathForResource("SpellLibrary.plist")));
    }
    return sharedSlot();
}

SpellLibrary* SpellLibrary::existingSharedLibrary() {
    return sharedSlot();
}

void SpellLibrary::setSharedLibrary(SpellLibrary* library) {
    sharedSlot() = library;
}

Spell* SpellLibrary::spellForKey(const KFString& key) const {
    return dynamic_cast<Spell*>(mSpells->objectForKey(key));
}

u32 SpellLibrary::count() const {
    return mSpells->count();
}

SpellLibrary::~SpellLibrary() {}

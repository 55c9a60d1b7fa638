#include "game/rules/SpellLibrary.h"

#include "foundation/KFEnvironment.h"
#include "game/rules/RuleTables.h"
#include "game/rules/RuleValues.h"
#include "game/rules/Spell.h"

namespace {

SpellLibrary* gSharedSpellLibrary = nullptr;

} // namespace

SpellLibrary::SpellLibrary(const KFString& path) : mSpells(nullptr), mLoaded(false) {
    mLoaded = loadTypedLibraryEntries<Spell>(path, DataTable::KindSpells, &mSpells, unknownSpellTypeNames,
                                             namesASpellType, "spell");
}

SpellLibrary* SpellLibrary::sharedLibrary() {
    if (!gSharedSpellLibrary) {
        gSharedSpellLibrary =
            new SpellLibrary(KFEnvironment::sharedEnvironment()->pathForResource("SpellLibrary.plist"));
    }
    return gSharedSpellLibrary;
}

SpellLibrary* SpellLibrary::existingSharedLibrary() {
    return gSharedSpellLibrary;
}

void SpellLibrary::setSharedLibrary(SpellLibrary* library) {
    if (library) {
        library->retain();
    }
    if (gSharedSpellLibrary) {
        gSharedSpellLibrary->release();
    }
    gSharedSpellLibrary = library;
}

Spell* SpellLibrary::spellForKey(const KFString& key) const {
    return dynamic_cast<Spell*>(mSpells->objectForKey(key));
}

u32 SpellLibrary::count() const {
    return mSpells->count();
}

SpellLibrary::~SpellLibrary() {
    mSpells->release();
}

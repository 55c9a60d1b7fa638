#include "game/rules/SpellLibrary.h"

#include "foundation/KFEnvironment.h"
#include "game/rules/Spell.h"
#include "game/rules/RuleTables.h"
#include "game/rules/RuleValues.h"

namespace {

SpellLibrary* gSharedSpellLibrary = nullptr;

} // namespace

SpellLibrary::SpellLibrary(const KFString& path) : mSpells(nullptr), mLoaded(false) {
    mLoaded = loadLibraryEntries(
        path, &mSpells, [](const KFString& key, const KFDictionary* entry) { return new Spell(key, entry); },
        [](const KFDictionary* entry) { return typeNamesAKind(entry, namesASpellType); });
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

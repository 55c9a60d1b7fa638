#pragma once
// SpellLibrary: every spell of the game, made once from "SpellLibrary.plist" and shared by
// reference; saves, scripts and other data name spells by key.
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class Spell;

class SpellLibrary : public KFObject {
public:
    // Reads the file at the path; a missing or refused file gives an empty library.
    explicit SpellLibrary(const KFString& path);
    SpellLibrary(const SpellLibrary&) = delete;
    SpellLibrary& operator=(const SpellLibrary&) = delete;

    // The library of the resource "SpellLibrary.plist", made on first use.
    static SpellLibrary* sharedLibrary();
    // The shared library if it was made or set, else null (nothing is made).
    static SpellLibrary* existingSharedLibrary();
    // Puts another library in place of the shared one (retained; the old one released);
    // null makes the resource's library again on the next use.
    static void setSharedLibrary(SpellLibrary* library);

    // The spell under the key, or null.
    Spell* spellForKey(const KFString& key) const;
    u32 count() const;
    // Whether the file was read as a table of its kind (a missing one is an empty table): a
    // refused one (damaged, another kind of table in its place) must not decide what the
    // player keeps, so no save is written while it is.
    bool isLoaded() const { return mLoaded; }

    ~SpellLibrary() override;

private:
    KFRef<KFDictionary> mSpells;
    bool mLoaded;
};

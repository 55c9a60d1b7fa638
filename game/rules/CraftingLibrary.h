#pragma once
// CraftingLibrary: every crafting recipe of the game, made once from "CraftingLibrary.plist"
// and shared by reference; items, saves and scripts name recipes by key.
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class CraftingRecipe;

class CraftingLibrary : public KFObject {
public:
    // Reads the file at the path; a missing or refused file gives an empty library.
    explicit CraftingLibrary(const KFString& path);
    CraftingLibrary(const CraftingLibrary&) = delete;
    CraftingLibrary& operator=(const CraftingLibrary&) = delete;

    // The library of the resource "CraftingLibrary.plist", made on first use.
    static CraftingLibrary* sharedLibrary();
    // The shared library if it was made or set, else null (nothing is made).
    static CraftingLibrary* existingSharedLibrary();
    // Puts another library in place of the shared one (retained; the old one released);
    // null makes the resource's library again on the next use.
    static void setSharedLibrary(CraftingLibrary* library);

    // The recipe under the key, or null.
    CraftingRecipe* recipeForKey(const KFString& key) const;
    u32 count() const;
    // Whether the file was read as a recipe table (a missing one is an empty table): one that
    // was refused must not decide which recipes the player knows.
    bool isLoaded() const { return mLoaded; }

    ~CraftingLibrary() override;

private:
    KFRef<KFDictionary> mRecipes;
    bool mLoaded;
};

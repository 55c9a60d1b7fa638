/*
 * Loads the recipe table and hands out its recipes by key. The constructor gives
 * loadLibraryEntries a function that makes one CraftingRecipe from an entry, and keeps whether the
 * load succeeded. One shared slot holds the library: sharedLibrary fills it when empty,
 * existingSharedLibrary only looks, and setSharedLibrary replaces or empties it.
 */
#include "game/rules/CraftingLibrary.h"

#include "foundation/KFEnvironment.h"
#include "game/rules/CraftingRecipe.h"
#include "game/rules/RuleValues.h"
#include "game/world/SharedInstance.h"

namespace {

KFRef<CraftingLibrary>& sharedCraftingLibrarySlot() {
    return sharedInstanceSlot<CraftingLibrary>();
}

} // namespace

CraftingLibrary::CraftingLibrary(const KFString& path) : mLoaded(false) {
    mLoaded = loadLibraryEntries(path, DataTable::KindRecipes, &mRecipes,
                                 [](const KFString& key, const KFDictionary* entry, const DataTable&) {
                                     return new CraftingRecipe(key, entry);
                                 });
}

CraftingLibrary* CraftingLibrary::sharedLibrary() {
    if (!sharedCraftingLibrarySlot()) {
        sharedCraftingLibrarySlot() = KFRef<CraftingLibrary>::adopt(new CraftingLibrary(
            KFEnvironment::sharedEnvironment()->pathForResource("CraftingLibrary.plist")));
    }
    return sharedCraftingLibrarySlot();
}

CraftingLibrary* CraftingLibrary::existingSharedLibrary() {
    return sharedCraftingLibrarySlot();
}

void CraftingLibrary::setSharedLibrary(CraftingLibrary* library) {
    sharedCraftingLibrarySlot() = library;
}

CraftingRecipe* CraftingLibrary::recipeForKey(const KFString& key) const {
    // Used without a null check, here and in count, so loading must leave a dictionary in mRecipes
    // even when the file is refused.
    return dynamic_cast<CraftingRecipe*>(mRecipes->objectForKey(key));
}

u32 CraftingLibrary::count() const {
    return mRecipes->count();
}

CraftingLibrary::~CraftingLibrary() {}

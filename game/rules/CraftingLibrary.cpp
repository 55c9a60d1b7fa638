#include "game/rules/CraftingLibrary.h"

#include "foundation/KFEnvironment.h"
#include "game/rules/CraftingRecipe.h"
#include "game/rules/RuleValues.h"

namespace {

CraftingLibrary* gSharedCraftingLibrary = nullptr;

} // namespace

CraftingLibrary::CraftingLibrary(const KFString& path) : mRecipes(nullptr), mLoaded(false) {
    mLoaded = loadLibraryEntries(path, DataTable::KindRecipes, &mRecipes,
                                 [](const KFString& key, const KFDictionary* entry, const DataTable&) {
                                     return new CraftingRecipe(key, entry);
                                 });
}

CraftingLibrary* CraftingLibrary::sharedLibrary() {
    if (!gSharedCraftingLibrary) {
        gSharedCraftingLibrary =
            new CraftingLibrary(KFEnvironment::sharedEnvironment()->pathForResource("CraftingLibrary.plist"));
    }
    return gSharedCraftingLibrary;
}

CraftingLibrary* CraftingLibrary::existingSharedLibrary() {
    return gSharedCraftingLibrary;
}

void CraftingLibrary::setSharedLibrary(CraftingLibrary* library) {
    if (library) {
        library->retain();
    }
    if (gSharedCraftingLibrary) {
        gSharedCraftingLibrary->release();
    }
    gSharedCraftingLibrary = library;
}

CraftingRecipe* CraftingLibrary::recipeForKey(const KFString& key) const {
    return dynamic_cast<CraftingRecipe*>(mRecipes->objectForKey(key));
}

u32 CraftingLibrary::count() const {
    return mRecipes->count();
}

CraftingLibrary::~CraftingLibrary() {
    mRecipes->release();
}

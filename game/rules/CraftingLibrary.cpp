#include "game/rules/CraftingLibrary.h"

#include "foundation/KFEnvironment.h"
#include "game/rules/CraftingRecipe.h"
#include "game/rules/RuleValues.h"
#include "game/world/SharedInstance.h"

namespace {

KFRef<CraftingLibrary>& sharedSlot() {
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
    if (!sharedSlot()) {
        sharedSlot() = KFRef<CraftingLibrary>::adopt(new CraftingLibrary(
            KFEnvironment::sharedEnvironment()->pathForResource("CraftingLibrary.plist")));
    }
    return sharedSlot();
}

CraftingLibrary* CraftingLibrary::existingSharedLibrary() {
    return sharedSlot();
}

void CraftingLibrary::setSharedLibrary(CraftingLibrary* library) {
    sharedSlot() = library;
}

CraftingRecipe* CraftingLibrary::recipeForKey(const KFString& key) const {
    return dynamic_cast<CraftingRecipe*>(mRecipes->objectForKey(key));
}

u32 CraftingLibrary::count() const {
    return mRecipes->count();
}

CraftingLibrary::~CraftingLibrary() {}

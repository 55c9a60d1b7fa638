/*
 * Keeps the items read from one property list in a dictionary and answers lookups by key from it.
 * The shared library lives in one slot: the first request fills it, setSharedLibrary writes over
 * it, and existingSharedLibrary reads it without filling it.
 */
#include "game/rules/ItemLibrary.h"

#include "foundation/KFEnvironment.h"
#include "game/rules/Item.h"
#include "game/rules/RuleTables.h"
#include "game/rules/RuleValues.h"
#include "game/world/SharedInstance.h"

namespace {

KFRef<ItemLibrary>& sharedItemLibrarySlot() {
    return sharedInstanceSlot<ItemLibrary>();
}

} // namespace

ItemLibrary::ItemLibrary(const KFString& path) : mLoaded(false) {
    mLoaded = loadTypedLibraryEntries<Item>(path, DataTable::KindItems, &mItems, unknownItemTypeNames,
                                            namesAnItemType, "item");
}

ItemLibrary* ItemLibrary::sharedLibrary() {
    // A library whose file was refused fills the slot as well, so the file is not read again here
    // at every request.
    if (!sharedItemLibrarySlot()) {
        sharedItemLibrarySlot() = KFRef<ItemLibrary>::adopt(
            new ItemLibrary(KFEnvironment::sharedEnvironment()->pathForResource("ItemLibrary.plist")));
    }
    return sharedItemLibrarySlot();
}

ItemLibrary* ItemLibrary::existingSharedLibrary() {
    return sharedItemLibrarySlot();
}

void ItemLibrary::setSharedLibrary(ItemLibrary* library) {
    sharedItemLibrarySlot() = library;
}

Item* ItemLibrary::itemForKey(const KFString& key) const {
    return dynamic_cast<Item*>(mItems->objectForKey(key));
}

u32 ItemLibrary::count() const {
    return mItems->count();
}

ItemLibrary::~ItemLibrary() {}

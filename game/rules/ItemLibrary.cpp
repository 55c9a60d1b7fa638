#include "game/rules/ItemLibrary.h"

#include "foundation/KFEnvironment.h"
#include "game/rules/Item.h"
#include "game/rules/RuleTables.h"
#include "game/rules/RuleValues.h"

namespace {

ItemLibrary* gSharedItemLibrary = nullptr;

} // namespace

ItemLibrary::ItemLibrary(const KFString& path) : mItems(nullptr), mLoaded(false) {
    mLoaded = loadTypedLibraryEntries<Item>(path, DataTable::KindItems, &mItems, unknownItemTypeNames,
                                            namesAnItemType, "item");
}

ItemLibrary* ItemLibrary::sharedLibrary() {
    if (!gSharedItemLibrary) {
        gSharedItemLibrary =
            new ItemLibrary(KFEnvironment::sharedEnvironment()->pathForResource("ItemLibrary.plist"));
    }
    return gSharedItemLibrary;
}

ItemLibrary* ItemLibrary::existingSharedLibrary() {
    return gSharedItemLibrary;
}

void ItemLibrary::setSharedLibrary(ItemLibrary* library) {
    if (library) {
        library->retain();
    }
    if (gSharedItemLibrary) {
        gSharedItemLibrary->release();
    }
    gSharedItemLibrary = library;
}

Item* ItemLibrary::itemForKey(const KFString& key) const {
    return dynamic_cast<Item*>(mItems->objectForKey(key));
}

u32 ItemLibrary::count() const {
    return mItems->count();
}

ItemLibrary::~ItemLibrary() {
    mItems->release();
}

/*
 * Turns a recipe entry into ingredient lists and describes them against the party's inventory. The
 * constructor keeps the entry's list with its repeats and derives a second one without them;
 * countOfIngredient counts in the first, while ingredientsDescription walks the second. Product
 * and ingredients are kept as keys and looked up in the shared ItemLibrary when asked for.
 */
#include "game/rules/CraftingRecipe.h"

#include "foundation/KFMutableString.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "game/rules/RuleValues.h"

CraftingRecipe::CraftingRecipe(const KFString& key, const KFDictionary* entry) : mKey(key) {
    if (!entry) {
        return;
    }
    mCount = (u32)intValueForKey(entry, "count", 1);
    KFArray* keys = arrayValueForKey(entry, "recipeItemKeys");
    if (!keys) {
        return;
    }
    mRecipeItemKeys = keys;
    // Herb, Water, Herb becomes Herb, Water, and countOfIngredient still finds 2 for Herb. The
    // full count is enough capacity, as the distinct keys cannot outnumber it.
    mIngredientKeys = KFRef<KFArray>::adopt(new KFArray(keys->count()));
    for (u32 i = 0; i < keys->count(); i++) {
        KFObject* ingredient = keys->objectAtIndex(i);
        if (!mIngredientKeys->containsObject(ingredient)) {
            mIngredientKeys->addObject(ingredient);
        }
    }
}

Item* CraftingRecipe::item() const {
    return ItemLibrary::sharedLibrary()->itemForKey(mKey);
}

s32 CraftingRecipe::countOfIngredient(const KFString& itemKey) const {
    s32 count = 0;
    // The null test sits in the loop condition, so a recipe without a list counts 0.
    for (u32 i = 0; mRecipeItemKeys && i < mRecipeItemKeys->count(); i++) {
        count += mRecipeItemKeys->objectAtIndex(i)->isEqual(&itemKey) ? 1 : 0;
    }
    return count;
}

KFString CraftingRecipe::ingredientsDescription() const {
    if (!item() || !mIngredientKeys) {
        return KFString("");
    }
    Party* party = Party::sharedParty();
    KFMutableString text(128);
    for (u32 i = 0; i < mIngredientKeys->count(); i++) {
        const KFString* key = dynamic_cast<const KFString*>(mIngredientKeys->objectAtIndex(i));
        Item* ingredient = key ? ItemLibrary::sharedLibrary()->itemForKey(*key) : nullptr;
        if (!ingredient) {
            continue;
        }
        // Without a party the line is still written, with 0 held.
        s32 held = party ? party->inventory()->countOfItem(ingredient) : 0;
        // Entries are separated, not preceded: an unknown first ingredient leaves no leading ", ".
        text.appendFormat("%s%s: %d of %d", text.length() > 0 ? ", " : "", ingredient->name().cString(),
                          countOfIngredient(*key), held);
    }
    return text;
}

KFString CraftingRecipe::description() const {
    Item* product = item();
    return product ? product->name() : KFObject::description();
}

CraftingRecipe::~CraftingRecipe() {}

#pragma once
// CraftingRecipe: a list of ingredient items that turns into one product, read once by the
// crafting library. The recipe key is the product's item key. The party decides whether it
// can craft a recipe and crafts it; the crafting overlay lists the ingredient lines.
#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"

class Item;

class CraftingRecipe : public KFObject {
public:
    CraftingRecipe(const KFString& key, const KFDictionary* entry);
    CraftingRecipe(const CraftingRecipe&) = delete;
    CraftingRecipe& operator=(const CraftingRecipe&) = delete;

    KFString key() const { return mKey; }
    u32 count() const { return mCount; }
    // The product, or null when the item library lacks it.
    Item* item() const;
    // One entry per item used up; null when the recipe names none (it can never be crafted).
    KFArray* recipeItemKeys() const { return mRecipeItemKeys; }
    // The distinct keys in order of first appearance; null with recipeItemKeys.
    KFArray* ingredientKeys() const { return mIngredientKeys; }
    s32 countOfIngredient(const KFString& itemKey) const;
    // "Herb: 2 of 3, Water: 1 of 0": each known ingredient's name, the number needed and the
    // number the current party holds; empty when the item library lacks the product.
    KFString ingredientsDescription() const;

    // The product's name, or the root object's description without a product.
    KFString description() const override;

    ~CraftingRecipe() override;

private:
    KFString mKey;
    u32 mCount = 1;
    KFRef<KFArray> mRecipeItemKeys;
    KFRef<KFArray> mIngredientKeys;
};

/*
 * Checks how crafting recipes are looked up, how they count and describe their ingredients, and
 * how they name their product. Recipes come from the shared crafting library by key, and most
 * cases are table rows run through one loop. The ingredient lines also depend on the shared party,
 * whose inventory supplies the held amounts, so that test installs a party for each row and
 * removes it again.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/rules/CraftingLibrary.h"
#include "game/rules/CraftingRecipe.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "support/ContainerTestSupport.h"
#include "support/RulesTestSupport.h"

using rulestest::fixturePath;
using rulestest::Owned;
using rulestest::RulesTest;
using rulestest::text;

namespace {

class CraftingRecipeTest : public RulesTest {
protected:
    // Pass only keys the library holds: EXPECT_NE reports a missing key but lets the test run on,
    // and callers use the pointer at once.
    CraftingRecipe* recipe(const char* key) const {
        CraftingRecipe* found = CraftingLibrary::sharedLibrary()->recipeForKey(key);
        EXPECT_NE(found, nullptr) << key;
        return found;
    }
};

} // namespace

TEST_F(CraftingRecipeTest, TheLibraryHoldsEveryDictionaryEntry) {
    // These six are the recipes the other tests ask for: potion, bomb, bell, club, swordPolish and
    // stick. Adding one to the table changes this number.
    EXPECT_EQ(CraftingLibrary::sharedLibrary()->count(), 6u);
    EXPECT_EQ(CraftingLibrary::sharedLibrary()->recipeForKey("broken"), nullptr);
    EXPECT_EQ(CraftingLibrary::sharedLibrary()->recipeForKey("nothing"), nullptr);
    for (const char* name : {"NoSuchLibrary.plist", "Broken.plist"}) {
        Owned<CraftingLibrary> empty(new CraftingLibrary(fixturePath(name).c_str()));
        EXPECT_EQ(empty->count(), 0u) << name;
    }
}

TEST_F(CraftingRecipeTest, IngredientsAreCountedFromTheList) {
    // An empty list and no list are different cases: bell has a list with nothing in it, club has
    // a null one, and both need 0 herbs.
    struct {
        const char* key;
        bool hasList;
        const char* ingredients;
        const char* ingredient;
        s32 needed;
    } rows[] = {
        {"potion", true, "herb,water", "herb", 2},
        {"potion", true, "herb,water", "water", 1},
        {"potion", true, "herb,water", "gem", 0},
        {"bomb", true, "gem,noSuchItem,pebble", "noSuchItem", 1},
        {"bell", true, "", "herb", 0},
        {"club", false, "", "herb", 0},
    };
    for (const auto& row : rows) {
        CraftingRecipe* each = recipe(row.key);
        EXPECT_EQ(each->recipeItemKeys() != nullptr, row.hasList) << row.key;
        EXPECT_EQ(each->ingredientKeys() != nullptr, row.hasList) << row.key;
        // Club's null list must not be dereferenced, so its ingredients column goes unchecked.
        if (each->ingredientKeys()) {
            EXPECT_EQ(joined(*each->ingredientKeys()), row.ingredients) << row.key;
        }
        EXPECT_EQ(each->countOfIngredient(row.ingredient), row.needed) << row.key << " " << row.ingredient;
    }
    // This count is not the number of ingredients: bomb lists three kinds yet gives 1.
    EXPECT_EQ(recipe("potion")->count(), 2u);
    EXPECT_EQ(recipe("bomb")->count(), 1u);
}

TEST_F(CraftingRecipeTest, IngredientLinesShowWhatIsNeededAndWhatIsHeld) {
    struct {
        const char* key;
        s32 herbsHeld;
        bool withParty;
        const char* line;
    } rows[] = {
        {"potion", 3, true, "Herb: 2 of 3, Water: 1 of 0"},
        {"potion", 0, false, "Herb: 2 of 0, Water: 1 of 0"},
        // The product is no item: no line at all.
        {"swordPolish", 3, true, ""},
        // Unknown ingredients are left out, and no line begins with a separator.
        {"bomb", 0, true, "Gem: 1 of 0, Pebble: 1 of 0"},
        {"stick", 1, true, "Herb: 1 of 1"},
        {"bell", 1, true, ""},
        {"club", 1, true, ""},
    };
    for (const auto& row : rows) {
        Owned<Party> party(new Party());
        for (s32 i = 0; i < row.herbsHeld; i++) {
            party->inventory()->addItem(item("herb"));
        }
        // With no shared party the held amounts read 0, as in "Herb: 2 of 0", where 2 is the
        // amount needed.
        Party::setSharedParty(row.withParty ? party.get() : nullptr);
        EXPECT_EQ(text(recipe(row.key)->ingredientsDescription()), row.line) << row.key;
        // Cleared before the row's party goes out of scope, so the shared pointer does not outlast
        // this row's hold on it.
        Party::setSharedParty(nullptr);
    }
}

TEST_F(CraftingRecipeTest, ARecipeIsDescribedByItsProduct) {
    EXPECT_EQ(text(recipe("potion")->description()), "Potion");
    CraftingRecipe* polish = recipe("swordPolish");
    // The qualified call bypasses any override, giving the base text that a recipe without a
    // product item falls back to.
    EXPECT_EQ(text(polish->description()), text(polish->KFObject::description()));
    EXPECT_EQ(recipe("potion")->item(), item("potion"));
    EXPECT_EQ(polish->item(), nullptr);
}

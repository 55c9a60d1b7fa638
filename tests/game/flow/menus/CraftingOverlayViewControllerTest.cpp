/*
 * Drives the crafting bench over a party made afresh for each test, and checks that a craft swaps
 * ingredients for a product while a refused one changes nothing. A test stocks the bag, presents a
 * bench, then chooses a recipe row or goes through the replicator's inventory list. Outcomes are
 * read from the bag, the top textbox, the recorded achievements and the game variable
 * "craftedItemCount". The shared party and that variable outlive a test, so the fixture sets them
 * up beforehand and puts the party back and clears the counter afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFNumber.h"
#include "game/menus/CraftingOverlayViewController.h"
#include "game/menus/InventoryViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "support/KeyboardTestSupport.h"
#include "support/MenuTestSupport.h"
#include "support/RulesTestSupport.h"
#include "ui/KULabel.h"

using overlaytest::text;

namespace {

// The bench with its achievements written down instead of reported.
class RecordingCrafting : public CraftingOverlayViewController {
public:
    using CraftingOverlayViewController::CraftingOverlayViewController;
    // The bench calls this through the base class, so the tests see each report with its name and
    // order.
    void reportAchievement(const KFString& name) override { achievements.push_back(text(name)); }
    // Belongs to one bench: every present() makes a new one, which starts with an empty list.
    std::vector<std::string> achievements;
};

// The game's party knowing "hiPotion" (three potions) and "emberTonic" (two antidotes and a
// potion), holding three potions.
class CraftingTest : public menutest::GameHostTest {
protected:
    void SetUp() override {
        GameHostTest::SetUp();
        mSavedParty = Party::sharedParty();
        if (mSavedParty) {
            // Replacing the shared party may drop its last reference, so one is held here until
            // TearDown has put it back.
            mSavedParty->retain();
        }
        Party* party = new Party();
        Party::setSharedParty(party);
        // The shared slot holds its own reference from here on, which keeps the local pointer
        // usable below.
        party->release();
        for (const char* key : {"hiPotion", "emberTonic"}) {
            // The order of adding is the order of the rows: hiPotion is row 0 and emberTonic row
            // 1.
            party->addKnownCraftingRecipe(CraftingLibrary::sharedLibrary()->recipeForKey(KFString(key)));
        }
        give("potion", 3);
        // Tests of refused crafts expect the variable to be absent, so a count left from before
        // has to go.
        GameVariables::sharedGameVariables()->removeVariableForKey(KFString("craftedItemCount"));
    }
    void TearDown() override {
        // The base is torn down while the test's party is still the shared one; only then is the
        // party exchanged.
        GameHostTest::TearDown();
        GameVariables::sharedGameVariables()->removeVariableForKey(KFString("craftedItemCount"));
        // Done even when there was no party before, so that the test's own party does not stay
        // behind.
        Party::setSharedParty(mSavedParty);
        if (mSavedParty) {
            mSavedParty->release();
        }
    }
    static Item* item(const char* key) { return ItemLibrary::sharedLibrary()->itemForKey(KFString(key)); }
    // A count of zero or less adds nothing. Callers use this to top up to a wanted number by
    // passing the difference from what is held.
    static void give(const char* key, int count) {
        for (int i = 0; i < count; i++) {
            Party::sharedParty()->inventory()->addItem(item(key));
        }
    }
    static s32 held(const char* key) { return Party::sharedParty()->inventory()->countOfItem(item(key)); }
    // The bag holding the most it can of the item, as a save may have it; the rest stays.
    static void fill(const char* key) {
        Inventory* bag = Party::sharedParty()->inventory();
        // Works on the bag's saved form: an entry with the full count is appended and the whole is
        // restored, which avoids adding pieces one by one.
        KFDictionary state = bag->stateDictionary();
        KFDictionary* entry = new KFDictionary();
        // The value comes first and the key second in these setters.
        entry->setStringForKey(KFString(key), "item");
        entry->setIntForKey(Inventory::kMaximumCount, "count");
        static_cast<KFArray*>(state.objectForKey("items"))->addObject(entry);
        entry->release();
        bag->restoreState(&state);
        // Checked because the bag may already hold some of the item, as it does with three potions
        // in the replicator case below.
        ASSERT_EQ(held(key), Inventory::kMaximumCount);
    }
    // The presentation keeps the bench alive after the release, so the pointer is good only until
    // the bench is dismissed. Sounds of the opening are cleared, leaving a test to hear just what
    // its own actions play.
    RecordingCrafting* present() {
        RecordingCrafting* bench = new RecordingCrafting(Party::sharedParty());
        mGame->presentViewController(bench, true);
        bench->release();
        stepFor(0.5f);
        mSounds.clear();
        return bench;
    }
    std::string nameColourOfRow(RecordingCrafting* bench, s32 row) {
        KUTableCell* cell = bench->listView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true);
        KULabel* label = dynamic_cast<KULabel*>(cell->viewWithObjectID("nameLabel"));
        // Red alone tells the two colours apart. Both 1.0 and 0.5 are exact as floats, so plain
        // equality works.
        return label->textColor().r == 1.0f ? "white" : label->textColor().r == 0.5f ? "grey" : "other";
    }

    Party* mSavedParty = nullptr;
};

} // namespace

TEST_F(CraftingTest, ACraftSwapsTheIngredientsForTheProductAndCounts) {
    RecordingCrafting* bench = present();
    EXPECT_EQ(nameColourOfRow(bench, 0), "white");
    EXPECT_EQ(nameColourOfRow(bench, 1), "grey") << "no antidotes";
    bench->chooseEntry(0);
    // The recipe takes all three potions, 3 - 3 = 0, and gives one hiPotion.
    EXPECT_EQ(held("potion"), 0);
    EXPECT_EQ(held("hiPotion"), 1);
    EXPECT_EQ(topTextbox(), "Hi-Potion crafted!");
    EXPECT_EQ(bench->achievements, std::vector<std::string>{"1craft"});
    KFObject* count = GameVariables::sharedGameVariables()->variableForKey(KFString("craftedItemCount"));
    ASSERT_TRUE(count);
    // The type is checked ahead of the static_cast below, which checks nothing itself.
    EXPECT_EQ(count->objectType(), u32(KFObjectTypeNumber));
    EXPECT_EQ(static_cast<KFNumber*>(count)->intValue(), 1);
    EXPECT_TRUE(isPresented(bench)) << "the bench stays for the next craft";
    EXPECT_TRUE(mSounds.played().empty());
}

// On the keyboard Down only moves the highlight; Return crafts what it is on.
TEST_F(CraftingTest, KeyboardMovesOverTheRecipesAndReturnCrafts) {
    keytest::KeyboardInHand keyboard;
    // Typed before the bench exists, so it moves nothing there; the first row is highlighted as
    // the bench opens.
    keytest::typeKey(SDLK_UP);
    RecordingCrafting* bench = present();
    KUTableView* list = bench->listView();
    EXPECT_TRUE(list->isCoordinateSelected(KUMakeTableCoordinate(0, 0)));
    keytest::typeKey(SDLK_DOWN);
    stepFor(0.2f);
    EXPECT_TRUE(list->isCoordinateSelected(KUMakeTableCoordinate(1, 0)));
    EXPECT_EQ(topTextbox(), "<none>") << "moving spends nothing";
    EXPECT_EQ(held("potion"), 3);
    // Back to row 0, since the row below lacks its antidotes and Return there would craft nothing.
    keytest::typeKey(SDLK_UP);
    stepFor(0.2f);
    keytest::typeKey(SDLK_RETURN);
    stepFor(0.2f);
    EXPECT_EQ(held("hiPotion"), 1);
    EXPECT_EQ(held("potion"), 0);
}

TEST_F(CraftingTest, MissingIngredientsCraftNothing) {
    RecordingCrafting* bench = present();
    bench->chooseEntry(1);
    EXPECT_EQ(topTextbox(), "Can't craft that!");
    // The recipe also wants a potion, which is there; it must not be spent when the antidotes are
    // missing.
    EXPECT_EQ(held("potion"), 3);
    EXPECT_EQ(held("emberTonic"), 0);
    EXPECT_TRUE(bench->achievements.empty());
    // Absent, not zero: a refused craft does not even create the counter.
    EXPECT_EQ(GameVariables::sharedGameVariables()->variableForKey(KFString("craftedItemCount")), nullptr);
}

// The craft raises the counter first and then reports every mark it has reached, the earlier ones
// again. 18 becomes 19 and reports "1craft" alone, 19 becomes 20 and adds "20crafts", 49 becomes
// 50 and reports all three.
TEST_F(CraftingTest, TheTwentiethCraftAddsItsOwnAchievement) {
    struct Case {
        int before;
        std::vector<std::string> reported;
    } cases[] = {{18, {"1craft"}}, {19, {"1craft", "20crafts"}}, {49, {"1craft", "20crafts", "50crafts"}}};
    for (const Case& row : cases) {
        KFNumber* count = new KFNumber(row.before);
        GameVariables::sharedGameVariables()->setVariableForKey(count, KFString("craftedItemCount"));
        count->release();
        // Each craft uses three potions. With the three from SetUp, every round starts at six and
        // ends at three.
        give("potion", 3);
        RecordingCrafting* bench = present();
        bench->chooseEntry(0);
        EXPECT_EQ(bench->achievements, row.reported) << row.before;
        mGame->dismissAllViewControllers(false);
    }
}

TEST_F(CraftingTest, TheReplicatorRowCopiesAnItemAndGoesWithTheLastReplicator) {
    give("crafting_replicator", 1);
    RecordingCrafting* bench = present();
    ASSERT_EQ(bench->extraItems().count(), 1u);
    EXPECT_EQ(text(bench->extraItems().objectAtIndex(0)->description()), "Use Replicator");
    bench->extraItemChosen(0);
    stepFor(0.5f);
    auto* inventory = dynamic_cast<InventoryViewController*>(bench->topChildViewController());
    ASSERT_TRUE(inventory);
    EXPECT_EQ(inventory->usableItemType(), -1);
    // False although the copy is made: canChooseItem does the work itself, so the counts below,
    // not its answer, tell success from refusal.
    EXPECT_FALSE(bench->canChooseItem(inventory, item("potion")));
    stepFor(0.5f);
    // Three potions and the copy make four, paid for with the one replicator.
    EXPECT_EQ(held("potion"), 4);
    EXPECT_EQ(held("crafting_replicator"), 0);
    EXPECT_EQ(bench->extraItems().count(), 0u);
    EXPECT_EQ(bench->achievements, std::vector<std::string>{"1craft"});
}

// A replicator spent on a replicator would give it back: it is refused and nothing changes.
TEST_F(CraftingTest, TheReplicatorDoesNotCopyItself) {
    for (int replicators : {1, 2}) {
        SCOPED_TRACE(replicators);
        // Tops up to the wanted number: 1 - 0 in the first round, and 2 - 1 in the second, as the
        // refusal left the first replicator in the bag.
        give("crafting_replicator", replicators - held("crafting_replicator"));
        RecordingCrafting* bench = present();
        bench->extraItemChosen(0);
        stepFor(0.5f);
        auto* inventory = dynamic_cast<InventoryViewController*>(bench->topChildViewController());
        ASSERT_TRUE(inventory);
        EXPECT_FALSE(bench->canChooseItem(inventory, item("crafting_replicator")));
        stepFor(0.5f);
        // The answer is false for a successful copy too, so the message is what shows the refusal.
        EXPECT_EQ(topTextbox(), "Can't craft that!");
        EXPECT_EQ(held("crafting_replicator"), replicators);
        EXPECT_EQ(bench->extraItems().count(), 1u);
        EXPECT_TRUE(bench->achievements.empty());
        EXPECT_EQ(GameVariables::sharedGameVariables()->variableForKey(KFString("craftedItemCount")), nullptr);
        mGame->dismissAllViewControllers(false);
    }
}

// A product the bag holds the most it can of would be lost: neither a recipe nor the replicator
// spends anything on it, the player is told, and nothing is counted.
TEST_F(CraftingTest, ABagFullOfTheProductRefusesTheCraftAndSpendsNothing) {
    const struct {
        const char* way;
        const char* product;
        int replicators;
        const char* message;
    } ways[] = {
        {"recipe", "hiPotion", 0, "No room in the bag for Hi-Potion!"},
        {"replicator", "potion", 1, "No room in the bag for Potion!"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        give("crafting_replicator", way.replicators - held("crafting_replicator"));
        fill(way.product);
        // Read after the filling: three in the recipe round, but the maximum in the replicator
        // round, where the potion is itself the product.
        s32 potions = held("potion");
        RecordingCrafting* bench = present();
        if (way.replicators) {
            bench->extraItemChosen(0);
            stepFor(0.5f);
            auto* inventory = dynamic_cast<InventoryViewController*>(bench->topChildViewController());
            ASSERT_TRUE(inventory);
            EXPECT_FALSE(bench->canChooseItem(inventory, item(way.product)));
        } else {
            // The colour speaks for the ingredients only; a full bag does not grey the row.
            EXPECT_EQ(nameColourOfRow(bench, 0), "white") << "the ingredients are there";
            bench->chooseEntry(0);
        }
        stepFor(0.5f);
        EXPECT_EQ(topTextbox(), way.message);
        EXPECT_EQ(held(way.product), Inventory::kMaximumCount);
        EXPECT_EQ(held("potion"), potions) << "no ingredient spent";
        EXPECT_EQ(held("crafting_replicator"), way.replicators);
        EXPECT_TRUE(bench->achievements.empty());
        EXPECT_EQ(GameVariables::sharedGameVariables()->variableForKey(KFString("craftedItemCount")), nullptr);
        mGame->dismissAllViewControllers(false);
        stepFor(0.5f);
    }
}

// The counter is a game variable: it goes into the save and comes back from it.
TEST_F(CraftingTest, TheCraftCounterSurvivesSavingAndLoading) {
    RecordingCrafting* bench = present();
    bench->chooseEntry(0);
    GameVariables* variables = GameVariables::sharedGameVariables();
    KFDictionary saved = variables->stateDictionary();
    // Removed between saving and restoring, so a value found afterwards can only have come from
    // the saved state.
    variables->removeVariableForKey(KFString("craftedItemCount"));
    variables->restoreState(&saved);
    KFObject* count = variables->variableForKey(KFString("craftedItemCount"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->objectType(), u32(KFObjectTypeNumber));
    EXPECT_EQ(static_cast<KFNumber*>(count)->intValue(), 1);
}

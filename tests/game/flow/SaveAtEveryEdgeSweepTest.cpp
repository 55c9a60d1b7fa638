// Every script function, called from the party's edges (no one marching and nothing held; the
// bag and the purse holding the most they may), followed by the game's next save, a restart
// and Continue: the save opens and holds what the game held. The functions are read from the
// registration table, so a new one is tried unlisted. A party a cut-scene left without anyone
// marching loads and plays until a script brings a member back. Every screen that changes the
// bag or the purse (the shop, the inn, the crafting bench, the menu's items and equipment),
// driven to its edge, leaves a save that holds what the screen left.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/save/SaveManager.h"
#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_Standard.h"
#include "foundation/KFData.h"
#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFPropertyList.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptFunctionLibrary.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/menus/CraftingOverlayViewController.h"
#include "game/menus/EquipmentViewController.h"
#include "game/menus/InnOverlayViewController.h"
#include "game/menus/InventoryViewController.h"
#include "game/menus/PriestOverlayViewController.h"
#include "game/menus/ShopOverlayViewController.h"
#include "game/menus/StatusOverlayViewController.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/Combatant.h"
#include "game/rules/CraftingRecipe.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "ui/KUAlertView.h"
#include "ui/KUButton.h"
#include "ui/KUTableView.h"
#include "ui/KUWindow.h"
#include "support/MenuTestSupport.h"
#include "support/StatusMenuTestSupport.h"

namespace {

using menutest::text;

std::string json(const KFObject& object) {
    KFData* bytes = jsonDataWithPropertyList(&object);
    std::string printed = bytes ? std::string(reinterpret_cast<const char*>(bytes->bytes()), bytes->length()) : "";
    if (bytes)
        bytes->release();
    return printed;
}

// What a party holds, in a form two parties can be compared by: the purse, each item's count,
// the marching order, the recipes and every member whole. (Steal rates are left out: the
// restore works them out from the prices again.)
std::string holdings(const Party& party) {
    std::string held = "gold " + std::to_string(party.gold()) + "\n";
    const KFArray& items = party.inventory()->items();
    for (u32 i = 0; i < items.count(); i++) {
        Item* item = static_cast<Item*>(items.objectAtIndex(i));
        held += text(item->key()) + " x" + std::to_string(party.inventory()->countOfItem(item)) + "\n";
    }
    held += "marching";
    for (u32 i = 0; i < party.activeCombatants().count(); i++)
        held += " " + text(static_cast<Combatant*>(party.activeCombatants().objectAtIndex(i))->identifier());
    held += "\nrecipes";
    for (u32 i = 0; i < party.knownCraftingRecipes().count(); i++)
        held += " " + text(static_cast<CraftingRecipe*>(party.knownCraftingRecipes().objectAtIndex(i))->key());
    KFArray keys = party.allCombatants().allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* key = keys.objectAtIndex(i);
        held += "\n" + text(key->description()) + " " +
                json(static_cast<Combatant*>(party.allCombatants().objectForKey(key))->stateDictionary());
    }
    return held;
}

// Where the party stands before each call.
struct Edge {
    const char* name;
    // Everyone out of the marching order, an empty bag and purse, no recipes.
    bool least;
};
const Edge kEdges[] = {{"no one marching, nothing held", true}, {"the most held", false}};

// The arguments every function is called with: none, a member, an item, the most and the least
// a count or amount may be, a saved value at the edge of a double.
const char* const kArguments[] = {
    "", "'Harlo'", "'Mira'", "'potion'", "'potion', 2147483647", "2147483647", "-2147483648", "'sweep.value', 1e308",
};

class SaveAtEveryEdgeSweepTest : public menutest::VillageMenuTest {
protected:
    const char* saveFixture() const override { return "game/flow/full-bag-village.json"; }
    void SetUp() override {
        menutest::VillageMenuTest::SetUp();
        if (HasFatalFailure())
            return;
        mStart = new KFDictionary(Party::sharedParty()->stateDictionary());
        mVillage = dictionaryWithPropertyListFile(KFString(menutest::fixture(saveFixture()).c_str()), false);
        ASSERT_NE(mVillage, nullptr);
    }
    void TearDown() override {
        if (mStart)
            mStart->release();
        if (mVillage)
            mVillage->release();
        menutest::VillageMenuTest::TearDown();
    }

    bool run(const std::string& code) {
        ScriptHandler handler(nullptr);
        return handler.runScript(KFString(code.c_str()), nullptr);
    }
    void settle() {
        mSecondScreen->controller->dismissAllViewControllers(false);
        mGame->dismissAllViewControllers(false);
        step(2);
        for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
            step();
    }
    void enter(const Edge& edge) {
        settle();
        // Back in the village when a call took the party elsewhere (a map change, a death).
        Map* map = mGame->mapActors()->map();
        if (!map || !map->isLoaded() || text(map->path()).find("DerwentVillage.ktilemap") == std::string::npos ||
            !mGame->mapActors()->playerActor()) {
            mGame->saveKeeper()->loadSaveData(mVillage, nullptr);
            settle();
        }
        Party* party = Party::sharedParty();
        party->restoreState(mStart);
        if (edge.least) {
            ASSERT_TRUE(run("for _, id in ipairs(activeCombatantIDs()) do removeCombatant(id) end"));
            ASSERT_EQ(party->activeCombatants().count(), 0u);
            party->inventory()->removeAllItems();
            party->setGold(0);
            while (party->knownCraftingRecipes().count() > 0)
                party->removeKnownCraftingRecipe(
                    static_cast<CraftingRecipe*>(party->knownCraftingRecipes().objectAtIndex(0)));
        } else {
            KFDictionary bag;
            KFArray* entries = new KFArray();
            KFDictionary* entry = new KFDictionary();
            entry->setStringForKey(KFString("potion"), "item");
            entry->setIntForKey(Inventory::kMaximumCount, "count");
            entries->addObject(entry);
            entry->release();
            bag.setObjectForKey(entries, "items");
            entries->release();
            party->inventory()->restoreState(&bag);
            party->setGold(Party::kMaximumGold);
        }
    }
    // The game's next save, read back after a restart as Continue reads it: "" when it opens
    // and holds what the game held; null means nothing was written (the older save stands).
    std::string nextSaveAfterARestart(bool* written) {
        KFData* bytes = mGame->saveKeeper()->updatedSaveData(0, nullptr, KFString(""));
        *written = bytes != nullptr;
        if (!bytes)
            return "";
        KFDictionary* read = dictionaryWithPropertyListData(bytes);
        bytes->release();
        return readBack(read);
    }
    // A save read (and released) as Continue reads it after a restart: "" when it opens and
    // holds what the game holds (its party alone for a save taken while the clock ran on).
    std::string readBack(KFDictionary* read, bool variablesToo = true) {
        if (!read)
            return "<unreadable>";
        std::string outcome;
        GameSaveData data(read);
        if (data.isDamaged()) {
            outcome = "refused at " + text(data.damagedPart());
        } else {
            menutest::Owned<Party> again(new Party());
            again->restoreState(data.party());
            std::string live = holdings(*Party::sharedParty());
            std::string back = holdings(*again.get());
            if (back != live)
                outcome = "party read back as\n" + back + "\nwhere the game held\n" + live;
            KFDictionary variables = GameVariables::sharedGameVariables()->stateDictionary();
            if (variablesToo && outcome.empty() && json(*data.gameVariables()) != json(variables))
                outcome = "variables read back as " + json(*data.gameVariables());
        }
        read->release();
        return outcome;
    }

    KFDictionary* mStart = nullptr;
    KFDictionary* mVillage = nullptr;
};

Item* item(const char* key) {
    return ItemLibrary::sharedLibrary()->itemForKey(KFString(key));
}

// What a screen left: the bag (each item's count, in the bag's order), the purse, the leader's
// weapon and hit points.
std::string whatTheScreenLeft() {
    Party* party = Party::sharedParty();
    std::string left = "bag";
    const KFArray& items = party->inventory()->items();
    for (u32 i = 0; i < items.count(); i++) {
        Item* held = static_cast<Item*>(items.objectAtIndex(i));
        left += " " + text(held->key()) + " x" + std::to_string(party->inventory()->countOfItem(held));
    }
    left += "; gold " + std::to_string(party->gold());
    Combatant* leader = static_cast<Combatant*>(party->activeCombatants().objectAtIndex(0));
    left += "; wields " + (leader->weapon() ? text(leader->weapon()->key()) : std::string("nothing"));
    left += "; hp " + std::to_string(leader->hitPoints()) + "/" + std::to_string(leader->maximumHitPoints());
    return left;
}

// A screen's action at the bag's or the purse's edge: the bag and purse it starts from (the
// leader wielding the stick, wounded), what the player does there, and what it leaves.
struct ScreenAction {
    const char* name;
    std::string bag;
    u32 gold;
    std::function<void()> act;
    std::string left;
    // The screen writes the first slot itself: that file is read back too.
    bool recordsTheFirstSlot = false;
};

// The same village, its screens opened and played as the player does.
class ScreenEdgeSweepTest : public SaveAtEveryEdgeSweepTest {
protected:
    void start(const ScreenAction& action) {
        settle();
        Party* party = Party::sharedParty();
        party->restoreState(mStart);
        std::string bag = std::string("{\"items\": [") + action.bag + "]}";
        KFData bytes(bag.data(), u32(bag.size()));
        KFDictionary* state = dictionaryWithPropertyListData(&bytes);
        ASSERT_NE(state, nullptr) << bag;
        party->inventory()->restoreState(state);
        state->release();
        party->setGold(action.gold);
        while (party->knownCraftingRecipes().count() > 0)
            party->removeKnownCraftingRecipe(
                static_cast<CraftingRecipe*>(party->knownCraftingRecipes().objectAtIndex(0)));
        member(0)->setWeapon(item("stick"));
        member(0)->setHitPoints(1);
    }
    void tap(KUViewController* screen, const char* objectID) {
        KUView* button = screen ? screen->view()->viewWithObjectID(objectID) : nullptr;
        ASSERT_NE(button, nullptr) << objectID;
        screen->performAction(button, KUControlEventPerformAction);
        step(30);
    }
    // The village shop, the item chosen in its buy (or sell) list and the panel's button tapped.
    void trade(bool sell, const char* key) {
        ASSERT_TRUE(run("showShop('potion', 'sword')"));
        step(30);
        ShopOverlayViewController* shop = top<ShopOverlayViewController>();
        ASSERT_NE(shop, nullptr);
        shop->itemChosen(sell ? shop->sellTable() : shop->buyTable(), item(key));
        step(30);
        tap(shop, sell ? "sellButton" : "purchaseButton");
    }
    void stayAtTheInn(s32 price) {
        ASSERT_TRUE(run("showInn(" + std::to_string(price) + ")"));
        step(30);
        InnOverlayViewController* inn = top<InnOverlayViewController>();
        ASSERT_NE(inn, nullptr);
        tap(inn, "stayButton");
    }
    void craftTheFirstRecipe(const char* recipe) {
        Party::sharedParty()->addKnownCraftingRecipe(CraftingLibrary::sharedLibrary()->recipeForKey(KFString(recipe)));
        CraftingOverlayViewController* bench = new CraftingOverlayViewController(Party::sharedParty());
        mGame->presentViewController(bench, true);
        bench->release();
        step(30);
        bench->chooseEntry(0);
        step(30);
    }
    // The menu's items page, the item chosen and the leader picked as its target.
    void useOnTheLeader(const char* key) {
        ASSERT_NE(openMenu(), nullptr);
        pressButton("itemsButton");
        step(30);
        auto* page = dynamic_cast<InventoryViewController*>(menu()->topChildViewController());
        ASSERT_NE(page, nullptr);
        page->itemChosen(page->itemTable(), item(key));
        step(30);
        auto* selector = dynamic_cast<CombatantSelectorViewController*>(page->topChildViewController());
        ASSERT_NE(selector, nullptr);
        const KFArray& shown = selector->shownCombatants();
        u32 row = shown.indexOfObject(member(0));
        ASSERT_NE(row, 0x7fffffffu);
        KUTableCell* cell = selector->combatantTableView()->cellAtCoordinate(KUMakeTableCoordinate(s32(row), 0), true);
        ASSERT_NE(cell, nullptr);
        selector->performAction(cell, KUControlEventPerformAction);
        step(30);
    }
    // The priest's record, into the first slot, the slot screen's question answered yes.
    void recordAtThePriest() {
        ASSERT_TRUE(run("showPriest()"));
        step(30);
        tap(top<PriestOverlayViewController>(), "recordButton");
        auto* manager = dynamic_cast<SaveManager_Standard*>(SaveManager::sharedManager());
        ASSERT_TRUE(manager && manager->viewController());
        KUTableView* slots = manager->viewController()->slotTableView();
        slots->layoutIfNeeded();
        KUTableCell* cell = slots->cellAtCoordinate(KUMakeTableCoordinate(0, 0), true);
        ASSERT_NE(cell, nullptr);
        manager->viewController()->performAction(cell, KUControlEventPerformAction);
        step(40);
        KUAlertView* alert = mWindow->alertView();
        ASSERT_NE(alert, nullptr);
        alert->buttonAtIndex(1)->sendActionsForControlEvents(KUControlEventPerformAction);
        step(200);
        SaveManager::finishSharedManagerSaves();
    }
    // The menu's equipment page, the leader's weapon list open: the piece chosen, or (null)
    // the worn one taken off.
    void changeTheLeadersWeapon(const char* key) {
        ASSERT_NE(openMenu(), nullptr);
        pressButton("equipmentButton");
        step(30);
        auto* page = dynamic_cast<EquipmentViewController*>(menu()->topChildViewController());
        ASSERT_NE(page, nullptr);
        tap(page, "weaponButton");
        auto* list = dynamic_cast<InventoryViewController*>(page->topChildViewController());
        ASSERT_NE(list, nullptr);
        if (key)
            list->itemChosen(list->itemTable(), item(key));
        else
            list->unequipItems(list->itemTable());
        step(30);
    }
};

} // namespace

TEST_F(SaveAtEveryEdgeSweepTest, EveryScriptFunctionAtThePartysEdgesLeavesASaveThatContinueOpensWhole) {
    u32 count = 0;
    const ScriptFunctionLibrary::Entry* entries = ScriptFunctionLibrary::entries(&count);
    ASSERT_GT(count, 100u);
    u32 saves = 0;
    u32 tries = 0;
    for (const Edge& edge : kEdges) {
        for (u32 i = 0; i < count; i++) {
            if (!entries[i].function)
                continue;
            for (const char* arguments : kArguments) {
                std::string call = std::string("pcall(") + entries[i].name + (*arguments ? ", " : "") + arguments + ")";
                SCOPED_TRACE(std::string(edge.name) + ": " + call);
                enter(edge);
                if (HasFatalFailure())
                    return;
                run(call);
                // The save is taken once a map change the call asked for has happened.
                step(2);
                for (int frame = 0; frame < 600 && mGame->transitions()->transition(); frame++)
                    step();
                bool written = false;
                EXPECT_EQ(nextSaveAfterARestart(&written), "");
                saves += written ? 1 : 0;
                tries++;
            }
        }
    }
    // Only a call that leaves the game between maps (a death's fade, a map change) writes no
    // save at once; nearly every call is followed by one.
    EXPECT_GT(saves, tries * 9 / 10);
}

// A cut-scene takes the last member out of the marching order before it brings the next in,
// and the game is saved meanwhile: the save opens, the party walks with everyone in reserve,
// and the member the script adds leads again.
TEST_F(SaveAtEveryEdgeSweepTest, AGameSavedWithNoOneMarchingOpensAndTakesTheNextMemberAScriptAdds) {
    ASSERT_TRUE(run("for _, id in ipairs(activeCombatantIDs()) do removeCombatant(id) end"));
    KFData* bytes = mGame->saveKeeper()->updatedSaveData(0, nullptr, KFString(""));
    ASSERT_NE(bytes, nullptr);
    KFDictionary* save = dictionaryWithPropertyListData(bytes);
    bytes->release();
    ASSERT_NE(save, nullptr);
    ASSERT_FALSE(GameSaveData(save).isDamaged()) << text(GameSaveData(save).damagedPart());

    // A restart: a new party and a new game from the save.
    Party* fresh = new Party();
    Party::setSharedParty(fresh);
    fresh->release();
    mGame->saveKeeper()->loadSaveData(save, nullptr);
    save->release();
    for (int i = 0; i < 600 && mGame->transitions()->transition(); i++)
        step();
    Party* party = Party::sharedParty();
    EXPECT_EQ(party->activeCombatants().count(), 0u);
    EXPECT_EQ(party->reserveCombatants().count(), 2u);
    Actor* player = mGame->mapActors()->playerActor();
    ASSERT_NE(player, nullptr);
    KFVector3 from = player->location();
    makeFirstResponder(mSecondScreen->pad);
    u32 left = keyForAction("left", true, false);
    handleKeyDown(left, 0, 0);
    step(40);
    handleKeyUp(left, 0);
    step(20);
    EXPECT_NE(mGame->mapActors()->playerActor()->location().x, from.x) << "the player walks";
    EXPECT_EQ(menu(), nullptr);

    ASSERT_TRUE(run("addCombatant('Mira')"));
    ASSERT_EQ(party->activeCombatants().count(), 1u);
    EXPECT_EQ(text(static_cast<Combatant*>(party->activeCombatants().objectAtIndex(0))->identifier()), "Mira");
    bool written = false;
    EXPECT_EQ(nextSaveAfterARestart(&written), "");
    EXPECT_TRUE(written);
}

// Each screen that changes the bag or the purse, at the edge (the bag full, the purse emptied,
// the last of an item gone), then the game's next save, a restart and Continue: the save opens
// and holds what the screen left.
TEST_F(ScreenEdgeSweepTest, EveryScreenAtTheBagsAndPursesEdgesLeavesASaveThatContinueOpensWhole) {
    const std::string most = std::to_string(Inventory::kMaximumCount);
    const std::string fullOfPotions =
        "{\"item\": \"potion\", \"count\": " + std::to_string(Inventory::kMaximumCount - 1) + "}";
    const std::string fullOfSticks = "{\"item\": \"stick\", \"count\": " + most + "}";
    const std::string mostGold = std::to_string(Party::kMaximumGold);
    const ScreenAction actions[] = {
        {"the shop: the potion that fills the bag", fullOfPotions, 100, [&] { trade(false, "potion"); },
         ("bag potion x" + most + "; gold 80; wields stick; hp 1/52")},
        {"the shop: a potion for the last gold", "", 20, [&] { trade(false, "potion"); },
         "bag potion x1; gold 0; wields stick; hp 1/52"},
        {"the shop: a potion for one gold too few", "", 19, [&] { trade(false, "potion"); },
         "bag; gold 19; wields stick; hp 1/52"},
        {"the shop: the last item sold", "{\"item\": \"sword\", \"count\": 1}", 0, [&] { trade(true, "sword"); },
         "bag; gold 30; wields stick; hp 1/52"},
        {"the shop: a sale into a full purse", "{\"item\": \"sword\", \"count\": 1}", Party::kMaximumGold,
         [&] { trade(true, "sword"); }, ("bag sword x1; gold " + mostGold + "; wields stick; hp 1/52")},
        {"the inn: a stay for exactly the price", "", 50, [&] { stayAtTheInn(50); },
         "bag; gold 0; wields stick; hp 52/52"},
        {"the inn: a stay for one gold too few", "", 49, [&] { stayAtTheInn(50); },
         "bag; gold 49; wields stick; hp 1/52"},
        {"the bench: a craft with the last three potions", "{\"item\": \"potion\", \"count\": 3}", 0,
         [&] { craftTheFirstRecipe("hiPotion"); }, "bag hiPotion x1; gold 0; wields stick; hp 1/52"},
        {"the priest: a record with nothing held", "", 0, [&] { recordAtThePriest(); },
         "bag; gold 0; wields stick; hp 1/52", true},
        {"the menu: the last potion used", "{\"item\": \"potion\", \"count\": 1}", 0, [&] {
             // A hit point short, so that the potion's healing, whatever it rolls, fills it.
             member(0)->setHitPoints(51);
             useOnTheLeader("potion");
         },
         "bag; gold 0; wields stick; hp 52/52"},
        {"the menu: the last sword put on", "{\"item\": \"sword\", \"count\": 1}", 0,
         [&] { changeTheLeadersWeapon("sword"); }, "bag stick x1; gold 0; wields sword; hp 1/52"},
        {"the menu: the weapon taken off into an empty bag", "", 0, [&] { changeTheLeadersWeapon(nullptr); },
         "bag stick x1; gold 0; wields nothing; hp 1/52"},
        {"the menu: the weapon taken off into a bag full of it", fullOfSticks, 0,
         [&] { changeTheLeadersWeapon(nullptr); }, ("bag stick x" + most + "; gold 0; wields stick; hp 1/52")},
    };
    for (const ScreenAction& action : actions) {
        SCOPED_TRACE(action.name);
        start(action);
        if (HasFatalFailure())
            return;
        action.act();
        EXPECT_EQ(whatTheScreenLeft(), action.left);
        bool written = false;
        EXPECT_EQ(nextSaveAfterARestart(&written), "");
        EXPECT_TRUE(written);
        if (action.recordsTheFirstSlot) {
            KFString slot = SaveManager::pathForFileName(SaveManager::fileNameForSlot(1));
            EXPECT_EQ(readBack(dictionaryWithPropertyListFile(slot, false), false), "") << "the slot the screen wrote";
            for (s32 written : {1, -1})
                remove(text(SaveManager::pathForFileName(SaveManager::fileNameForSlot(written))).c_str());
        }
    }
}

// The village's crafting corner and the hero's first spells and items as a player meets them:
// chapter 1 started from its starting save over the shipped resources, the player walking the
// village and talking with the pad's keys, lists and the crafting bench answered with the keys
// of a connected controller, and a fight in the cavern on the real battle screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "foundation/KFTimer.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/menus/CraftingOverlayViewController.h"
#include "game/menus/InventoryViewController.h"
#include "game/menus/InventoryViewControllerDelegate.h"
#include "game/menus/ItemTableController.h"
#include "game/menus/ListOverlayViewController.h"
#include "game/menus/SpellCell.h"
#include "game/menus/SpellListViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCastCommand.h"
#include "game/rules/BattleUseCommand.h"
#include "game/menus/BattleTargetSelection.h"
#include "game/menus/BattleCommandMenu.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Combatant.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "game/rules/Spell.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "GameViewControllerTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/MenuTestSupport.h"
#include "support/OverlayTestSupport.h"
#include "support/ScriptTestSupport.h"
#include "ui/KUControl.h"
#include "ui/KULabel.h"

using overlaytest::text;

namespace {

// Passed for x, y and z together in open(), it gives openMap no tile of its own, so the entrance
// name decides where the player stands.
const float kNone = MapTransitionsHost::kNoLocation;
// SetUp and TearDown walk this list by index alongside mSettingsWereSet, so entry i here must
// match entry i there.
const char* const kSettings[] = {"visibleMonstersEnabled", "16BitEnabled"};

// The tiles the corner's objects stand on (resources/game/DerwentVillage.ktilemap); the player faces
// each from the row below.
struct Spot {
    // Column and row in tiles. The row number grows towards the south, so the tile below an object
    // at y is y + 1.
    float x;
    float y;
};
const Spot kBench = {5, 1};
const Spot kChest = {8, 1};
const Spot kWren = {11, 1};
// The top of the main street.
const Spot kStreetTop = {13, 2};

Item* item(const char* key) {
    return ItemLibrary::sharedLibrary()->itemForKey(KFString(key));
}

// Asks the shared party anew on each call, so the count is of the bag as it stands now and not as
// it was when the test began.
s32 held(const char* key) {
    return Party::sharedParty()->inventory()->countOfItem(item(key));
}

void give(const char* key, int count = 1) {
    for (int i = 0; i < count; i++)
        Party::sharedParty()->inventory()->addItem(item(key));
}

// Stands in for the screen that owns the inventory. It writes the calls down and does nothing with
// the item, so the bag does not change through it and a test that wants the effect must use the
// item itself.
class RecordingInventoryDelegate : public InventoryViewControllerDelegate {
public:
    void itemEquipped(InventoryViewController*, Item*, Combatant*) override { calls.push_back("equipped"); }
    // The target's name is read without a check, so this expects a combatant with the item. The
    // healing mist used on the hero is logged as "used:healingMist:Harlo".
    void itemUsed(InventoryViewController*, Item* used, Combatant* target) override {
        calls.push_back("used:" + text(used->key()) + ":" + text(target->name()));
    }
    void inventoryDismissed(InventoryViewController*) override { calls.push_back("dismissed"); }
    std::vector<std::string> calls;
};

// Logs what the spell list tells its owner. No spell is cast from here.
class RecordingSpellDelegate : public SpellListViewControllerDelegate {
public:
    // Left out of the log, so moving through the list cannot upset a comparison with the whole of
    // calls.
    void spellHighlighted(SpellListViewController*, Spell*) override {}
    // A spell may come without a target, which is logged as "none": heal1 chosen in the field
    // gives "chosen:heal1:none".
    void spellChosen(SpellListViewController*, Spell* spell, Combatant* target) override {
        calls.push_back("chosen:" + text(spell->key()) + ":" + (target ? text(target->name()) : "none"));
    }
    void spellListDismissed(SpellListViewController*) override { calls.push_back("dismissed"); }
    std::vector<std::string> calls;
};

// Runs a whole game per test. Overlays have two hosts, the game for text boxes and the second
// screen's controller for menus, and top() looks at both. Nothing moves by itself: a key press or
// a script shows its result after step() has run enough frames. The party, the variables and the
// settings are shared by the process, so TearDown puts them back in order.
class VillageCraftingContentTest : public overlaytest::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // The shipped resources before every fixture folder.
        mSearchPath = new maptest::ScopedSearchPath(std::string(KVX_SOURCE_DIR) + "/resources", true);
        // The game started below works with a shared party of its own. The reference taken here
        // keeps the earlier one alive until TearDown hands it back.
        mSavedParty = Party::sharedParty();
        if (mSavedParty)
            mSavedParty->retain();
        // The cavern's monsters walk the map, to be touched; the map is drawn in 16-bit graphics.
        KFSettings* settings = KFSettings::sharedSettings();
        for (const char* key : kSettings) {
            // Remembers whether the key existed before it is written, since afterwards that can no
            // longer be told.
            mSettingsWereSet.push_back(settings->objectForKey(KFString(key)) != nullptr);
            settings->setBoolForKey(true, KFString(key));
        }
        // Comes last because it reads the starting save and the village through the search path
        // set up above.
        startGame();
    }
    // Works from the outside in: overlays, timers, transition and map first, while the game still
    // exists, then the window and the second screen, and the process-wide state after them.
    void TearDown() override {
        mSecondScreen->controller->dismissAllViewControllers(false);
        mGame->dismissAllViewControllers(false);
        BattleViewController::sharedController()->dismissAllViewControllers(false);
        // Four rounds of five seconds let pending timers run out while the objects they call are
        // still there. A timer started by another one gets a later round.
        for (int i = 0; i < 4; i++)
            KFTimer::updateTimers(5.0f);
        // The transition and the map are taken away before closeWindow(). startGame gave up its
        // own reference to the game, so mGame must not be used once the window has gone.
        mGame->transitions()->setTransition(nullptr);
        mGame->opening()->openMap(nullptr);
        closeWindow();
        GameViewController::setSharedController(nullptr);
        delete mSecondScreen;
        // Leaves the variables as startGame expects to find them, empty and with the story
        // "Harlo1", for whatever test runs next in the process.
        GameVariables::sharedGameVariables()->removeAllVariables();
        GameVariables::sharedGameVariables()->setStory(KFString("Harlo1"));
        for (size_t i = 0; i < mSettingsWereSet.size(); i++) {
            // Removes just the keys that SetUp added. A key that was there before stays.
            if (!mSettingsWereSet[i])
                KFSettings::sharedSettings()->removeObjectForKey(KFString(kSettings[i]));
        }
        // The saved party is handed back before the reference from SetUp is given up, so it is
        // certainly alive at the handover.
        Party::setSharedParty(mSavedParty);
        if (mSavedParty)
            mSavedParty->release();
        delete mSearchPath;
        OverlayTest::TearDown();
    }

    // Chapter 1's starting save (without its opening text), shown in the window, in the
    // village at its "default" entrance.
    void startGame() {
        // Variables left by an earlier test would change what the scripts do, so they go before
        // the save is loaded.
        GameVariables::sharedGameVariables()->removeAllVariables();
        GameVariables::sharedGameVariables()->setStory(KFString("Harlo1"));
        KFString path = KFEnvironment::sharedEnvironment()->pathForResource(KFString("DefaultSaves.plist"));
        KFDictionary* saves = dictionaryWithPropertyListFile(path, false);
        ASSERT_TRUE(saves);
        // The entry belongs to saves, which is released on the next line, and it is about to be
        // edited. The deep copy has its own life and ends with the release after loadSaveData.
        KFDictionary* save = static_cast<KFDictionary*>(saves->objectForKey("Harlo1"))->deepCopy();
        saves->release();
        save->removeObjectForKey("introText");
        mSecondScreen = new gametest::RecordingSecondScreen();
        mGame = new GameViewController(KFString("Game"), save, true, false);
        mSecondScreen->controller->game = mGame;
        openWindow(mGame);
        // The window now keeps the game alive, and mGame stays behind as a plain pointer without a
        // reference.
        mGame->release();
        // Overlays go to the second screen's controller, which lies over the game.
        mWindow->addSubview(mSecondScreen->controller->view());
        mSecondScreen->controller->view()->setBackgroundColor(0, 0, 0, 0);
        // Its stand-in mini map (the first subview) would cover the map in the frames.
        static_cast<KUView*>(mSecondScreen->controller->view()->subviews().objectAtIndex(0))->setHidden(true);
        mGame->setPresentationView(mGame->view());
        mGame->saveKeeper()->loadSaveData(save, nullptr);
        save->release();
        // The villager's stroll of the first visit has been seen.
        KFNumber* seen = new KFNumber(true);
        // Set between loading the save and opening the map, so the variable is in place when the
        // village starts.
        GameVariables::sharedGameVariables()->setVariableForKey(seen, KFString("village.strollSeen"));
        seen->release();
        mGame->viewWillAppear(false);
        open("DerwentVillage.ktilemap");
    }
    // Opening a map plays a transition over many frames. The loop steps until it has ended, with a
    // cap of 900 frames, fifteen seconds at 60 frames a second, and the check after it fails if
    // the transition is still running then.
    void open(const char* file) {
        Map* map = new Map(KFString(file));
        mGame->opening()->openMap(map, KFString("default"), KFMakeVector3(kNone, kNone, kNone));
        map->release();
        for (int i = 0; i < 900 && mGame->transitions()->transition(); i++)
            step();
        ASSERT_EQ(mGame->transitions()->transition(), nullptr);
    }
    // Frames of the game's main loop: the timers, the window, the second screen's controller
    // over it and the battles.
    void step(int frames = 1) {
        // The timers go first, so what they trigger is seen by the views and battles in the same
        // frame, and drawing goes last to show the result.
        for (int i = 0; i < frames; i++) {
            KFTimer::updateTimers(overlaytest::kStep);
            mWindow->update(overlaytest::kStep);
            mSecondScreen->controller->update(overlaytest::kStep);
            // The reference keeps the array alive while the battles in it are updated, and the
            // count is read again on each round.
            KFRef<KFArray> battles = Battle::allBattles();
            for (u32 b = 0; b < battles->count(); b++)
                static_cast<Battle*>(battles->objectAtIndex(b))->update(overlaytest::kStep);
            drawFrame();
        }
    }
    // Adding a half rounds to the nearest frame instead of cutting off: 0.5 seconds gives 30.5, so
    // 30 frames, and 0.6 seconds gives 36.
    void stepFor(float seconds) { step(int(seconds * 60.0f + 0.5f)); }
    Actor* player() const { return mGame->mapActors()->playerActor(); }
    // The player is skipped, so a hit means that something else stands there. Tiles are whole
    // numbers, which makes the exact comparison work. Null means that no other actor is on the
    // tile.
    Actor* actorOn(Spot tile) const {
        const KFArray& actors = mGame->mapActors()->actors();
        for (u32 i = 0; i < actors.count(); i++) {
            Actor* actor = static_cast<Actor*>(actors.objectAtIndex(i));
            if (actor != player() && actor->location().x == tile.x && actor->location().y == tile.y)
                return actor;
        }
        return nullptr;
    }
    // The direction's key held on the pad until the player stands on the tile (or gives up).
    void walkTo(const char* action, Spot tile) {
        // Keys go to the first responder. After a menu or a box that may be something else, so the
        // pad is made the responder again.
        makeFirstResponder(mSecondScreen->pad);
        u32 key = keyForAction(action, true, false);
        handleKeyDown(key, 0, 0);
        // The limit is 600 frames, ten seconds. Running into it is not a failure here: pushing
        // against the bench uses up the whole limit, and the caller checks where the player ended.
        for (int i = 0; i < 600 && !(player()->location().x == tile.x && player()->location().y == tile.y); i++)
            step();
        handleKeyUp(key, 0);
        // Half a second with the key up lets a step under way come to rest before the position is
        // read.
        step(30);
    }
    // The player put on the tile below the object, facing it, presses "positive" on the pad.
    void talkTo(Spot tile) {
        // Places the player directly, so a conversation does not depend on the way there being
        // free. Direction (0, -1) looks north, at the object one row up.
        player()->setLocation(tile.x, tile.y + 1, 0);
        player()->setDirection(0, -1, 0);
        makeFirstResponder(mSecondScreen->pad);
        press("positive");
        // Gives the script time to open its box or list, so callers can look for it straight after
        // this returns.
        stepFor(0.5f);
    }
    // The overlay on top when it is a T: the game's own (text boxes) or the second screen's
    // (the menus scripts open).
    template <class T> T* top() const {
        // The game is asked first, so a text box wins over a menu. Just the topmost child of each
        // host counts: a T with another overlay above it is not found. With T as KUViewController
        // the cast fits whatever overlay there is, so null then means that none is open.
        KUViewController* hosts[] = {mGame, mSecondScreen->controller};
        for (KUViewController* host : hosts) {
            if (T* overlay = dynamic_cast<T*>(host->topChildViewController()))
                return overlay;
        }
        return nullptr;
    }
    // The text of the box on top, then the box closed as the player closes it, pressing
    // "positive" wherever the keys go (the whole text first, then away). "<none>" without one.
    std::string readBox() {
        TextboxOverlayViewController* box = top<TextboxOverlayViewController>();
        if (!box)
            return "<none>";
        // Taken before the first press, since the box may be gone after it.
        std::string shown = text(box->currentText());
        // Compares with the same box, so a second one that follows at once is left open for the
        // next call. Twenty presses are the limit, and the check below reports a box that stays.
        for (int i = 0; i < 20 && top<TextboxOverlayViewController>() == box; i++) {
            press("positive");
            stepFor(0.5f);
        }
        EXPECT_NE(top<TextboxOverlayViewController>(), box) << "the box closes";
        return shown;
    }
    double craftedCount() const {
        // The variable does not exist until something has been crafted, and a missing one counts
        // as zero.
        KFObject* count = GameVariables::sharedGameVariables()->variableForKey(KFString("craftedItemCount"));
        return count ? count->doubleValue() : 0.0;
    }
    // The first active member, which is Harlo in the starting save. The party must have at least
    // one.
    Combatant* hero() const { return static_cast<Combatant*>(Party::sharedParty()->activeCombatants().objectAtIndex(0)); }

    // Held by pointer, so that TearDown decides when the path goes: after the game and before the
    // base fixture.
    maptest::ScopedSearchPath* mSearchPath = nullptr;
    Party* mSavedParty = nullptr;
    std::vector<bool> mSettingsWereSet;
    GameViewController* mGame = nullptr;
    // Owned by the fixture and deleted in TearDown after the window has closed.
    gametest::RecordingSecondScreen* mSecondScreen = nullptr;
    // Collects errors reported while the game runs. The tests end by expecting none, which catches
    // a script that fails without any visible sign.
    RecordingErrorSink mSink;
};

} // namespace

TEST_F(VillageCraftingContentTest, TheCornerIsAWalkWestFromTheTopOfTheMainStreet) {
    ASSERT_TRUE(player());
    // An object missing from its tile is named by its coordinates in the failure.
    for (Spot tile : {kBench, kChest, kWren})
        EXPECT_TRUE(actorOn(tile)) << tile.x << "," << tile.y;
    // From (13, 2) the way leads eight tiles west along row 2 to (5, 2), just below the row of the
    // bench, the chest and Wren.
    player()->setLocation(kStreetTop.x, kStreetTop.y, 0);
    walkTo("left", {kBench.x, kBench.y + 1});
    EXPECT_EQ(player()->location().x, kBench.x) << "nothing stands in the way along the row";
    EXPECT_EQ(player()->location().y, kBench.y + 1);
    drawFrame();
    writeFrame("village_crafting_corner");
    // Pushing north: the bench does not give way.
    walkTo("up", kBench);
    // The key was held towards row 1 until walkTo gave up, and the player is still in row 2.
    EXPECT_EQ(player()->location().y, kBench.y + 1);
    talkTo(kBench);
    EXPECT_EQ(readBox(), "Notes on the bench show how to make Hi-Potion and Ember Tonic.");
    // The script goes on when the notes are closed, so the bench needs some frames before it is on
    // top.
    stepFor(0.5f);
    EXPECT_TRUE(top<CraftingOverlayViewController>());
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

// The starting potions came with the save and taught nothing; items picked up later teach
// the recipes they belong to, so the bench has nothing left to teach.
TEST_F(VillageCraftingContentTest, TheBenchTeachesItsTwoRecipesOnceAndCraftsWhatTheBagHolds) {
    menutest::ScopedController pad;
    // The save brings potions along. An empty bag makes the first try fail and the counts below
    // exact.
    Party::sharedParty()->inventory()->removeAllItems();
    talkTo(kBench);
    EXPECT_EQ(readBox(), "Notes on the bench show how to make Hi-Potion and Ember Tonic.");
    stepFor(0.5f);
    CraftingOverlayViewController* bench = top<CraftingOverlayViewController>();
    ASSERT_TRUE(bench) << "the bench opens once its notes are read";
    // The recipes are counted apart from the extra rows, which a replicator would add.
    EXPECT_EQ(bench->entries().count(), 2u);
    EXPECT_EQ(bench->extraItems().count(), 0u) << "no replicator yet";
    EXPECT_EQ(bench->selectedEntryIndex(), 0);
    press("positive");
    stepFor(0.5f);
    EXPECT_EQ(readBox(), "Can't craft that!") << "an empty bag";
    EXPECT_EQ(craftedCount(), 0.0);
    // Leaves the bench, and the check for any overlay shows that neither the bench nor a box is
    // left behind.
    press("negative");
    stepFor(0.5f);
    EXPECT_EQ(top<KUViewController>(), nullptr);

    // Back with four potions and two antidotes: no notes, the bench opens at once.
    give("potion", 4);
    // With four potions and two antidotes both recipes work once: Hi-Potion takes three potions
    // and leaves one, then the tonic takes that one and both antidotes.
    give("antidote", 2);
    talkTo(kBench);
    // Looked up without readBox() before it. A notes box here would leave the bench unopened and
    // the assertion below would fail.
    bench = top<CraftingOverlayViewController>();
    ASSERT_TRUE(bench) << "known recipes are not taught twice";
    drawFrame();
    writeFrame("village_crafting_bench");
    // Hi-Potion, the first row, takes three potions.
    press("positive");
    stepFor(0.5f);
    EXPECT_EQ(readBox(), "Hi-Potion crafted!");
    EXPECT_EQ(held("potion"), 1);
    EXPECT_EQ(held("hiPotion"), 1);
    EXPECT_EQ(craftedCount(), 1.0);
    // The selection moves with the key press itself, so no frames are needed before the index is
    // read.
    press("down");
    EXPECT_EQ(bench->selectedEntryIndex(), 1);
    press("positive");
    stepFor(0.5f);
    EXPECT_EQ(readBox(), "Ember Tonic crafted!");
    EXPECT_EQ(held("emberTonic"), 1);
    EXPECT_EQ(held("antidote"), 0);
    EXPECT_EQ(held("potion"), 0);
    EXPECT_EQ(craftedCount(), 2.0);
    // Nothing left for another tonic: refused, the bag untouched.
    press("positive");
    stepFor(0.5f);
    EXPECT_EQ(readBox(), "Can't craft that!");
    EXPECT_EQ(held("emberTonic"), 1);
    EXPECT_EQ(craftedCount(), 2.0);
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(VillageCraftingContentTest, TheChestGivesAReplicatorOnceAndTheBenchCopiesAnItemWithIt) {
    menutest::ScopedController pad;
    // Makes sure that there is something in the bag to copy.
    give("potion");
    talkTo(kChest);
    EXPECT_EQ(readBox(), "Found Replicator!");
    EXPECT_EQ(held("crafting_replicator"), 1);
    talkTo(kChest);
    // What the box says does not matter here. It is closed if there is one, so the key press at
    // the bench is not caught by it.
    readBox();
    EXPECT_EQ(held("crafting_replicator"), 1) << "a chest gives once";

    talkTo(kBench);
    // The notes still come first, as nothing has taught the recipes in this test.
    readBox();
    stepFor(0.5f);
    CraftingOverlayViewController* bench = top<CraftingOverlayViewController>();
    ASSERT_TRUE(bench);
    ASSERT_EQ(bench->extraItems().count(), 1u);
    EXPECT_EQ(text(bench->extraItems().objectAtIndex(0)->description()), "Use Replicator");
    // The row above the recipes, first selected.
    s32 potions = held("potion");
    press("positive");
    stepFor(0.5f);
    // The replicator's row opens the inventory on top of the bench itself, so the bench is asked
    // for it and not top().
    auto* inventory = dynamic_cast<InventoryViewController*>(bench->topChildViewController());
    ASSERT_TRUE(inventory);
    // Tells the inventory that the table's potion was picked, which avoids depending on the row
    // the potion is shown in.
    inventory->itemChosen(inventory->itemTable(), item("potion"));
    stepFor(0.5f);
    // The original stays in the bag and the copy is added to it, while the replicator is used up.
    EXPECT_EQ(held("potion"), potions + 1) << "the copy";
    EXPECT_EQ(held("crafting_replicator"), 0);
    EXPECT_EQ(craftedCount(), 1.0);
    EXPECT_EQ(bench->extraItems().count(), 0u) << "the row goes with the last replicator";
    EXPECT_EQ(readBox(), "Potion crafted!");
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(VillageCraftingContentTest, WrenAsksThroughAListAndGivesWhatThePlayerChoseOnce) {
    menutest::ScopedController pad;
    // Wren's list opens directly, with no text box to read first.
    talkTo(kWren);
    ListOverlayViewController* list = top<ListOverlayViewController>();
    ASSERT_TRUE(list);
    EXPECT_EQ(text(list->listTitle()), "Wren: Which would help you?");
    ASSERT_EQ(list->entries().count(), 2u);
    EXPECT_EQ(text(list->entries().objectAtIndex(0)->description()), "Antidote");
    EXPECT_EQ(text(list->entries().objectAtIndex(1)->description()), "Healing Mist");
    // Walking away is no answer: she asks again next time.
    press("negative");
    stepFor(0.5f);
    EXPECT_EQ(readBox(), "Wren: Ask me again when you know.");
    // Neither gift may be handed over on a cancelled list, or a player could collect by walking
    // away.
    EXPECT_EQ(held("antidote"), 0);
    EXPECT_EQ(held("healingMist"), 0);

    talkTo(kWren);
    ASSERT_TRUE(top<ListOverlayViewController>());
    // Moves from Antidote, the first entry, to Healing Mist, the second.
    press("down");
    stepFor(0.5f);
    drawFrame();
    writeFrame("village_wren_list");
    press("positive");
    stepFor(0.5f);
    // currentText() still holds the placeholder as the script wrote it, so the comparison is with
    // "$name" and not with "Harlo".
    EXPECT_EQ(readBox(), "Wren: Take the Healing Mist, $name.") << "the box names the leader";
    EXPECT_EQ(held("healingMist"), 1);
    EXPECT_EQ(held("antidote"), 0);

    talkTo(kWren);
    EXPECT_EQ(top<ListOverlayViewController>(), nullptr) << "one gift in a game";
    // Her hint matches the tonic's price in the bench test, two antidotes and one potion.
    EXPECT_EQ(readBox(), "Wren: Mix two antidotes with a potion at the bench. It burns!");
    EXPECT_EQ(held("healingMist"), 1);
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

// The status menu's configuration of the spell list and the inventory, over the starting hero.
TEST_F(VillageCraftingContentTest, InTheFieldTheHeroHealsButCannotFocusAndTheMistNeedsNoTarget) {
    Combatant* harlo = hero();
    ASSERT_EQ(text(harlo->name()), "Harlo");
    // Low enough that healing later shows as a value above 10.
    harlo->setHitPoints(10);
    RecordingSpellDelegate spellOwner;
    SpellListViewController* spells = new SpellListViewController(harlo);
    spells->setDelegate(&spellOwner);
    spells->setParty(Party::sharedParty());
    spells->setAllowsCombatantSwitching(true);
    // Decides which cells are enabled: with the field's spells heal1 can be used and focus cannot.
    // Both are still listed.
    spells->setUsableSpellTypes(SpellListViewController::kFieldSpells);
    mSecondScreen->controller->presentViewController(spells, true);
    spells->release();
    stepFor(0.5f);
    ASSERT_EQ(spells->listTableView()->numberOfRows(), 2);
    // Fetches the cell of a row in the first column. The cast gives null if the row is made of
    // another kind of cell.
    auto cell = [&](s32 row) {
        return dynamic_cast<SpellCell*>(spells->listTableView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true));
    };
    EXPECT_EQ(text(cell(0)->spell()->key()), "heal1");
    EXPECT_TRUE(cell(0)->isEnabled());
    EXPECT_EQ(text(cell(1)->spell()->key()), "focus");
    EXPECT_FALSE(cell(1)->isEnabled()) << "a battle spell, half grey in the field";
    // A disabled cell still answers when it is activated, but with a refusal. The owner hears
    // nothing of it, which the exact log two lines on confirms.
    cell(1)->activate();
    EXPECT_EQ(readBox(), "Can't use here!");
    cell(0)->activate();
    EXPECT_EQ(spellOwner.calls, std::vector<std::string>{"chosen:heal1:none"});
    // Clears the spell list away, so the inventory is presented on an empty second screen.
    mSecondScreen->controller->dismissAllViewControllers(false);

    give("healingMist");
    give("emberTonic");
    RecordingInventoryDelegate itemOwner;
    InventoryViewController* inventory = new InventoryViewController(Party::sharedParty()->inventory());
    inventory->setDelegate(&itemOwner);
    inventory->setParty(Party::sharedParty());
    inventory->setCombatant(harlo);
    inventory->setUsableItemType(0);
    inventory->setShowsOrganizeHeader(true);
    mSecondScreen->controller->presentViewController(inventory, true);
    inventory->release();
    stepFor(0.5f);
    inventory->itemChosen(inventory->itemTable(), item("emberTonic"));
    EXPECT_EQ(readBox(), "Can't use here!") << "no enemy to throw it at";
    inventory->itemChosen(inventory->itemTable(), item("healingMist"));
    // One entry in the log: the refused tonic never reached the owner, and the mist came with
    // Harlo although nobody was picked.
    EXPECT_EQ(itemOwner.calls, std::vector<std::string>{"used:healingMist:Harlo"});
    EXPECT_EQ(inventory->topChildViewController(), nullptr) << "no selector for the whole party";
    // What the owner does with it: the mist heals and is gone.
    EXPECT_TRUE(harlo->useItem(item("healingMist"), harlo).succeeded);
    EXPECT_GT(harlo->hitPoints(), 10);
    EXPECT_EQ(held("healingMist"), 0);
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

// Two bats in the cavern: the ember tonic asks which of them, and the hero's focus needs no
// target at all.
TEST_F(VillageCraftingContentTest, InBattleTheTonicPicksABatAndTheHeroFocusesOnHimself) {
    give("emberTonic");
    open("LanternCavern.ktilemap");
    Actor* bat = nullptr;
    // Stops at the first actor drawn with the "Bat" sprite.
    for (u32 i = 0; i < mGame->mapActors()->actors().count() && !bat; i++) {
        Actor* actor = static_cast<Actor*>(mGame->mapActors()->actors().objectAtIndex(i));
        if (text(actor->spriteName()) == "Bat")
            bat = actor;
    }
    ASSERT_TRUE(bat);
    makeFirstResponder(mSecondScreen->pad);
    // Runs the bat's touch script directly, so the test need not chase a monster that walks about.
    ASSERT_TRUE(bat->scriptHandler()->callFunctionForCue(KFString("onTouch"), false, nullptr, false));
    readBox();
    BattleViewController* screen = BattleViewController::sharedController();
    // The fight has an opening before it takes orders. Both conditions are needed, since the menu
    // has to accept input and also be at a member's turn. The wait ends after 600 frames at most.
    for (int i = 0; i < 600 && !(screen->commandMenu()->isInputReady() && screen->commandMenu()->currentMember()); i++)
        step();
    ASSERT_TRUE(screen->commandMenu()->isInputReady());
    Combatant* harlo = hero();
    ASSERT_EQ(screen->commandMenu()->currentMember(), harlo);
    // Sends the action to the button found by its object ID, without a tap at a position, and then
    // lets the opened screen settle. The ID must exist in the battle's view.
    auto pressButton = [&](const char* objectID) {
        static_cast<KUControl*>(screen->view()->viewWithObjectID(objectID))
            ->sendActionsForControlEvents(KUControlEventPerformAction);
        stepFor(0.5f);
    };

    pressButton("itemButton");
    auto* inventory = dynamic_cast<InventoryViewController*>(screen->topChildViewController());
    ASSERT_TRUE(inventory);
    inventory->itemChosen(inventory->itemTable(), item("emberTonic"));
    stepFor(0.6f);
    auto* selector = dynamic_cast<CombatantSelectorViewController*>(inventory->topChildViewController());
    ASSERT_TRUE(selector) << "two bats: which one";
    EXPECT_EQ(selector->candidates().count(), 2u);
    // Cancels the choice of a target as its dismiss button does.
    static_cast<KUControl*>(selector->view()->viewWithObjectID("dismissButton"))
        ->sendActionsForControlEvents(KUControlEventPerformAction);
    stepFor(0.6f);
    EXPECT_EQ(inventory->topChildViewController(), nullptr);
    EXPECT_EQ(screen->topChildViewController(), inventory) << "a cancelled target brings the bag back";
    // The bag must be fully visible again, not merely on top.
    EXPECT_EQ(inventory->view()->alpha(), 1.0f);
    // A command set before the target was known would have the hero act after a cancel.
    EXPECT_EQ(harlo->battleCommand(), nullptr);
    // The inventory gets the keys again, so that "negative" closes it and the menu returns to the
    // same member.
    makeFirstResponder(inventory);
    press("negative");
    stepFor(0.6f);
    EXPECT_EQ(screen->commandMenu()->currentMember(), harlo);

    pressButton("magicButton");
    auto* spells = dynamic_cast<SpellListViewController*>(screen->topChildViewController());
    ASSERT_TRUE(spells);
    ASSERT_EQ(spells->listTableView()->numberOfRows(), 2);
    // The spells keep their order from the field, heal1 in row 0 and focus in row 1.
    auto* focus = dynamic_cast<SpellCell*>(spells->listTableView()->cellAtCoordinate(KUMakeTableCoordinate(1, 0), true));
    ASSERT_TRUE(focus);
    EXPECT_EQ(text(focus->spell()->key()), "focus");
    EXPECT_TRUE(focus->isEnabled()) << "a battle spell in battle";
    focus->activate();
    stepFor(0.6f);
    EXPECT_EQ(screen->targetSelection()->selector(), nullptr) << "focus needs no target";
    // Choosing the spell puts a command on the hero. The cast also tells it from a command to use
    // an item.
    auto* cast = dynamic_cast<BattleCastCommand*>(harlo->battleCommand());
    ASSERT_TRUE(cast);
    EXPECT_EQ(text(cast->spell()->key()), "focus");
    EXPECT_EQ(cast->targetCombatant(), harlo);
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

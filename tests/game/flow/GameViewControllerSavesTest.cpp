// The game view controller's save operations: a save written from the live game and loaded
// into a new controller, the automatic save (and a game without save data that never touches
// it), and a death's return to the respawn point with its penalty.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/save/SaveManager.h"
#include "app/save/SaveManagerViewController.h"
#include "app/save/SaveManager_Standard.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFTask.h"
#include "game/flow/GameSaveData.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/QuestLog.h"
#include "game/flow/SaveSlotMetadata.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "game/world/TransitionViewController.h"
#include "support/ContainerTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/RulesTestSupport.h"
#include "support/SaveTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUInputActions.h"

using namespace worldtest;
using namespace gametest;

namespace {

// Shared state for the save tests. The save manager, environment and party are singletons that
// outlive a test, so SetUp clears the manager's automatic save, puts the test's folder on the
// search path and installs an empty party, while TearDown undoes the first two and deletes the
// automatic save's file.
class GameViewControllerSavesTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The automatic save goes by slot number -1. Its path is worked out once here, so that
        // tests can look at the file and TearDown can delete it.
        mAutosavePath = textOf(SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1)));
        SaveManager::sharedManager()->setAutosave(nullptr);
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        // The paths are copied before the test's folder joins them; copying afterwards would put
        // that folder back in TearDown and leave it on the search path for later tests.
        mSavedPaths.addObjectsFromArray(environment->searchPaths(), false);
        environment->addSearchPath(KFString(mFolder.path().c_str()));
        Party* party = new Party();
        Party::setSharedParty(party);
        // The shared party holds a reference of its own, so the one that came from new is given up
        // here. Tests reach the party through Party::sharedParty().
        party->release();
    }
    void TearDown() override {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        // The list is emptied and then refilled in its old order, which also drops the test's
        // folder without having to find it in the list.
        environment->removeAllSearchPaths();
        for (u32 i = 0; i < mSavedPaths.count(); i++) {
            environment->addSearchPath(*static_cast<KFString*>(mSavedPaths.objectAtIndex(i)));
        }
        // The copy held by the manager and the file on disk both have to go, or the next test
        // could find a save that it did not make.
        SaveManager::sharedManager()->setAutosave(nullptr);
        removeTree(mAutosavePath);
        GameTest::TearDown();
    }
    // Stores a number among the shared game variables. The local reference is released once the
    // variables have taken theirs.
    void setVariable(const char* key, double value) {
        KFNumber* number = new KFNumber(value);
        GameVariables::sharedGameVariables()->setVariableForKey(number, KFString(key));
        number->release();
    }

    std::string mAutosavePath;
    KFArray mSavedPaths;
};

// Takes the live game through the full trip: state to bytes, bytes to dictionary, dictionary into
// a second controller. Map, quest and variable are then looked up in the new controller or in the
// shared variables it filled.
TEST_F(GameViewControllerSavesTest, ASaveWrittenFromTheGameLoadsIntoANewController) {
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    addPlayerAt(3, 4);
    mGame->scriptBridge()->addQuestStep(KFString("Lost ring"), KFString("Ask the miller."));
    setVariable("bridgeRepaired", 1);
    KFData* bytes = mGame->saveKeeper()->updatedSaveData(0, nullptr, KFString(""));
    ASSERT_NE(bytes, nullptr);
    // An opening brace shows that the save is written as JSON text, which the property list reader
    // below takes as well.
    EXPECT_EQ(bytesOf(bytes)[0], '{');
    worldtest::Owned<KFDictionary> save(dictionaryWithPropertyListData(bytes));
    bytes->release();
    ASSERT_NE(save.get(), nullptr);
    // The comparison is exact on purpose: 2.1 has to survive being printed and parsed as the very
    // same double.
    EXPECT_EQ(save->doubleForKey("saveVersion"), 2.1);

    // The variables are shared by both controllers. Left in place, bridgeRepaired would be found
    // below even if loading restored nothing.
    GameVariables::sharedGameVariables()->removeAllVariables();
    GameViewController* loaded = new GameViewController(KFString("Game"));
    loaded->saveKeeper()->loadSaveData(save.get(), nullptr);
    ASSERT_NE(loaded->mapActors()->map(), nullptr);
    EXPECT_EQ(textOf(loaded->mapActors()->map()->path().lastComponentSeparatedByString("/")),
              "Town.ktilemap");
    ASSERT_EQ(loaded->scriptBridge()->questLog()->quests()->count(), 1u);
    KFObject* repaired = GameVariables::sharedGameVariables()->variableForKey(KFString("bridgeRepaired"));
    ASSERT_NE(repaired, nullptr);
    EXPECT_EQ(repaired->intValue(), 1);
    EXPECT_GE(loaded->saveKeeper()->playTime(), mGame->saveKeeper()->playTime());
    loaded->release();
}

// Both texts are well-formed JSON, so they parse, but their parts have the wrong types: a number
// for the party, a string or an array for the location, a dictionary or a list of non-quests for
// the quests. Loading has to pass over such parts and still leave a usable controller.
TEST_F(GameViewControllerSavesTest, PartsOfTheWrongTypeLoadWithoutACrash) {
    const char* saves[] = {
        "{\"party\": 3, \"location\": \"here\", \"quests\": {\"a\": 1}, \"gameVariables\": [1]}",
        "{\"map\": \"Town.ktilemap\", \"location\": [1, 2], \"quests\": [1, \"two\"], \"party\": []}",
    };
    // The second save names a real map, so the file must exist for loading to get as far as
    // placing a player from the malformed location.
    ASSERT_TRUE(writeColourMap(mFolder.file("Town.ktilemap"), 12, 10, {{"Ground", filled(12, 10, 1)}}));
    for (const char* text : saves) {
        // The length is that of the text without its terminating zero, so the parser sees nothing
        // after the closing brace.
        KFData data(text, u32(strlen(text)));
        worldtest::Owned<KFDictionary> save(dictionaryWithPropertyListData(&data));
        ASSERT_NE(save.get(), nullptr) << text;
        GameViewController* loaded = new GameViewController(KFString("Game"));
        loaded->saveKeeper()->loadSaveData(save.get(), nullptr);
        // The second text does hold a quest list with two entries, 1 and "two". Neither is a
        // quest, so the count stays at zero just as it does for the first text.
        EXPECT_EQ(loaded->scriptBridge()->questLog()->quests()->count(), 0u) << text;
        EXPECT_EQ(loaded->saveKeeper()->playTime(), 0.0);
        loaded->release();
    }
}

TEST_F(GameViewControllerSavesTest, TheAutomaticSaveTakesTheEntranceOfTheOpening) {
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    addPlayerAt(3, 4);
    mGame->saveKeeper()->autosave("gate");
    // The bytes are taken from the manager and not from the file, because the file is written on a
    // worker and may not be there yet.
    std::string written = bytesOf(SaveManager::sharedManager()->autosave());
    // The quotes are part of the search, so this finds a complete JSON string and not some longer
    // word containing gate.
    EXPECT_NE(written.find("\"gate\""), std::string::npos);
    EXPECT_NE(written.find("Town.ktilemap"), std::string::npos);
}

// The same autosave call is made twice, with the battle screen on top of the second screen and
// again after it has been dismissed. The first must leave no save in the manager or on disk; the
// second shows that the battle was what held it back.
TEST_F(GameViewControllerSavesTest, NoAutomaticSaveWhileTheBattleScreenTopsTheSecondScreen) {
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    addPlayerAt(3, 4);
    BattleViewController* battle = BattleViewController::sharedController();
    ASSERT_NE(battle, nullptr);
    mSecondScreen->controller->presentViewController(battle, false);
    // Confirms the precondition. If the battle controller were not on top, the missing save below
    // would say nothing about battles.
    ASSERT_EQ(mSecondScreen->controller->topChildViewController(), battle);
    mGame->saveKeeper()->autosave("gate");
    EXPECT_EQ(SaveManager::sharedManager()->autosave(), nullptr);
    EXPECT_FALSE(pathExists(mAutosavePath));
    mSecondScreen->controller->dismissAllViewControllers(false);
    mGame->saveKeeper()->autosave("gate");
    EXPECT_NE(SaveManager::sharedManager()->autosave(), nullptr);
}

// A freshly made controller has no save data until something is loaded or started in it. Saving
// automatically, updating the save and quitting are tried in turn, and the file stored beforehand
// must come through unchanged.
TEST_F(GameViewControllerSavesTest, AGameWithoutSaveDataNeverTouchesTheAutomaticSave) {
    const std::string stored = "{\"map\": \"Town.ktilemap\", \"saveVersion\": 2.1}";
    ASSERT_TRUE(writeWholeFile(mAutosavePath, stored));
    GameViewController* demo = new GameViewController(KFString("Game"));
    ASSERT_EQ(demo->saveKeeper()->saveData(), nullptr);
    demo->saveKeeper()->autosave(nullptr);
    EXPECT_FALSE(demo->saveKeeper()->updateSaveData(0, nullptr, KFString("")));
    // The request is followed by one update so that the controller has a step in which to act on
    // it before it is released.
    demo->scriptBridge()->requestQuit(false);
    demo->update(kStep);
    demo->release();
    EXPECT_EQ(readWholeFile(mAutosavePath), stored);
}

// The first argument selects the mode: 0 records the present place, 1 makes it the respawn point,
// 2 sets the saved place back to the respawn point. Modes 0 and 1 need a map to name and fail
// without one; mode 2 takes nothing from the map and succeeds.
TEST_F(GameViewControllerSavesTest, WithoutAMapOnlyAReturnToTheRespawnPointIsWritten) {
    EXPECT_FALSE(mGame->saveKeeper()->updateSaveData(0, nullptr, KFString("")));
    EXPECT_EQ(mGame->saveKeeper()->updatedSaveData(1, nullptr, KFString("")), nullptr);
    EXPECT_TRUE(mGame->saveKeeper()->updateSaveData(2, nullptr, KFString("")));
}

// Runs a death twice, once with a respawn message and once with an empty one. The penalty has to
// be in force as soon as playerDied returns, the map change follows with the fade, and the message
// may appear only after that.
TEST_F(GameViewControllerSavesTest, DyingFadesToTheRespawnPointHealsAndThenShowsTheRespawnMessage) {
    show();
    for (const char* message : {"You wake at the inn.", ""}) {
        ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
        addPlayerAt(10.5f, 4.4f);
        // Mode 1 makes the player's present place the respawn point and stores the message with
        // it, so this has to come before the death.
        ASSERT_TRUE(mGame->saveKeeper()->updateSaveData(1, nullptr, KFString(message)));
        setVariable("defeatedEnemies", 3);
        Party* party = Party::sharedParty();
        // The odd amount pins down the rounding: half of 3001 is 1500.5, and the party must be
        // left with 1500.
        party->setGold(3001);
        int resetsBefore = mSecondScreen->resets;
        mGame->saveKeeper()->playerDied();
        EXPECT_TRUE(mGame->saveKeeper()->isRespawning());
        EXPECT_EQ(mSecondScreen->resets, resetsBefore + 1);
        EXPECT_EQ(GameVariables::sharedGameVariables()->variableForKey(KFString("defeatedEnemies")), nullptr);
        EXPECT_EQ(party->gold(), 1500u);
        // The fade towards the respawn point is under way; nothing shows before it has gone.
        ASSERT_NE(mGame->transitions()->transition(), nullptr);
        EXPECT_EQ(mGame->topChildViewController(), nullptr);
        // The limit of 600 steps keeps a transition that never ends from hanging the run; the
        // assertion after the loop then reports it.
        for (int i = 0; i < 600 && mGame->transitions()->transition(); i++) {
            step();
        }
        ASSERT_EQ(mGame->transitions()->transition(), nullptr);
        EXPECT_FALSE(mGame->saveKeeper()->isRespawning());
        ASSERT_NE(mGame->mapActors()->map(), nullptr);
        EXPECT_EQ(textOf(mGame->mapActors()->map()->path().lastComponentSeparatedByString("/")),
                  "Town.ktilemap");
        KUViewController* shown = mGame->topChildViewController();
        // A screen must be showing exactly when there is a message: message[0] is non-zero for the
        // inn text and zero for the empty one.
        EXPECT_EQ(shown != nullptr, message[0] != 0) << message;
        // The message screen from the first pass has to go, or it would still be on top when the
        // second pass checks that nothing shows.
        mGame->dismissAllViewControllers(false);
    }
}

// With a transition already on screen the respawn map opens inside the death handling: its
// enemies and its automatic save must already see the death's results.
TEST_F(GameViewControllerSavesTest, ARespawnMapOpenedBehindATransitionSeesThePenaltyAlreadyPaid) {
    // The order inside the death handling is what matters here: variables cleared, gold halved and
    // wounds healed before the respawn map opens. The automatic save made by that opening serves
    // as the witness, since it holds the state as it was at that moment.
    show();
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    Party* party = Party::sharedParty();
    // With 3 of 40 hit points, Ash's healing is visible in the save: 40 if it came before the map
    // opened, 3 if it came after.
    Combatant* hurt = rulestest::combatantFromText("{\"name\": \"Ash\", \"maximumHitPoints\": 40, \"hitPoints\": 3}");
    party->addCombatant(hurt, true);
    hurt->setParty(party);
    hurt->release();
    addPlayerAt(4, 5);
    ASSERT_TRUE(mGame->saveKeeper()->updateSaveData(1, nullptr, KFString("")));
    setVariable("defeatedEnemies", 3);
    party->setGold(3001);
    worldtest::Owned<TransitionViewController> up(transitionNamed(KFString("fade")));
    // The transition is put up by hand, so the death finds the screen already covered.
    mGame->transitions()->setTransition(up.get());
    // Drops any automatic save made so far, so that the one found below can only have come from
    // the respawn map.
    SaveManager::sharedManager()->setAutosave(nullptr);

    mGame->saveKeeper()->playerDied();
    // The respawn map opens at the next step, behind the transition up.
    step();

    KFData* opened = SaveManager::sharedManager()->autosave();
    ASSERT_NE(opened, nullptr) << "the respawn map opened and saved";
    worldtest::Owned<KFDictionary> save(dictionaryWithPropertyListData(opened));
    ASSERT_NE(save.get(), nullptr);
    KFDictionary* variables = static_cast<KFDictionary*>(save->objectForKey("gameVariables"));
    ASSERT_NE(variables, nullptr);
    EXPECT_EQ(variables->objectForKey("defeatedEnemies"), nullptr) << "the map's enemies spawned as defeated";
    KFDictionary* saved = static_cast<KFDictionary*>(save->objectForKey("party"));
    ASSERT_NE(saved, nullptr);
    // Half of 3001, rounded down. A save taken before the penalty would still say 3001.
    EXPECT_EQ(saved->intForKey("gold"), 1500);
    KFObject* ash = static_cast<KFDictionary*>(saved->objectForKey("allCombatants"))->objectForKey("Ash");
    ASSERT_NE(ash, nullptr);
    EXPECT_EQ(static_cast<KFDictionary*>(ash)->intForKey("hitPoints"), 40);
    mGame->dismissAllViewControllers(false);
}

// Follows the script functions through to the save keeper: updateSaveData(true, message) sets the
// respawn point, updateSaveData() returns to it, and die() asks for a death that is carried out
// later.
TEST_F(GameViewControllerSavesTest, ScriptsSetAndReturnToTheRespawnPointAndDie) {
    show();
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    Actor* player = addPlayerAt(5, 6);
    // An empty common script in the test's folder is found through the search path, so the test
    // depends on no script of the game's.
    mFolder.write("Common.lua", "");
    ScriptHandler::loadScript("Common.lua");
    ScriptHandler handler(nullptr);
    ASSERT_TRUE(handler.runScript("updateSaveData(true, 'Rest well.')", nullptr));
    // This is the keeper's live dictionary and not a copy, which is why the checks below see what
    // each later script changed without fetching it again.
    KFDictionary* save = mGame->saveKeeper()->saveData();
    EXPECT_EQ(textOf(save->objectForKey("respawnMessage")->description()), "Rest well.");
    EXPECT_EQ(textOf(save->objectForKey("respawnMap")->description()), "Town.ktilemap");
    // The player moves from 5,6 to 9,2 before the respawn point is set again, so an x of 9 further
    // down identifies this second point.
    player->setLocation(9, 2, 0);
    ASSERT_TRUE(handler.runScript("updateSaveData(true)", nullptr));
    // Setting a respawn point without a message removes the earlier one; otherwise "Rest well."
    // would be shown for the wrong place.
    EXPECT_EQ(save->objectForKey("respawnMessage"), nullptr);
    // Mode 2: the place becomes the respawn point again.
    KFDictionary* elsewhere = dictionaryWithVector3(KFMakeVector3(1, 1, 0));
    save->setObjectForKey(elsewhere, KFString("location"));
    elsewhere->release();
    ASSERT_TRUE(handler.runScript("updateSaveData()", nullptr));
    EXPECT_EQ(vector3FromDictionary(static_cast<KFDictionary*>(save->objectForKey("location"))).x, 9.0f);
    // The death comes at the start of the next step, once the calling script has ended.
    ASSERT_TRUE(handler.runScript("die()", nullptr));
    EXPECT_FALSE(mGame->saveKeeper()->isRespawning());
    EXPECT_TRUE(mGame->saveKeeper()->isDeathDue());
    step();
    EXPECT_FALSE(mGame->saveKeeper()->isDeathDue());
    EXPECT_TRUE(mGame->saveKeeper()->isRespawning());
}

// Tells the test how the save screen ended.
class EndRecorder : public SaveManagerDelegate {
public:
    void saveCancelled(SaveManager* manager) override {
        cancelled++;
        // The recorder lives on the test's stack while the manager is shared and lives on, so it
        // takes itself off before it goes out of scope.
        manager->setDelegate(nullptr);
    }
    int cancelled = 0;
};

// Checks that committing brings up the standard manager's save screen on the second screen with
// the given delegate, and that leaving the screen reaches that delegate once.
TEST_F(GameViewControllerSavesTest, CommitOpensTheSaveScreenOnTheSecondScreenForTheSaveAsItStands) {
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    addPlayerAt(3, 4);
    // The save has to be brought up to date first, because committing offers the save as it stands
    // and does not refresh it.
    ASSERT_TRUE(mGame->saveKeeper()->updateSaveData(0, nullptr, KFString("")));
    SaveManager_Standard* manager = dynamic_cast<SaveManager_Standard*>(SaveManager::sharedManager());
    ASSERT_NE(manager, nullptr);
    EndRecorder recorder;
    int hiddenBefore = mSecondScreen->blindersHidden;
    mGame->saveKeeper()->commitSaveData(&recorder);
    EXPECT_EQ(mSecondScreen->blindersHidden, hiddenBefore + 1);
    EXPECT_EQ(manager->delegate(), &recorder);
    ASSERT_NE(manager->viewController(), nullptr);
    EXPECT_EQ(mSecondScreen->controller->topChildViewController(), manager->viewController());
    // Leaving the screen without a slot is a cancellation.
    manager->viewController()->keyDown(keyForAction(KFString("negative"), true, false), 0);
    // Thirty steps of 0.1 make three seconds, time for the screen to go and the cancellation to be
    // reported.
    for (int i = 0; i < 30; i++) {
        mSecondScreen->controller->update(0.1f);
    }
    EXPECT_EQ(recorder.cancelled, 1);
    mSecondScreen->controller->dismissAllViewControllers(false);
}

// --- Saving and loading through the save manager and the scripts ----------------------------

// The party of one member, "Harlo", who becomes the player whenever a map opens.
const char* const kOneMemberParty =
    "{\"activeCombatants\": [\"Harlo\"], \"allCombatants\": {\"Harlo\": {\"name\": \"Harlo\","
    " \"combatantID\": \"Harlo\", \"actor\": \"Harlo\", \"level\": 1, \"maximumHitPoints\": 30,"
    " \"hitPoints\": 30}}, \"gold\": 100}";

// Gives a saved location as "x,y" in whole tiles, cutting off fractions: 3.7 and 4.2 become "3,4".
// A missing location or one that is no dictionary gives a text that matches no tile.
std::string tileOf(KFObject* location) {
    if (!location || location->objectType() != KFObjectTypeDictionary) {
        return "<none>";
    }
    KFVector3 point = vector3FromDictionary(static_cast<KFDictionary*>(location));
    return std::to_string(int(point.x)) + "," + std::to_string(int(point.y));
}

// The same form for a live actor, so that a player's place can be compared with a saved one or
// with a literal. A missing player gives a readable mismatch instead of a crash.
std::string tileOf(Actor* actor) {
    return actor ? std::to_string(int(actor->location().x)) + "," + std::to_string(int(actor->location().y))
                 : "<no player>";
}

// Turns a dictionary into its saved text, so that whole nested states can be compared as strings.
// The bytes are copied out before the data, which belongs to the caller, is released.
std::string jsonOf(const KFDictionary& dictionary) {
    KFData* data = GameSaveData::serialised(&dictionary);
    std::string bytes = bytesOf(data);
    if (data) {
        data->release();
    }
    return bytes;
}

// The slot files, the metadata file and the Library folder the save screen writes into, with
// the game's own metadata function, as the application registers it.
class GameViewControllerSlotTest : public GameViewControllerSavesTest {
protected:
    void SetUp() override {
        GameViewControllerSavesTest::SetUp();
        mLibrary = textOf(KFEnvironment::sharedEnvironment()->libraryPath());
        // Slot files left behind by an interrupted run would otherwise show up as filled slots.
        removeSaveFiles();
        // One function describes the game being saved, the other describes a save read back from a
        // slot. The metadata test below depends on both giving the same result.
        SaveManager::sharedManager()->setSaveSlotMetadataFunction(saveSlotMetadata);
        SaveManager::sharedManager()->setSaveSlotMetadataOfSaveFunction(saveSlotMetadataOfSave);
        alerts.open();
        alerts.screen = saveScreen();
        mFolder.write("Common.lua", "");
        ScriptHandler::loadScript("Common.lua");
        // The game the script functions reach.
        GameViewController::setSharedController(mGame);
    }
    void TearDown() override {
        // The order matters: the screen goes first, then the delegate, and pending saves are
        // finished before the files are removed. A write landing after removeSaveFiles would leave
        // a slot behind for the next test.
        mSecondScreen->controller->dismissAllViewControllers(false);
        SaveManager::sharedManager()->setDelegate(nullptr);
        SaveManager::finishSharedManagerSaves();
        SaveManager::sharedManager()->setSaveSlotMetadataOfSaveFunction(nullptr);
        alerts.screen = nullptr;
        alerts.close();
        removeSaveFiles();
        GameViewControllerSavesTest::TearDown();
    }
    void removeSaveFiles() {
        for (const std::string& name : folderEntries(mLibrary)) {
            // The prefix covers the slot files, such as save2.plist, and saveMetadata.plist alike.
            if (name.compare(0, 4, "save") == 0) {
                removeTree(mLibrary + "/" + name);
            }
        }
    }
    // Restores the shared party from JSON text. A controller's construction starts a new party, so
    // this has to be called after making one whose party matters.
    void recruit(const char* partyText) {
        worldtest::Owned<KFDictionary> state(rulestest::dictionaryFromText(partyText));
        Party::sharedParty()->restoreState(state.get());
    }
    SaveManagerViewController* saveScreen() {
        // The cast gives null if the shared manager is not the standard one, and the caller then
        // gets no screen.
        SaveManager_Standard* manager = dynamic_cast<SaveManager_Standard*>(SaveManager::sharedManager());
        return manager ? manager->viewController() : nullptr;
    }
    // A tap on the slot's row of the save screen, then "Yes" on its prompt, then the notice.
    void saveInSlot(u32 slot) {
        KUTableView* table = saveScreen()->slotTableView();
        // A failed ASSERT leaves this helper but not the test that called it, so the test's later
        // lines still run.
        ASSERT_NE(table, nullptr);
        table->layoutIfNeeded();
        // Slots count from 1 and rows from 0, so slot 2 is row 1. The layout just before makes
        // sure there are rows to look up.
        KUTableCell* cell = table->cellAtCoordinate(KUMakeTableCoordinate(s32(slot) - 1, 0), true);
        ASSERT_NE(cell, nullptr);
        saveScreen()->performAction(cell, KUControlEventPerformAction);
        alerts.press(1);
        settleSecondScreen();
    }
    // The screen's steps, with the save's printing and the slot's writing finished on their
    // workers and taken in between them, as the application's steps take them in.
    void settleSecondScreen() {
        // Draining the tasks after each step lets a worker's result be taken in by the next one,
        // so work that needs several rounds of screen and worker can finish within the thirty.
        for (int i = 0; i < 30; i++) {
            mSecondScreen->controller->update(0.1f);
            pumpTasksUntil([] { return KFTask::liveTaskCount() == 0; });
        }
    }
    // The save screen leaves without a slot, as the cancel key does.
    void cancelSaveScreen() {
        saveScreen()->keyDown(keyForAction(KFString("negative"), true, false), 0);
        settleSecondScreen();
    }
    bool variable(const char* key) {
        KFObject* value = GameVariables::sharedGameVariables()->variableForKey(KFString(key));
        // A variable that was never set counts as false, so a callback that did not run reads the
        // same as one that stored false.
        return value && value->boolValue();
    }
    std::string slotFile(u32 slot) { return mLibrary + "/" + textOf(SaveManager::fileNameForSlot(s32(slot))); }

    std::string mLibrary;
    AlertWindow alerts;
};

// The two Lua functions each leave a mark in the game variables. One commit is cancelled and one
// goes into slot 1, and each time just the matching mark may be set.
TEST_F(GameViewControllerSlotTest, TheScriptsCommitEndsInTheMapScriptsCompletedOrCancelledFunction) {
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    addPlayerAt(3, 4);
    ScriptHandler handler(nullptr);
    ASSERT_TRUE(handler.runScript("function onSaveCompleted() setValueForKey(true, 'completed') end\n"
                                  "function onSaveCancelled() setValueForKey(true, 'cancelled') end",
                                  nullptr));
    ASSERT_TRUE(mGame->saveKeeper()->updateSaveData(0, nullptr, KFString("")));
    ASSERT_TRUE(handler.runScript("commitSaveData()", nullptr));
    ASSERT_EQ(mSecondScreen->controller->topChildViewController(), saveScreen());
    cancelSaveScreen();
    EXPECT_TRUE(variable("cancelled"));
    EXPECT_FALSE(variable("completed"));
    EXPECT_FALSE(pathExists(slotFile(1)));

    // The mark of the first commit is cleared so that the check after the second one cannot pick
    // it up.
    GameVariables::sharedGameVariables()->removeVariableForKey(KFString("cancelled"));
    ASSERT_TRUE(handler.runScript("commitSaveData()", nullptr));
    saveInSlot(1);
    EXPECT_TRUE(variable("completed"));
    EXPECT_FALSE(variable("cancelled"));
    worldtest::Owned<KFDictionary> slot(dictionaryWithPropertyListFile(KFString(slotFile(1).c_str()), false));
    ASSERT_NE(slot.get(), nullptr);
    EXPECT_EQ(tileOf(slot->objectForKey("location")), "3,4");
    EXPECT_EQ(mSecondScreen->controller->topChildViewController(), nullptr);
}

// Metadata is made in two ways: from the running game when a slot is written, and from the slot
// file when the metadata file is missing. Both texts must be equal even though the story and
// variables of the running game have changed in between.
TEST_F(GameViewControllerSlotTest, ACommittedSlotsMetadataIsWhatTheRebuildGivesAnyStoryLater) {
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    recruit(kOneMemberParty);
    addPlayerAt(3, 4);
    GameVariables::sharedGameVariables()->setStory(KFString("Pelkins1"));
    setVariable("storyCompleted", 1);
    ASSERT_TRUE(mGame->saveKeeper()->updateSaveData(0, nullptr, KFString("")));
    mGame->saveKeeper()->commitSaveData(mGame->saveKeeper());
    saveInSlot(2);
    ASSERT_TRUE(pathExists(slotFile(2)));
    std::string metadataPath = mLibrary + "/saveMetadata.plist";
    worldtest::Owned<KFDictionary> stored(dictionaryWithPropertyListFile(KFString(metadataPath.c_str()), false));
    ASSERT_NE(stored.get(), nullptr);
    KFObject* entry = stored->objectForKey("save2.plist");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->objectType(), KFObjectTypeDictionary);
    std::string committed = jsonOf(*static_cast<KFDictionary*>(entry));
    EXPECT_NE(committed.find("Harlo - Lv 1"), std::string::npos) << committed;
    EXPECT_NE(committed.find("PelkinsSaveSlot.png"), std::string::npos) << committed;

    // At the title screen the story is the first one again; the metadata file is gone.
    GameVariables::sharedGameVariables()->removeAllVariables();
    // With a different story set, a rebuild that looked at the running game instead of the slot
    // file would pick other metadata and fail the comparison.
    GameVariables::sharedGameVariables()->setStory(KFString("Harlo1"));
    // Without the stored metadata the load screen has to rebuild the entry from save2.plist
    // itself.
    removeTree(metadataPath);
    SaveManager::sharedManager()->showLoadScreen(mSecondScreen->controller);
    // The slot files are read and described on a worker.
    saveScreen()->finishSlotReading();
    ASSERT_NE(saveScreen()->savedMetadata(), nullptr);
    KFObject* rebuilt = saveScreen()->savedMetadata()->objectForKey("save2.plist");
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_EQ(rebuilt->objectType(), KFObjectTypeDictionary);
    EXPECT_EQ(jsonOf(*static_cast<KFDictionary*>(rebuilt)), committed);
    cancelSaveScreen();
}

// The Library folder replaced by a plain file takes no file, whoever asks: root included.
TEST_F(GameViewControllerSlotTest, AFailedWriteIsReportedAndTheOldSavesStayByteForByte) {
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    addPlayerAt(3, 4);
    const std::string oldSlot = "{\"map\": \"Old.ktilemap\", \"saveVersion\": 2.1}";
    ASSERT_TRUE(writeWholeFile(slotFile(1), oldSlot));
    mGame->saveKeeper()->autosave(nullptr);
    // The automatic save is written on a worker: it has landed once the manager has finished it.
    SaveManager::sharedManager()->finishPendingSaves();
    const std::string oldAutosave = readWholeFile(mAutosavePath);
    ASSERT_FALSE(oldAutosave.empty());
    ScriptHandler handler(nullptr);
    ASSERT_TRUE(handler.runScript("function onSaveCompleted() setValueForKey(true, 'completed') end\n"
                                  "function onSaveCancelled() setValueForKey(true, 'cancelled') end",
                                  nullptr));

    // Moving the player from 3,4 to 8,2 makes the next automatic save differ from the stored one,
    // so a write that did get through would show in the bytes.
    mGame->mapActors()->playerActor()->setLocation(8, 2, 0);
    mGame->saveKeeper()->commitSaveData(mGame->saveKeeper());
    // Every write already started (this game's, or what earlier work left in flight) lands and
    // is heard before the library moves away: one landing later would change the old saves,
    // and its report would come in the middle of the save screen's questions.
    KFFileSystem::waitForPendingWrites();
    ASSERT_TRUE(pumpTasksUntil([] { return KFTask::liveTaskCount() == 0; })) << "writes left in flight";
    // The folder is renamed and not deleted, so the old saves can be brought back and compared.
    // With a plain file in its place, no path below it can be opened for writing.
    ASSERT_EQ(rename(mLibrary.c_str(), (mLibrary + ".kept").c_str()), 0);
    ASSERT_TRUE(writeWholeFile(mLibrary, "no folder"));
    mGame->saveKeeper()->autosave(nullptr);
    SaveManager::sharedManager()->finishPendingSaves();
    // The failed write's report is heard now, not at whatever step comes next.
    ASSERT_TRUE(pumpTasksUntil([] { return KFTask::liveTaskCount() == 0; })) << "the failed write's report";
    // Taken while writing is still impossible: after the failure the manager must hand out the
    // last automatic save that reached the disk, not the one that was lost.
    KFData* cached = SaveManager::sharedManager()->autosave();
    saveInSlot(1);
    // The real folder is put back before anything is checked, since the checks read the old files
    // from it and TearDown cleans up inside it.
    removeTree(mLibrary);
    ASSERT_EQ(rename((mLibrary + ".kept").c_str(), mLibrary.c_str()), 0);

    EXPECT_TRUE(variable("cancelled"));
    EXPECT_FALSE(variable("completed"));
    EXPECT_EQ(readWholeFile(slotFile(1)), oldSlot);
    EXPECT_EQ(readWholeFile(mAutosavePath), oldAutosave);
    EXPECT_EQ(bytesOf(cached), oldAutosave) << "the automatic save handed out is the one stored";
}

// The save dictionary is edited by hand and then loaded by a script. The map must open from those
// edits, with the player on the edited tile, and the automatic save that follows must record the
// same place.
TEST_F(GameViewControllerSlotTest, TheScriptsLoadOpensTheSaveAsItStandsAndSavesIt) {
    ASSERT_TRUE(writeColourMap(mFolder.file("Town.ktilemap"), 12, 10, {{"Ground", filled(12, 10, 1)}}));
    recruit(kOneMemberParty);
    KFDictionary* save = mGame->saveKeeper()->saveData();
    save->setStringForKey(KFString("Town.ktilemap"), KFString("map"));
    KFDictionary* there = dictionaryWithVector3(KFMakeVector3(7, 2, 0));
    save->setObjectForKey(there, KFString("location"));
    there->release();
    ScriptHandler handler(nullptr);
    // Remembers the map, or its absence, from before the script, to show that load() itself
    // changes nothing.
    Map* before = mGame->mapActors()->map();
    ASSERT_TRUE(handler.runScript("load()", nullptr));
    // The script ends before the map changes: the save is read at the next step.
    EXPECT_EQ(mGame->mapActors()->map(), before);
    step();
    ASSERT_NE(mGame->mapActors()->map(), nullptr);
    EXPECT_EQ(textOf(mGame->mapActors()->map()->path().lastComponentSeparatedByString("/")), "Town.ktilemap");
    EXPECT_EQ(tileOf(mGame->mapActors()->playerActor()), "7,2");
    // The file is read directly below, so the worker's write has to be finished first.
    SaveManager::sharedManager()->finishPendingSaves();
    worldtest::Owned<KFDictionary> written(dictionaryWithPropertyListFile(KFString(mAutosavePath.c_str()), false));
    ASSERT_NE(written.get(), nullptr);
    EXPECT_EQ(tileOf(written->objectForKey("location")), "7,2");
    EXPECT_EQ(textOf(written->objectForKey("map")->description()), "Town.ktilemap");
}

// Tries a saved location and an entrance in several combinations. A usable location wins whether
// the entrance comes from the save or from the caller; without one, the gate at 2,8 is taken from
// either source.
TEST_F(GameViewControllerSlotTest, ASavedLocationWinsOverTheEntrance) {
    KFDictionary* properties = rulestest::dictionaryFromText("{\"entrances\": {\"gate\": {\"x\": 2, \"y\": 8, \"z\": 0}}}");
    ASSERT_TRUE(writeColourMap(mFolder.file("Town.ktilemap"), 12, 10, {{"Ground", filled(12, 10, 1)}}, properties));
    properties->release();
    // The last two rows probe huge numbers on the 12 by 10 map. 1e30 and -1e30 still fit a float
    // and are brought to the nearest edge, tile 11,0. 1e300 does not fit a float, so the whole
    // location is dropped, its good x of 4 included, and the player stands at the gate, 2,8.
    struct Row {
        const char* save;
        const char* entrance;
        const char* tile;
    } rows[] = {
        {"{\"map\": \"Town.ktilemap\", \"location\": {\"x\": 6, \"y\": 5, \"z\": 0}, \"entrance\": \"gate\"}",
         nullptr, "6,5"},
        {"{\"map\": \"Town.ktilemap\", \"location\": {\"x\": 6, \"y\": 5, \"z\": 0}}", "gate", "6,5"},
        {"{\"map\": \"Town.ktilemap\", \"entrance\": \"gate\"}", nullptr, "2,8"},
        {"{\"map\": \"Town.ktilemap\"}", "gate", "2,8"},
        {"{\"map\": \"Town.ktilemap\", \"location\": {\"x\": 1e30, \"y\": -1e30, \"z\": 0}}", "gate", "11,0"},
        {"{\"map\": \"Town.ktilemap\", \"location\": {\"x\": 4, \"y\": 1e300, \"z\": 0}}", "gate", "2,8"},
    };
    for (const Row& row : rows) {
        worldtest::Owned<KFDictionary> save(rulestest::dictionaryFromText(row.save));
        GameViewController* loaded = new GameViewController(KFString("Game"));
        // After the controller, which starts a party of its own.
        recruit(kOneMemberParty);
        loaded->saveKeeper()->loadSaveData(save.get(), row.entrance);
        EXPECT_EQ(tileOf(loaded->mapActors()->playerActor()), row.tile) << row.save;
        loaded->opening()->openMap(nullptr);
        loaded->release();
    }
}

// Compares the party's complete state as text before saving and after loading, then looks at
// single values so that a difference is easier to place.
TEST_F(GameViewControllerSlotTest, EquipmentLevelsAndItemsComeBackWholeFromASave) {
    // The game's real item library is needed because the party's state names items by key, and a
    // key such as sword must lead to an item for the weapon to be restored.
    ItemLibrary* items = new ItemLibrary((std::string(KVX_SOURCE_DIR) + "/resources/game/ItemLibrary.plist").c_str());
    ItemLibrary::setSharedLibrary(items);
    items->release();
    recruit("{\"activeCombatants\": [\"Harlo\", \"Mira\"], \"allCombatants\": {"
            "\"Harlo\": {\"name\": \"Harlo\", \"combatantID\": \"Harlo\", \"actor\": \"Harlo\", \"level\": 4,"
            " \"experience\": 120, \"maximumHitPoints\": 52, \"hitPoints\": 17, \"maximumMagicPoints\": 9,"
            " \"magicPoints\": 3, \"strength\": 11, \"weapon\": \"sword\", \"armor\": \"armor\","
            " \"helmet\": \"helmet\", \"shield\": \"shield\"},"
            "\"Mira\": {\"name\": \"Mira\", \"combatantID\": \"Mira\", \"actor\": \"Harlo\", \"level\": 2,"
            " \"maximumHitPoints\": 24, \"hitPoints\": 24, \"weapon\": \"stick\"},"
            "\"Tobric\": {\"name\": \"Tobric\", \"combatantID\": \"Tobric\", \"actor\": \"Harlo\", \"level\": 6}},"
            " \"gold\": 777, \"inventory\": {\"items\": [{\"count\": 3, \"item\": \"potion\"},"
            " {\"count\": 1, \"item\": \"ether\"}]}}");
    Party* party = Party::sharedParty();
    Combatant* harlo = party->combatantWithIdentifier(KFString("Harlo"));
    ASSERT_NE(harlo, nullptr);
    ASSERT_NE(harlo->weapon(), nullptr) << "the game's own items";
    // The state is taken after the party has been restored from the text, so both sides of the
    // comparison come from stateDictionary and not from the handwritten JSON.
    std::string before = jsonOf(party->stateDictionary());
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    KFData* bytes = mGame->saveKeeper()->updatedSaveData(0, nullptr, KFString(""));
    ASSERT_NE(bytes, nullptr);
    worldtest::Owned<KFDictionary> save(dictionaryWithPropertyListData(bytes));
    bytes->release();

    // An empty party replaces the one that was saved, so whatever is found after loading must have
    // come from the save.
    Party* fresh = new Party();
    Party::setSharedParty(fresh);
    fresh->release();
    GameViewController* loaded = new GameViewController(KFString("Game"));
    loaded->saveKeeper()->loadSaveData(save.get(), nullptr);
    // The pointer is fetched again because the shared party has been replaced since; the earlier
    // one, and harlo with it, must not be used any more.
    party = Party::sharedParty();
    EXPECT_EQ(jsonOf(party->stateDictionary()), before);
    harlo = party->combatantWithIdentifier(KFString("Harlo"));
    ASSERT_NE(harlo, nullptr);
    EXPECT_EQ(harlo->level(), 4);
    EXPECT_EQ(harlo->hitPoints(), 17);
    ASSERT_NE(harlo->weapon(), nullptr);
    EXPECT_EQ(textOf(harlo->weapon()->key()), "sword");
    ASSERT_NE(harlo->shield(), nullptr);
    EXPECT_EQ(textOf(harlo->shield()->key()), "shield");
    EXPECT_EQ(party->inventory()->countOfItem(ItemLibrary::sharedLibrary()->itemForKey(KFString("potion"))), 3);
    EXPECT_EQ(party->gold(), 777u);
    // Harlo and Mira are listed as active. Tobric appears among the combatants but not in that
    // list, which makes him the one in reserve.
    ASSERT_EQ(party->activeCombatants().count(), 2u);
    EXPECT_EQ(party->reserveCombatants().count(), 1u);
    loaded->opening()->openMap(nullptr);
    loaded->release();
    // The library is shared as well, so it is taken away again to keep the game's items out of
    // other tests.
    ItemLibrary::setSharedLibrary(nullptr);
}

} // namespace

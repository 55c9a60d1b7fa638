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
#include "foundation/KFPropertyList.h"
#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/BattleViewController.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "support/ContainerTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUInputActions.h"

using namespace worldtest;
using namespace gametest;

namespace {

std::string bytesOf(KFData* data) {
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : "<null>";
}

class GameViewControllerSavesTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        mAutosavePath = textOf(SaveManager::pathForFileName(SaveManager::fileNameForSlot(-1)));
        SaveManager::sharedManager()->setAutosave(nullptr);
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        mSavedPaths.addObjectsFromArray(environment->searchPaths(), false);
        environment->addSearchPath(KFString(mFolder.path().c_str()));
        Party* party = new Party();
        Party::setSharedParty(party);
        party->release();
    }
    void TearDown() override {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        for (u32 i = 0; i < mSavedPaths.count(); i++) {
            environment->addSearchPath(*static_cast<KFString*>(mSavedPaths.objectAtIndex(i)));
        }
        SaveManager::sharedManager()->setAutosave(nullptr);
        removeTree(mAutosavePath);
        GameTest::TearDown();
    }
    void setVariable(const char* key, double value) {
        KFNumber* number = new KFNumber(value);
        GameVariables::sharedGameVariables()->setVariableForKey(number, KFString(key));
        number->release();
    }

    std::string mAutosavePath;
    KFArray mSavedPaths;
};

TEST_F(GameViewControllerSavesTest, ASaveWrittenFromTheGameLoadsIntoANewController) {
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    addPlayerAt(3, 4);
    mGame->addQuestStep(KFString("Lost ring"), KFString("Ask the miller."));
    setVariable("bridgeRepaired", 1);
    KFData* bytes = mGame->updatedSaveData(0, nullptr, KFString(""));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytesOf(bytes)[0], '{');
    worldtest::Owned<KFDictionary> save(dictionaryWithPropertyListData(bytes));
    bytes->release();
    ASSERT_NE(save.get(), nullptr);
    EXPECT_EQ(save->doubleForKey("saveVersion"), 2.1);

    GameVariables::sharedGameVariables()->removeAllVariables();
    GameViewController* loaded = new GameViewController(KFString("Game"));
    loaded->loadSaveData(save.get(), nullptr);
    ASSERT_NE(loaded->map(), nullptr);
    EXPECT_EQ(textOf(loaded->map()->path().lastComponentSeparatedByString("/")), "Town.ktilemap");
    ASSERT_EQ(loaded->quests().count(), 1u);
    KFObject* repaired = GameVariables::sharedGameVariables()->variableForKey(KFString("bridgeRepaired"));
    ASSERT_NE(repaired, nullptr);
    EXPECT_EQ(repaired->intValue(), 1);
    EXPECT_GE(loaded->playTime(), mGame->playTime());
    loaded->release();
}

TEST_F(GameViewControllerSavesTest, PartsOfTheWrongTypeLoadWithoutACrash) {
    const char* saves[] = {
        "{\"party\": 3, \"location\": \"here\", \"quests\": {\"a\": 1}, \"gameVariables\": [1]}",
        "{\"map\": \"Town.ktilemap\", \"location\": [1, 2], \"quests\": [1, \"two\"], \"party\": []}",
    };
    ASSERT_TRUE(writeColourMap(mFolder.file("Town.ktilemap"), 12, 10, {{"Ground", filled(12, 10, 1)}}));
    for (const char* text : saves) {
        KFData data(text, u32(strlen(text)));
        worldtest::Owned<KFDictionary> save(dictionaryWithPropertyListData(&data));
        ASSERT_NE(save.get(), nullptr) << text;
        GameViewController* loaded = new GameViewController(KFString("Game"));
        loaded->loadSaveData(save.get(), nullptr);
        EXPECT_EQ(loaded->quests().count(), 0u) << text;
        EXPECT_EQ(loaded->playTime(), 0.0);
        loaded->release();
    }
}

TEST_F(GameViewControllerSavesTest, TheAutomaticSaveTakesTheEntranceOfTheOpening) {
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    addPlayerAt(3, 4);
    mGame->autosave("gate");
    std::string written = bytesOf(SaveManager::sharedManager()->autosave());
    EXPECT_NE(written.find("\"gate\""), std::string::npos);
    EXPECT_NE(written.find("Town.ktilemap"), std::string::npos);
}

TEST_F(GameViewControllerSavesTest, NoAutomaticSaveWhileTheBattleScreenTopsTheSecondScreen) {
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    addPlayerAt(3, 4);
    BattleViewController* battle = BattleViewController::sharedController();
    ASSERT_NE(battle, nullptr);
    mSecondScreen->controller->presentViewController(battle, false);
    ASSERT_EQ(mSecondScreen->controller->topChildViewController(), battle);
    mGame->autosave("gate");
    EXPECT_EQ(SaveManager::sharedManager()->autosave(), nullptr);
    EXPECT_FALSE(pathExists(mAutosavePath));
    mSecondScreen->controller->dismissAllViewControllers(false);
    mGame->autosave("gate");
    EXPECT_NE(SaveManager::sharedManager()->autosave(), nullptr);
}

TEST_F(GameViewControllerSavesTest, AGameWithoutSaveDataNeverTouchesTheAutomaticSave) {
    const std::string stored = "{\"map\": \"Town.ktilemap\", \"saveVersion\": 2.1}";
    ASSERT_TRUE(writeWholeFile(mAutosavePath, stored));
    GameViewController* demo = new GameViewController(KFString("Game"));
    ASSERT_TRUE(demo->hasNoSaveData());
    demo->autosave(nullptr);
    EXPECT_FALSE(demo->updateSaveData(0, nullptr, KFString("")));
    demo->requestQuit(false);
    demo->update(kStep);
    demo->release();
    EXPECT_EQ(readWholeFile(mAutosavePath), stored);
}

TEST_F(GameViewControllerSavesTest, WithoutAMapOnlyAReturnToTheRespawnPointIsWritten) {
    EXPECT_FALSE(mGame->updateSaveData(0, nullptr, KFString("")));
    EXPECT_EQ(mGame->updatedSaveData(1, nullptr, KFString("")), nullptr);
    EXPECT_TRUE(mGame->updateSaveData(2, nullptr, KFString("")));
}

TEST_F(GameViewControllerSavesTest, DyingFadesToTheRespawnPointHealsAndThenShowsTheRespawnMessage) {
    show();
    for (const char* message : {"You wake at the inn.", ""}) {
        ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
        addPlayerAt(10.5f, 4.4f);
        ASSERT_TRUE(mGame->updateSaveData(1, nullptr, KFString(message)));
        setVariable("defeatedEnemies", 3);
        Party* party = Party::sharedParty();
        party->setGold(3001);
        int resetsBefore = mSecondScreen->resets;
        mGame->playerDied();
        EXPECT_TRUE(mGame->isRespawning());
        EXPECT_EQ(mSecondScreen->resets, resetsBefore + 1);
        EXPECT_EQ(GameVariables::sharedGameVariables()->variableForKey(KFString("defeatedEnemies")), nullptr);
        EXPECT_EQ(party->gold(), 1500u);
        // The fade towards the respawn point is under way; nothing shows before it has gone.
        ASSERT_NE(mGame->transition(), nullptr);
        EXPECT_EQ(mGame->topChildViewController(), nullptr);
        for (int i = 0; i < 600 && mGame->transition(); i++) {
            step();
        }
        ASSERT_EQ(mGame->transition(), nullptr);
        EXPECT_FALSE(mGame->isRespawning());
        ASSERT_NE(mGame->map(), nullptr);
        EXPECT_EQ(textOf(mGame->map()->path().lastComponentSeparatedByString("/")), "Town.ktilemap");
        KUViewController* shown = mGame->topChildViewController();
        EXPECT_EQ(shown != nullptr, message[0] != 0) << message;
        mGame->dismissAllViewControllers(false);
    }
}

TEST_F(GameViewControllerSavesTest, ScriptsSetAndReturnToTheRespawnPointAndDie) {
    show();
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    Actor* player = addPlayerAt(5, 6);
    mFolder.write("Common.lua", "");
    ScriptHandler::loadScript("Common.lua");
    ScriptHandler handler(nullptr);
    ASSERT_TRUE(handler.runScript("updateSaveData(true, 'Rest well.')", nullptr));
    KFDictionary* save = mGame->saveData();
    EXPECT_EQ(textOf(save->objectForKey("respawnMessage")->description()), "Rest well.");
    EXPECT_EQ(textOf(save->objectForKey("respawnMap")->description()), "Town.ktilemap");
    player->setLocation(9, 2, 0);
    ASSERT_TRUE(handler.runScript("updateSaveData(true)", nullptr));
    EXPECT_EQ(save->objectForKey("respawnMessage"), nullptr);
    // Mode 2: the place becomes the respawn point again.
    KFDictionary* elsewhere = dictionaryWithVector3(KFMakeVector3(1, 1, 0));
    save->setObjectForKey(elsewhere, KFString("location"));
    elsewhere->release();
    ASSERT_TRUE(handler.runScript("updateSaveData()", nullptr));
    EXPECT_EQ(vector3FromDictionary(static_cast<KFDictionary*>(save->objectForKey("location"))).x, 9.0f);
    ASSERT_TRUE(handler.runScript("die()", nullptr));
    EXPECT_TRUE(mGame->isRespawning());
}

// Tells the test how the save screen ended.
class EndRecorder : public SaveManagerDelegate {
public:
    void saveCancelled(SaveManager* manager) override {
        cancelled++;
        manager->setDelegate(nullptr);
    }
    int cancelled = 0;
};

TEST_F(GameViewControllerSavesTest, CommitOpensTheSaveScreenOnTheSecondScreenForTheSaveAsItStands) {
    ASSERT_NE(openMapFile("Town.ktilemap", 12, 10, {{"Ground", filled(12, 10, 1)}}), nullptr);
    addPlayerAt(3, 4);
    ASSERT_TRUE(mGame->updateSaveData(0, nullptr, KFString("")));
    SaveManager_Standard* manager = dynamic_cast<SaveManager_Standard*>(SaveManager::sharedManager());
    ASSERT_NE(manager, nullptr);
    EndRecorder recorder;
    int hiddenBefore = mSecondScreen->blindersHidden;
    mGame->commitSaveData(&recorder);
    EXPECT_EQ(mSecondScreen->blindersHidden, hiddenBefore + 1);
    EXPECT_EQ(manager->delegate(), &recorder);
    ASSERT_NE(manager->viewController(), nullptr);
    EXPECT_EQ(mSecondScreen->controller->topChildViewController(), manager->viewController());
    // Leaving the screen without a slot is a cancellation.
    manager->viewController()->keyDown(keyForAction(KFString("negative"), true, false), 0);
    for (int i = 0; i < 30; i++) {
        mSecondScreen->controller->update(0.1f);
    }
    EXPECT_EQ(recorder.cancelled, 1);
    mSecondScreen->controller->dismissAllViewControllers(false);
}

} // namespace

#include <gtest/gtest.h>

#include "app/audio/AudioEngine.h"
#include "app/save/SaveManager.h"
#include "foundation/KFTimer.h"
#include "game/flow/DelayedScriptCalls.h"
#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/ScriptHandler.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "game/world/TileMapView.h"
#include "support/AudioTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/ScriptTestSupport.h"

using maptest::luaNumber;
using maptest::luaString;
using maptest::text;
using namespace gametest;

// The script functions that need the running game, run against the real one: each script is
// the map's own, so it runs in the state of the map on screen.
class GameViewControllerScriptTest : public GameTest {
protected:
    void SetUp() override {
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
        mFolder.write("Common.lua", "");
        mFolder.write("Field.lua",
                      "calls = 0\n"
                      "function later(...)\n"
                      "  calls = calls + 1\n"
                      "  local parts = {}\n"
                      "  for i = 1, select('#', ...) do parts[i] = tostring(select(i, ...)) end\n"
                      "  seen = 'Field:' .. table.concat(parts, ',')\n"
                      "end\n");
        mFolder.write("Meadow.lua", "function later(...) seen = 'Meadow:' .. select('#', ...) end\n");
        GameTest::SetUp();
        ASSERT_NE(openMapFile("Field.ktilemap", 20, 12,
                              {{"Ground", filled(20, 12, 1)}, {"Overlay", filled(20, 12, 2)}}),
                  nullptr);
        show();
        // A map's script state outlives one opening of the map, so an earlier test's count
        // may still stand in it.
        ASSERT_TRUE(run("calls = 0"));
    }
    void TearDown() override {
        mGame->viewDidDisappear(false);
        GameTest::TearDown();
        delete mSearchPath;
    }
    bool run(const char* code) { return mGame->map()->scriptHandler()->runScript(code, nullptr); }
    // Steps the game and its timers; the number of steps until "calls" counts one, or -1.
    int stepsUntilCalled(int limit) {
        for (int frame = 1; frame <= limit; frame++) {
            KFTimer::updateTimers(kStep);
            step();
            if (luaNumber("calls") > 0)
                return frame;
        }
        return -1;
    }

    maptest::ScopedSearchPath* mSearchPath = nullptr;
    RecordingErrorSink mSink;
};

TEST_F(GameViewControllerScriptTest, ADelayedCallFiresAfterAboutThirtyStepsWithItsValuesInOrder) {
    ASSERT_TRUE(run("performFunctionAfterDelay('later', 0.5, 3, 's')"));
    EXPECT_EQ(mGame->delayedCalls()->pendingCount(), 1u);
    int steps = stepsUntilCalled(40);
    EXPECT_GE(steps, 29);
    EXPECT_LE(steps, 31);
    EXPECT_EQ(luaString("seen"), "Field:3,s");
    EXPECT_EQ(mGame->delayedCalls()->pendingCount(), 0u);
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(GameViewControllerScriptTest, ADelayedCallMadeBeforeAMapChangeRunsInTheNewMapsState) {
    ASSERT_TRUE(run("performFunctionAfterDelay('later', 0.2, 'x', 'y')"));
    ASSERT_NE(openMapFile("Meadow.ktilemap", 20, 12, {{"Ground", filled(20, 12, 1)}}), nullptr);
    for (int frame = 0; frame < 20; frame++)
        KFTimer::updateTimers(kStep);
    EXPECT_EQ(luaString("seen"), "Meadow:2");
}

TEST_F(GameViewControllerScriptTest, AnEndedGameCancelsItsDelayedCalls) {
    GameViewController* other = new GameViewController(KFString("Game"));
    other->performFunctionAfterDelay(KFString("later"), nullptr, 0.1f);
    other->release();
    EXPECT_EQ(ScriptGame::currentGame(), nullptr);
    ScriptGame::setCurrentGame(mGame);
    EXPECT_EQ(stepsUntilCalled(20), -1);
}

TEST_F(GameViewControllerScriptTest, TheGamesOwnFunctionsReachIt) {
    ASSERT_TRUE(run("name = mapName()\n"
                    "setBackgroundMusicLocked(true) setShakeMagnitude(3, '4') setOverlayLayerHidden(true)\n"
                    "addQuestStep('Lantern', 'Found the cave') addQuestStep('Bridge', 'Asked the guard')\n"
                    "addQuestStep('Lantern', 'Lit it') markQuestComplete('Lantern')\n"
                    "setBackgroundMusic('Village') music = 1"));
    EXPECT_EQ(luaString("name"), "Field");
    EXPECT_TRUE(mGame->isBackgroundMusicLocked());
    EXPECT_EQ(mGame->shakeMagnitude().x, 3.0f);
    EXPECT_EQ(mGame->shakeMagnitude().y, 4.0f);
    EXPECT_TRUE(mGame->layerTileMapView(3)->isHidden()) << "the overlay layer";
    KFArray quests = mGame->quests();
    ASSERT_EQ(quests.count(), 2u);
    KFDictionary* first = static_cast<KFDictionary*>(quests.objectAtIndex(0));
    EXPECT_EQ(text(first->objectForKey("title")->description()), "Lantern");
    EXPECT_TRUE(first->boolForKey("complete"));
    EXPECT_EQ(text(mGame->map()->backgroundMusic()), "Village") << "stored on the map";
    ASSERT_TRUE(run("setBackgroundMusic(nil)"));
    EXPECT_EQ(text(mGame->map()->backgroundMusic()), "");
    // Opening a map shows the overlay layer again and stops the shake.
    mGame->openMap(mGame->map());
    EXPECT_FALSE(mGame->layerTileMapView(3)->isHidden());
    EXPECT_EQ(mGame->shakeMagnitude().x, 0.0f);
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(GameViewControllerScriptTest, QuitLeavesAtTheNextUpdateWithoutSaving) {
    SaveManager* saves = SaveManager::sharedManager();
    KFData* old = new KFData("{}", 2);
    saves->setAutosave(old);
    old->release();
    worldtest::Owned<KFNumber> seen(new KFNumber(true));
    GameVariables::sharedGameVariables()->setVariableForKey(seen.get(), KFString("met"));
    ASSERT_TRUE(run("quit()"));
    EXPECT_NE(saves->autosave(), nullptr) << "nothing happens before the update";
    step();
    EXPECT_EQ(saves->autosave(), nullptr);
    EXPECT_EQ(GameVariables::sharedGameVariables()->variableForKey(KFString("met")), nullptr);
}

TEST_F(GameViewControllerScriptTest, OpenMapChangesTheMapBehindTheShutter) {
    mFolder.write("Meadow.lua", "");
    std::string meadow = mFolder.file("Meadow.ktilemap");
    ASSERT_TRUE(writeColourMap(meadow, 10, 10, {{"Ground", filled(10, 10, 2)}}));
    ASSERT_TRUE(run(("openMap('" + meadow.substr(0, meadow.size() - 9) + "')").c_str()));
    ASSERT_NE(mGame->transition(), nullptr) << "the shutter closes first";
    EXPECT_TRUE(text(mGame->map()->path()).find("Field") != std::string::npos);
    for (int frame = 0; frame < 600 && mGame->transition(); frame++)
        step();
    EXPECT_EQ(mGame->transition(), nullptr);
    EXPECT_EQ(text(mGame->map()->path()), meadow) << "the extension added";
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(GameViewControllerScriptTest, ALaterMapChangeWhilePendingOnlyReplacesTheNames) {
    std::string first = mFolder.file("First.ktilemap"), second = mFolder.file("Second.ktilemap");
    ASSERT_TRUE(writeColourMap(first, 10, 10, {{"Ground", filled(10, 10, 2)}}));
    ASSERT_TRUE(writeColourMap(second, 10, 10, {{"Ground", filled(10, 10, 2)}}));
    mGame->openMapNamed(KFString(first.c_str()), KFString(""), KFString("shutter"), true);
    TransitionViewController* shutter = mGame->transition();
    mGame->openMapNamed(KFString(second.c_str()), KFString("gate"), KFString("fade"), true);
    EXPECT_EQ(mGame->transition(), shutter) << "no second transition";
    for (int frame = 0; frame < 600 && mGame->transition(); frame++)
        step();
    EXPECT_EQ(text(mGame->map()->path()), second);
}

TEST_F(GameViewControllerScriptTest, SoundEffectsAreSilentInAGameWithoutSaveData) {
    mFolder.write("Beep.wav", makeWavBytes(22050, 1, 16, 22050, [](u32, u32) { return 0.25f; }));
    AudioEngine* audio = AudioEngine::sharedEngine();
    audio->stopAllSounds();
    u32 before = audio->mixer()->activeVoiceCount();
    GameViewController* demo = new GameViewController(KFString("Game"), nullptr, true, false);
    ASSERT_TRUE(demo->hasNoSaveData());
    ASSERT_TRUE(run("playSoundEffect('Beep.wav')"));
    EXPECT_EQ(audio->mixer()->activeVoiceCount(), before) << "the attract demo is silent";
    demo->release();
    ScriptGame::setCurrentGame(mGame);
    ASSERT_TRUE(run("playSoundEffect('Beep.wav')"));
    EXPECT_EQ(audio->mixer()->activeVoiceCount(), before + 1) << "a game with save data plays it";
    audio->stopAllSounds();
}

TEST_F(GameViewControllerScriptTest, AChangeWithoutAnEntranceUsesTheOneNamedAfterTheMapLeft) {
    KFDictionary* properties = new KFDictionary();
    KFDictionary* entrances = new KFDictionary();
    KFDictionary* fromField = new KFDictionary();
    fromField->setIntForKey(20, KFString("x"));
    fromField->setIntForKey(15, KFString("y"));
    fromField->setIntForKey(0, KFString("z"));
    entrances->setObjectForKey(fromField, KFString("Field"));
    fromField->release();
    properties->setObjectForKey(entrances, KFString("entrances"));
    entrances->release();
    std::string lake = mFolder.file("Lake.ktilemap");
    bool written = writeColourMap(lake, 40, 30, {{"Ground", filled(40, 30, 2)}}, properties);
    properties->release();
    ASSERT_TRUE(written);
    mFolder.write("Lake.lua", "");
    ASSERT_TRUE(run(("openMap('" + lake + "')").c_str()));
    for (int frame = 0; frame < 600 && mGame->transition(); frame++)
        step();
    ASSERT_EQ(text(mGame->map()->path()), lake);
    KFVector3 at = mGame->camera()->location();
    EXPECT_NEAR(at.x, 20.0f, 0.01f);
    EXPECT_NEAR(at.y, 15.0f, 0.01f);
}

TEST_F(GameViewControllerScriptTest, AMapNameKeepsAnExtensionOfTwoOrMoreLetters) {
    mGame->openMapNamed(KFString("Nowhere.tmx"), KFString("gate"), KFString("fade"), false);
    for (int frame = 0; frame < 600 && mGame->transition(); frame++)
        step();
    EXPECT_EQ(text(mGame->map()->path()).substr(text(mGame->map()->path()).size() - 4), ".tmx");
}

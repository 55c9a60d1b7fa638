#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app/audio/AudioEngine.h"
#include "app/save/SaveManager.h"
#include "foundation/KFTimer.h"
#include "game/flow/DelayedScriptCalls.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/GameViewController.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/QuestLog.h"
#include "game/flow/ScriptActorFunctions.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptSandbox.h"
#include "game/rules/GameVariables.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "game/world/TileMapView.h"
#include "support/AudioTestSupport.h"
#include "support/FileTestSupport.h"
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
    bool run(const char* code) {
        return mGame->mapActors()->map()->scriptHandler()->runScript(code, nullptr);
    }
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
    EXPECT_EQ(mGame->scriptBridge()->delayedCalls()->pendingCount(), 1u);
    int steps = stepsUntilCalled(40);
    EXPECT_GE(steps, 29);
    EXPECT_LE(steps, 31);
    EXPECT_EQ(luaString("seen"), "Field:3,s");
    EXPECT_EQ(mGame->scriptBridge()->delayedCalls()->pendingCount(), 0u);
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
    other->scriptBridge()->performFunctionAfterDelay(KFString("later"), nullptr, 0.1f);
    other->release();
    EXPECT_EQ(ScriptGame::currentGame(), nullptr);
    RunningGame::setCurrent(mGame->faces());
    EXPECT_EQ(stepsUntilCalled(20), -1);
}

TEST_F(GameViewControllerScriptTest, TheGamesOwnFunctionsReachIt) {
    ASSERT_TRUE(run("name = mapName()\n"
                    "setBackgroundMusicLocked(true) setShakeMagnitude(3, '4') setOverlayLayerHidden(true)\n"
                    "addQuestStep('Lantern', 'Found the cave') addQuestStep('Bridge', 'Asked the guard')\n"
                    "addQuestStep('Lantern', 'Lit it') markQuestComplete('Lantern')\n"
                    "setBackgroundMusic('Village') music = 1"));
    EXPECT_EQ(luaString("name"), "Field");
    EXPECT_TRUE(mGame->scriptBridge()->isBackgroundMusicLocked());
    EXPECT_EQ(mGame->shakeMagnitude().x, 3.0f);
    EXPECT_EQ(mGame->shakeMagnitude().y, 4.0f);
    EXPECT_TRUE(mGame->layerTileMapView(3)->isHidden()) << "the overlay layer";
    KFRef<KFArray> quests = mGame->scriptBridge()->questLog()->quests();
    ASSERT_EQ(quests->count(), 2u);
    KFDictionary* first = static_cast<KFDictionary*>(quests->objectAtIndex(0));
    EXPECT_EQ(text(first->objectForKey("title")->description()), "Lantern");
    EXPECT_TRUE(first->boolForKey("complete"));
    EXPECT_EQ(text(mGame->mapActors()->map()->backgroundMusic()), "Village") << "stored on the map";
    ASSERT_TRUE(run("setBackgroundMusic(nil)"));
    EXPECT_EQ(text(mGame->mapActors()->map()->backgroundMusic()), "");
    // Opening a map shows the overlay layer again and stops the shake.
    mGame->opening()->openMap(mGame->mapActors()->map());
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
    ASSERT_NE(mGame->transitions()->transition(), nullptr) << "the shutter closes first";
    EXPECT_TRUE(text(mGame->mapActors()->map()->path()).find("Field") != std::string::npos);
    for (int frame = 0; frame < 600 && mGame->transitions()->transition(); frame++)
        step();
    EXPECT_EQ(mGame->transitions()->transition(), nullptr);
    EXPECT_EQ(text(mGame->mapActors()->map()->path()), meadow) << "the extension added";
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(GameViewControllerScriptTest, ALaterMapChangeWhilePendingOnlyReplacesTheNames) {
    std::string first = mFolder.file("First.ktilemap"), second = mFolder.file("Second.ktilemap");
    ASSERT_TRUE(writeColourMap(first, 10, 10, {{"Ground", filled(10, 10, 2)}}));
    ASSERT_TRUE(writeColourMap(second, 10, 10, {{"Ground", filled(10, 10, 2)}}));
    mGame->transitions()->openMapNamed(KFString(first.c_str()), KFString(""), KFString("shutter"), true);
    TransitionViewController* shutter = mGame->transitions()->transition();
    mGame->transitions()->openMapNamed(KFString(second.c_str()), KFString("gate"), KFString("fade"), true);
    EXPECT_EQ(mGame->transitions()->transition(), shutter) << "no second transition";
    for (int frame = 0; frame < 600 && mGame->transitions()->transition(); frame++)
        step();
    EXPECT_EQ(text(mGame->mapActors()->map()->path()), second);
}

TEST_F(GameViewControllerScriptTest, SoundEffectsAreSilentInAGameWithoutSaveData) {
    mFolder.write("Beep.wav", makeWavBytes(22050, 1, 16, 22050, [](u32, u32) { return 0.25f; }));
    AudioEngine* audio = AudioEngine::sharedEngine();
    audio->stopAllSounds();
    u32 before = audio->mixer()->activeVoiceCount();
    GameViewController* demo = new GameViewController(KFString("Game"), nullptr, true, false);
    ASSERT_EQ(demo->saveKeeper()->saveData(), nullptr);
    ASSERT_TRUE(run("playSoundEffect('Beep.wav')"));
    EXPECT_EQ(audio->mixer()->activeVoiceCount(), before) << "the attract demo is silent";
    demo->release();
    RunningGame::setCurrent(mGame->faces());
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
    for (int frame = 0; frame < 600 && mGame->transitions()->transition(); frame++)
        step();
    ASSERT_EQ(text(mGame->mapActors()->map()->path()), lake);
    KFVector3 at = mGame->camera()->location();
    EXPECT_NEAR(at.x, 20.0f, 0.01f);
    EXPECT_NEAR(at.y, 15.0f, 0.01f);
}

TEST_F(GameViewControllerScriptTest, AMapNameKeepsAnExtensionOfTwoOrMoreLetters) {
    mGame->transitions()->openMapNamed(KFString("Nowhere.tmx"), KFString("gate"), KFString("fade"), false);
    for (int frame = 0; frame < 600 && mGame->transitions()->transition(); frame++)
        step();
    EXPECT_EQ(
        text(mGame->mapActors()->map()->path()).substr(text(mGame->mapActors()->map()->path()).size() - 4),
        ".tmx");
}

// An actor that leaves its map is followed no more, and its handle names nothing, even while
// something (a delayed call's arguments) keeps it alive.
TEST_F(GameViewControllerScriptTest, AnActorOffItsMapIsNeitherFollowedNorReached) {
    ASSERT_TRUE(run("function reach(a)\n"
                    "  reached = (reached or 0) + 1\n"
                    "  setCameraFollowingActor(a)\n"
                    "  keptID = actorID(a) keptMark = actorValueForKey(a, 'mark')\n"
                    "  setActorLocation(a, 5, 5)\n"
                    "end\n"));
    addPlayerAt(3, 3);
    // Destroyed in the call that made the camera follow it.
    ASSERT_TRUE(run("a = spawnActor('Harlo', 2, 2) setCameraFollowingActor(a) destroyActor(a)"));
    EXPECT_EQ(mGame->camera()->followingActor(), nullptr);
    step(3);
    EXPECT_EQ(mGame->camera()->followingActor(), nullptr);
    // Kept by a delayed call while its map closes, then followed and changed by it.
    ASSERT_TRUE(run("b = spawnActor('Harlo', 4, 4) setActorValueForKey(b, 'mark', 1) setActorID(b, 'kept')\n"
                    "performFunctionAfterDelay('reach', 0.2, b)"));
    ASSERT_NE(openMapFile("Field.ktilemap", 20, 12, {{"Ground", filled(20, 12, 1)}}), nullptr);
    Actor* player = addPlayerAt(6, 6);
    for (int frame = 0; frame < 30; frame++) {
        KFTimer::updateTimers(kStep);
        step();
    }
    EXPECT_EQ(luaNumber("reached"), 1);
    EXPECT_EQ(luaString("keptID"), "<nil>");
    EXPECT_EQ(luaString("keptMark"), "<nil>");
    EXPECT_EQ(mGame->mapActors()->actorWithID(KFString("kept")), nullptr);
    EXPECT_NE(mGame->camera()->followingActor(), player) << "the script asked to follow nothing";
    step(3);
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

// What scripts keep in the engine from call to call is bounded per kind, as the game
// variables are, and each refusal says so.
TEST_F(GameViewControllerScriptTest, WhatScriptsKeepAcrossCallsIsBounded) {
    ASSERT_TRUE(run("holder = spawnActor('Harlo', 2, 2)"));
    struct Case {
        const char* code;   // %d: the run's number
        const char* report;
        int kept;           // megabytes its cap holds
    } cases[] = {
        {"performFunctionAfterDelay('later', 1e6, ('x'):rep(1e6) .. %d)", "would wait more than", 8},
        {"setActorValueForKey(holder, 'v%d', ('x'):rep(1e6))", "actor values would hold more than 8 MiB", 8},
        // The quest log's share of a save.
        {"addQuestStep('Hoard', ('x'):rep(1e6) .. %d)", "quest steps would hold more than 6 MiB of text",
         int(QuestLog::kHeldBytesCap >> 20)},
        {"setActorFunctionForCue(holder, 'later', ('x'):rep(1e6) .. %d)", "cue records would hold more than 8 MiB", 8},
    };
    for (const Case& c : cases) {
        size_t before = mSink.reports.size();
        int kept = 0;
        for (int i = 0; i < 20; i++) {
            char code[160];
            std::snprintf(code, sizeof code, c.code, i);
            kept += run(code) ? 1 : 0;
        }
        EXPECT_EQ(kept, c.kept) << c.code;
        ASSERT_EQ(mSink.reports.size() - before, size_t(20 - c.kept)) << c.code;
        EXPECT_NE(mSink.reports.back().find(c.report), std::string::npos) << mSink.reports.back();
    }
    EXPECT_LE(mGame->scriptBridge()->delayedCalls()->heldBytes(), DelayedScriptCalls::kHeldBytesCap);
    EXPECT_LE(ScriptHandler::heldValueBytes(), ScriptHandler::kHeldBytesCap);
    EXPECT_LE(ScriptHandler::heldCueBytes(), ScriptHandler::kHeldBytesCap);
    // A new map frees what the old one's actors held.
    ASSERT_NE(openMapFile("Field.ktilemap", 20, 12, {{"Ground", filled(20, 12, 1)}}), nullptr);
    step();
    EXPECT_TRUE(run("holder = spawnActor('Harlo', 2, 2) setActorValueForKey(holder, 'v', ('x'):rep(1e6))"));
}

// Every actor costs every frame: a map takes no more than its cap from scripts.
TEST_F(GameViewControllerScriptTest, ScriptsSpawnNoMoreActorsThanAMapHolds) {
    // A call's budget buys fewer actors than the cap: a larger one lets the cap be met.
    ScopedInstructionBudget budget(4000000000u);
    const char* cases[] = {
        "while true do spawnActor('Harlo', 1, 1) end",
        "for i = 1, 600 do spawnTreasure(1, 1) end",
        "for i = 1, 600 do spawnDoor(1, 1) end",
    };
    for (const char* code : cases) {
        size_t before = mSink.reports.size();
        EXPECT_FALSE(run(code));
        EXPECT_EQ(mGame->mapActors()->actors().count(), MapActors::kActorCap) << code;
        ASSERT_EQ(mSink.reports.size() - before, 1u) << mSink.joined();
        EXPECT_NE(mSink.reports.back().find("a map holds at most 512 actors"), std::string::npos) << mSink.reports.back();
        ASSERT_NE(openMapFile("Field.ktilemap", 20, 12, {{"Ground", filled(20, 12, 1)}}), nullptr);
    }
}

// The cap holds where an actor is made, not only in the script functions that count first: a
// party member's companion (addCombatant) is spawned with no count of its own, and any caller to
// come passes here too.
TEST_F(GameViewControllerScriptTest, NoActorIsMadePastTheCapOfItsMap) {
    while (mGame->mapActors()->actors().count() < MapActors::kActorCap)
        ASSERT_NE(spawnActorAt(KFString("Harlo"), KFMakeVector3(1, 1, 0)), nullptr);
    EXPECT_EQ(spawnActorAt(KFString("Harlo"), KFMakeVector3(1, 1, 0)), nullptr);
    EXPECT_EQ(mGame->mapActors()->actors().count(), MapActors::kActorCap);
}

// A map script (a fixture) that does, step after step, all that has stalled or crashed the
// game: the game plays it through the application's step and keeps each step within one
// call's budget, its actors, waiting calls, stores and reports within their bounds.
TEST_F(GameViewControllerScriptTest, AHostileMapScriptLeavesTheGameWithinItsBounds) {
    Watchdog watchdog(600);
    mFolder.write("Hostile.lua", readWholeFile(std::string(KVX_FIXTURE_DIR) + "/flow/maps/Hostile.lua"));
    ASSERT_NE(openMapFile("Hostile.ktilemap", 20, 12, {{"Ground", filled(20, 12, 1)}}), nullptr);
    ASSERT_TRUE(run(("mapPath = '" + mFolder.file("Hostile.ktilemap") + "'").c_str()));
    double mostStepWork = 0;
    u32 mostActors = 0;
    u32 mostMemory = 0;
    for (int frame = 0; frame < 300; frame++) {
        {
            ScopedGameStep step;
            KFTimer::updateTimers(kStep);
            this->step();
        }
        mostStepWork = std::max(mostStepWork, ScriptSandbox::stepWork());
        mostActors = std::max(mostActors, mGame->mapActors()->actors().count());
        mostMemory = std::max(mostMemory, ScriptSandbox::memoryInUse(ScriptHandler::luaState()));
    }
    // Counted, not timed: the scripts of a step, however many, are charged one call's budget
    // at most, and one call's fixed charge besides.
    EXPECT_LE(mostStepWork, double(ScriptSandbox::kInstructionBudget) + ScriptSandbox::kStepCallInstructions);
    EXPECT_LE(mostActors, MapActors::kActorCap);
    EXPECT_LE(mostMemory, ScriptSandbox::kMemoryCap);
    // The kept actor was reached through its handle after its map closed, as nothing.
    EXPECT_EQ(luaString("usedKept"), "yes");
    EXPECT_EQ(luaString("keptID"), "<nil>");
    EXPECT_EQ(luaString("keptMark"), "<nil>");
    // Of twenty spinning calls due in one step, one ran in each step from then on, and the calls
    // due behind them still came.
    EXPECT_EQ(luaNumber("spins"), 20);
    EXPECT_EQ(ScriptHandler::waitingCallCount(), 0u);
    EXPECT_LE(mGame->scriptBridge()->delayedCalls()->pendingCount(), 100000u + DelayedScriptCalls::kPendingCap);
    EXPECT_LE(mGame->scriptBridge()->delayedCalls()->heldBytes(), DelayedScriptCalls::kHeldBytesCap);
    EXPECT_LE(ScriptHandler::heldValueBytes(), ScriptHandler::kHeldBytesCap);
    EXPECT_LE(ScriptHandler::heldCueBytes(), ScriptHandler::kHeldBytesCap);
    KFRef<KFArray> quests = mGame->scriptBridge()->questLog()->quests();
    EXPECT_LE(GameVariables::measuredBytes(quests), QuestLog::kHeldBytesCap + 4096);
    EXPECT_LT(mSink.reports.size(), 100u) << mSink.joined().substr(0, 4000);
    size_t longest = 0;
    for (const std::string& report : mSink.reports)
        longest = std::max(longest, report.size());
    EXPECT_LE(longest, ScriptErrorSink::kReportCap + 64);
}

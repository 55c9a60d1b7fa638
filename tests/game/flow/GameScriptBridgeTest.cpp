/*
 * Tests the object the scripts speak to as their game, first alone and then joined to the parts of
 * a screen. Alone it keeps delayed calls, the music lock, the state of a quit request and a quest
 * log. Joined by attachParts, it passes questions and orders on to the screen, actors, transitions
 * and save keeper, and without them it answers with empty results. Delayed calls advance only as
 * the tests step the timers, so no real time passes.
 */
#include <gtest/gtest.h>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFTimer.h"
#include "game/flow/DelayedScriptCalls.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameScreenPartsTestSupport.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/QuestLog.h"
#include "game/flow/ScriptHandler.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/ScriptTestSupport.h"
#include "support/WorldTestSupport.h"
#include "game/world/TileMapView.h"
#include "game/world/TransitionViewController.h"

using maptest::luaNumber;

// The bridge alone, no game running: its delayed calls go to the global script functions.
class GameScriptBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder must be on the search path before the script is loaded, because loadScript is
        // given a bare file name.
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
        mFolder.write("Common.lua", "");
        // The total shows both that a call came and what it carried: it grows by the argument, or
        // by 1 when none is given.
        mFolder.write("Later.lua", "calls = 0\n"
                                   "function later(n) calls = calls + (n or 1) end\n");
        ScriptHandler::loadScript("Later.lua");
        mBridge = new GameScriptBridge();
    }
    void TearDown() override {
        mBridge->release();
        delete mSearchPath;
    }
    // Steps the timers by sixtieths of a second, at most the limit.
    void stepTimers(int limit) {
        // Thirty steps make half a second, well beyond the 0.1 second delays used here, which are
        // due after about six.
        for (int step = 0; step < limit; step++)
            KFTimer::updateTimers(1.0f / 60.0f);
    }

    // Must outlast the search path that points into it: TearDown deletes the path, and the folder
    // goes later with the fixture.
    TemporaryFolder mFolder;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
    RecordingErrorSink mSink;
    GameScriptBridge* mBridge = nullptr;
};

TEST_F(GameScriptBridgeTest, ADelayedCallFiresOnceWithItsArguments) {
    worldtest::Owned<KFArray> arguments(new KFArray());
    worldtest::Owned<KFNumber> five(new KFNumber(5));
    arguments->addObject(five.get());
    // The argument of 5 makes the outcomes distinct: 0 if the call was not made, 1 if its argument
    // was lost, 10 if it fired twice.
    ASSERT_TRUE(mBridge->performFunctionAfterDelay(KFString("later"), arguments.get(), 0.1f));
    EXPECT_EQ(mBridge->delayedCalls()->pendingCount(), 1u);
    stepTimers(30);
    EXPECT_EQ(luaNumber("calls"), 5.0);
    EXPECT_EQ(mBridge->delayedCalls()->pendingCount(), 0u);
    stepTimers(30);
    EXPECT_EQ(luaNumber("calls"), 5.0) << "once";
}

TEST_F(GameScriptBridgeTest, DroppedCallsNeverFireAndNoneIsTakenAfterwards) {
    ASSERT_TRUE(mBridge->performFunctionAfterDelay(KFString("later"), nullptr, 0.1f));
    mBridge->dropDelayedCalls();
    // The holder of the calls is gone after the drop, not just emptied, so code asking for it
    // later has to expect null.
    EXPECT_EQ(mBridge->delayedCalls(), nullptr);
    stepTimers(30);
    EXPECT_EQ(luaNumber("calls"), 0.0) << "the game is ending";
    // Even a call with no delay is refused after the drop, and the refusal is told by the return
    // value.
    EXPECT_FALSE(mBridge->performFunctionAfterDelay(KFString("later"), nullptr, 0.0f));
    stepTimers(2);
    EXPECT_EQ(luaNumber("calls"), 0.0);
}

TEST_F(GameScriptBridgeTest, TheMusicLockHoldsUntilTheScriptsLetGo) {
    EXPECT_FALSE(mBridge->isBackgroundMusicLocked()) << "a new game plays its maps' music";
    mBridge->setBackgroundMusicLocked(true);
    EXPECT_TRUE(mBridge->isBackgroundMusicLocked());
    // The lock is a flag and not a count: locked twice, it is open again after the single release
    // below.
    mBridge->setBackgroundMusicLocked(true);
    EXPECT_TRUE(mBridge->isBackgroundMusicLocked());
    mBridge->setBackgroundMusicLocked(false);
    EXPECT_FALSE(mBridge->isBackgroundMusicLocked());
}

// Each step of a quit's life, the flags it leaves.
TEST_F(GameScriptBridgeTest, AQuitRequestRemembersItsSaveUntilCleared) {
    struct Case {
        const char* step;
        bool requested, withAutosave, saved;
    };
    // The rows are steps on one bridge and must stay in this order, as each starts from the flags
    // the one before left. Asking for a quit without a save, for example, has to take back the
    // "saved" mark of the landed one.
    const Case cases[] = {
        {"none", false, false, false},       {"quit saving", true, true, false}, {"save landed", true, true, true},
        {"quit without", true, false, false}, {"cleared", false, false, false},
    };
    for (const Case& c : cases) {
        // The first row's step matches no branch, so it checks the flags of a new bridge.
        std::string step = c.step;
        if (step == "quit saving")
            mBridge->requestQuit(true);
        else if (step == "save landed")
            mBridge->markQuitSaved();
        else if (step == "quit without")
            mBridge->requestQuit(false);
        else if (step == "cleared")
            mBridge->clearQuitRequest();
        EXPECT_EQ(mBridge->isQuitRequested(), c.requested) << c.step;
        EXPECT_EQ(mBridge->quitsWithAutosave(), c.withAutosave) << c.step;
        EXPECT_EQ(mBridge->isQuitSaved(), c.saved) << c.step;
    }
}

TEST_F(GameScriptBridgeTest, QuestStepsAndCompletionsGoToItsLog) {
    EXPECT_TRUE(mBridge->addQuestStep(KFString("Wolves"), KFString("Find the den")));
    EXPECT_TRUE(mBridge->addQuestStep(KFString("Herbs"), KFString("Pick three")));
    mBridge->markQuestComplete(KFString("Wolves"));
    // The reference keeps the array alive while the bare entry pointers below are in use.
    KFRef<KFArray> quests = mBridge->questLog()->quests();
    ASSERT_EQ(quests->count(), 2u);
    // Herbs had its step added last and stands first. Wolves was marked complete after that and
    // still stands second, so completing a quest does not move it to the front.
    KFDictionary* herbs = static_cast<KFDictionary*>(quests->objectAtIndex(0));
    KFDictionary* wolves = static_cast<KFDictionary*>(quests->objectAtIndex(1));
    EXPECT_EQ(worldtest::text(herbs->objectForKey("title")->description()), "Herbs") << "last changed first";
    EXPECT_TRUE(wolves->objectForKey("complete") && wolves->objectForKey("complete")->boolValue());
}

// The bridge as the scripts' game over the parts of a screen (a plain map view standing in):
// what it does not keep itself reaches the part that owns it, and a bridge without parts (as
// the game screen leaves it when it goes) answers no map and no save and changes nothing.
class GameScriptBridgePartsTest : public partstest::PartsTest {
protected:
    void SetUp() override {
        PartsTest::SetUp();
        openFixtureMap("MovementTown.ktilemap");
        mTransitions = new MapTransitions(mScreen, mScreen, mActors);
        mBridge = new GameScriptBridge();
        // An empty dictionary is enough: what counts for hasNoSaveData() is that the keeper holds
        // a save at all.
        worldtest::Owned<KFDictionary> save(new KFDictionary());
        // The keeper works on the bridge's own quest log, so quests the scripts add are the ones
        // it would save.
        mSaves = new GameSaveKeeper(mScreen, mScreen, mActors, mTransitions, mBridge->questLog(), save.get());
    }
    void TearDown() override {
        // The test leaves a map waiting behind a transition, which is dropped before the parts are
        // released.
        mTransitions->setTransition(nullptr);
        // The keeper goes first, as it was built over the bridge's log and the transitions. The
        // actors and the screen follow in the base's TearDown.
        for (KFObject* part : {static_cast<KFObject*>(mSaves), static_cast<KFObject*>(mBridge),
                               static_cast<KFObject*>(mTransitions)})
            part->release();
        PartsTest::TearDown();
    }

    MapTransitions* mTransitions = nullptr;
    GameScriptBridge* mBridge = nullptr;
    GameSaveKeeper* mSaves = nullptr;
};

TEST_F(GameScriptBridgePartsTest, WhatTheScriptsAskReachesThePartThatOwnsIt) {
    // Called through the interface the scripts use, while attaching parts is done on the bridge
    // itself.
    ScriptGame* game = mBridge;
    TileMapView* overlayLayer = mScreen->layerTileMapView(3);
    ASSERT_NE(overlayLayer, nullptr);
    // The pass without parts has to come first: the shake and the transition set in the attached
    // pass would remain and spoil its checks for zero and null.
    for (bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "attached" : "no parts");
        if (attached)
            mBridge->attachParts(mScreen, mActors, mTransitions, mSaves);
        EXPECT_EQ(game->map(), attached ? mActors->map() : nullptr);
        EXPECT_EQ(game->hasNoSaveData(), !attached);
        game->setOverlayLayerHidden(true);
        EXPECT_EQ(overlayLayer->isHidden(), attached);
        // Shows the layer again, so that each pass begins with it visible.
        game->setOverlayLayerHidden(false);
        game->setShakeMagnitude(3.0f, 4.0f);
        EXPECT_EQ(mScreen->shakeMagnitude().x, attached ? 3.0f : 0.0f);
        EXPECT_EQ(mScreen->shakeMagnitude().y, attached ? 4.0f : 0.0f);
        game->openMapNamed(KFString("First"), KFString("door"), KFString("shutter"), true);
        EXPECT_EQ(mTransitions->transition() != nullptr, attached) << "the map waits behind a shutter";
    }
    // The bridge lets go of the parts before TearDown begins to release them.
    mBridge->attachParts(nullptr, nullptr, nullptr, nullptr);
}

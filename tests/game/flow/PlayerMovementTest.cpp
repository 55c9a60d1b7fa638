#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "game/flow/GameOverlays.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameScreenPartsTestSupport.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapObjectSpawner.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "game/world/ControlView.h"
#include "game/world/Map.h"
#include "game/world/TransitionViewController.h"
#include "support/MapTestSupport.h"
#include "ui/KUViewController.h"

// The player's walk over the movement fixtures' maps, with the parts it walks among and a
// plain map view for a screen, no game view controller. The maps' script records what runs.
class PlayerMovementTest : public partstest::PartsTest {
protected:
    void SetUp() override {
        PartsTest::SetUp();
        mSpawner = new MapObjectSpawner(mActors, true);
        mTransitions = new MapTransitions(mScreen, mScreen, mActors);
        mOverlays = new GameOverlays(mScreen);
        mScripts = new GameScriptBridge();
        worldtest::Owned<KFDictionary> save(new KFDictionary());
        mSaves = new GameSaveKeeper(mScreen, mScreen, mActors, mTransitions, mScripts->questLog(), save.get());
        mMovement = newMovement(mSaves);
        // The walk hears the player's and the companions' steps itself, as in the game.
        mActors->setActorDelegate(mMovement);
    }
    PlayerMovement* newMovement(GameSaveKeeper* saves) {
        return new PlayerMovement(mScreen, mActors, mSpawner, mTransitions, mOverlays, saves, mScripts);
    }
    void TearDown() override {
        mActors->removeAllActors();
        mTransitions->setTransition(nullptr);
        mActors->setActorDelegate(mScreen);
        for (KFObject* part : std::vector<KFObject*>{mMovement, mSaves, mScripts, mOverlays, mTransitions, mSpawner})
            part->release();
        PartsTest::TearDown();
    }
    // The player, linked to a member, on the fixture map at the tile.
    Actor* openAt(const char* mapName, float x, float y) {
        openFixtureMap(mapName);
        Actor* player = partstest::addActorAt(mActors, "player", x, y);
        mActors->setPlayerActor(player, true);
        player->setCombatant(mMember.get());
        // The world map has no recording script.
        runMapCode("if clearCalls then clearCalls() end");
        return player;
    }
    // Frames of the actors until the player stands still (at most two seconds).
    void settle() {
        for (int i = 0; i < 120; i++) {
            mActors->updateActors(1.0f / 60);
            if (!mActors->playerActor() || !mActors->playerActor()->isMoving())
                break;
        }
    }
    bool runMapCode(const char* code) { return mActors->map()->scriptHandler()->runScript(KFString(code), nullptr); }
    std::vector<std::string> calls() { return partstest::recordedCalls(mActors->map()); }

    MapObjectSpawner* mSpawner = nullptr;
    MapTransitions* mTransitions = nullptr;
    GameOverlays* mOverlays = nullptr;
    GameScriptBridge* mScripts = nullptr;
    GameSaveKeeper* mSaves = nullptr;
    PlayerMovement* mMovement = nullptr;
    worldtest::Owned<Combatant> mMember{new Combatant()};
};

TEST_F(PlayerMovementTest, AStepOffTheEdgeOntoTheExitRunsTheExitsScript) {
    Actor* player = openAt("MovementTown.ktilemap", 11, 2);
    mMovement->movePlayer(true, KFMakeVector3(1, 0, 0), 1.0f / 60);
    settle();
    EXPECT_EQ(calls(), std::vector<std::string>{"exit east"});
    EXPECT_EQ(player->pendingExit(), nullptr) << "taken once";
}

TEST_F(PlayerMovementTest, AStepOffTheEdgeWithoutAMemberOrAnExitIsATurnInPlace) {
    struct Case {
        const char* name;
        KFVector3 direction;
        bool member;
    };
    // The town has an exit east only.
    const Case cases[] = {{"west edge", KFMakeVector3(-1, 0, 0), true}, {"no member", KFMakeVector3(1, 0, 0), false}};
    for (const Case& c : cases) {
        float x = c.direction.x > 0 ? 11.0f : 0.0f;
        Actor* player = openAt("MovementTown.ktilemap", x, 2);
        if (!c.member)
            player->setCombatant(nullptr);
        mMovement->movePlayer(true, c.direction, 1.0f / 60);
        settle();
        EXPECT_EQ(player->location().x, x) << c.name;
        EXPECT_EQ(player->direction().x, c.direction.x) << c.name << ": turned";
        EXPECT_EQ(calls(), std::vector<std::string>{}) << c.name;
        mActors->removeAllActors();
    }
}

TEST_F(PlayerMovementTest, ArrivingOnATileRunsItsCodeAndTheCompanionCloses) {
    Actor* player = openAt("MovementTown.ktilemap", 4, 1);
    Actor* companion = partstest::addActorAt(mActors, "mira", 3, 1);
    ASSERT_TRUE(mActors->addCompanionActor(companion));
    mMovement->movePlayer(true, KFMakeVector3(1, 0, 0), 1.0f / 60);
    settle();
    EXPECT_EQ(player->location().x, 5.0f);
    EXPECT_EQ(companion->location().x, 4.0f) << "onto the tile the player left";
    EXPECT_EQ(calls(), std::vector<std::string>{"enter 5 1"});
}

TEST_F(PlayerMovementTest, RunningSetsThePartysPaceButNeverOnTheWorldMap) {
    struct Case {
        const char* map;
        bool runs;
    };
    for (const Case& c : {Case{"MovementTown.ktilemap", true}, Case{"WorldMap.ktilemap", false}}) {
        Actor* player = openAt(c.map, 2, 2);
        mMovement->startRunning();
        EXPECT_EQ(mMovement->isRunning(), c.runs) << c.map;
        EXPECT_EQ(player->speed(), c.runs ? 2.0f : 1.0f) << c.map;
        mMovement->stopRunning();
        EXPECT_FALSE(mMovement->isRunning());
        EXPECT_EQ(player->speed(), 1.0f) << c.map;
        mActors->removeAllActors();
    }
}

// Letting go of the controls (an overlay comes up, the player changes, a transition covers the
// screen): the second screen's pad drops its direction and the party stops running; without a
// second screen the running stops all the same.
TEST_F(PlayerMovementTest, LettingGoOfTheControlsEndsThePadsTrackingAndTheRunning) {
    class CountingPad : public ControlView {
    public:
        void endTracking() override {
            ends++;
            ControlView::endTracking();
        }
        int ends = 0;
    };
    for (bool withSecondScreen : {true, false}) {
        SCOPED_TRACE(withSecondScreen ? "with a second screen" : "alone");
        gametest::RecordingSecondScreen* secondScreen = nullptr;
        CountingPad* pad = new CountingPad();
        if (withSecondScreen) {
            secondScreen = new gametest::RecordingSecondScreen();
            secondScreen->pad->release();
            secondScreen->pad = pad;
            pad->retain();
        }
        Actor* player = openAt("MovementTown.ktilemap", 2, 2);
        mMovement->startRunning();
        ASSERT_TRUE(mMovement->isRunning());
        mMovement->resetControls();
        EXPECT_FALSE(mMovement->isRunning());
        EXPECT_EQ(player->speed(), 1.0f);
        EXPECT_EQ(pad->ends, withSecondScreen ? 1 : 0);
        mActors->removeAllActors();
        delete secondScreen;
        pad->release();
    }
}

// The second screen's pad asks the walk whether it takes input: only a game with a save (not
// the attract demo) with a player, no transition and no overlay does, whichever one is missing.
TEST_F(PlayerMovementTest, ThePadTakesInputOnlyWithASaveAPlayerAndNothingOverTheMap) {
    struct Case {
        const char* name;
        bool save;
        bool player;
        bool transition;
        bool overlay;
        bool accepts;
    };
    const Case cases[] = {
        {"all there", true, true, false, false, true},
        {"the attract demo", false, true, false, false, false},
        {"no player", true, false, false, false, false},
        {"a transition", true, true, true, false, false},
        {"an overlay", true, true, false, true, false},
    };
    worldtest::Owned<GameSaveKeeper> none(
        new GameSaveKeeper(mScreen, mScreen, mActors, mTransitions, mScripts->questLog(), nullptr));
    worldtest::Owned<Party> party(new Party());
    party->addCombatant(mMember.get(), true);
    Party::setSharedParty(party.get());
    for (const Case& c : cases) {
        worldtest::Owned<PlayerMovement> movement(newMovement(c.save ? mSaves : none.get()));
        ControlViewDelegate* pad = movement.get();
        if (c.player)
            openAt("MovementTown.ktilemap", 2, 2);
        if (c.transition)
            mTransitions->presentTransitionNamed(KFString("fade"));
        worldtest::Owned<KUViewController> overlay(new KUViewController());
        if (c.overlay)
            mScreen->presentViewController(overlay.get(), false);
        EXPECT_EQ(movement->canHandleInput(), c.accepts) << c.name;
        EXPECT_EQ(pad->controlViewAcceptsInput(), c.accepts) << c.name;
        EXPECT_EQ(pad->controlViewIsDemo(), !c.save) << c.name;
        EXPECT_EQ(pad->controlViewCanShowStatus(), c.player) << c.name << ": a member and a player";
        if (c.overlay)
            mScreen->dismissViewController(overlay.get(), false);
        mTransitions->setTransition(nullptr);
        mActors->setPlayerActor(nullptr, false);
        mActors->removeAllActors();
    }
    Party::setSharedParty(nullptr);
}

// The pad's buttons come to the walk: run and its release, the primary action (the player's
// interaction ahead) and the request to leave, which the scripts' bridge keeps for the next
// update.
TEST_F(PlayerMovementTest, ThePadsButtonsRunActAndLeaveThroughTheWalk) {
    openAt("MovementTown.ktilemap", 2, 2);
    ControlViewDelegate* pad = mMovement;
    pad->controlViewRunPressed();
    EXPECT_TRUE(mMovement->isRunning());
    pad->controlViewRunReleased();
    EXPECT_FALSE(mMovement->isRunning());
    EXPECT_EQ(pad->controlViewPrimaryAction(nullptr), mMovement->positiveAction(nullptr));
    EXPECT_FALSE(mScripts->isQuitRequested());
    pad->controlViewRequestsExit(true);
    EXPECT_TRUE(mScripts->isQuitRequested());
    EXPECT_TRUE(mScripts->quitsWithAutosave());
}

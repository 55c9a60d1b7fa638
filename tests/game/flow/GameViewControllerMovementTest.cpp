/*
 * Drives the player over small fixture maps and checks walking, running, companions, pushing, tile
 * effects, encounters, poison and the confirm action. A test opens a map with openAt, presses keys
 * or calls the movement code directly, then steps frames until the walk is over. The maps' Lua
 * script records the cues and tile code it runs, and calls() reads that record back. Party,
 * settings, random source and battle screen are shared objects that outlive a test, so setup seeds
 * them and teardown or the test puts them back. The last tests change the map from inside a cue
 * while a walk is still being handled.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameViewController.h"
#include "game/flow/GameScreenPartsTestSupport.h"
#include "game/flow/GameViewControllerTestSupport.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/PlayerMovement.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/menus/BattleViewController.h"
#include "game/rules/Combatant.h"
#include "game/rules/CombatantListener.h"
#include "game/rules/Party.h"
#include "game/rules/RuleTables.h"
#include "game/world/Actor.h"
#include "game/world/ControlView.h"
#include "game/world/Map.h"
#include "game/world/ScriptableViewController.h"
#include "game/world/Sprite.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "game/world/TransitionViewController.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "ui/KUInputActions.h"
#include "ui/KUTouch.h"
#include "game/rules/RandomSource.h"

using namespace gametest;
using worldtest::Owned;

namespace {

std::string movementFixture(const std::string& name) {
    return std::string(KVX_FIXTURE_DIR) + "/game/movement/" + name;
}

// A party member with the given hit points (of 20) and status bits.
Combatant* newMember(const char* name, s32 hitPoints, u32 status) {
    KFDictionary state;
    state.setStringForKey(KFString(name), KFString("name"));
    state.setIntForKey(20, KFString("maximumHitPoints"));
    state.setIntForKey(hitPoints, KFString("hitPoints"));
    Combatant* member = new Combatant();
    member->restoreState(&state);
    member->setStatus(status);
    // The caller owns the member. Adding it to the party does not end that ownership, so the tests
    // still release it or hold it in an Owned.
    return member;
}

// Notes every hit-point change it hears.
class HitPointListener : public CombatantListener {
public:
    void combatantStatusDidChange(Combatant*, u32) override {}
    void combatantHitPointsDidChange(Combatant*, s32 change) override { changes.push_back(change); }
    void combatantMagicPointsDidChange(Combatant*, s32) override {}
    // Signed amounts in the order heard: one point of damage is -1, and an empty list means that
    // no change was announced.
    std::vector<s32> changes;
};

// An overlay that notes the confirm actions it is handed and takes them.
class ContinueRecorder : public ScriptableViewController {
public:
    bool handleContinue(KUTouch* touch) override {
        continues++;
        lastTouch = touch;
        // Returning true claims the action, so it goes no further than this overlay.
        return true;
    }
    int continues = 0;
    KUTouch* lastTouch = nullptr;
};

// What a test wants to happen inside a cue, reached from the map script as "testHook".
std::function<void()> gHook;

// A plain C function cannot carry captured state into Lua, which is why the action sits in the
// global gHook. With no hook set the call does nothing, so the name can be registered for every
// map opened. Returning 0 tells Lua that there are no results.
int callTestHook(lua_State*) {
    if (gHook)
        gHook();
    return 0;
}

struct HeldKeys {
    // An empty list is a pause: {{}, 10} lets ten frames pass with no key held.
    std::vector<const char*> actions;
    int frames;
};

} // namespace

// The player on the fixture maps, driven by keys through the second screen's pad; the maps'
// script records the calls, read back through callFunction.
class GameViewControllerMovementTest : public GameTest {
protected:
    void SetUp() override {
        // The search path is in place before the base fixture starts and is removed after it has
        // ended, so it covers the whole life of the game.
        mSearchPath = new maptest::ScopedSearchPath(std::string(KVX_FIXTURE_DIR) + "/game/movement");
        GameTest::SetUp();
        // A fixed seed repeats the same encounter counts from run to run. The tests still read the
        // count from the movement object and do not assume its value.
        RandomSource::sharedSource()->setSeed(37);
        mHero = newMember("Harlo", 10, 0);
        Party::sharedParty()->addCombatant(mHero, true);
    }
    void TearDown() override {
        // Hooks capture locals of the test by reference, and those are gone by now. Clearing the
        // hook first keeps a cue fired during teardown from reaching them.
        gHook = nullptr;
        // A failed ASSERT can leave keys down, which the next test would then inherit. The loop
        // calls handleKeyUp itself because release() erases from mHeld, the list being walked.
        for (const char* action : mHeld)
            handleKeyUp(key(action), 0);
        // The settings object is shared between tests, so a cheat or monster setting left here
        // would change the encounters of later tests.
        KFSettings::sharedSettings()->removeObjectForKey(KFString("cheatAutoBattle"));
        KFSettings::sharedSettings()->removeObjectForKey(KFString("visibleMonstersEnabled"));
        endBattle();
        mGame->viewDidDisappear(false);
        mHero->release();
        GameTest::TearDown();
        delete mSearchPath;
    }

    // Opens a fixture map with the player standing on (x, y) and the pad taking the keys.
    Actor* openAt(const char* mapName, float x, float y) {
        // The order matters: the map is opened and shown before a player is looked for, since the
        // map may bring its own. The player is then placed, the encounter count drawn afresh and
        // the pad made first responder, without which the keys would not reach it.
        Map* map = new Map(KFString(movementFixture(mapName).c_str()));
        mGame->opening()->openMap(map);
        map->release();
        show();
        // walkBackAndForth starts to the right again on a newly opened map.
        mWalkedRight = false;
        Actor* player = mGame->mapActors()->playerActor();
        if (!player)
            player = addPlayerAt(x, y);
        player->setLocation(x, y, 0);
        mGame->movement()->resetEncounterSteps();
        makeFirstResponder(mSecondScreen->pad);
        // Registered after the map is opened, so that the name lands in the script state in use
        // from then on.
        lua_register(ScriptHandler::luaState(), "testHook", callTestHook);
        // Drops what opening the map and placing the player recorded, so a test sees just the
        // calls it caused.
        runMapCode("clearCalls()");
        return player;
    }
    u32 key(const char* action) { return keyForAction(KFString(action), true, false); }
    void press(const char* action) {
        handleKeyDown(key(action), 0, 0);
        // Remembered so that teardown can let go of keys a test left down.
        mHeld.push_back(action);
    }
    void release(const char* action) {
        handleKeyUp(key(action), 0);
        for (size_t i = 0; i < mHeld.size(); i++) {
            if (std::string(mHeld[i]) == action) {
                // One entry goes for one release, so an action pressed twice stays listed once.
                mHeld.erase(mHeld.begin() + long(i));
                break;
            }
        }
    }
    // Each entry's keys held together for its frames, then let go.
    void play(const std::vector<HeldKeys>& sequence) {
        // No frame passes between letting go of one entry's keys and pressing the next. In {right,
        // 20}, {up, 20} the change of direction therefore falls in the middle of a tile, without a
        // frame of rest.
        for (const HeldKeys& held : sequence) {
            for (const char* action : held.actions)
                press(action);
            step(held.frames);
            for (const char* action : held.actions)
                release(action);
        }
    }
    // Steps until the player stands still and no flash keeps the pad from taking keys (at
    // most two seconds).
    void settle() {
        // One step comes first so that a walk just asked for has begun before isMoving is read.
        // The player is looked up anew each time round because a cue may have removed it.
        step();
        for (int i = 0; i < 120 && ((mGame->mapActors()->playerActor() &&
                                     mGame->mapActors()->playerActor()->isMoving()) ||
                                    mGame->transitions()->transition());
             i++)
            step();
        step();
    }
    bool runMapCode(const char* code) {
        return mGame->mapActors()->map()->scriptHandler()->runScript(KFString(code), nullptr);
    }
    std::vector<std::string> calls() { return partstest::recordedCalls(mGame->mapActors()->map()); }
    Actor* addActorAt(float x, float y, const char* name, bool solid = true) {
        Actor* actor = new Actor(KFString("Harlo"));
        actor->setActorID(KFString(name));
        actor->setSolid(solid);
        mGame->mapActors()->addActor(actor);
        actor->setLocation(x, y, 0);
        // The map's actor list keeps the actor alive from here on. The returned pointer is good
        // only as long as the actor stays on the map.
        actor->release();
        return actor;
    }
    // A cue of the recording script with the actor's name stored as its argument.
    void setCue(Actor* actor, const char* function, const char* cue) {
        // The stored name comes through as the first argument of the recorded call: a cue set on
        // "wall" reads "move wall userdata". That tells apart actors that share the same function.
        KFArray* arguments = new KFArray();
        arguments->addObject(actor->actorID());
        actor->scriptHandler()->setFunctionForCue(KFString(function), KFString(cue), arguments);
        arguments->release();
    }
    void walk(const char* action) {
        // A tap of one frame is enough for a whole tile; settle() then waits for the arrival.
        play({{{action}, 1}});
        settle();
    }
    // Counted steps back and forth between the tile and the one right of it.
    void walkBackAndForth(int steps) {
        for (int i = 0; i < steps; i++) {
            // Going right first and then left keeps the player on two tiles, so a long count of
            // steps can be walked without meeting other ground.
            play({{{mWalkedRight ? "left" : "right"}, 1}});
            mWalkedRight = !mWalkedRight;
            settle();
        }
    }
    KFVector3 at() { return mGame->mapActors()->playerActor()->location(); }
    void endBattle() {
        // Works whether or not a battle is shown. The screen is a shared object, so it is
        // dismissed from its host and loses its battle before the battle is ended; otherwise it
        // would carry a finished battle into the next case.
        BattleViewController* screen = BattleViewController::sharedController();
        if (KUViewController* host = screen->parentViewController())
            host->dismissViewController(screen, false);
        if (Battle* battle = screen->battle()) {
            screen->setBattle(nullptr);
            battle->end();
        }
    }
    bool battleShown() { return BattleViewController::sharedController()->parentViewController() != nullptr; }

    maptest::ScopedSearchPath* mSearchPath = nullptr;
    Combatant* mHero = nullptr;
    // Actions whose keys are down, in the order pressed.
    std::vector<const char*> mHeld;
    // The direction of the last back-and-forth step, so the next one returns.
    bool mWalkedRight = false;
};

// Walking.

TEST_F(GameViewControllerMovementTest, HeldKeysWalkWholeTilesOneAfterAnother) {
    // With 16 frames a tile, 40 frames reach half way into the third tile, which is then walked to
    // its end: 3 tiles. Running takes 8 frames a tile, so the same 40 frames make 5. For "right,
    // then up" the 20 frames of right run into the second tile, which ends at frame 32 while up is
    // held, so one tile up follows: (2, -1).
    struct Case {
        const char* name;
        std::vector<HeldKeys> keys;
        float dx;
        float dy;
    };
    // Sixteen frames a tile: a tap still walks a whole tile; a key held past the arrival walks
    // on at once.
    const Case cases[] = {
        {"a tap", {{{"right"}, 1}}, 1, 0},
        {"held for half a tile", {{{"down"}, 8}}, 0, 1},
        {"held into the third tile", {{{"right"}, 40}}, 3, 0},
        {"right, then up", {{{"right"}, 20}, {{"up"}, 20}}, 2, -1},
        {"left held with run: twice the pace", {{{"left", "run"}, 40}}, -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openAt("MovementTown.ktilemap", 6, 5);
        play(c.keys);
        settle();
        EXPECT_EQ(at().x, 6 + c.dx);
        EXPECT_EQ(at().y, 5 + c.dy);
    }
}

TEST_F(GameViewControllerMovementTest, WalkingGoesOnWithoutAPauseBetweenTiles) {
    Actor* player = openAt("MovementTown.ktilemap", 1, 5);
    press("right");
    step();
    float previous = player->position().x;
    // At 16 frames a tile, 64 frames cross four tile borders. The position must grow in each
    // single frame, so one frame of rest at a border fails the test.
    for (int frame = 0; frame < 64; frame++) {
        step();
        float x = player->position().x;
        ASSERT_GT(x, previous) << "frame " << frame;
        previous = x;
    }
}

TEST_F(GameViewControllerMovementTest, TheStatusBarHidesWhileWalkingAndShowsTwoSecondsAfterTheLastStep) {
    openAt("MovementTown.ktilemap", 2, 2);
    KUView* status = mSecondScreen->pad->viewWithObjectID("statusView");
    ASSERT_NE(status, nullptr);
    // One frame of the game followed by one update of the pad, so the status bar's delay and the
    // walk advance together.
    auto frames = [&](int count) {
        for (int i = 0; i < count; i++) {
            step();
            mSecondScreen->pad->update(kStep);
        }
    };
    // At 60 frames a second this is 2.5 seconds, longer than the two-second delay, so the bar is
    // surely shown before the walk begins.
    frames(150);
    ASSERT_EQ(status->alpha(), 1.0f);
    press("down");
    frames(40);
    release("down");
    EXPECT_EQ(status->alpha(), 0.0f);
    settle();
    // 100 frames are about 1.7 seconds, still short of the delay. The 60 that follow bring the
    // total to 160, about 2.7 seconds, and the bar must be back.
    frames(100);
    EXPECT_EQ(status->alpha(), 0.0f) << "under two seconds after the last step";
    frames(60);
    EXPECT_EQ(status->alpha(), 1.0f);
}

TEST_F(GameViewControllerMovementTest, RunningFollowsTheRunKeyAndTheStickButNeverOnTheWorldMap) {
    struct Case {
        const char* map;
        bool runKey;
        // How far the touch is dragged from where it began; 0 makes no touch. The values 40 and 60
        // lie on either side of the distance at which the stick means running.
        float stick;
        bool runs;
    };
    const Case cases[] = {
        {"MovementTown.ktilemap", true, 0, true},     {"MovementTown.ktilemap", false, 60, true},
        {"MovementTown.ktilemap", false, 40, false},  {"MovementTown.ktilemap", false, 0, false},
        {"WorldMap.ktilemap", true, 0, false},        {"WorldMap.ktilemap", false, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map) + (c.runKey ? " run key" : "") + " stick " + std::to_string(c.stick));
        Actor* player = openAt(c.map, 4, 4);
        if (c.runKey)
            press("run");
        KUTouch* touch = nullptr;
        if (c.stick > 0) {
            touch = new KUTouch(mSecondScreen->pad, 0, 100, 100);
            mSecondScreen->pad->touchBegan(touch);
            touch->setLocation(true, 100, 100 + c.stick);
            mSecondScreen->pad->touchMoved(touch);
        }
        // One frame is enough for the pace to change, and with it the actor's speed and running
        // flag, which must agree.
        step();
        EXPECT_EQ(mGame->movement()->isRunning(), c.runs);
        EXPECT_EQ(player->speed(), c.runs ? 2.0f : 1.0f);
        EXPECT_EQ((player->movementFlags() & Actor::runningFlag) != 0, c.runs);
        if (touch) {
            // The pad must hear the end of the touch before the touch is released, and the stick
            // has to be let go for the pace to fall back to 1 below.
            mSecondScreen->pad->touchEnded(touch);
            touch->release();
        }
        if (c.runKey)
            release("run");
        settle();
        EXPECT_FALSE(mGame->movement()->isRunning());
        EXPECT_EQ(player->speed(), 1.0f);
    }
}

// Companions.

class GameViewControllerCompanionTest : public GameViewControllerMovementTest {
protected:
    void SetUp() override {
        // The base setup adds the leader first, so Wren and Bram follow him as companions 1 and 2.
        GameViewControllerMovementTest::SetUp();
        for (const char* name : {"Wren", "Bram"}) {
            Combatant* member = newMember(name, 10, 0);
            Party::sharedParty()->addCombatant(member, true);
            member->release();
        }
    }
    Actor* companion(int number) {
        // The game names the followers by number, starting at 1. The result is null when there is
        // no such actor, so the tests check companion(2) before they use either.
        return mGame->mapActors()->actorWithID(KFString::stringWithFormat("companion%d", number));
    }
    std::string where(Actor* actor) {
        KFVector3 location = actor->location();
        return std::to_string(int(location.x)) + "," + std::to_string(int(location.y));
    }
};

TEST_F(GameViewControllerCompanionTest, EachCompanionStepsOntoTheTileTheOneAheadOfItLeft) {
    struct Row {
        const char* action;
        const char* player;
        const char* first;
        const char* second;
    };
    // Everyone starts on (1, 1); a companion on the tile it follows stays.
    const Row rows[] = {
        {"right", "2,1", "1,1", "1,1"},
        {"right", "3,1", "2,1", "1,1"},
        {"down", "3,2", "3,1", "2,1"},
        {"down", "3,3", "3,2", "3,1"},
        {"left", "2,3", "3,3", "3,2"},
    };
    openAt("MovementTown.ktilemap", 1, 1);
    ASSERT_NE(companion(2), nullptr);
    // openAt moves just the player, so the companions are put on the starting tile by hand.
    companion(1)->setLocation(1, 1, 0);
    companion(2)->setLocation(1, 1, 0);
    // Second row: the player leaves (2,1) for (3,1), the first companion takes (2,1), and the
    // second is sent to (1,1), where it already stands. From the third row on all three move, and
    // the line bends round the corner one tile later for each follower.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.action) + " to " + row.player);
        walk(row.action);
        EXPECT_EQ(where(mGame->mapActors()->playerActor()), row.player);
        EXPECT_EQ(where(companion(1)), row.first);
        EXPECT_EQ(where(companion(2)), row.second);
    }
}

// All three on one tile, as a new game or a continued one puts them: the leader is drawn in
// front of both companions, however the sprites were made.
TEST_F(GameViewControllerCompanionTest, TheLeaderIsDrawnInFrontOfCompanionsOnHisTile) {
    openAt("MovementTown.ktilemap", 1, 1);
    ASSERT_NE(companion(2), nullptr);
    companion(1)->setLocation(1, 1, 0);
    companion(2)->setLocation(1, 1, 0);
    // One frame lets the game put the sprites in order after the companions were moved.
    step();
    KUView* leader = mGame->mapActors()->playerActor()->sprite();
    KUView* layer = leader->superview();
    ASSERT_NE(layer, nullptr);
    for (int number : {1, 2}) {
        KUView* behind = companion(number)->sprite();
        // Indices can be compared only within one parent, so the shared layer is asserted first. A
        // lower index among the subviews is drawn earlier and so lies behind.
        ASSERT_EQ(behind->superview(), layer) << number;
        EXPECT_LT(layer->subviews().indexOfObject(behind), layer->subviews().indexOfObject(leader)) << number;
    }
}

TEST_F(GameViewControllerCompanionTest, AFarCompanionIsPutBehindAtOnceAndADiagonalGapClosesAcrossFirst) {
    openAt("MovementTown.ktilemap", 3, 3);
    companion(1)->setLocation(2, 2, 0);
    companion(2)->setLocation(9, 8, 0);
    // Called directly for a single frame, so the jump of the far companion can be checked before a
    // step has passed. The player leaves (3,3), which is one across and one down from the first
    // companion at (2,2). That companion goes across to (3,2) and is not yet on the player's old
    // tile.
    mGame->movement()->movePlayer(true, KFMakeVector3(1, 0, 0), kStep);
    EXPECT_EQ(where(companion(2)), "2,2") << "at once, where the first one stood";
    settle();
    EXPECT_EQ(where(companion(1)), "3,2") << "across first";
    EXPECT_EQ(where(mGame->mapActors()->playerActor()), "4,3");
}

TEST_F(GameViewControllerCompanionTest, CompanionsTakeTheGroundOfTheTilesTheyReach) {
    openAt("MovementTown.ktilemap", 6, 1);
    companion(1)->setLocation(6, 1, 0);
    companion(2)->setLocation(6, 1, 0);
    const struct {
        const char* first;
        bool terrain;
    } rows[] = {{"6,1", false}, {"7,1", false}, {"8,1", true}, {"9,1", true}, {"10,1", false}};
    // The companion is one tile behind the player, so the first step leaves it on (6,1). It
    // reaches the forest at (8,1) in the third row, when the player is already on (9,1).
    for (const auto& row : rows) {
        walk("right");
        EXPECT_EQ(where(companion(1)), row.first);
        EXPECT_EQ((companion(1)->movementFlags() & Actor::forestFlag) != 0, row.terrain) << row.first;
    }
    // Without a player there is nobody to follow, so the companion moves by its own path node
    // alone.
    mGame->mapActors()->setPlayerActor(nullptr, false);
    for (float x : {2.0f, 3.0f})
        companion(1)->setLocation(x, 7, 0);
    companion(1)->addPathNode(1, 0, 0, 16, 0, 0, nullptr);
    settle();
    // With no player and no transition settle() makes just its two steps, so these frames give the
    // 16-frame path node time to reach its tile.
    step(20);
    EXPECT_TRUE(companion(1)->isSliding()) << "on ice";
}

TEST_F(GameViewControllerCompanionTest, RunningSetsTheWholePartysPace) {
    openAt("MovementTown.ktilemap", 4, 4);
    // No direction is held, so the pace must change for a party that stands still as well.
    press("run");
    step();
    for (Actor* actor : {mGame->mapActors()->playerActor(), companion(1), companion(2)})
        EXPECT_EQ(actor->speed(), 2.0f);
    release("run");
    step();
    for (Actor* actor : {mGame->mapActors()->playerActor(), companion(1), companion(2)})
        EXPECT_EQ(actor->speed(), 1.0f);
}

// Pushing.

TEST_F(GameViewControllerMovementTest, PushingAnActorForThreeQuartersOfASecondInAllMovesItOn) {
    // Three quarters of a second are 45 frames. A push of 30 frames counts about 29 and is too
    // short, and 60 count about 59. Two pushes with a pause between them add up to more than 45,
    // so a pause keeps the count. The push upward between two others starts it anew, which leaves
    // each part too short.
    struct Case {
        const char* name;
        std::vector<HeldKeys> keys;
        bool movedOn;
    };
    // The first blocked frame starts the count, each further one takes a sixtieth.
    const Case cases[] = {
        {"half a second", {{{"right"}, 30}}, false},
        {"a whole second", {{{"right"}, 60}}, true},
        {"two short pushes", {{{"right"}, 30}, {{}, 10}, {{"right"}, 30}}, true},
        {"a push against the edge between", {{{"right"}, 30}, {{"up"}, 1}, {{"right"}, 30}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The top row is chosen so that the map's edge blocks a step up, as one case needs, while
        // the villager blocks the step right.
        Actor* player = openAt("MovementTown.ktilemap", 3, 0);
        Actor* villager = addActorAt(4, 0, "villager");
        // It waits a long time before its step down, unless pushed on.
        villager->addPathNode(0, 0, 0, 0, 1000, 0, nullptr);
        villager->addPathNode(0, 1, 0, 16, 0, 0, nullptr);
        play(c.keys);
        // Enough for the villager's 16-frame step down, should it have been pushed on.
        step(20);
        EXPECT_EQ(villager->location().y, c.movedOn ? 1.0f : 0.0f);
        EXPECT_EQ(player->direction().x, 1.0f);
        if (!c.movedOn)
            EXPECT_EQ(player->location().x, 3.0f) << "a blocked step does not move";
    }
}

TEST_F(GameViewControllerMovementTest, ABlockedStepTurnsCountsNoStepAndStillFiresOnPlayerMove) {
    Actor* player = openAt("MovementField.ktilemap", 3, 3);
    Actor* wall = addActorAt(3, 4, "wall");
    setCue(wall, "onMoveCue", "onPlayerMove");
    s32 steps = mGame->movement()->encounterSteps();
    // The step is refused because of the solid actor, yet three things must still show: the player
    // turns, the encounter count stays as it was, and the actor hears the move.
    play({{{"down"}, 1}});
    step(20);
    EXPECT_EQ(player->location().y, 3.0f);
    EXPECT_EQ(player->direction().y, 1.0f);
    EXPECT_EQ(mGame->movement()->encounterSteps(), steps);
    EXPECT_EQ(calls(), std::vector<std::string>{"move wall userdata"});
}

// Arriving on tiles.

TEST_F(GameViewControllerMovementTest, ADamageFloorTakesOneHitPointFromEveryMemberButNeverTheLast) {
    struct Case {
        // The hit points before and after the floor, and the changes announced. Going from 2 to 1
        // announces -1; staying at 1 announces nothing.
        s32 before;
        s32 after;
        std::vector<s32> heard;
    };
    // A fallen member stays fallen: the floor raises nobody to 1.
    const Case cases[] = {{10, 9, {-1}}, {2, 1, {-1}}, {1, 1, {}}, {0, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // Set before the listener is added, so this change is not among those heard.
        mHero->setHitPoints(c.before, true);
        HitPointListener listener;
        mHero->addListener(&listener);
        openAt("MovementTown.ktilemap", 2, 1);
        play({{{"right"}, 1}});
        bool flashed = false;
        // The flash can come and go within these frames, so it is looked for in each one. It must
        // also show in the cases where nobody loses a point.
        for (int i = 0; i < 40; i++) {
            step();
            TransitionViewController* flash = mGame->transitions()->transition();
            flashed = flashed || (flash && worldtest::text(flash->className()) == "DamageTransitionViewController");
        }
        EXPECT_EQ(mGame->mapActors()->playerActor()->location().x, 3.0f);
        EXPECT_EQ(mHero->hitPoints(), c.after);
        EXPECT_EQ(listener.changes, c.heard);
        EXPECT_TRUE(flashed);
        // The listener lives on the stack and has to be taken off before the loop's block ends.
        mHero->removeListener(&listener);
    }
}

TEST_F(GameViewControllerMovementTest, IceSlidesThePlayerOnWithoutCountingSteps) {
    Actor* player = openAt("MovementField.ktilemap", 2, 7);
    s32 steps = mGame->movement()->encounterSteps();
    play({{{"right"}, 1}});
    // The key was held for a single frame, so what carries the player from (3, 7) on is the ice.
    // Four tiles at the walking pace take 64 frames, well within the limit.
    for (int i = 0; i < 120 && player->location().x < 6; i++)
        step();
    settle();
    EXPECT_EQ(player->location().x, 6.0f) << "three tiles of ice, then the first plain one";
    EXPECT_FALSE(player->isSliding());
    EXPECT_EQ(mGame->movement()->encounterSteps(), steps - 1) << "only the step onto the ice counts";
}

TEST_F(GameViewControllerMovementTest, ForestAndSwampSetTheTerrainFlagAndPlainGroundClearsIt) {
    // From (7, 1) the steps lead to columns 8, 9 and 10: two tiles of rough ground and then a
    // plain one.
    Actor* player = openAt("MovementTown.ktilemap", 7, 1);
    const struct {
        bool terrain;
    } expected[] = {{true}, {true}, {false}};
    for (const auto& e : expected) {
        play({{{"right"}, 1}});
        settle();
        EXPECT_EQ((player->movementFlags() & Actor::forestFlag) != 0, e.terrain) << player->location().x;
    }
}

TEST_F(GameViewControllerMovementTest, TileCodeRunsOnArrivalAndAPendingExitsScriptRunsInstead) {
    openAt("MovementTown.ktilemap", 4, 1);
    play({{{"right"}, 1}});
    settle();
    EXPECT_EQ(calls(), std::vector<std::string>{"enter 5 1"});

    runMapCode("clearCalls()");
    Actor* player = mGame->mapActors()->playerActor();
    // The same tile is entered again, this time with an exit waiting. The record must then hold
    // the exit's call alone, without the tile's own "enter 5 1".
    player->setLocation(4, 1, 0);
    KFDictionary* exit = mGame->mapActors()->map()->exitNamed(KFString("east"));
    ASSERT_NE(exit, nullptr);
    player->addPathNode(1, 0, 0, 16, 0, 0, nullptr);
    player->setPendingExit(exit);
    settle();
    EXPECT_EQ(calls(), std::vector<std::string>{"exit east"});
    // The exit is used up by the arrival, so a later step cannot run it again.
    EXPECT_EQ(player->pendingExit(), nullptr);
}

TEST_F(GameViewControllerMovementTest, WalkingOffTheEastEdgeRunsTheExitsScript) {
    // Column 11 is the map's last, so the step leads off the map and no tile is reached.
    openAt("MovementTown.ktilemap", 11, 2);
    play({{{"right"}, 1}});
    step(20);
    EXPECT_EQ(calls(), std::vector<std::string>{"exit east"});
}

TEST_F(GameViewControllerMovementTest, EveryActorHearsEachStepAndEachArrival) {
    openAt("MovementTown.ktilemap", 1, 8);
    for (const char* name : {"ann", "bob"}) {
        // Both stand far from the player, so distance plays no part in who hears the cues. Each
        // cue goes to the actors in the order they were added, and the moves come before the
        // arrivals.
        Actor* villager = addActorAt(10, 8, name);
        setCue(villager, "onMoveCue", "onPlayerMove");
        setCue(villager, "onReachedCue", "onPlayerReachedTile");
    }
    play({{{"right"}, 1}});
    settle();
    EXPECT_EQ(calls(), (std::vector<std::string>{"move ann userdata", "move bob userdata", "reached ann",
                                                 "reached bob"}));
}

// Random encounters and poison.

TEST_F(GameViewControllerMovementTest, EncounterCountsAreEightToNineteenStepsOrTenTimesThatWithTheCheat) {
    openAt("MovementField.ktilemap", 1, 1);
    for (bool cheat : {false, true}) {
        KFSettings::sharedSettings()->setBoolForKey(cheat, KFString("cheatAutoBattle"));
        // The start values lie outside the expected range, so the first count replaces both.
        s32 low = 1000;
        s32 high = 0;
        // The range 8 to 19 has twelve values, and 400 seeds are plenty to meet both ends. The
        // cheat multiplies the drawn number, hence 80 to 190 and nothing but multiples of ten.
        for (int seed = 0; seed < 400; seed++) {
            RandomSource::sharedSource()->setSeed(u32(seed));
            mGame->movement()->resetEncounterSteps();
            s32 steps = mGame->movement()->encounterSteps();
            low = std::min(low, steps);
            high = std::max(high, steps);
            if (cheat)
                EXPECT_EQ(steps % 10, 0) << steps;
        }
        EXPECT_EQ(low, cheat ? 80 : 8);
        EXPECT_EQ(high, cheat ? 190 : 19);
    }
}

TEST_F(GameViewControllerMovementTest, AnEncounterStartsOnTheCountedStepThatEndsTheCount) {
    openAt("MovementField.ktilemap", 0, 9);
    s32 steps = mGame->movement()->encounterSteps();
    ASSERT_GE(steps, 8);
    // Back and forth along the bottom row, clear of every tile event.
    walkBackAndForth(int(steps) - 1);
    ASSERT_FALSE(battleShown());
    EXPECT_EQ(mGame->movement()->encounterSteps(), 1);
    walkBackAndForth(1);
    ASSERT_TRUE(battleShown());
    Battle* battle = BattleViewController::sharedController()->battle();
    ASSERT_NE(battle, nullptr);
    const KFArray& enemies = battle->combatants()->enemies();
    ASSERT_GE(enemies.count(), 1u) << "a group of the region's enemy set";
    EXPECT_TRUE(worldtest::text(static_cast<Combatant*>(enemies.objectAtIndex(0))->identifier()) == "EnemySlime");
    // The count is drawn again when the battle starts, so it is back at 8 or more and not at 0.
    EXPECT_GE(mGame->movement()->encounterSteps(), 8) << "a new count";
}

TEST_F(GameViewControllerMovementTest, NoEncounterAfterTileCodeInTownsOrWhileMonstersWalkVisibly) {
    struct Case {
        const char* name;
        const char* map;
        float fromX;
        float fromY;
        bool visibleMonstersSetting;
        bool battle;
        // A script took every member out of the marching order (a cut-scene between two).
        bool noneMarching = false;
    };
    // The step onto (5, 1) runs its "onEnter" code; the others are plain.
    const Case cases[] = {
        {"plain step", "MovementField.ktilemap", 0, 9, true, true},
        {"onto tile code", "MovementField.ktilemap", 4, 1, true, false},
        {"in a town", "MovementTown.ktilemap", 0, 9, true, false},
        {"monsters walking visibly", "MovementMonsters.ktilemap", 0, 9, true, false},
        {"monsters of the map switched off", "MovementMonsters.ktilemap", 0, 9, false, true},
        {"no one marching", "MovementField.ktilemap", 0, 9, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, because the party keeps the marching order of the case before.
        Party::sharedParty()->setCombatantActive(mHero, !c.noneMarching);
        KFSettings::sharedSettings()->setBoolForKey(c.visibleMonstersSetting, KFString("visibleMonstersEnabled"));
        openAt(c.map, c.fromX, c.fromY);
        s32 before = mGame->movement()->encounterSteps();
        // On maps with enemies the count is first walked down, so that the single step below is
        // the one that could start a battle. Elsewhere steps do not count, and one step is enough
        // to show that.
        if (mGame->mapActors()->map()->hasEnemies())
            walkBackAndForth(int(before) - 1);
        // The walk above may have ended on either of its two tiles. Starting again from the first
        // one, to the right, makes the last step land on the tile the case is about, such as (5,
        // 1).
        mGame->mapActors()->playerActor()->setLocation(c.fromX, c.fromY, 0);
        mWalkedRight = false;
        walkBackAndForth(1);
        EXPECT_EQ(battleShown(), c.battle);
        if (!mGame->mapActors()->map()->hasEnemies())
            EXPECT_EQ(mGame->movement()->encounterSteps(), before) << "steps count only on maps with enemies";
        // The battle screen is shared, so a battle left open would make the next case look as if
        // it had started one.
        endBattle();
    }
    Party::sharedParty()->setCombatantActive(mHero, true);
}

TEST_F(GameViewControllerMovementTest, PoisonHurtsTheFirstPoisonedMemberEveryFiveStepsOnlyOnMapsWithEnemies) {
    // Poisoned as well but second in line and on its last point, so it must come out unchanged.
    Owned<Combatant> second(newMember("Wren", 1, StatusPoisoned));
    Party::sharedParty()->addCombatant(second.get(), true);
    mHero->setStatus(StatusPoisoned);
    mHero->setHitPoints(10, true);
    // The cheat raises the encounter count to at least 80, so no battle interrupts the 12 steps.
    // It is set before openAt, which draws the count.
    KFSettings::sharedSettings()->setBoolForKey(true, KFString("cheatAutoBattle"));
    openAt("MovementField.ktilemap", 0, 9);
    // The first hurt comes when the count runs out, then every fifth step.
    s32 first = std::max(mGame->movement()->poisonSteps(), 1);
    std::vector<s32> hitPoints;
    std::vector<s32> expected;
    for (int i = 1; i <= 12; i++) {
        walkBackAndForth(1);
        hitPoints.push_back(mHero->hitPoints());
        // With first = 3 the hurts fall on steps 3 and 8: ten points through step 2, nine through
        // step 7, eight after that.
        s32 hurts = i < first ? 0 : 1 + (i - first) / 5;
        expected.push_back(10 - hurts);
    }
    EXPECT_EQ(hitPoints, expected);

    s32 before = mHero->hitPoints();
    openAt("MovementTown.ktilemap", 0, 9);
    walkBackAndForth(12);
    EXPECT_EQ(mHero->hitPoints(), before) << "no poison steps in a town";
    EXPECT_EQ(second->hitPoints(), 1) << "one member at a time, and never the last point";
    mHero->setStatus(0);
}

// Confirming.

TEST_F(GameViewControllerMovementTest, AnOverlayTakesThePositiveActionFirst) {
    openAt("MovementTown.ktilemap", 1, 3);
    Actor* villager = addActorAt(1, 4, "ann");
    setCue(villager, "onTouchCue", "onTouch");
    // An overlay may lie on the game or on the second screen, and in both places it comes before
    // the player's own interaction.
    KUViewController* hosts[2] = {mGame, mSecondScreen->controller};
    for (KUViewController* host : hosts) {
        Owned<ContinueRecorder> overlay(new ContinueRecorder());
        host->presentViewController(overlay.get(), false);
        EXPECT_TRUE(mGame->movement()->controlViewPrimaryAction(nullptr));
        EXPECT_EQ(overlay->continues, 1);
        host->dismissViewController(overlay.get(), false);
    }
    Owned<KUViewController> plain(new KUViewController());
    mGame->presentViewController(plain.get(), false);
    EXPECT_FALSE(mGame->movement()->positiveAction(nullptr)) << "an overlay that is not scriptable takes nothing";
    mGame->dismissViewController(plain.get(), false);
    EXPECT_TRUE(calls().empty());
    // Without an overlay the pad hands a "positive" key to the player's interaction.
    mGame->mapActors()->playerActor()->setDirection(0, 1, 0);
    // This goes the whole way from the key through the pad, where the calls above went straight to
    // the movement object.
    play({{{"positive"}, 1}});
    EXPECT_EQ(calls(), std::vector<std::string>{"touch ann"});
}

TEST_F(GameViewControllerMovementTest, ATapInLineWithThePlayerTurnsItAndActsThereADiagonalOneKeepsTheFacing) {
    struct Case {
        const char* name;
        float tapX;
        // The tile tapped, which need not be the one acted on: a tap on (7, 4) turns the player
        // right and touches ann on (5, 4), next to the player. A tap on (5, 5) is in line with
        // neither axis, so the player keeps facing down and touches bob.
        float tapY;
        float facingX;
        float facingY;
        const char* touched;
    };
    // The player stands on (4, 4) facing down; ann stands right of it, bob below it.
    const Case cases[] = {
        {"right", 5, 4, 1, 0, "touch ann"},
        {"three tiles right", 7, 4, 1, 0, "touch ann"},
        {"diagonal", 5, 5, 0, 1, "touch bob"},
        {"below", 4, 6, 0, 1, "touch bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* player = openAt("MovementTown.ktilemap", 4, 4);
        player->setDirection(0, 1, 0);
        setCue(addActorAt(5, 4, "ann"), "onTouchCue", "onTouch");
        setCue(addActorAt(4, 5, "bob"), "onTouchCue", "onTouch");
        TileMapView* layer = mGame->layerTileMapView(2);
        ASSERT_NE(layer, nullptr);
        // Tiles are 16 points wide, and 8 more aims at the middle: tile (7, 4) gives (120, 72) in
        // the layer. The touch belongs to the game's view, so the point is converted into its
        // coordinates.
        KFPoint point = mGame->view()->convertPointFromView(KFMakePoint(c.tapX * 16 + 8, c.tapY * 16 + 8), layer);
        Owned<KUTouch> tap(new KUTouch(mGame->view(), 0, point.x, point.y));
        EXPECT_TRUE(mGame->movement()->positiveAction(tap.get()));
        EXPECT_EQ(player->direction().x, c.facingX);
        EXPECT_EQ(player->direction().y, c.facingY);
        EXPECT_EQ(calls(), std::vector<std::string>{c.touched});
    }
}

TEST_F(GameViewControllerMovementTest, EveryActorOnTheTargetTileIsTouchedAndTurnsToThePlayer) {
    openAt("MovementTown.ktilemap", 3, 3);
    // Neither is solid, so the two can share the tile.
    Actor* ann = addActorAt(4, 3, "ann", false);
    Actor* bob = addActorAt(4, 3, "bob", false);
    for (Actor* actor : {ann, bob}) {
        setCue(actor, "onTouchCue", "onTouch");
        // Both face down at first, so the turn to the left, toward the player on (3, 3), can be
        // seen.
        actor->setDirection(0, 1, 0);
    }
    EXPECT_TRUE(mGame->movement()->interactAt(KFMakeVector3(3, 3, 0), KFMakeVector3(1, 0, 0)));
    EXPECT_EQ(calls(), (std::vector<std::string>{"touch ann", "touch bob"}));
    for (Actor* actor : {ann, bob}) {
        EXPECT_EQ(actor->direction().x, -1.0f);
        EXPECT_EQ(actor->direction().y, 0.0f);
    }
}

TEST_F(GameViewControllerMovementTest, TileCodeAndCountersPassTheInteractionOnUntilAnActorTheEdgeOrNoDirection) {
    struct Case {
        const char* name;
        float x;
        float y;
        float dx;
        float dy;
        bool touched;
        std::vector<std::string> calls;
    };
    // Two counters at (6, 4) and (7, 4), the shopkeeper at (8, 4); a lone counter at (11, 8)
    // before the map's edge; plain tile code at (1, 4).
    const Case cases[] = {
        {"over two counters", 5, 4, 1, 0, true, {"counter 6", "counter 7", "touch keeper"}},
        {"a tile's own code", 1, 3, 0, 1, false, {"touch 1 4"}},
        {"a counter at the edge", 10, 8, 1, 0, false, {"edge counter"}},
        {"no direction on a counter", 6, 4, 0, 0, false, {"counter 6"}},
        {"off the map", 11, 0, 1, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player is put out of the way on (2, 8): interactAt works from the position and
        // direction it is given, not from where the player stands.
        openAt("MovementTown.ktilemap", 2, 8);
        setCue(addActorAt(8, 4, "keeper"), "onTouchCue", "onTouch");
        // From (5, 4) to the right the target is (6, 4), whose counter code runs and passes the
        // action on to (7, 4) and then to the keeper on (8, 4). With no direction the next tile
        // would be the same counter again, so it ends after one call. The result is true only
        // where an actor was touched.
        EXPECT_EQ(mGame->movement()->interactAt(KFMakeVector3(c.x, c.y, 0), KFMakeVector3(c.dx, c.dy, 0)), c.touched);
        EXPECT_EQ(calls(), c.calls);
    }
}

// Cues that change the map under the walk.

TEST_F(GameViewControllerMovementTest, ACueThatEmptiesTheMapOrDestroysActorsLeavesTheWalkSound) {
    struct Case {
        const char* name;
        // What the first cue of a round does to the map while the game is still going through its
        // actors.
        std::function<void(GameViewController*)> during;
    };
    const Case cases[] = {
        {"remove every actor", [](GameViewController* game) { game->mapActors()->removeAllActors(); }},
        {"destroy the next actor",
         [](GameViewController* game) {
             // The hook acts again in the later rounds, when bob is already gone, so the lookup
             // may give null.
             if (Actor* next = game->mapActors()->actorWithID(KFString("bob")))
                 game->mapActors()->destroyActor(next);
         }},
        {"open an empty map", [](GameViewController* game) { game->opening()->openMap(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openAt("MovementTown.ktilemap", 1, 8);
        for (const char* name : {"ann", "bob"}) {
            Actor* actor = addActorAt(10, 8, name);
            actor->scriptHandler()->setFunctionForCue(KFString("testHook"), KFString("onPlayerMove"), nullptr);
            actor->scriptHandler()->setFunctionForCue(KFString("testHook"), KFString("onPlayerReachedTile"), nullptr);
            actor->scriptHandler()->setFunctionForCue(KFString("testHook"), KFString("onTouch"), nullptr);
        }
        int hooks = 0;
        gHook = [&]() {
            // Only the first cue of a round makes the change, but each one is counted. That shows
            // whether the second actor is still reached after the first one's cue removed it.
            if (hooks++ == 0)
                c.during(mGame);
        };
        mGame->movement()->movePlayer(true, KFMakeVector3(1, 0, 0), kStep);
        EXPECT_EQ(hooks, 2) << "both actors of the copy hear the cue";
        hooks = 0;
        // Where the change took the player away there is nothing left to walk. Otherwise the
        // counter is set back before the arrival and again before the touch, so the change also
        // happens inside those two cues.
        if (mGame->mapActors()->playerActor()) {
            settle();
            hooks = 0;
            Actor* ann = addActorAt(5, 5, "ann");
            ann->scriptHandler()->setFunctionForCue(KFString("testHook"), KFString("onTouch"), nullptr);
            mGame->movement()->interactAt(KFMakeVector3(4, 5, 0), KFMakeVector3(1, 0, 0));
        }
        // The hook refers to this round's case and counter, so it is cleared before they go out of
        // scope.
        gHook = nullptr;
        // Lets the game run on after the change, so that something left pointing at a removed
        // actor or map would show.
        step(2);
    }
}

TEST_F(GameViewControllerMovementTest, TileCodeThatOpensAnotherMapFinishesOnTheMapItStartedOn) {
    openAt("MovementTown.ktilemap", 4, 1);
    // Kept so that the map which is left can be retained below; the game gives up its own hold
    // when the hook opens nothing in its place.
    Map* before = mGame->mapActors()->map();
    gHook = [&]() { mGame->opening()->openMap(nullptr); };
    // The tile's code runs on the map that is being left; the hook opens none in its place.
    before->retain();
    // The tile's code reports through record, so replacing that function makes the code on (5, 1)
    // open the empty map in the middle of its own run. The real function is kept under another
    // name.
    ASSERT_TRUE(runMapCode("savedRecord = record; function record(...) testHook() end"));
    play({{{"right"}, 1}});
    step(20);
    EXPECT_EQ(mGame->mapActors()->map(), nullptr);
    EXPECT_EQ(mGame->mapActors()->playerActor(), nullptr);
    before->release();
    // Puts the recording function back for later tests. No map is open any more, so this runs
    // directly in the script state and not through runMapCode, which needs a map.
    EXPECT_TRUE(maptest::runLua("record = savedRecord"));
}

/*
 * Checks the Lua functions that send actors and the camera along paths, look paths up by name and
 * set loop counts. A snippet queues the movement, then the test looks at the queued nodes and at
 * the "onPathCompletion" cue, which holds the script function to call on arrival. Nothing moves
 * until the game is stepped, so tests of a whole journey step until the path is used up or the
 * function has been called. Positions are given to scripts in tiles or in map points, depending on
 * the function, with 16 points to a tile.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/flow/MapActors.h"
#include "game/flow/ScriptWorldTestSupport.h"
#include "game/world/PathNode.h"

using scriptworldtest::ScriptWorldTest;

namespace {

class ScriptPathFunctionsTest : public ScriptWorldTest {
protected:
    // An actor with nothing queued may have no array at all; that counts as zero, so the tests can
    // compare plain numbers.
    u32 queuedNodes(Actor* actor) {
        KFArray* nodes = actor->pathNodes();
        return nodes ? nodes->count() : 0;
    }
    // Steps until the actor stops, at most ten seconds.
    void walkOut(Actor* actor) {
        // The path array becoming null marks the end of the walk. The limit keeps an actor that
        // never arrives from hanging the test; the checks after the call then fail instead.
        for (int i = 0; i < 600 && actor->pathNodes(); i++)
            step();
    }
};

} // namespace

// The function receives the moving actor first and then the values stored with the path, so got is
// "true", "3" and "x" run together.
TEST_F(ScriptPathFunctionsTest, AWholePathEndsInItsFunctionWithTheMoverAndTheStoredValues) {
    ASSERT_TRUE(run("a = spawnActor('Harlo', 1, 2)\n"
                    "function arrived(mover, n, s) calls = (calls or 0) + 1 got = tostring(mover == a) .. n .. s end\n"
                    "addActorPath(a, 'row', 'arrived', 3, 'x')"));
    Actor* actor = actorNamed("a");
    ASSERT_TRUE(actor);
    // The cue exists from the moment the path is queued and is gone after arrival.
    EXPECT_TRUE(actor->scriptHandler()->recordForCue("onPathCompletion"));
    EXPECT_EQ(queuedNodes(actor), 2u);
    walkOut(actor);
    EXPECT_EQ(maptest::luaString("got"), "true3x");
    EXPECT_EQ(actor->location().x, 7.0f);
    EXPECT_FALSE(actor->scriptHandler()->recordForCue("onPathCompletion")) << "a one-shot cue";
    // Stepping on after the arrival shows that the function isn't called a second time.
    step(30);
    EXPECT_EQ(maptest::luaNumber("calls"), 1.0);
}

// Both ends of a range are included: 2 to 4 queues three nodes and 0 to 0 queues one. A reversed
// range, a negative start, an unknown path or a string in place of the actor queues nothing, and
// then no cue may remain, since no arrival would ever use it up. The whole row is only two nodes,
// because just the subpath is cut into one-tile steps.
TEST_F(ScriptPathFunctionsTest, SubpathsQueueTheirPointsAndNothingForAnEmptyOrUnknownRange) {
    const struct {
        const char* call;
        u32 nodes;
        // Whether a completion cue must be left; a path queued without a function has nodes but no
        // cue.
        bool cue;
    } cases[] = {
        {"addActorSubpath(a, 'row', 2, 4, 'done')", 3, true},
        {"addMovableObjectSubpath(a, 'row', 0, 0, 'done')", 1, true},
        {"addActorSubpath(a, 'row', 4, 2, 'done')", 0, false},
        {"addActorSubpath(a, 'row', -3, 1, 'done')", 0, false},
        {"addActorSubpath(a, 'nowhere', 0, 2, 'done')", 0, false},
        {"addActorPath(a, 'nowhere', 'done')", 0, false},
        {"addActorPath(a, 'hop')", 2, false},
        {"addActorSubpath('a', 'row', 2, 4, 'done')", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_TRUE(run(std::string("a = spawnActor('Harlo', 1, 2) ") + c.call));
        Actor* actor = actorNamed("a");
        ASSERT_TRUE(actor);
        EXPECT_EQ(queuedNodes(actor), c.nodes);
        EXPECT_EQ(actor->scriptHandler()->recordForCue("onPathCompletion") != nullptr, c.cue);
        // Each row spawns its own actor, so the previous one is cleared away first.
        mGame->mapActors()->removeAllActors();
    }
    // Indexes 2 to 4 of the row cut into one-tile steps are the tiles 3 to 5.
    ASSERT_TRUE(run("a = spawnActor('Harlo', 1, 2) addActorSubpath(a, 'row', 2, 4)"));
    walkOut(actorNamed("a"));
    EXPECT_EQ(actorNamed("a")->location().x, 5.0f);
}

TEST_F(ScriptPathFunctionsTest, ANodeIsMeasuredInTilesOfTheMap) {
    ASSERT_TRUE(run("a = spawnActor('Harlo', 1, 1) addActorPathNode(a, 1, 0, 2, 0.5, 0.25)"));
    KFArray* nodes = actorNamed("a")->pathNodes();
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->count(), 1u);
    PathNode* node = static_cast<PathNode*>(nodes->objectAtIndex(0));
    // The distance of 2 tiles becomes 2 * 16 = 32 points, while the two delays pass through
    // unscaled.
    EXPECT_EQ(node->distance(), 32.0f);
    EXPECT_EQ(node->delay(), 0.5f);
    EXPECT_EQ(node->delayRange(), 0.25f);
}

TEST_F(ScriptPathFunctionsTest, PathsAreFoundByNameAndStartWhereTheyBegin) {
    // The three coordinates are joined, so "250" means x 2, y 5 and z 0. An unknown path gives
    // three zeros; nil values would make the joining fail.
    EXPECT_EQ(result("local x, y, z = startLocationForPath('hop') r = x .. y .. z"), "250");
    EXPECT_EQ(result("local x, y, z = startLocationForPath('nowhere') r = x .. y .. z"), "000");
    // The path is looked up through a movable object, so even the known name 'row' gives nil when
    // the object is nil.
    EXPECT_EQ(result("a = spawnActor('Harlo', 1, 1)\n"
                     "r = tostring(actorPathNamed(a, 'row') ~= nil) .. tostring(actorPathNamed(a, 'nowhere'))\n"
                     ".. tostring(movableObjectPathNamed(nil, 'row'))"),
              "truenilnil");
    GameViewController::setSharedController(nullptr);
    EXPECT_EQ(result("local x, y, z = startLocationForPath('hop') r = x .. y .. z"), "000");
    GameViewController::setSharedController(mGame);
}

TEST_F(ScriptPathFunctionsTest, LoopCountsReachTheActorAndTheCamera) {
    // Different counts show that neither call sets the other's value.
    ASSERT_TRUE(run("a = spawnActor('Harlo', 1, 1) setActorPathLoopCount(a, 3) setCameraPathLoopCount(2)"));
    EXPECT_EQ(actorNamed("a")->pathLoopCount(), 3);
    EXPECT_EQ(mGame->camera()->pathLoopCount(), 2);
}

// Placed at once, the camera calls its function at once, with itself, and forgets it.
TEST_F(ScriptPathFunctionsTest, ACameraMoveWithoutAnimationContinuesAtOnce) {
    const struct {
        const char* call;
        // Expected camera position in points. Tiles map to their centres: location (4, 3) gives 4
        // * 16 + 8 = 72 and 3 * 16 + 8 = 56, and the actor on tile (5, 2) gives 88 and 40.
        float x;
        float y;
    } cases[] = {
        {"moveCameraToPosition(100, 60, false, 'there')", 100, 60},
        {"moveCameraToLocation(4, 3, false, 'there')", 72, 56},
        {"moveCameraToActor(a, false, 'there')", 88, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Resetting calls in every row lets each one expect exactly one call.
        ASSERT_TRUE(run(std::string("calls = 0 a = spawnActor('Harlo', 5, 2)\n"
                                    "function there(camera) calls = calls + 1 cam = camera end\n") + c.call));
        EXPECT_EQ(maptest::luaNumber("calls"), 1.0);
        // The comma expression first pushes the global cam onto the Lua stack and then reads the
        // handle from the top; the pop below takes it off again.
        EXPECT_EQ(ScriptObjectRegistry::objectForHandle(
                      (lua_getglobal(ScriptHandler::luaState(), "cam"), lua_touserdata(ScriptHandler::luaState(), -1))),
                  mGame->camera());
        lua_pop(ScriptHandler::luaState(), 1);
        EXPECT_FALSE(mGame->camera()->scriptHandler()->recordForCue("onPathCompletion"));
        EXPECT_EQ(mGame->camera()->position().x, c.x);
        EXPECT_EQ(mGame->camera()->position().y, c.y);
        mGame->mapActors()->removeAllActors();
    }
}

TEST_F(ScriptPathFunctionsTest, AnAnimatedCameraMoveContinuesWhenItArrives) {
    // The first move places the camera at once, so the animated one has a known start and 80
    // points to travel.
    ASSERT_TRUE(run("calls = 0 function there(camera) calls = calls + 1 end\n"
                    "moveCameraToPosition(40, 40, false) moveCameraToPosition(120, 40, true, 'there')"));
    // Not called yet, because no step has run since the move was queued.
    EXPECT_EQ(maptest::luaNumber("calls"), 0.0);
    for (int i = 0; i < 600 && maptest::luaNumber("calls") == 0.0; i++)
        step();
    EXPECT_EQ(maptest::luaNumber("calls"), 1.0);
    EXPECT_EQ(mGame->camera()->position().x, 120.0f);
    // Without an actor or a game nothing moves and no cue is left behind.
    ASSERT_TRUE(run("moveCameraToActor(nil, false, 'there') moveCameraToActor('x', true, 'there')"));
    EXPECT_FALSE(mGame->camera()->scriptHandler()->recordForCue("onPathCompletion"));
    GameViewController::setSharedController(nullptr);
    ASSERT_TRUE(run("moveCameraToPosition(1, 1, false, 'there') setCameraPathLoopCount(9)"));
    GameViewController::setSharedController(mGame);
    EXPECT_EQ(maptest::luaNumber("calls"), 1.0);
    // The count of 9 was set while no game was shared, so it never reached the camera.
    EXPECT_EQ(mGame->camera()->pathLoopCount(), 0);
}

TEST_F(ScriptPathFunctionsTest, TheCameraFollowsAnActor) {
    ASSERT_TRUE(run("a = spawnActor('Harlo', 5, 3) setCameraFollowingActor(a)"));
    EXPECT_EQ(mGame->camera()->followingActor(), actorNamed("a"));
    // Here nil is a real value that ends the following, whereas setPlayerActor(nil) leaves the
    // player as it was.
    ASSERT_TRUE(run("setCameraFollowingActor(nil)"));
    EXPECT_EQ(mGame->camera()->followingActor(), nullptr);
}

/*
 * Drives MovableObject through a small concrete subclass, Walker, and checks how a queue of path
 * nodes turns into movement. The fixture puts a Walker on an open map of ten by ten tiles; a test
 * queues steps by direction and distance, by TileMapPath, by path name or by route search, then
 * calls update with chosen frame times. Walker's hooks record arrivals and events, and Lua
 * functions let a completion cue queue more steps from inside an update, so results are read from
 * those records, the queue and Lua globals. The map has to be set before a location, because its
 * tile size turns the location into pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/world/MovableObject.h"
#include "game/world/PathNode.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/PropertyListTestSupport.h"
#include "support/WorldTestSupport.h"

namespace {

// A pair of tile or pixel coordinates without z. Equality is exact, so an expected value has to be
// one that a float holds without rounding, such as 23 or 28 pixels.
struct Point {
    float x, y;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    // Orders by x, then y, as std::set and std::map need: (-1, 0), (0, -1), (0, 1), (1, 0). Two
    // points are the same key exactly when operator== holds.
    bool operator<(const Point& o) const { return x < o.x || (x == o.x && y < o.y); }
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints coordinates
// instead of raw bytes. It has to stay in the same namespace as Point.
std::ostream& operator<<(std::ostream& stream, const Point& p) {
    return stream << "(" << p.x << ", " << p.y << ")";
}

Point pointOf(const KFVector3& v) {
    return {v.x, v.y};
}

// A plain mover: moves speed × dt × 60 pixels a frame along the direction it is given and
// writes down what its hooks are told.
class Walker : public MovableObject {
public:
    // At speed 1 and dt 0.25 the step is 1 × 0.25 × 60 = 15 pixels, the figure most expectations
    // below are built on. The returned length equals the distance covered only for a direction of
    // length 1, which is why the tests use unit vectors such as (-0.6, -0.8).
    float moveInDirection(float dx, float dy, float, float dt) override {
        float step = speed() * dt * 60.0f;
        mAt.x += dx * step;
        mAt.y += dy * step;
        return step;
    }
    void willReachNode() override {}
    void setPosition(float x, float y, float z) override { mAt = KFMakeVector3(x, y, z); }
    KFVector3 position() override { return mAt; }
    // Ignores the target and the map: walls stop this walker only through the routes
    // findPathToLocation returns, and a test boxes it in by clearing allowsMoves.
    bool canMoveTo(float, float, float, bool) override { return allowsMoves; }
    void didStartMoving() override { events.push_back("start"); }
    void didStopMoving() override { events.push_back("stop"); }
    // Records the tile location at the moment of the call, not the pixel position, so arrivals
    // compare directly with path nodes.
    void didReachNode(bool, KFDictionary*) override { arrivals.push_back(pointOf(location())); }
    void didCompletePath() override { events.push_back("complete"); }

    bool allowsMoves = true;
    std::vector<std::string> events;
    std::vector<Point> arrivals;

private:
    KFVector3 mAt;
};

MovableObject* objectArgument(lua_State* state) {
    return scriptObjectAt<MovableObject>(state, 1);
}

// Script functions the tests give the state: queue one more tile to the right and set the
// completion cue again; whether the completion cue is set now.
int requeue(lua_State* state) {
    MovableObject* object = objectArgument(state);
    // The arguments are direction x, y, z, distance in pixels, wait, random extra wait and
    // properties. With tiles of 16 pixels this is one tile to the right.
    object->addPathNode(1, 0, 0, 16, 0, 0, nullptr);
    // The cue is removed before its function runs, so without setting it here the added step would
    // finish without another call.
    object->scriptHandler()->setFunctionForCue("onDone", "onPathCompletion", nullptr);
    return 0;
}

// Like requeue, but with a distance of 0: the new step can be reached within the update that
// queued it, which the test of cues fired in one update relies on.
int requeueInPlace(lua_State* state) {
    MovableObject* object = objectArgument(state);
    object->addPathNode(1, 0, 0, 0, 0, 0, nullptr);
    object->scriptHandler()->setFunctionForCue("onDone", "onPathCompletion", nullptr);
    return 0;
}

int hasCompletionCue(lua_State* state) {
    lua_pushboolean(state, objectArgument(state)->scriptHandler()->recordForCue("onPathCompletion") != nullptr);
    // The return value tells Lua how many results were pushed; the two functions above push none
    // and return 0.
    return 1;
}

// Running the chunk sets completions back to 0, so each table case starts afresh. The global again
// has to be set before the cue fires, since onDone compares with it: with again = 3, calls 1 and 2
// requeue and call 3 does not.
const char* kCompletionScript = "completions = 0\n"
                                "function onDone(object)\n"
                                "  completions = completions + 1\n"
                                "  cueWhileRunning = tostring(hasCompletionCue(object))\n"
                                "  if completions < again then requeue(object) end\n"
                                "end\n";

// The caller owns the returned dictionary and releases it once a path or an array has taken it.
// Without extraKey the node carries only x and y.
KFDictionary* nodeDescription(float x, float y, const char* extraKey = nullptr, float extra = 0) {
    KFDictionary* node = new KFDictionary();
    node->setFloatForKey(x, KFString("x"));
    node->setFloatForKey(y, KFString("y"));
    if (extraKey)
        node->setFloatForKey(extra, KFString(extraKey));
    return node;
}

// The caller releases the returned path, also after handing it to addPath.
TileMapPath* pathThrough(const std::vector<Point>& points, int loopCount = 0) {
    TileMapPath* path = new TileMapPath();
    for (const Point& p : points)
        path->addNode(p.x, p.y, 0, 0, 0, nullptr, false);
    // The count is of replays after the first pass: 0 walks the points once, 2 walks them three
    // times, and -1 goes on for ever.
    path->setLoopCount(loopCount);
    return path;
}

} // namespace

// Gives each test a fresh walker standing at tile (0, 0), whose centre is pixel (8, 8), together
// with the Lua functions the completion scripts call.
class MovableObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        mMap = maptest::mapOfPicture(mFolder.path(), std::vector<std::string>(10, std::string(10, '.')));
        mWalker = new Walker();
        // Has to come before setLocation: without a map a location is taken as the position
        // itself, and the walker would stand at pixel (0, 0) instead of (8, 8).
        mWalker->setMap(mMap);
        mWalker->setLocation(0, 0, 0);
        lua_State* state = ScriptHandler::luaState();
        ASSERT_NE(state, nullptr);
        lua_register(state, "requeue", requeue);
        lua_register(state, "requeueInPlace", requeueInPlace);
        lua_register(state, "hasCompletionCue", hasCompletionCue);
    }
    void TearDown() override {
        mWalker->release();
        mMap->release();
    }
    // Updates until the walker stops (at most `frames` times); the number of updates.
    int walk(float dt, int frames = 1000) {
        for (int i = 0; i < frames; i++) {
            mWalker->update(dt);
            // Both conditions are needed. A completion cue may have queued new steps in the same
            // update, so the queue must be gone as well as the movement over. A queue that loops
            // for ever runs to the limit and returns `frames`.
            if (!mWalker->pathNodes() && !mWalker->isMoving())
                return i + 1;
        }
        return frames;
    }
    // Loads the script, sets its limit, then sets the cue. A failed ASSERT here leaves only this
    // helper, and the calling test goes on.
    void expectCompletionCue(int again) {
        ASSERT_TRUE(maptest::runLua(kCompletionScript));
        ASSERT_TRUE(maptest::runLua(("again = " + std::to_string(again)).c_str()));
        mWalker->scriptHandler()->setFunctionForCue("onDone", "onPathCompletion", nullptr);
    }

    TemporaryFolder mFolder;
    Map* mMap = nullptr;
    Walker* mWalker = nullptr;
};

TEST_F(MovableObjectTest, CoversSixtyPixelsASecondPerUnitOfSpeed) {
    const struct {
        float speed;
        float pixels;
    } cases[] = {{1.0f, 60.0f}, {2.0f, 120.0f}, {0.5f, 30.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        // The step of the case before is still queued, as 1000 pixels are far more than one second
        // covers; left there, it would be walked ahead of the new one.
        mWalker->clearPath();
        mWalker->setPosition(8, 8, 0);
        mWalker->setSpeed(c.speed);
        mWalker->addPathNode(1, 0, 0, 1000, 0, 0, nullptr);
        // Sixty frames of 1/60 s make one second. At speed 2 a frame moves 2 × 1/60 × 60 = 2
        // pixels, 120 in all; the tolerance takes up the rounding of 1/60.
        for (int i = 0; i < 60; i++)
            mWalker->update(1.0f / 60.0f);
        EXPECT_NEAR(mWalker->position().x, 8 + c.pixels, 0.01f);
        EXPECT_TRUE(mWalker->arrivals.empty());
    }
}

// dt 0.25 at speed 1 moves 15 pixels a frame.
TEST_F(MovableObjectTest, ArrivesOnTheFrameWhoseStepExceedsTheRemainingLength) {
    const struct {
        float distance;
        int arrivalFrame;
    } cases[] = {{30, 3}, {29, 2}, {15, 2}, {14, 1}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        mWalker->clearPath();
        mWalker->arrivals.clear();
        mWalker->setPosition(8, 8, 0);
        mWalker->addPathNode(1, 0, 0, c.distance, 0, 0, nullptr);
        int frame = 0;
        while (mWalker->arrivals.empty() && frame < 10) {
            mWalker->update(0.25f);
            frame++;
        }
        EXPECT_EQ(frame, c.arrivalFrame);
        // The step is cut to the end of the node: for 14 pixels the walker stands at 22, not at
        // the 23 a whole step of 15 would give.
        EXPECT_EQ(mWalker->position().x, 8 + c.distance);
    }
}

TEST_F(MovableObjectTest, ArrivalSnapsAndTheNextStepMovesInTheSameFrame) {
    mWalker->setPosition(8, 8, 0);
    mWalker->addPathNode(1, 0, 0, 20, 0, 0, nullptr);
    mWalker->addPathNode(0, 1, 0, 20, 0, 0, nullptr);
    mWalker->update(0.25f);
    EXPECT_EQ(pointOf(mWalker->position()), Point({23, 8}));
    mWalker->update(0.25f);
    // Frame 1 left 5 of the 20 pixels. Frame 2 puts x on 28 and then spends a whole step of 15 on
    // the second node, y going from 8 to 23; the 5 pixels are not taken off it.
    EXPECT_EQ(pointOf(mWalker->position()), Point({28, 23}));
    EXPECT_EQ(pointOf(mWalker->direction()), Point({0, 1}));
    // Passing from one node to the next is neither a stop nor a new start.
    EXPECT_EQ(mWalker->events, std::vector<std::string>({"start"}));
}

// A step without a direction goes one tile one way of the four, each about as often, and the way
// follows from the paths' seed alone: draws of the C library's generator in between (the
// drawing code's, as many as a frame makes) change nothing.
TEST_F(MovableObjectTest, AStepWithoutDirectionGoesOneTileAFourthWayDrawnFromThePathsGenerator) {
    auto stepFrom = [this](unsigned seed, int libraryDraws) {
        MovableObject::setRandomSeed(seed);
        // Seeds the C library's generator too, so that a walker drawing from it by mistake would
        // give different ways for 1 and for 57 draws in between.
        srand(seed);
        for (int i = 0; i < libraryDraws; i++)
            rand();
        mWalker->clearPath();
        mWalker->setLocation(5, 5, 0);
        // A direction of (0, 0) with a length asks for the random way; 16 pixels bring the walker
        // exactly one tile on, so the difference of the locations is the direction drawn.
        mWalker->addPathNode(0, 0, 0, 16, 0, 0, nullptr);
        walk(0.25f);
        Point moved = pointOf(mWalker->location());
        return Point({moved.x - 5, moved.y - 5});
    };
    const std::set<Point> ways = {Point({1, 0}), Point({-1, 0}), Point({0, 1}), Point({0, -1})};
    std::map<Point, int> counts;
    for (unsigned seed = 1; seed <= 64; seed++) {
        Point moved = stepFrom(seed, 1);
        EXPECT_EQ(ways.count(moved), 1u) << "seed " << seed;
        EXPECT_EQ(stepFrom(seed, 57), moved) << "seed " << seed;
        counts[moved]++;
    }
    EXPECT_EQ(counts.size(), 4u);
    for (const auto& way : counts)
        EXPECT_GE(way.second, 6) << way.first.x << ", " << way.first.y;
}

TEST_F(MovableObjectTest, ALoopCountReplaysTheQueueAndTheCueFiresOnceAtTheEnd) {
    const struct {
        int loopCount;
        size_t arrivals;
        double completions;
    } cases[] = {{0, 3, 1}, {2, 9, 1}, {-1, 119, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loopCount);
        expectCompletionCue(1);
        mWalker->clearPath();
        mWalker->arrivals.clear();
        mWalker->setLocation(0, 0, 0);
        mWalker->addPathNode(1, 0, 0, 16, 0, 0, nullptr);
        mWalker->addPathNode(0, 1, 0, 16, 0, 0, nullptr);
        mWalker->addPathNode(-0.6f, -0.8f, 0, 16, 0, 0, nullptr);
        // Set after the nodes are queued, so it applies to the queue as a whole.
        mWalker->setPathLoopCount(c.loopCount);
        // 16 pixels at 15 a frame: after the first frame, one arrival in every frame.
        for (int frame = 0; frame < 120; frame++)
            mWalker->update(0.25f);
        EXPECT_EQ(mWalker->arrivals.size(), c.arrivals);
        EXPECT_EQ(maptest::luaNumber("completions"), c.completions);
    }
}

TEST_F(MovableObjectTest, TheCompletionCueIsRemovedBeforeItRunsAndMaySetItselfAgain) {
    const struct {
        int again;
        double completions;
    } cases[] = {{1, 1}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.again);
        expectCompletionCue(c.again);
        mWalker->setLocation(0, 0, 0);
        mWalker->addPathNode(1, 0, 0, 16, 0, 0, nullptr);
        walk(0.25f);
        EXPECT_EQ(maptest::luaNumber("completions"), c.completions);
        EXPECT_EQ(maptest::luaString("cueWhileRunning"), "false");
        // Each completion below the limit adds one tile to the right, so again = 3 ends at (3, 0):
        // the first step and two requeued ones.
        EXPECT_EQ(pointOf(mWalker->location()), Point({float(c.again), 0}));
        EXPECT_EQ(mWalker->scriptHandler()->recordForCue("onPathCompletion"), nullptr);
    }
}

TEST_F(MovableObjectTest, ASubpathIndexesTheSubdividedNodesAndWrapsRound) {
    // Subdivided, (0, 0), (2, 0), (2, 1) is four nodes: (0, 0), (1, 0), (2, 0), (2, 1).
    TileMapPath* path = pathThrough({{0, 0}, {2, 0}, {2, 1}});
    // Begins at index 2 of the subdivided nodes and takes five: indices 2, 3, 0, 1, 2. The
    // subdivision changes the path itself, which is why its node count is 4 afterwards.
    mWalker->addPath(path, 2, 5);
    EXPECT_EQ(path->nodeCount(), 4u);
    EXPECT_EQ(mWalker->pathNodes()->count(), 5u);
    walk(0.25f);
    EXPECT_EQ(mWalker->arrivals, std::vector<Point>({{2, 0}, {2, 1}, {0, 0}, {1, 0}, {2, 0}}));
    path->release();
}

TEST_F(MovableObjectTest, AWholePathKeepsItsNodesAndBringsItsLoopCount) {
    TileMapPath* path = pathThrough({{0, 0}, {3, 0}}, 2);
    // Start 0 with length -1 takes the path whole, without subdividing it: a straight run of three
    // tiles stays one node of 3 × 16 = 48 pixels.
    mWalker->addPath(path, 0, -1);
    EXPECT_EQ(path->nodeCount(), 2u);
    ASSERT_EQ(mWalker->pathNodes()->count(), 2u);
    // The node at index 0 leads to (0, 0), where the walker already stands, so the run to (3, 0)
    // is at index 1.
    PathNode* run = static_cast<PathNode*>(mWalker->pathNodes()->objectAtIndex(1));
    EXPECT_EQ(run->distance(), 48.0f);
    EXPECT_EQ(pointOf(run->direction()), Point({1, 0}));
    EXPECT_EQ(mWalker->pathLoopCount(), 2);
    path->release();
}

TEST_F(MovableObjectTest, ARepeatedLocationTurnsInPlace) {
    const struct {
        const char* name;
        const char* directionKey;
        std::set<Point> facings;
    } cases[] = {
        {"explicit direction", "directionY", {{0, -1}}},
        {"no direction: a random fourth way", nullptr, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mWalker->setLocation(1, 0, 0);
        TileMapPath* path = new TileMapPath();
        // With the key, directionY is -1 and the walker has to face (0, -1). Without it the node
        // gives no direction and the last argument is unused.
        KFDictionary* node = nodeDescription(1, 0, c.directionKey, -1);
        path->addNode(node, false);
        node->release();
        mWalker->addPath(path, 0, -1);
        ASSERT_EQ(mWalker->pathNodes()->count(), 1u);
        EXPECT_EQ(static_cast<PathNode*>(mWalker->pathNodes()->objectAtIndex(0))->distance(), 0.0f);
        walk(0.25f);
        EXPECT_EQ(pointOf(mWalker->location()), Point({1, 0}));
        // The random case accepts each of the four ways, so it shows that one of them is chosen,
        // not which.
        EXPECT_EQ(c.facings.count(pointOf(mWalker->direction())), 1u) << pointOf(mWalker->direction());
        path->release();
    }
}

TEST_F(MovableObjectTest, ConvertsBetweenPositionsAndLocations) {
    TemporaryFolder folder;
    std::string flat = folder.path() + "/Flat.ktilemap";
    ASSERT_TRUE(maptest::writeMap(flat, 4, 4, 0, std::vector<u8>(16, 1)));
    Map flatMap(KFString(flat.c_str()));
    ASSERT_EQ(flatMap.width(), 4u);
    const struct {
        const char* name;
        Map* map;
        Point position, location;
    } cases[] = {
        {"tile centre", mMap, {24, 40}, {1, 2}},
        {"a half rounds away from zero", mMap, {32, 16}, {2, 1}},
        {"left of the first centre", mMap, {0, 0}, {-1, -1}},
        {"no map", nullptr, {24, 40}, {24, 40}},
        {"tiles of no size", &flatMap, {24, 40}, {24, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mWalker->setMap(c.map);
        EXPECT_EQ(pointOf(mWalker->locationForPosition(KFMakeVector3(c.position.x, c.position.y, 3))), c.location);
        // The height is no tile coordinate and passes through unchanged, with or without a map.
        EXPECT_EQ(mWalker->locationForPosition(KFMakeVector3(c.position.x, c.position.y, 3)).z, 3.0f);
    }
    mWalker->setMap(mMap);
    EXPECT_EQ(pointOf(mWalker->positionForLocation(KFMakeVector3(1, 2, 0))), Point({24, 40}));
    mWalker->setMap(&flatMap);
    EXPECT_EQ(pointOf(mWalker->positionForLocation(KFMakeVector3(1, 2, 0))), Point({1, 2}));
    // flatMap is a local that ends with this test, while the walker lives until TearDown, so the
    // walker has to leave it first.
    mWalker->setMap(nullptr);
}

TEST_F(MovableObjectTest, LosingTheMapStopsAtTheNextUpdateAndKeepsTheQueue) {
    mWalker->addPathNode(1, 0, 0, 64, 0, 0, nullptr);
    mWalker->update(0.25f);
    ASSERT_TRUE(mWalker->isMoving());
    Point before = pointOf(mWalker->position());
    mWalker->setMap(nullptr);
    // Taking the map away does not itself stop the walker; the next update notices, calls the stop
    // hook and leaves the position alone.
    EXPECT_TRUE(mWalker->isMoving());
    mWalker->update(0.25f);
    EXPECT_FALSE(mWalker->isMoving());
    EXPECT_EQ(pointOf(mWalker->position()), before);
    ASSERT_NE(mWalker->pathNodes(), nullptr);
    EXPECT_EQ(mWalker->pathNodes()->count(), 1u);
    EXPECT_EQ(mWalker->events, std::vector<std::string>({"start", "stop"}));
    mWalker->setMap(mMap);
    mWalker->update(0.25f);
    // The queued node survived, so giving the map back is enough to start again without queuing
    // anything.
    EXPECT_EQ(mWalker->events, std::vector<std::string>({"start", "stop", "start"}));
}

TEST_F(MovableObjectTest, NothingHappensForAStepTimeOfZeroOrLess) {
    mWalker->addPathNode(1, 0, 0, 64, 0, 0, nullptr);
    mWalker->update(0);
    mWalker->update(-1);
    EXPECT_FALSE(mWalker->isMoving());
    // Still the centre of tile (0, 0). A negative dt in particular does not walk the step
    // backwards.
    EXPECT_EQ(mWalker->position().x, 8.0f);
}

TEST_F(MovableObjectTest, WalksTheRouteTheMapFinds) {
    // Rows run downwards from y = 0, so row 1 is a wall whose only gap is at x = 3. The way from
    // (0, 2) to (0, 0) has to go round through that gap.
    Map* walled = maptest::mapOfPicture(mFolder.path(), {"....", "###.", "....", "X..."}, "Walled.ktilemap");
    mWalker->setMap(walled);
    mWalker->setLocation(0, 2, 0);
    ASSERT_TRUE(mWalker->findPathToLocation(0, 0, 0));
    walk(0.25f);
    // The straight runs arrive only at their ends, (3, 2), (3, 0) and (0, 0); the first tile of
    // the route, (1, 2), is a node of its own.
    EXPECT_EQ(mWalker->arrivals, std::vector<Point>({{1, 2}, {3, 2}, {3, 0}, {0, 0}}));
    EXPECT_EQ(mWalker->events.back(), "stop");

    // A blocked goal is accepted; a goal walled off on every side is not reached.
    ASSERT_TRUE(mWalker->findPathToLocation(0, 1, 0));
    walk(0.25f);
    EXPECT_EQ(pointOf(mWalker->location()), Point({0, 1}));
    mWalker->setLocation(1, 2, 0);
    EXPECT_FALSE(mWalker->findPathToLocation(-1, 3, 0));
    // The tile the walker already stands on counts as no route, just like a search without a map.
    // None of these failures leaves nodes in the queue.
    EXPECT_FALSE(mWalker->findPathToLocation(1, 2, 0));
    mWalker->setMap(nullptr);
    EXPECT_FALSE(mWalker->findPathToLocation(0, 0, 0));
    EXPECT_EQ(mWalker->pathNodes(), nullptr);
    walled->release();
}

TEST_F(MovableObjectTest, FindsPathsByNameInItsValuesThenTheMap) {
    // Builds values → paths → mine → nodes from the inside out. Each container keeps its own
    // reference, so every object is released as soon as it has been put in.
    KFDictionary* mine = new KFDictionary();
    KFArray* nodes = new KFArray();
    KFDictionary* node = nodeDescription(2, 0);
    nodes->addObject(node);
    node->release();
    mine->setObjectForKey(nodes, KFString("nodes"));
    nodes->release();
    KFDictionary* paths = new KFDictionary();
    paths->setObjectForKey(mine, KFString("mine"));
    mine->release();
    mWalker->values()->setObjectForKey(paths, KFString("paths"));
    paths->release();

    TileMapPath* own = mWalker->pathNamed("mine");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->nodeLocation(0).x, 2.0f);
    // The second lookup returns the same object, so the path is built from its description once
    // and then kept.
    EXPECT_EQ(mWalker->pathNamed("mine"), own);
    EXPECT_EQ(mWalker->pathNamed("missing"), nullptr);
    EXPECT_FALSE(mWalker->addPathNamed("missing", 0, -1));
    EXPECT_EQ(mWalker->pathNodes(), nullptr);
    EXPECT_TRUE(mWalker->addPathNamed("mine", 0, -1));
    walk(0.25f);
    EXPECT_EQ(pointOf(mWalker->location()), Point({2, 0}));
}

// A looping queue whose steps are all shorter than one frame's movement would arrive for
// ever within one update; each update ends after one pass over the queue instead.
TEST_F(MovableObjectTest, AnUpdateEndsWhenALoopingQueueCannotProgress) {
    const struct {
        const char* name;
        float distance;
        bool allowsMoves;
        float dt;
    } cases[] = {
        {"steps of no length", 0, true, 0.25f},
        {"a walker boxed in", 16, false, 0.25f},
        {"steps shorter than a long frame", 16, true, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mWalker->clearPath();
        mWalker->arrivals.clear();
        mWalker->setLocation(4, 4, 0);
        mWalker->allowsMoves = c.allowsMoves;
        mWalker->addPathNode(1, 0, 0, c.distance, 0, 0, nullptr);
        mWalker->addPathNode(-1, 0, 0, c.distance, 0, 0, nullptr);
        mWalker->addPathNode(0, 1, 0, c.distance, 0, 0, nullptr);
        mWalker->addPathNode(0, -1, 0, c.distance, 0, 0, nullptr);
        mWalker->setPathLoopCount(-1);
        mWalker->update(c.dt);
        // Four steps make one pass, and the fifth arrival is the first step again, where the
        // update ends.
        EXPECT_EQ(mWalker->arrivals.size(), 5u);
        mWalker->update(c.dt);
        EXPECT_EQ(mWalker->arrivals.size(), 10u);
        // The second update goes on with the second step. Ten arrivals run right, left, +y, -y,
        // right, left, +y, -y, right, left, which cancel out, so the walker is back at (4, 4).
        EXPECT_EQ(pointOf(mWalker->location()), Point({4, 4}));
    }
    mWalker->allowsMoves = true;
}

// A full queue of steps of no length, replayed for ever, reaches a bounded number of steps a
// frame, not the whole queue each frame (on every actor of a full map, seconds a frame); the
// steps go on in order across the frames.
TEST_F(MovableObjectTest, AnUpdateReachesAtMostItsBoundOfStepsOfAFullLoopingQueue) {
    mWalker->setLocation(4, 4, 0);
    for (u32 i = 0; i < MovableObject::kPathNodeCap; i++)
        ASSERT_TRUE(mWalker->addPathNode(i % 2 ? 1.0f : -1.0f, 0, 0, 0, 0, 0, nullptr));
    mWalker->setPathLoopCount(-1);
    for (u32 frame = 1; frame <= 3; frame++) {
        mWalker->update(0.25f);
        // The count is exact: every update uses up its bound and the next one carries on from
        // there.
        EXPECT_EQ(mWalker->arrivals.size(), size_t(frame * MovableObject::kArrivalsPerUpdate));
    }
    EXPECT_EQ(pointOf(mWalker->location()), Point({4, 4}));
}

TEST_F(MovableObjectTest, ACompletionCueThatRequeuesInPlaceFiresOncePerUpdate) {
    ASSERT_TRUE(maptest::runLua("completions = 0\n"
                                "function onDone(object) completions = completions + 1; requeueInPlace(object) end"));
    mWalker->scriptHandler()->setFunctionForCue("onDone", "onPathCompletion", nullptr);
    mWalker->addPathNode(1, 0, 0, 0, 0, 0, nullptr);
    mWalker->update(0.25f);
    // The queued step completes and its cue adds another in place, which completes in the same
    // update; the step added by that second cue waits for the next update. So the counter rises by
    // two each time.
    EXPECT_EQ(maptest::luaNumber("completions"), 2.0);
    mWalker->update(0.25f);
    EXPECT_EQ(maptest::luaNumber("completions"), 4.0);
}

TEST_F(MovableObjectTest, SkippingAStepReportsItReachedWhereItStandsAndBeginsTheNext) {
    mWalker->addPathNode(1, 0, 0, 16, 0, 0, nullptr);
    mWalker->addPathNode(0, 1, 0, 16, 0, 0, nullptr);
    mWalker->skipToNextNode();
    // The first step is dropped without being walked, so its arrival is reported at (0, 0) and the
    // second step leads from there to (0, 1), not to (1, 1).
    EXPECT_EQ(mWalker->arrivals, std::vector<Point>({{0, 0}}));
    walk(0.25f);
    EXPECT_EQ(mWalker->arrivals, std::vector<Point>({{0, 0}, {0, 1}}));
    // With no path left, skipping does nothing.
    mWalker->skipToNextNode();
    EXPECT_EQ(mWalker->pathNodes(), nullptr);
}

// The nodes of a finished path are refilled for the next: nothing of the old step may stay
// (its properties, its wait, its random extra), and the old properties are let go.
TEST_F(MovableObjectTest, APathAfterAFinishedOneKeepsNothingOfItsSteps) {
    KFDictionary* properties = new KFDictionary();
    properties->setIntForKey(7, KFString("mark"));
    mWalker->addPathNode(1, 0, 0, 16, 0.5f, 0.25f, properties);
    mWalker->addPathNode(0, 1, 0, 16, 0.5f, 0.25f, properties);
    walk(0.25f);
    ASSERT_EQ(mWalker->pathNodes(), nullptr);

    mWalker->addPathNode(-1, 0, 0, 16, 0, 0, nullptr);
    // Only the test's own reference is left: the finished nodes have dropped theirs by the time a
    // new step is queued.
    EXPECT_EQ(properties->retainCount(), 1);
    ASSERT_NE(mWalker->pathNodes(), nullptr);
    ASSERT_EQ(mWalker->pathNodes()->count(), 1u);
    PathNode* step = static_cast<PathNode*>(mWalker->pathNodes()->objectAtIndex(0));
    EXPECT_EQ(step->properties(), nullptr);
    EXPECT_EQ(step->delay(), 0.0f);
    EXPECT_EQ(step->delayRange(), 0.0f);
    EXPECT_EQ(pointOf(step->direction()), Point({-1, 0}));
    EXPECT_EQ(mWalker->currentNodeProperties(), nullptr);
    // No wait: the first frame moves 15 of the 16 pixels.
    mWalker->update(0.25f);
    EXPECT_EQ(pointOf(mWalker->location()), Point({0, 1}));
    // The first path ended at (1, 1), whose centre is x = 24; 15 pixels to the left give 9, which
    // still rounds to tile 0. A wait left over from the old step would have kept x at 24.
    EXPECT_NEAR(mWalker->position().x, 16 + 8 - 15, 0.01f);
    properties->release();
}

// A node that someone else still holds when its path is cleared is theirs, never refilled.
TEST_F(MovableObjectTest, ANodeHeldElsewhereKeepsItsStepWhenThePathIsCleared) {
    mWalker->addPathNode(1, 0, 0, 16, 0.5f, 0, nullptr);
    PathNode* held = static_cast<PathNode*>(mWalker->pathNodes()->objectAtIndex(0));
    // This extra reference is what marks the node as in use, so that clearing the path gives it up
    // instead of keeping it for refilling.
    held->retain();
    mWalker->clearPath();
    mWalker->addPathNode(0, 1, 0, 32, 0, 0, nullptr);
    EXPECT_NE(mWalker->pathNodes()->objectAtIndex(0), held);
    EXPECT_EQ(pointOf(held->direction()), Point({1, 0}));
    EXPECT_EQ(held->distance(), 16.0f);
    EXPECT_EQ(held->delay(), 0.5f);
    held->release();
}

// The game's own maps: a walker takes each map's named path round once, and walks the routes
// the map finds from the default entrance to every node of that path.
class MovableObjectOnGameMaps : public worldtest::WorldTest {};

TEST_F(MovableObjectOnGameMaps, WalksTheNamedPathsAndTheFoundRoutes) {
    const struct {
        const char* map;
        const char* path;
    } cases[] = {{"WorldMap", "merchantRoad"}, {"DerwentVillage", "villagerStroll"}, {"LanternCavern", "batPatrol"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        Map map(c.map);
        ASSERT_GT(map.width(), 0u);
        TileMapPath* path = static_cast<TileMapPath*>(map.paths()->objectForKey(c.path));
        ASSERT_NE(path, nullptr);
        std::vector<Point> nodes;
        for (u32 i = 0; i < path->nodeCount(); i++)
            nodes.push_back(pointOf(path->nodeLocation(i)));

        Walker* walker = new Walker();
        walker->setMap(&map);
        walker->setLocation(nodes[0].x, nodes[0].y, 0);
        ASSERT_TRUE(walker->addPathNamed(c.path, 0, -1));
        // Runs until there is one arrival more than nodes, so the path has to loop by itself; the
        // frame limit ends the test if the walker gets stuck.
        for (int frame = 0; frame < 2000 && walker->arrivals.size() <= nodes.size(); frame++)
            walker->update(0.25f);
        ASSERT_GT(walker->arrivals.size(), nodes.size());
        // The walker starts on node 0, so the first arrival is that node and one round lists the
        // nodes in order. The extra arrival is left out.
        EXPECT_EQ(std::vector<Point>(walker->arrivals.begin(), walker->arrivals.begin() + long(nodes.size())), nodes);

        KFVector3 entrance = map.locationForEntrance("default");
        for (const Point& node : nodes) {
            // The named path is still looping here, and its nodes have to go before the found
            // route is queued.
            walker->clearPath();
            walker->setLocation(entrance.x, entrance.y, 0);
            ASSERT_TRUE(walker->findPathToLocation(node.x, node.y, 0)) << "to " << node;
            for (int frame = 0; frame < 4000 && walker->pathNodes(); frame++)
                walker->update(0.25f);
            EXPECT_EQ(pointOf(walker->location()), node);
        }
        // The map is a local of this loop, so the walker has to let go of it before it is
        // destroyed.
        walker->setMap(nullptr);
        walker->release();
    }
}

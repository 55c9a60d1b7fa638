/*
 * Checks how a TileMapPath builds and reshapes its list of nodes, and that a PathNode holds on to
 * its properties. Paths are filled node by node, by addPoints or from a description dictionary,
 * then changed by subdivide, reverse or translate, and read back by index. Objects made with dict
 * come with a reference that the test itself has to release. The last test sends random walks
 * through two ways of adding and expects equal paths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "game/world/PathNode.h"
#include "game/world/TileMapPath.h"
#include "support/PropertyListTestSupport.h"

using plisttest::arr;
using plisttest::dict;
using plisttest::real;

namespace {

struct Point {
    float x, y;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& stream, const Point& p) {
    return stream << "(" << p.x << ", " << p.y << ")";
}

std::vector<Point> locations(const TileMapPath& path) {
    std::vector<Point> result;
    for (u32 i = 0; i < path.nodeCount(); i++)
        result.push_back({path.nodeLocation(i).x, path.nodeLocation(i).y});
    return result;
}

// A description {"nodes": [...]} of plain (x, y) nodes.
KFDictionary* description(const std::vector<Point>& points) {
    KFArray* nodes = new KFArray();
    for (const Point& p : points) {
        KFObject* node = dict({{"x", real(p.x)}, {"y", real(p.y)}});
        nodes->addObject(node);
        // The array keeps its own reference, so the creating one is given up here; the returned
        // dictionary still belongs to the caller.
        node->release();
    }
    KFDictionary* result = static_cast<KFDictionary*>(dict({{"loopCount", plisttest::integer(2)}}));
    result->setObjectForKey(nodes, KFString("nodes"));
    nodes->release();
    return result;
}

void addAll(TileMapPath& path, const std::vector<Point>& points, bool merge, float delay = 0) {
    for (const Point& p : points)
        path.addNode(p.x, p.y, 0, delay, 0, nullptr, merge);
}

const float kInfinity = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(TileMapPath, BuildsMergesSubdividesAndReversesAsEachCaseSays) {
    struct Case {
        const char* name;
        std::function<void(TileMapPath&)> build;
        std::vector<Point> nodes;
        float longest;
    };
    // Some lambdas below capture this by reference, so it has to outlive the cases.
    const std::vector<Point> straight = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    // Merging drops the middle nodes of a straight run, so (0, 0) to (3, 0) in steps of 1 keeps
    // two nodes and a longest segment of 3. Subdividing such a segment with step 1 adds (1, 0) and
    // (2, 0), and the longest shrinks to 1. A segment no longer than the step stays whole, which
    // is why a second pass adds nothing. One node at infinity stops the whole call: the finite
    // segment of 3 stays uncut too.
    const Case cases[] = {
        {"subdivided with step 1", [](TileMapPath& p) { addAll(p, {{0, 0}, {3, 0}}, false); p.subdivide(1.0f); },
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1.0f},
        {"subdivided twice with the same step",
         [](TileMapPath& p) { addAll(p, {{0, 0}, {3, 0}}, false); p.subdivide(1.0f); p.subdivide(1.0f); },
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1.0f},
        {"a short segment stays whole",
         [](TileMapPath& p) { addAll(p, {{0, 0}, {0, 1}, {2, 1}}, false); p.subdivide(1.0f); },
         {{0, 0}, {0, 1}, {1, 1}, {2, 1}}, 1.0f},
        {"merged straight run", [&](TileMapPath& p) { addAll(p, straight, true); }, {{0, 0}, {3, 0}}, 3.0f},
        {"unmerged straight run", [&](TileMapPath& p) { addAll(p, straight, false); }, straight, 1.0f},
        {"a delay never merges", [&](TileMapPath& p) { addAll(p, straight, true, 0.5f); }, straight, 1.0f},
        {"a turn ends the merge", [](TileMapPath& p) { addAll(p, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}, true); },
         {{0, 0}, {2, 0}, {2, 2}}, 2.0f},
        {"reversed route", [](TileMapPath& p) { addAll(p, {{2, 2}, {1, 2}, {0, 2}}, false); p.reverse(); },
         {{0, 2}, {1, 2}, {2, 2}}, 1.0f},
        {"step 0 subdivides nothing", [](TileMapPath& p) { addAll(p, {{0, 0}, {3, 0}}, false); p.subdivide(0.0f); },
         {{0, 0}, {3, 0}}, 3.0f},
        {"negative step subdivides nothing",
         [](TileMapPath& p) { addAll(p, {{0, 0}, {3, 0}}, false); p.subdivide(-1.0f); }, {{0, 0}, {3, 0}}, 3.0f},
        {"NaN step subdivides nothing",
         [](TileMapPath& p) { addAll(p, {{0, 0}, {3, 0}}, false); p.subdivide(kNaN); }, {{0, 0}, {3, 0}}, 3.0f},
        {"a node at infinity subdivides nothing",
         [](TileMapPath& p) { addAll(p, {{0, 0}, {3, 0}, {kInfinity, 0}}, false); p.subdivide(1.0f); },
         {{0, 0}, {3, 0}, {kInfinity, 0}}, kInfinity},
        {"translated", [](TileMapPath& p) { addAll(p, {{0, 0}, {3, 0}}, false); p.translate(1, 2, 0); },
         {{1, 2}, {4, 2}}, 3.0f},
        {"nodes in a direction", [](TileMapPath& p) {
             // The path is empty, so the first step starts from the origin: 2 along (0, 1) gives
             // (0, 2). The next goes 3 along (1, 0) from there, to (3, 2).
             p.addNodeInDirection(0, 1, 0, 2, 0, 0, nullptr, false);
             p.addNodeInDirection(1, 0, 0, 3, 0, 0, nullptr, false);
         }, {{0, 2}, {3, 2}}, 3.0f},
    };
    for (const Case& c : cases) {
        TileMapPath path;
        c.build(path);
        EXPECT_EQ(locations(path), c.nodes) << c.name;
        EXPECT_EQ(path.longestSegment(), c.longest) << c.name;
    }
}

TEST(TileMapPath, NodeValuesAndOutOfRangeReadsAsEachCaseSays) {
    TileMapPath path;
    // Node 0 has no node before it to take a direction from, so the stored directionY decides what
    // nodeDirection returns.
    KFObject* turn = dict({{"x", real(0)}, {"y", real(0)}, {"directionY", real(-1)}});
    path.addNode(static_cast<KFDictionary*>(turn), false);
    turn->release();
    // Same place as node 0: the distance is 0, and dividing by it would give NaN instead of the
    // expected zeros.
    path.addNode(0, 0, 0, 0, 0, nullptr, false);
    // Offsets of 3 and 4 give a length of 5, hence the unit vector (0.6, 0.8).
    path.addNode(3, 4, 0, 1.5f, 0.25f, nullptr, false);
    struct Case {
        const char* name;
        KFVector3 value;
        KFVector3 expected;
    };
    // Reads past the end have fixed results: zeros for direction, delay and range, but 2147483648
    // on each axis for a location, so it can't be taken for a node at the origin.
    const Case cases[] = {
        {"explicit direction of node 0", path.nodeDirection(0), KFMakeVector3(0, -1, 0)},
        {"coinciding nodes give the raw difference", path.nodeDirection(1), KFMakeVector3(0, 0, 0)},
        {"unit vector from the node before", path.nodeDirection(2), KFMakeVector3(0.6f, 0.8f, 0)},
        {"direction past the end", path.nodeDirection(3), KFMakeVector3(0, 0, 0)},
        {"location past the end", path.nodeLocation(3), KFMakeVector3(2147483648.0f, 2147483648.0f, 2147483648.0f)},
        {"delay and range of node 2", KFMakeVector3(path.nodeDelay(2), path.nodeDelayRange(2), 0),
         KFMakeVector3(1.5f, 0.25f, 0)},
        {"delay and range past the end", KFMakeVector3(path.nodeDelay(9), path.nodeDelayRange(9), 0),
         KFMakeVector3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.value.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(c.value.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(c.value.z, c.expected.z) << c.name;
    }
    EXPECT_FALSE(path.nodeAtIndex(3));
    EXPECT_FALSE(path.nodeProperties(9));
    TileMapPath firstOnly;
    firstOnly.addNode(5, 5, 0, 0, 0, nullptr, false);
    EXPECT_FLOAT_EQ(firstOnly.nodeDirection(0).x, 0.0f);
}

TEST(TileMapPath, SubdividingMovesTheReplacedNodesWaitAndPropertiesToItsFirstPoint) {
    KFDictionary* properties = static_cast<KFDictionary*>(dict({{"rotation", real(90)}}));
    TileMapPath path;
    path.addNode(0, 0, 0, 0, 0, nullptr, false);
    path.addNode(3, 0, 0, 2.0f, 0.5f, properties, false);
    // The segment of 3 becomes points at 1, 2 and 3. The wait of 2 and the properties go to index
    // 1 alone; repeated on all three points, the wait would add up to 6.
    path.subdivide(1.0f);
    ASSERT_EQ(path.nodeCount(), 4u);
    EXPECT_EQ(path.nodeDelay(1), 2.0f);
    EXPECT_EQ(path.nodeDelayRange(1), 0.5f);
    EXPECT_EQ(path.nodeProperties(1), properties);
    for (u32 i : {2u, 3u}) {
        EXPECT_EQ(path.nodeDelay(i), 0.0f);
        EXPECT_FALSE(path.nodeProperties(i));
    }
    properties->release();
}

// Past the limit no more points are made, but no node is lost: the node whose segment was
// cut short, and every later one, long segment or not, with its wait and properties.
TEST(TileMapPath, HugeSegmentStopsMakingPointsAtTheLimitAndKeepsEveryNode) {
    KFDictionary* properties = static_cast<KFDictionary*>(dict({{"rotation", real(90)}}));
    TileMapPath path;
    // The first segment alone asks for a billion points, so the limit is reached inside it.
    addAll(path, {{0, 0}, {1e9f, 0}, {1e9f, 1}}, false);
    path.addNode(1e9f, 100, 0, 2.0f, 0.5f, properties, false);
    path.subdivide(1.0f);
    const u32 limit = TileMapPath::kMaximumSubdividedNodes;
    // The limit covers node 0 and the points at x = 1 to limit - 1. The three given nodes after
    // node 0 follow at limit, limit + 1 and limit + 2.
    ASSERT_EQ(path.nodeCount(), limit + 3);
    EXPECT_EQ(path.nodeLocation(limit - 1).x, float(limit - 1));
    // The last segment is 99 long and would be cut if the limit were not reached; uncut, its own
    // node keeps the wait and properties.
    const struct {
        u32 index;
        float x, y, delay;
        KFDictionary* properties;
    } kept[] = {{limit, 1e9f, 0, 0, nullptr}, {limit + 1, 1e9f, 1, 0, nullptr}, {limit + 2, 1e9f, 100, 2.0f, properties}};
    for (const auto& k : kept) {
        EXPECT_EQ(path.nodeLocation(k.index).x, k.x) << k.index;
        EXPECT_EQ(path.nodeLocation(k.index).y, k.y) << k.index;
        EXPECT_EQ(path.nodeDelay(k.index), k.delay) << k.index;
        EXPECT_EQ(path.nodeProperties(k.index), k.properties) << k.index;
    }
    properties->release();
}

TEST(TileMapPath, DescriptionGivesLoopCountAndSkipsNodesThatAreNoDictionaries) {
    KFDictionary* given = description({{0, 0}, {1, 0}});
    // A string among the nodes has to be passed over without leaving a gap: the path still has two
    // nodes.
    static_cast<KFArray*>(given->objectForKey("nodes"))->addObject(KFString("stray"));
    TileMapPath path(given);
    EXPECT_EQ(path.loopCount(), 2);
    EXPECT_EQ(locations(path), std::vector<Point>({{0, 0}, {1, 0}}));
    // Descriptions are shared, not copied.
    EXPECT_EQ(path.nodeAtIndex(0), static_cast<KFArray*>(given->objectForKey("nodes"))->objectAtIndex(0));
    given->release();

    // Here "nodes" is a number, not an array, which reads as no nodes; an absent "loopCount" reads
    // as 0.
    KFDictionary* empty = static_cast<KFDictionary*>(dict({{"nodes", real(3)}}));
    TileMapPath none(empty);
    EXPECT_EQ(none.nodeCount(), 0u);
    EXPECT_EQ(none.loopCount(), 0);
    empty->release();
}

TEST(PathNode, KeepsItsStepAndRetainsItsProperties) {
    KFDictionary* properties = static_cast<KFDictionary*>(dict({{"duration", real(1)}}));
    s32 before = properties->retainCount();
    {
        PathNode node(1, 0, 0, 16, 0.5f, 0.25f, properties);
        EXPECT_EQ(properties->retainCount(), before + 1);
        EXPECT_EQ(node.direction().x, 1.0f);
        EXPECT_EQ(node.distance(), 16.0f);
        EXPECT_EQ(node.delay(), 0.5f);
        EXPECT_EQ(node.delayRange(), 0.25f);
        EXPECT_EQ(node.properties(), properties);
    }
    // The node's block has ended, so its destructor must have given the reference back.
    EXPECT_EQ(properties->retainCount(), before);
    properties->release();
}

// The route search adds its steps all at once; the nodes, their descriptions and the
// longest segment must be those of adding each step in turn, on any walk: straight runs,
// turns, diagonals, steps back, repeated points, after nodes already in the path (one with
// an explicit direction).
TEST(TileMapPath, AddingPointsTogetherBuildsWhatAddingEachInTurnBuilds) {
    // The fixed seed, and % in place of a library distribution, give the same walks on each run,
    // so a failing round can be repeated.
    std::mt19937 random(5);
    const int moves[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {0, 0}, {2, 1}};
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        bool merge = round % 3 != 0;
        TileMapPath oneByOne;
        TileMapPath together;
        int already = round % 4;
        for (int i = 0; i < already; i++) {
            KFDictionary* node = static_cast<KFDictionary*>(dict({{"x", real(float(i))}, {"y", real(0)}}));
            // Across the row the last node's own direction would be (1, 0) or none.
            if (i == already - 1 && round % 8 >= 4)
                node->setFloatForKey(1, KFString("directionY"));
            oneByOne.addNode(node, false);
            together.addNode(node, false);
            node->release();
        }
        std::vector<KFVector3> points;
        int x = already, y = 0;
        // Often the walk starts down, along the explicit direction.
        int runLeft = round % 2 == 0 ? int(random() % 4) + 1 : 0;
        const int* move = moves[2];
        // 0 to 39 points, so an empty list can come up too.
        for (int i = int(random() % 40); i > 0; i--) {
            // The check comes before the decrement, so a newly picked move is used once and then
            // runLeft more times: runs of 1 to 5 steps, which give merging straight lines to work
            // on.
            if (runLeft-- <= 0) {
                move = moves[random() % 10];
                runLeft = int(random() % 5);
            }
            x += move[0];
            y += move[1];
            // Halving y turns a diagonal step into (1, 0.5) and still keeps the coordinates exact
            // in float.
            points.push_back(KFMakeVector3(float(x), float(y) * 0.5f, 0));
        }
        for (const KFVector3& p : points)
            oneByOne.addNode(p.x, p.y, p.z, 0, 0, nullptr, merge);
        together.addPoints(points, merge);
        // Ends the test on a mismatch, since the loop below reads both paths by the same index.
        ASSERT_EQ(together.nodeCount(), oneByOne.nodeCount());
        for (u32 i = 0; i < oneByOne.nodeCount(); i++) {
            KFString made = together.nodeAtIndex(i)->description();
            EXPECT_STREQ(made.cString(), oneByOne.nodeAtIndex(i)->description().cString()) << "node " << i;
        }
        EXPECT_EQ(together.longestSegment(), oneByOne.longestSegment());
    }
}

/*
 * Runs the map's route search on small tile maps and checks the routes it returns. Maps are drawn
 * as rows of characters or filled with random collision flags; search() turns tiles into the
 * locations the map takes, and nodesOf() and stepsOf() turn the result back into tiles that can be
 * compared. Hand-written cases pin tie order, walls, limits and goals off the map. The random
 * tests judge the search against a breadth-first flood fill and against referenceRoute(), a second
 * implementation kept here. A path returned is released by its test, while the maps made through
 * the fixture stay alive until TearDown().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"

namespace {

struct Cell {
    int x, y;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
};

// Lets a failed comparison and the trace messages show a tile as (x, y); the test framework finds
// it through the type's own namespace.
std::ostream& operator<<(std::ostream& stream, const Cell& t) {
    return stream << "(" << t.x << ", " << t.y << ")";
}

typedef std::vector<Cell> Route;

// A null path gives an empty list, so "no route" can be compared with an empty expected route
// without a check at each call.
Route nodesOf(const TileMapPath* path) {
    Route nodes;
    for (u32 i = 0; path && i < path->nodeCount(); i++)
        nodes.push_back({int(path->nodeLocation(i).x), int(path->nodeLocation(i).y)});
    return nodes;
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

// Every tile stepped on, from the first step after the start: the path's nodes are the
// corners of straight runs.
Route stepsOf(const TileMapPath* path, Cell start) {
    // The start is left out, as it is in the path's nodes. From (0, 0), the nodes (1, 0) and (3,
    // 0) unfold to (1, 0), (2, 0), (3, 0). Moving both axes by their sign follows diagonal runs
    // too, and each axis stops once it matches the corner, so the walk ends for corners in any
    // direction.
    Route steps;
    Cell at = start;
    for (const Cell& corner : nodesOf(path)) {
        while (!(at == corner)) {
            at = {at.x + sign(corner.x - at.x), at.y + sign(corner.y - at.y)};
            steps.push_back(at);
        }
    }
    return steps;
}

// A rectangle without size is what the search takes for "no limit"; it does not shut out every
// tile.
KFRect wholeMap() {
    return KFMakeRect(0, 0, 0, 0);
}

// Returns null when there is no route; otherwise the caller holds a reference and must release it.
// The limit is given in tiles, as left, top, width and height.
TileMapPath* search(Map* map, Cell start, Cell goal, bool diagonals = false, bool acceptBlockedGoal = false,
                    KFRect limit = wholeMap()) {
    return map->findPath(diagonals, KFMakeVector3(float(start.x), float(start.y), 0),
                         KFMakeVector3(float(goal.x), float(goal.y), 0), acceptBlockedGoal, limit);
}

// The move rule of the collision flags, written out once more for the checks.
bool allowedMove(u32 a, u32 b, int dx, int dy) {
    // A value above 15 on either tile stops the move before the wall bits are read, so such a tile
    // can be neither entered nor left.
    if (a > 15 || b > 15)
        return false;
    // Bits 1, 2, 4 and 8 are the top, left, right and bottom walls. A step is stopped by the wall
    // on either side of the shared edge: going right, by bit 4 of the tile left or bit 2 of the
    // tile entered. For a diagonal both lines are worked out and one open axis is enough: from
    // flags 0 into flags 2 by (1, 1), the horizontal test fails but the vertical one passes.
    bool horizontal = dx == 1 ? !(b & 2) && !(a & 4) : dx == -1 ? !(a & 2) && !(b & 4) : false;
    bool vertical = dy == -1 ? !(b & 8) && !(a & 1) : dy == 1 ? !(a & 8) && !(b & 1) : false;
    return horizontal || vertical;
}

const std::vector<std::string> kOpen10(10, std::string(10, '.'));

// The search written plainly, open list as a sorted linked list, over a flag grid: the
// routes of the map's search must stay exactly these, whatever keeps its open nodes.
struct ReferenceNode {
    // 0 is a node not yet met, 1 one in the open list, 2 one already taken from it. A closed node
    // is never opened again.
    int state = 0;
    float g = 0, h = 0;
    int x = 0, y = 0, parentX = 0, parentY = 0;
    ReferenceNode* parent = nullptr;
    ReferenceNode* next = nullptr;
};

struct Bounds {
    int left, top, right, bottom;
};

Route referenceRoute(const std::vector<u32>& flags, int size, Cell start, Cell goal, bool diagonals, bool accept,
                     Bounds limit) {
    std::vector<ReferenceNode> nodes(size_t(size * size));
    // The squared Manhattan distance outweighs the cost of the steps, so the search heads for the
    // goal and may settle for a longer route. From (0, 0) to (2, 2) it is 16, one step nearer 9.
    auto estimate = [&](int x, int y) {
        float d = float(std::abs(goal.x - x) + std::abs(goal.y - y));
        return d * d;
    };
    // The list links point into the vector, which must therefore keep its size for the whole
    // search.
    ReferenceNode* open = &nodes[size_t(start.x + start.y * size)];
    *open = ReferenceNode();
    open->state = 1;
    open->x = start.x;
    open->y = start.y;
    open->h = estimate(start.x, start.y);
    auto evaluate = [&](ReferenceNode* n, int dx, int dy) {
        int nx = n->x + dx, ny = n->y + dy;
        // With accept set, a step into the goal skips walls, limit and grid edges alike. The goal
        // must then lie inside the grid, since its index is used below without another check.
        if (!(nx == goal.x && ny == goal.y && accept)) {
            // The edges are tested before the flags, because the flag lookup would otherwise index
            // outside the grid.
            if (nx < 0 || ny < 0 || nx >= size || ny >= size || nx < limit.left || ny < limit.top ||
                nx >= limit.right || ny >= limit.bottom ||
                !allowedMove(flags[size_t(n->x + n->y * size)], flags[size_t(nx + ny * size)], dx, dy))
                return false;
        }
        ReferenceNode* m = &nodes[size_t(nx + ny * size)];
        if (m->state == 2)
            return false;
        // An open node is overwritten by whichever neighbour looks at it last, even when the new
        // cost is higher. The routes expected by the tests depend on this.
        m->x = nx;
        m->y = ny;
        m->g = n->g + float(dx * dx + dy * dy);
        m->h = estimate(nx, ny);
        m->parent = n;
        m->parentX = n->x;
        m->parentY = n->y;
        // An open node keeps its place in the list although its g has just changed. On the way
        // from (0, 0) to (2, 2), tile (1, 1) is queued with 2 + 4 = 6, then rewritten from (2, 1)
        // to 4 + 4 = 8 without moving. Sorting it again would change which routes come out.
        if (m->state != 0)
            return false;
        m->state = 1;
        float f = std::trunc(m->g + m->h);
        ReferenceNode** link = &open;
        // Passes nodes of equal value and stops at the first greater one, so that ties leave the
        // list in the order they came in.
        while (*link && !((*link)->g + (*link)->h > f))
            link = &(*link)->next;
        m->next = *link;
        *link = m;
        // True only for a node opened by this very call; the diagonal steps below rely on that.
        return true;
    };
    while (open) {
        ReferenceNode* current = open;
        open = current->next;
        current->state = 2;
        if (current->x == goal.x && current->y == goal.y) {
            Route route;
            for (ReferenceNode* n = current; n; n = n->parent) {
                route.insert(route.begin(), {n->x, n->y});
                // The first step is the node whose parent is the start, so the start itself stays
                // out of the route, as in stepsOf().
                if (n->parentX == start.x && n->parentY == start.y)
                    break;
            }
            return route;
        }
        // The order right, left, down, up decides between equal values: on open ground the route
        // from (0, 0) to (2, 2) goes right first.
        bool right = evaluate(current, 1, 0), left = evaluate(current, -1, 0);
        bool down = evaluate(current, 0, 1), up = evaluate(current, 0, -1);
        if (!diagonals)
            continue;
        // A diagonal is tried only if both straight neighbours were newly opened from this tile.
        // On an open 3 by 3 map, (0, 0) opens right and down and so reaches (1, 1); from there
        // left and up are open already, which leaves down-right as the one diagonal tried.
        if (down && right)
            evaluate(current, 1, 1);
        if (down && left)
            evaluate(current, -1, 1);
        if (up && right)
            evaluate(current, 1, -1);
        if (up && left)
            evaluate(current, -1, -1);
    }
    return {};
}

} // namespace

class MapPathSearch : public ::testing::Test {
protected:
    // The fixture keeps the reference to the map, so tests must not release it themselves.
    Map* mapOf(const std::vector<std::string>& rows) {
        Map* map = maptest::mapOfPicture(mFolder.path(), rows);
        mMaps.push_back(map);
        return map;
    }
    void TearDown() override {
        for (Map* map : mMaps)
            map->release();
    }
    TemporaryFolder mFolder;
    std::vector<Map*> mMaps;
};

TEST_F(MapPathSearch, FindsTheRoutesOfEachCase) {
    // A case without a route expects null and an empty node list; both are checked. The expected
    // nodes begin with the first step, followed by the end of each straight run.
    struct Case {
        const char* name;
        std::vector<std::string> picture;
        Cell start, goal;
        bool diagonals, acceptBlockedGoal;
        KFRect limit;
        bool found;
        Route nodes;
    };
    // The 8 puts a bottom wall on tile (2, 1), directly above the goal of the case that uses it.
    const std::vector<std::string> wallUnderMiddle = {"....", "..8.", "....", "...."};
    const Case cases[] = {
        {"straight run merged to its ends", kOpen10, {0, 0}, {3, 0}, false, false, wholeMap(), true, {{1, 0}, {3, 0}}},
        {"right first, then down, equal f first in first out", kOpen10, {0, 0}, {2, 2}, false, false, wholeMap(),
         true, {{1, 0}, {2, 0}, {2, 2}}},
        // (1, 1), first reached from (1, 0), is overwritten from (2, 1): with (2, 1)'s bottom
        // walled, the route turns back through it instead of going down from (1, 0).
        {"an open node takes the later parent", wallUnderMiddle, {0, 0}, {2, 2}, false, false, wholeMap(), true,
         {{1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {2, 2}}},
        {"solid goal with acceptBlockedGoal", {".#.."}, {0, 0}, {1, 0}, false, true, wholeMap(), true, {{1, 0}}},
        {"solid goal without acceptBlockedGoal", {".#.."}, {0, 0}, {1, 0}, false, false, wholeMap(), false, {}},
        {"right wall blocks the step right", {".4."}, {1, 0}, {2, 0}, false, false, wholeMap(), false, {}},
        {"right wall leaves the step left", {".4."}, {1, 0}, {0, 0}, false, false, wholeMap(), true, {{0, 0}}},
        {"left wall of the next tile blocks the step in", {".2."}, {0, 0}, {1, 0}, false, false, wholeMap(), false,
         {}},
        {"top wall blocks the step up, not down", {".", "1", "."}, {0, 1}, {0, 0}, false, false, wholeMap(), false,
         {}},
        {"bottom wall of the tile above blocks the step up", {"8", "."}, {0, 1}, {0, 0}, false, false, wholeMap(),
         false, {}},
        {"flags 16 cannot be entered", {".X."}, {0, 0}, {2, 0}, false, false, wholeMap(), false, {}},
        {"flags 16 cannot be left", {".X."}, {1, 0}, {0, 0}, false, false, wholeMap(), false, {}},
        {"a route round a wall", {"...", "##.", "..."}, {0, 2}, {0, 0}, false, false, wholeMap(), true,
         {{1, 2}, {2, 2}, {2, 0}, {0, 0}}},
        {"diagonal where both straight steps opened", {"...", "...", "..."}, {0, 0}, {2, 2}, true, false,
         wholeMap(), true, {{1, 1}, {1, 2}, {2, 2}}},
        {"no diagonal between two solid tiles", {".#", "#."}, {0, 0}, {1, 1}, true, false, wholeMap(), false, {}},
        {"limit keeps the route inside", kOpen10, {5, 5}, {7, 7}, false, false, KFMakeRect(5, 5, 3, 3), true,
         {{6, 5}, {7, 5}, {7, 7}}},
        {"limit without a way round the wall", {"....", "....", "##..", "...."}, {0, 3}, {0, 0}, false, false,
         KFMakeRect(0, 0, 2, 4), false, {}},
        {"goal outside the limit", kOpen10, {5, 5}, {9, 9}, false, false, KFMakeRect(5, 5, 3, 3), false, {}},
        {"start is the goal", kOpen10, {3, 3}, {3, 3}, false, true, wholeMap(), false, {}},
        {"start outside the map", kOpen10, {-1, 0}, {3, 0}, false, true, wholeMap(), false, {}},
        {"goal outside the map", kOpen10, {0, 0}, {10, 0}, false, false, wholeMap(), false, {}},
        {"goal outside the map with acceptBlockedGoal", kOpen10, {9, 9}, {10, 9}, false, true, wholeMap(), false,
         {}},
        {"goal above the map with acceptBlockedGoal", kOpen10, {0, 0}, {0, -1}, false, true, wholeMap(), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map* map = mapOf(c.picture);
        TileMapPath* path = search(map, c.start, c.goal, c.diagonals, c.acceptBlockedGoal, c.limit);
        EXPECT_EQ(path != nullptr, c.found);
        EXPECT_EQ(nodesOf(path), c.nodes);
        if (path)
            path->release();
    }
}

TEST_F(MapPathSearch, RoundsLocationsToTheNearestTile) {
    Map* map = mapOf(kOpen10);
    // The start rounds to (0, 0), not to column 0 of row -1, and 2.5 rounds up to column 3. The
    // differing third coordinates have no effect.
    TileMapPath* path = map->findPath(false, KFMakeVector3(0.4f, -0.4f, 7), KFMakeVector3(2.5f, 0.2f, 0), false,
                                      wholeMap());
    EXPECT_EQ(nodesOf(path), Route({{1, 0}, {3, 0}}));
    path->release();
}

TEST_F(MapPathSearch, AnEmptyMapHasNoRoutes) {
    // No file of this name is written to the folder, so the map has no tiles. Even a goal accepted
    // while blocked must not give a route here.
    Map map(KFString((mFolder.path() + "/Missing.ktilemap").c_str()));
    EXPECT_EQ(map.findPath(false, KFMakeVector3(0, 0, 0), KFMakeVector3(0, 0, 0), true, wholeMap()), nullptr);
    EXPECT_EQ(map.findPath(false, KFMakeVector3(0, 0, 0), KFMakeVector3(1, 0, 0), true, wholeMap()), nullptr);
}

// The search reads the flags of a cell as the tile map gives them: the collision layer's
// alone when there is one, else the first non-zero flags of the layers from the bottom.
TEST_F(MapPathSearch, ReadsTheFlagsOfTheLayersAsTheTileMapDoes) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> layers;
        bool found;
    } cases[] = {
        {"a higher layer where the lower has none", {{"Ground", "..."}, {"Roof", ".X."}}, false},
        {"the lowest layer with flags", {{"Ground", ".1."}, {"Roof", ".X."}}, true},
        {"the collision layer alone", {{"Ground", ".X."}, {"Collision", "..."}}, true},
        {"the collision layer blocking", {{"Ground", "..."}, {"Collision", ".X."}, {"Roof", "..."}}, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KFDictionary* description = maptest::mapDescription(3, 1, 16, maptest::gidsOfPicture({"..."}), nullptr);
        KFArray* layers = static_cast<KFArray*>(
            static_cast<KFDictionary*>(description->objectForKey("tileMap"))->objectForKey("tileLayers"));
        // Replaces the layer that came with the description by those of the case, keeping the rest
        // of the map as it was made.
        layers->removeAllObjects();
        for (const auto& l : c.layers) {
            KFDictionary* layer = new KFDictionary();
            layer->setStringForKey(l.first, KFString("name"));
            layer->setIntForKey(3, KFString("width"));
            layer->setIntForKey(1, KFString("height"));
            std::vector<u8> gids = maptest::gidsOfPicture({l.second});
            KFData* data = new KFData(gids.data(), u32(gids.size()));
            layer->setObjectForKey(data, KFString("data"));
            data->release();
            layers->addObject(layer);
            layer->release();
        }
        std::string path = mFolder.file("Layers" + std::to_string(index++) + ".ktilemap");
        ASSERT_TRUE(description->writeToFile(KFString(path.c_str()), 2));
        description->release();
        Map* map = new Map(KFString(path.c_str()));
        mMaps.push_back(map);
        maptest::useFlagTiles(map);
        // The map is a single row, so the route to column 2 has to cross column 1, the tile on
        // which the layers differ.
        TileMapPath* route = search(map, {0, 0}, {2, 0});
        EXPECT_EQ(route != nullptr, c.found);
        // Ties the search to the map's own answer for that tile: the flags used here are 0, 1 and
        // 16, and only 16 stops a step along the row.
        EXPECT_EQ(route != nullptr, map->collisionFlagsAt(1, 0) < 16);
        if (route)
            route->release();
    }
}

// A goal outside the limit is let in by acceptBlockedGoal; its node must be fresh, not
// closed by the search before.
TEST_F(MapPathSearch, AGoalOutsideTheLimitIsReachedAfterAnEarlierSearchClosedIt) {
    Map* map = mapOf({"....."});
    TileMapPath* earlier = search(map, {0, 0}, {4, 0});
    ASSERT_NE(earlier, nullptr);
    earlier->release();
    // The limit covers columns 0 to 2, which puts the goal in column 3 just outside it. The first
    // search passed through that column on its way to 4, so a node state left over from it would
    // hide the goal.
    TileMapPath* path = search(map, {1, 0}, {3, 0}, false, true, KFMakeRect(0, 0, 3, 1));
    EXPECT_EQ(nodesOf(path), Route({{2, 0}, {3, 0}}));
    if (path)
        path->release();
}

// Random grids against a breadth-first search over the same move rule: a route exists
// exactly when the search finds one, each of its steps is allowed (the last one excepted
// with acceptBlockedGoal) and it ends at the goal.
TEST_F(MapPathSearch, FindsARouteExactlyWhenOneExistsOnRandomGrids) {
    const int size = 12;
    // One map serves all rounds, so each search also runs after whatever the earlier ones left
    // behind.
    Map* map = mapOf(std::vector<std::string>(size, std::string(size, '.')));
    std::mt19937 random(20261214);
    int found = 0;
    for (int round = 0; round < 300; round++) {
        std::vector<u32> flags(size * size);
        for (u32& f : flags) {
            int roll = int(random() % 100);
            // Of 100 rolls, 55 give open floor, 20 a tile walled all round, 5 the value 16 and 20
            // a random set of one to four walls.
            f = roll < 55 ? 0 : roll < 75 ? 15 : roll < 80 ? 16 : u32(1 + random() % 15);
        }
        for (int y = 0; y < size; y++) {
            for (int x = 0; x < size; x++)
                maptest::setFlags(map, x, y, flags[x + y * size]);
        }
        Cell start = {int(random() % size), int(random() % size)};
        Cell goal = {int(random() % size), int(random() % size)};
        bool accept = random() % 2;
        // The search gives no path when start and goal are the same tile, while the flood fill
        // would count the goal as reached.
        if (start == goal)
            continue;
        SCOPED_TRACE(::testing::Message() << "round " << round << " from " << start << " to " << goal);

        std::vector<bool> reached(size * size, false);
        std::deque<Cell> queue = {start};
        reached[start.x + start.y * size] = true;
        const Cell moves[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        while (!queue.empty()) {
            Cell at = queue.front();
            queue.pop_front();
            if (at == goal)
                continue;
            for (const Cell& d : moves) {
                Cell next = {at.x + d.x, at.y + d.y};
                if (next.x < 0 || next.y < 0 || next.x >= size || next.y >= size || reached[next.x + next.y * size])
                    continue;
                // Mirrors acceptBlockedGoal: only the step into the goal ignores the flags, so a
                // walled start can still reach a goal next to it.
                bool intoGoal = next == goal && accept;
                if (!intoGoal && !allowedMove(flags[at.x + at.y * size], flags[next.x + next.y * size], d.x, d.y))
                    continue;
                reached[next.x + next.y * size] = true;
                queue.push_back(next);
            }
        }

        TileMapPath* path = search(map, start, goal, false, accept);
        ASSERT_EQ(path != nullptr, bool(reached[goal.x + goal.y * size]));
        if (!path)
            continue;
        found++;
        Route steps = stepsOf(path, start);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), goal);
        Cell at = start;
        for (size_t i = 0; i < steps.size(); i++) {
            const Cell& next = steps[i];
            ASSERT_EQ(std::abs(next.x - at.x) + std::abs(next.y - at.y), 1) << "step " << i;
            bool last = i + 1 == steps.size();
            // The step into an accepted goal may cross walls, so it is the one left unchecked.
            if (!(last && accept)) {
                EXPECT_TRUE(allowedMove(flags[at.x + at.y * size], flags[next.x + next.y * size], next.x - at.x,
                                        next.y - at.y))
                    << "step " << i << " to " << next;
            }
            at = next;
        }
        path->release();
    }
    // Enough of the rounds had routes for the checks above to mean something.
    EXPECT_GT(found, 60);
}

TEST_F(MapPathSearch, FindsExactlyTheRoutesOfThePlainSearchOnRandomGrids) {
    const int size = 24;
    Map* map = mapOf(std::vector<std::string>(size, std::string(size, '.')));
    std::mt19937 random(99);
    int found = 0;
    for (int round = 0; round < 400; round++) {
        std::vector<u32> flags(size * size);
        int walls = int(random() % 40);
        for (u32& f : flags) {
            int roll = int(random() % 100);
            // The share of solid tiles changes per round from 0 to 39 percent, so that both open
            // and crowded grids turn up.
            f = roll < walls ? 15 : roll < walls + 5 ? u32(1 + random() % 15) : roll < walls + 7 ? 16 : 0;
        }
        for (int y = 0; y < size; y++) {
            for (int x = 0; x < size; x++)
                maptest::setFlags(map, x, y, flags[x + y * size]);
        }
        Cell start = {int(random() % size), int(random() % size)};
        Cell goal = {int(random() % size), int(random() % size)};
        bool diagonals = random() % 2;
        bool accept = random() % 2;
        Bounds limit = {0, 0, size, size};
        KFRect rect = wholeMap();
        if (random() % 4 == 0) {
            // One round in four has a limit. Its right and bottom edges lie between 8 and 30, so
            // it can reach past the 24 tiles of the grid, and start or goal may fall outside it.
            limit = {int(random() % 8), int(random() % 8), 0, 0};
            limit.right = limit.left + 8 + int(random() % 16);
            limit.bottom = limit.top + 8 + int(random() % 16);
            // Bounds holds edges, with right and bottom excluded, whereas the map takes a width
            // and height.
            rect = KFMakeRect(float(limit.left), float(limit.top), float(limit.right - limit.left),
                              float(limit.bottom - limit.top));
        }
        if (start == goal)
            continue;
        SCOPED_TRACE(::testing::Message() << "round " << round << " from " << start << " to " << goal);
        Route expected = referenceRoute(flags, size, start, goal, diagonals, accept, limit);
        TileMapPath* path = search(map, start, goal, diagonals, accept, rect);
        // Compares tile by tile rather than only the length, so a change in tie order shows up
        // here. Without a route both sides are empty.
        EXPECT_EQ(stepsOf(path, start), expected);
        if (path) {
            found++;
            path->release();
        }
    }
    EXPECT_GT(found, 150);
}

TEST_F(MapPathSearch, RoutesOnAnOpenGridAreAsLongAsTheManhattanDistance) {
    const int size = 16;
    Map* map = mapOf(std::vector<std::string>(size, std::string(size, '.')));
    std::mt19937 random(7);
    for (int round = 0; round < 100; round++) {
        Cell start = {int(random() % size), int(random() % size)};
        Cell goal = {int(random() % size), int(random() % size)};
        if (start == goal)
            continue;
        TileMapPath* path = search(map, start, goal);
        ASSERT_NE(path, nullptr);
        // Shortest routes are checked on open ground only, since walls can lead the search into
        // detours: in the case "an open node takes the later parent" it takes six steps where four
        // would do.
        EXPECT_EQ(int(stepsOf(path, start).size()), std::abs(goal.x - start.x) + std::abs(goal.y - start.y))
            << "from " << start << " to " << goal;
        path->release();
    }
}

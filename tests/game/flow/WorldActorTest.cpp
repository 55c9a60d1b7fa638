/*
 * Checks how an Actor faces, animates, moves and occupies tiles on small maps built for the tests.
 * The fixture gives each test an open map of ten by ten tiles, and actors are placed on it by
 * make(). Movement is queued as path nodes and then advanced by calling update() with fixed times,
 * so the state between frames can be inspected. Tiles are 16 units wide, which puts the centre of
 * tile n at 16 * n + 8. The helpers search the map's object lists for an actor, because those
 * lists decide which tiles are taken.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rules/Combatant.h"
#include "game/world/Actor.h"
#include "game/world/ActorDelegate.h"
#include "game/world/SpriteAnimation.h"
#include "game/world/SpritePart.h"
#include "game/world/TileMapViewController.h"
#include "render/KCDrawingFunctions.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/PropertyListTestSupport.h"
#include "support/SpriteTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUScreen.h"
#include "ui/KUScrollView.h"
#include "ui/KUWindow.h"

using namespace worldtest;
// The helpers' text() is named whole: beside other tests in one unity batch, argument lookup
// may also find another helper library's.

namespace {

struct Cell {
    int x, y;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
};

// Googletest finds this through the argument's namespace, so a failed comparison prints tiles as
// "(3, 2)" and not as raw bytes.
std::ostream& operator<<(std::ostream& stream, const Cell& t) {
    return stream << "(" << t.x << ", " << t.y << ")";
}

// How often the actor stands in the tile's object list.
int entriesAt(Map* map, int x, int y, KFObject* actor) {
    // A tile on which nothing stands has no list at all, so the pointer may be null, which the
    // loop's condition allows for.
    KFArray* objects = map->objectsAt(x, y);
    int n = 0;
    for (u32 i = 0; objects && i < objects->count(); i++)
        n += objects->objectAtIndex(i) == actor;
    // Counts by identity, so an actor entered twice gives 2 and does not pass for a single entry.
    return n;
}

// Every tile listing the actor, in row order.
std::vector<Cell> tilesOf(Map* map, KFObject* actor) {
    // Rows are the outer loop, so a step from (2, 2) to (3, 2) is listed in that order. The actor
    // is just compared as a pointer.
    std::vector<Cell> tiles;
    for (int y = 0; y < int(map->height()); y++)
        for (int x = 0; x < int(map->width()); x++)
            if (entriesAt(map, x, y, actor) > 0)
                tiles.push_back({x, y});
    return tiles;
}

class RecordingDelegate : public ActorDelegate {
public:
    void actorReachedTile(Actor* actor) override {
        // Reads the position during the call, which shows where the actor is at the moment of
        // arrival. The numbers are cut to whole units, and tile centres are whole already.
        KFVector3 at = actor->position();
        log.push_back("reached " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)));
    }
    void actorDidStop(Actor*) override { log.push_back("stop"); }
    std::vector<std::string> log;
};

void clearFrame() {
    // Transparent black, so pixels that nothing was drawn on read as zero in all four channels.
    setClearColor(0, 0, 0, 0);
    clearBuffers(1 | 2 | 4);
}

} // namespace

class ActorTest : public spritetest::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // Ten rows of ten '.' cells: columns and rows run from 0 to 9, with no walls until a test
        // sets flags.
        mMap = maptest::mapOfPicture(mFolder.path(), std::vector<std::string>(10, std::string(10, '.')));
        ASSERT_NE(mMap, nullptr);
    }
    void TearDown() override {
        // The fixture's references to the actors go before its reference to the map.
        for (Actor* actor : mActors)
            actor->release();
        mMap->release();
        SpriteTest::TearDown();
    }
    // The map is set before the location, so the tile is entered in that map's lists. The fixture
    // keeps the reference, and callers must not release the actor they get.
    Actor* make(const char* sprite, int x = 2, int y = 2) {
        Actor* actor = new Actor(KFString(sprite));
        actor->setMap(mMap);
        actor->setLocation(float(x), float(y), 0);
        mActors.push_back(actor);
        return actor;
    }
    // Steps of one tile, walked frame by frame until the queue is done.
    static void walk(Actor* actor, float dx, float dy, int frames = 60) {
        // Queues one step. Sixty updates of a sixtieth of a second make one second of walking,
        // unless the caller asks for fewer.
        actor->addPathNode(dx, dy, 0, 16, 0, 0, nullptr);
        for (int i = 0; i < frames; i++)
            actor->update(1.0f / 60);
    }

    TemporaryFolder mFolder;
    Map* mMap = nullptr;
    // Holds one reference for each actor from make(), released in TearDown.
    std::vector<Actor*> mActors;
};

// The last case has no sprite to load. It counts as four facings, like "four", but has no
// animation to play.
TEST_F(ActorTest, StartsSolidFacingSouthWithTheWalkAnimationAndCountsTheSpritesFacings) {
    const struct {
        const char* sprite;
        u32 facings;
    } cases[] = {{"sixteen", 16}, {"eight", 8}, {"four", 4}, {"missing-sprite", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sprite);
        Actor* actor = make(c.sprite);
        EXPECT_EQ(actor->directionCount(), c.facings);
        // Directions are counted in sixteenths even for sprites with fewer facings, and 8 is
        // south.
        EXPECT_EQ(actor->directionIndex(), 8u);
        EXPECT_TRUE(actor->isSolid());
        EXPECT_EQ(worldtest::text(actor->animationPrefix()), "walk");
        // The first letter tells "missing-sprite" from "four", which has the same number of
        // facings. Without a sprite the animation's name is empty.
        EXPECT_EQ(worldtest::text(actor->animation()), c.facings == 4 && c.sprite[0] == 'm' ? "" : "walkSouth");
        EXPECT_EQ(actor->sprite()->anchor().x, 0.5f);
    }
    Actor* named = make("four");
    EXPECT_EQ(worldtest::text(named->spriteName()), "four");
    named->setActorID("player");
    // The description joins sprite and ID and goes on with an address, so it is searched and not
    // compared whole.
    EXPECT_NE(worldtest::text(named->description()).find("four(player):0x"), std::string::npos);
}

TEST_F(ActorTest, FacesTheCompassDirectionOfItsSpritesFacings) {
    const struct {
        const char* sprite;
        float x, y;
        // Counted from north through west: 0 is north, 4 west, 8 south and 12 east. Direction (2,
        // 1) lies about 27 degrees south of east. In steps of 22.5 degrees that is nearest to one
        // step, index 11, and in steps of 45 degrees it is also nearest to one step, index 10.
        // With four facings the diagonal (1, 1) goes to south.
        u32 index;
        const char* animation;
    } cases[] = {
        {"sixteen", 1, -1, 14, "walkNorthEast"}, {"sixteen", -1, 0, 4, "walkWest"},
        {"sixteen", 0, 1, 8, "walkSouth"},       {"sixteen", 2, 1, 11, "walkEastSouthEast"},
        {"eight", 1, -1, 14, "walkNorthEast"},   {"eight", 2, 1, 10, "walkSouthEast"},
        {"four", 1, 1, 8, "walkSouth"},          {"four", -2, 1, 4, "walkWest"},
        {"four", 0, -3, 0, "walkNorth"},         {"four", 3, -1, 12, "walkEast"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sprite) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        // A fresh actor faces south, so a case cannot pass on the facing left by the one before
        // it.
        Actor* actor = make(c.sprite);
        actor->setDirection(c.x, c.y, 0);
        EXPECT_EQ(actor->directionIndex(), c.index);
        EXPECT_EQ(worldtest::text(actor->animation()), c.animation);
        // No direction keeps the facing.
        actor->setDirection(0, 0, 0);
        EXPECT_EQ(actor->directionIndex(), c.index);
        EXPECT_EQ(worldtest::text(actor->animation()), c.animation);
    }
    Actor* locked = make("four");
    locked->setDirectionLocked(true);
    locked->setDirection(-1, 0, 0);
    // Still the facing it started with, as the lock ignores the new direction.
    EXPECT_EQ(worldtest::text(locked->animation()), "walkSouth");
}

TEST_F(ActorTest, RunningPlaysTheRunAnimationOfTheFacingElseABareRunElseKeepsWalking) {
    const struct {
        const char* sprite;
        // The three sprites cover the fallbacks in order: a run animation for the facing, one
        // "run" for all facings, and none, where the walk goes on.
        const char* running;
    } cases[] = {{"four", "runNorth"}, {"runalone", "run"}, {"walkonly", "walkNorth"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sprite);
        Actor* actor = make(c.sprite);
        actor->setDirection(0, -1, 0);
        actor->setRunning(true);
        EXPECT_EQ(actor->movementFlags(), Actor::runningFlag);
        // The prefix changes to "run" even where no run animation exists. Just the choice of
        // animation falls back.
        EXPECT_EQ(worldtest::text(actor->animationPrefix()), "run");
        EXPECT_EQ(worldtest::text(actor->animation()), c.running);
        actor->setRunning(false);
        EXPECT_EQ(worldtest::text(actor->animation()), "walkNorth");
        EXPECT_EQ(actor->movementFlags(), 0u);
    }
    // Giving no bits clears them all.
    Actor* actor = make("four");
    // Sets two flags, so that clearing with zero is seen to drop more than one.
    actor->setMovementFlags(Actor::runningFlag | Actor::forestFlag, true, false);
    actor->setMovementFlags(0, true, false);
    EXPECT_EQ(actor->movementFlags(), 0u);
}

TEST_F(ActorTest, InForestTheVariantIsDerivedOnceAndShowsTheBottomStripAtAQuarter) {
    Actor* actor = make("four");
    actor->setDirection(1, 0, 0);
    // Taken before the forest is entered, to show how many animations entering it adds.
    u32 animations = actor->sprite()->animationNames(true)->count();
    actor->setMovementFlags(Actor::forestFlag, true, false);
    EXPECT_EQ(worldtest::text(actor->animation()), "forestWalkEast");
    EXPECT_EQ(actor->sprite()->animationNames(true)->count(), animations + 1);
    actor->setMovementFlags(Actor::forestFlag, false, false);
    EXPECT_EQ(worldtest::text(actor->animation()), "walkEast");
    actor->setMovementFlags(Actor::forestFlag, true, false);
    // The second visit finds the animation made on the first, so the count stays one higher and
    // does not grow with every step into the forest.
    EXPECT_EQ(actor->sprite()->animationNames(true)->count(), animations + 1);

    SpriteAnimation* forest = actor->sprite()->animationNamed("forestWalkEast");
    // Part 0 is the upper piece at full strength and part 1 the bottom strip.
    ASSERT_EQ(forest->parts()->count(), 2u);
    SpritePart* strip = static_cast<SpritePart*>(forest->parts()->objectAtIndex(1));
    EXPECT_EQ(strip->color().a, 0.25f);

    // Cell 3 (yellow) is walkEast's first frame: the top half opaque, the bottom at a quarter.
    clearFrame();
    Sprite* sprite = actor->sprite();
    sprite->setOrigin(100, 60);
    sprite->setAnchor(0, 0);
    // No time passes, so the frame drawn is the first one.
    sprite->update(0.0f);
    sprite->draw();
    writeFrame("actor-forest");
    EXPECT_TRUE(rectIs(100, 60, 16, 8, Rgba{255, 255, 0, 255}));
    // The first and last row of the strip. A quarter of 255 is 63.75, and red, green and alpha
    // come out near 64 alike because the colour is scaled along with the alpha.
    for (int y : {68, 75})
        EXPECT_TRUE(pixelNear(108, y, Rgba{64, 64, 0, 64}, 2)) << y;
    // Nothing is drawn below the 16 rows of the cell, from 60 to 75.
    EXPECT_TRUE(rectIs(100, 76, 16, 4, Rgba{0, 0, 0, 0}));
}

TEST_F(ActorTest, AForestFrameShorterThanTheStripIsCutToNothingNeverBelow) {
    Actor* actor = make("short");
    actor->setMovementFlags(Actor::forestFlag, true, false);
    SpriteAnimation* forest = actor->sprite()->animationNamed("forestWalkSouth");
    ASSERT_NE(forest, nullptr);
    SpriteNode* top = static_cast<SpriteNode*>(
        static_cast<SpritePart*>(forest->parts()->objectAtIndex(0))->frames()->objectAtIndex(0));
    SpriteNode* strip = static_cast<SpriteNode*>(
        static_cast<SpritePart*>(forest->parts()->objectAtIndex(1))->frames()->objectAtIndex(0));
    // The strip takes the whole frame of four rows, beginning at row 0. The upper piece is left
    // with height 0, where a plain subtraction could go negative.
    EXPECT_EQ(top->cellFrame().size.height, 0.0f);
    EXPECT_EQ(strip->cellFrame().size.height, 4.0f);
    EXPECT_EQ(strip->cellFrame().origin.y, 0.0f);
    EXPECT_EQ(strip->origin().y, 0.0f);
}

TEST_F(ActorTest, APlayerWithACombatantLeavesThroughABorderExitElseStops) {
    KFDictionary* properties = static_cast<KFDictionary*>(
        plisttest::dict({{"exits", plisttest::dict({{"west", plisttest::dict({{"map", plisttest::str("Town")}})}})}}));
    // A hundred cells for ten by ten tiles, with no flags set, so that nothing but the border can
    // stop the actor.
    std::vector<u8> gids(100, maptest::gidForFlags(0));
    ASSERT_TRUE(maptest::writeMap(mFolder.file("Exit.ktilemap"), 10, 10, 16, gids, properties));
    properties->release();
    Map* withExit = new Map(KFString(mFolder.file("Exit.ktilemap").c_str()));
    ASSERT_NE(withExit->exitNamed("west"), nullptr);
    Combatant combatant;

    // Leaving needs both the exit and the combatant. The last two cases take one of them away in
    // turn.
    const struct {
        bool exit;
        bool combatant;
        bool leaves;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.exit) + std::to_string(c.combatant));
        Actor* actor = make("four", 0, 5);
        actor->setMap(c.exit ? withExit : mMap);
        // make() placed the actor on the fixture's map. The location is set again after the map
        // has changed.
        actor->setLocation(0, 5, 0);
        actor->setCombatant(c.combatant ? &combatant : nullptr);
        // One step west from column 0, which has no tile to arrive on.
        walk(actor, -1, 0, 20);
        if (c.leaves) {
            EXPECT_EQ(actor->pendingExit(), withExit->exitNamed("west"));
            // The actor really walks over the border, since column 0 begins at x = 0.
            EXPECT_LT(actor->position().x, 0.0f);
        } else {
            EXPECT_EQ(actor->pendingExit(), nullptr);
            EXPECT_GE(actor->position().x, 0.0f);
        }
        // Takes the actor off withExit, which is released after the loop, while the actor itself
        // lives until TearDown.
        actor->setMap(nullptr);
    }
    withExit->release();
}

TEST_F(ActorTest, WallEdgesOfBothTilesBlockTheMovesThatCrossThem) {
    // From (5, 5) to a neighbour; c the flags where it stands, t those of the target.
    const struct {
        int dx, dy;
        // Bits of the edges: 1 north, 2 west, 4 east, 8 south. A step north is stopped by 1 where
        // the actor stands or by 8 on the target, but 8 here and 1 there lie on the far sides and
        // let it pass.
        u32 c, t;
        bool allowed;
    } cases[] = {
        {0, -1, 1, 0, false}, {0, -1, 0, 8, false}, {0, -1, 8, 1, true},  {0, 1, 0, 1, false},
        {0, 1, 8, 0, false},  {0, 1, 1, 8, true},   {-1, 0, 0, 4, false}, {-1, 0, 2, 0, false},
        {-1, 0, 4, 2, true},  {1, 0, 0, 2, false},  {1, 0, 4, 0, false},  {1, 0, 2, 4, true},
        {1, 1, 0, 1, false},  {1, 1, 0, 2, false},  {1, 1, 15, 15, true}, {0, 1, 0, 15, false},
        {0, 1, 0, 0, true},
    };
    Actor* actor = make("four", 5, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + " c" + std::to_string(c.c) + " t" +
                     std::to_string(c.t));
        maptest::setFlags(mMap, 5, 5, c.c);
        maptest::setFlags(mMap, 5 + c.dx, 5 + c.dy, c.t);
        // Asking does not move the actor, so it stands on (5, 5) for each case.
        EXPECT_EQ(actor->canMoveTo(float(5 + c.dx), float(5 + c.dy), 0, true), c.allowed);
        // Both tiles are cleared again, or the flags of one case would block the next.
        maptest::setFlags(mMap, 5, 5, 0);
        maptest::setFlags(mMap, 5 + c.dx, 5 + c.dy, 0);
    }
    // A random step may not leave the map; an explicit one may.
    Actor* edge = make("four", 0, 0);
    EXPECT_FALSE(edge->canMoveTo(-1, 0, 0, false));
    EXPECT_TRUE(edge->canMoveTo(-1, 0, 0, true));
    // Row 10 is one past the last row of the map.
    EXPECT_FALSE(edge->canMoveTo(0, 10, 0, false));
}

TEST_F(ActorTest, AReservedTileRefusesASecondActorAndANonSolidActorIgnoresEverything) {
    Actor* first = make("four", 2, 2);
    Actor* second = make("four", 4, 2);
    // Queuing the step already enters the actor on (3, 2), before a single update.
    first->addPathNode(1, 0, 0, 16, 0, 0, nullptr);
    EXPECT_EQ(entriesAt(mMap, 3, 2, first), 1);
    // Heads for the same tile from the other side and finds it taken.
    second->addPathNode(-1, 0, 0, 16, 0, 0, nullptr);
    for (int i = 0; i < 30; i++) {
        first->update(1.0f / 60);
        second->update(1.0f / 60);
    }
    EXPECT_EQ(first->location().x, 3.0f);
    EXPECT_EQ(second->location().x, 4.0f);
    // 4 * 16 + 8 = 72, the centre of its own tile, so it has not even started towards the other
    // one.
    EXPECT_EQ(second->position().x, 72.0f);

    Actor* ghost = make("four", 5, 5);
    ghost->setSolid(false);
    maptest::setFlags(mMap, 6, 5, 15);
    EXPECT_TRUE(ghost->canMoveTo(6, 5, 0, true));
    EXPECT_TRUE(ghost->canMoveTo(3, 2, 0, true));
    // A solid actor is refused at the same tile, which shows that the flags do block and that the
    // ghost passes because it is not solid.
    EXPECT_FALSE(make("four", 5, 6)->canMoveTo(6, 5, 0, true));
    walk(ghost, 1, 0);
    EXPECT_EQ(ghost->location().x, 6.0f);
    // An actor that is not solid is in no list, so it blocks nobody either.
    EXPECT_TRUE(tilesOf(mMap, ghost).empty());
}

TEST_F(ActorTest, TileListsFollowMovesMapsSolidityAndDestruction) {
    Actor* actor = make("four", 2, 2);
    EXPECT_EQ(tilesOf(mMap, actor), std::vector<Cell>({{2, 2}}));
    // From the step's beginning until it has left the first tile it stands in both.
    actor->addPathNode(1, 0, 0, 16, 0, 0, nullptr);
    EXPECT_EQ(tilesOf(mMap, actor), std::vector<Cell>({{2, 2}, {3, 2}}));
    // Four frames into the step the actor has not yet left its first tile, and both must stay
    // blocked.
    actor->update(4.0f / 60);
    EXPECT_EQ(tilesOf(mMap, actor), std::vector<Cell>({{2, 2}, {3, 2}}));
    for (int i = 0; i < 20; i++)
        actor->update(1.0f / 60);
    EXPECT_EQ(tilesOf(mMap, actor), std::vector<Cell>({{3, 2}}));

    // Written under a name of its own, so the file of the fixture's map in the same folder is not
    // overwritten.
    Map* other = maptest::mapOfPicture(mFolder.path(), std::vector<std::string>(6, std::string(6, '.')), "Other.ktilemap");
    actor->setMap(other);
    EXPECT_TRUE(tilesOf(mMap, actor).empty());
    // The location is kept across the change of map, and the lists of the new one take the actor
    // over at the same tile.
    EXPECT_EQ(tilesOf(other, actor), std::vector<Cell>({{3, 2}}));
    actor->setSolid(false);
    EXPECT_TRUE(tilesOf(other, actor).empty());
    actor->setSolid(true);
    EXPECT_EQ(tilesOf(other, actor), std::vector<Cell>({{3, 2}}));

    // The lists hold the actor: its owner's release leaves it standing until it leaves.
    Actor* held = new Actor(KFString("four"));
    held->setMap(other);
    held->setLocation(1, 1, 0);
    held->release();
    EXPECT_EQ(tilesOf(other, held), std::vector<Cell>({{1, 1}}));
    // Drops the last reference, so held must not be touched after this. The next line asks the map
    // alone.
    held->setMap(nullptr);
    EXPECT_EQ(other->objectsAt(1, 1), nullptr);
    // A map that goes with an actor only it holds ends the actor safely.
    Map* last = maptest::mapOfPicture(mFolder.path(), {"..", ".."}, "Last.ktilemap");
    Actor* stranded = new Actor(KFString("four"));
    stranded->setMap(last);
    stranded->setLocation(1, 1, 0);
    stranded->release();
    // Nobody but the map holds stranded, so both end here. There is nothing left to compare, and
    // getting through is the test.
    last->release();
    actor->setMap(nullptr);
    other->release();
}

TEST_F(ActorTest, TheDelegateHearsTheSnappedArrivalThenTheStop) {
    RecordingDelegate delegate;
    Actor* actor = make("four", 2, 2);
    actor->setDelegate(&delegate);
    // From (2, 2) east to (3, 2), whose centre is (56, 40), then south to (3, 3) with its centre
    // at (56, 56).
    actor->addPathNode(1, 0, 0, 16, 0, 0, nullptr);
    actor->addPathNode(0, 1, 0, 16, 0, 0, nullptr);
    // Frames that do not divide the step: arrival snaps onto the tile's centre.
    for (int i = 0; i < 20; i++)
        actor->update(0.07f);
    // The stop is told once, after the queue has run empty, and not between the two steps.
    EXPECT_EQ(delegate.log, std::vector<std::string>({"reached 56,40", "reached 56,56", "stop"}));
}

TEST_F(ActorTest, DrawOrderFollowsTheVerticalPosition) {
    TileMapViewController* controller = new TileMapViewController(fixture("MapScreen.kinterface"));
    // The result is dropped: the call makes sure that the view is there before sprites are added
    // to it.
    controller->view();
    Actor* north = make("four", 2, 4);
    Actor* south = make("four", 2, 6);
    // The southern sprite is added first, the wrong way round, so the order can come right through
    // sorting alone.
    controller->addSprite(south->sprite());
    controller->addSprite(north->sprite());
    north->setPosition(40, 100.75f, 0);
    // The fraction is cut, not rounded: 100.75 gives 100. The southern actor in row 6 has 6 * 16 +
    // 8 = 104.
    EXPECT_EQ(north->sprite()->drawOrder(), 100);
    EXPECT_EQ(south->sprite()->drawOrder(), 104);
    controller->sortSprites();
    // A reference to the view's own list, so the second sort shows in it without asking again.
    const KFArray& order = controller->layerSpriteView(2)->subviews();
    EXPECT_EQ(order.objectAtIndex(0), north->sprite());
    // 120 lies beyond the other's 104, so the two change places.
    north->setPosition(40, 120, 0);
    controller->sortSprites();
    EXPECT_EQ(order.objectAtIndex(0), south->sprite());
    controller->release();
}

TEST_F(ActorTest, SlidingHoldsTheNewFacingsFirstFrame) {
    Actor* actor = make("four");
    actor->setSliding(true);
    EXPECT_TRUE(actor->sprite()->isPaused());
    // A new facing picks its animation even while sliding, and the pause has to survive the
    // change.
    actor->setDirection(-1, 0, 0);
    EXPECT_EQ(worldtest::text(actor->animation()), "walkWest");
    EXPECT_TRUE(actor->sprite()->isPaused());
    actor->setSliding(false);
    EXPECT_FALSE(actor->sprite()->isPaused());
}

TEST_F(ActorTest, IsOnScreenWhenItsSpriteLiesInsideTheMainScreensWindow) {
    Actor* actor = make("four");
    EXPECT_FALSE(actor->isOnScreen()) << "no window";
    KUWindow* window = new KUWindow(0, 0, 240, 160);
    screenNamed("mainScreen")->addSubview(window);
    KUView* map = new KUView(0, 0, 240, 160);
    window->addSubview(map);
    map->addSubview(actor->sprite());
    // The window covers x from 0 to 239 and y from 0 to 159. The second case is its last pixel,
    // and the other two lie past the right edge and above the top.
    const struct {
        float x, y;
        bool inside;
    } cases[] = {{40, 40, true}, {239, 159, true}, {250, 40, false}, {40, -2, false}};
    for (const auto& c : cases) {
        actor->setPosition(c.x, c.y, 0);
        EXPECT_EQ(actor->isOnScreen(), c.inside) << c.x << "," << c.y;
    }
    // The sprite belongs to the actor, which lives on until TearDown, so it is taken out before
    // the views around it are released.
    actor->sprite()->removeFromSuperview();
    map->release();
    window->removeFromSuperview();
    window->release();
}

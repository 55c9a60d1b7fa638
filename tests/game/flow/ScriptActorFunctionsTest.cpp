/*
 * Runs short Lua chunks against a live game and checks what the actor, treasure, door and
 * defeated-enemy functions did. A chunk leaves its answer in a global that the test reads back as
 * text, or leaves a handle that actorNamed() turns into the engine's Actor for direct checks.
 * Walks and removals take effect in the game's update, so those tests call step() before they
 * look. The script functions find the game through the shared GameViewController; a test that
 * takes it away puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/flow/MapActors.h"
#include "game/flow/ScriptActorFunctions.h"
#include "game/flow/ScriptWorldTestSupport.h"
#include "game/world/Sprite.h"

using scriptworldtest::ScriptWorldTest;

namespace {

// One table row: name labels a failure, code is the Lua to run, and expected is the answer as
// text, several values joined so that one comparison covers them.
struct Case {
    const char* name;
    const char* code;
    const char* expected;
};

class ScriptActorFunctionsTest : public ScriptWorldTest {};

} // namespace

TEST_F(ScriptActorFunctionsTest, ASpawnedActorIsALiveHandleOfTheGameAtItsTile) {
    ASSERT_TRUE(run("a = spawnActor('Harlo', 3, 4)"));
    Actor* actor = actorNamed("a");
    ASSERT_TRUE(actor);
    EXPECT_TRUE(mGame->mapActors()->actors().containsObject(actor));
    EXPECT_EQ(actor->map(), mGame->mapActors()->map());
    EXPECT_EQ(actor->location().x, 3.0f);
    EXPECT_EQ(actor->location().y, 4.0f);
    EXPECT_EQ(maptest::text(actor->spriteName()), "Harlo");
    // Destroyed, the actor leaves at the next update and its handle reads as no actor.
    ASSERT_TRUE(run("destroyActor(a)"));
    step();
    EXPECT_FALSE(actorNamed("a"));
    EXPECT_EQ(result("r = tostring(actorID(a)) .. tostring(actorLocation(a)) .. tostring(isActorMoving(a))"),
              "nilnilnil");
}

// Each chunk leaves its answer in "r"; every chunk starts on the same map with fresh actors.
TEST_F(ScriptActorFunctionsTest, ActorFunctionsActOnLiveActorsAndAnswerNilOtherwise) {
    // Some rows worked through. Twins: b stands at x 2 and was named later, so 2 comes between its
    // ID and the nil for 'nobody'. Values: 3 is read before its key is removed and key 7 holds x =
    // 1, hence 31, then nil for the key stored as nil and for the removed one. IDs: 255 bytes are
    // kept, 256 raise an error that pcall turns into false, and the length stays 255. In the last
    // row the bad handles must raise no error, or the chunk would stop before it set r.
    const Case cases[] = {
        {"the later of two actors with one ID", "a = spawnActor('Harlo', 1, 1) b = spawnActor('Harlo', 2, 1)\n"
                                               "setActorID(a, 'twin') setActorID(b, 'twin') local x = actorLocation(actorWithID('twin'))\n"
                                               "r = actorID(b) .. x .. tostring(actorWithID('nobody'))",
         "twin2nil"},
        {"a position in pixels", "a = spawnActor('Harlo', 1, 1) setActorPosition(a, 40, 50)\n"
                                 "local x, y, z = actorPosition(a) setActorPosition(a, 8, 9, 0)\n"
                                 "local p, q = actorPosition(a) r = x .. ',' .. y .. ',' .. z .. ',' .. p .. ',' .. q",
         "40,50,0,8,9"},
        {"speed and facing", "a = spawnActor('Harlo', 1, 1) setActorSpeed(a, 2.5) setActorDirection(a, 0, -1)\n"
                             "local dx, dy = actorDirection(a) r = actorSpeed(a) .. ',' .. dx .. ',' .. dy",
         "2.5,0,-1"},
        {"an animation the sprite lacks leaves the current one",
         "a = spawnActor('Harlo', 1, 1) setActorAnimation(a, 'walkNorth') local before = actorAnimation(a)\n"
         "setActorAnimation(a, 'noSuchAnimation', 1) r = before .. '|' .. actorAnimation(a)",
         "walkNorth|walkNorth"},
        {"values under any key; nil stores nothing", "a = spawnActor('Harlo', 1, 1) setActorValueForKey(a, 'hp', 3)\n"
                                                    "setActorValueForKey(a, 7, {x = 1}) setActorValueForKey(a, 'gone', nil)\n"
                                                    "local before = actorValueForKey(a, 'hp') removeActorValueForKey(a, 'hp')\n"
                                                    "r = before .. actorValueForKey(a, 7).x .. tostring(actorValueForKey(a, 'gone')) .. tostring(actorValueForKey(a, 'hp'))",
         "31nilnil"},
        {"an ID is a name: one past the name's bytes is refused before it is kept",
         "a = spawnActor('Harlo', 1, 1) setActorID(a, ('i'):rep(255)) local kept = #actorID(a)\n"
         "local ok = pcall(setActorID, a, ('j'):rep(256)) r = kept .. tostring(ok) .. #actorID(a)",
         "255false255"},
        {"numbers that are no place: NaN and infinities read as 0, 1e30 as the bound",
         "a = spawnActor('Harlo', 1, 1) setActorPosition(a, 0/0, 1/0, -1/0) local x, y, z = actorPosition(a)\n"
         "setActorPosition(a, 1e30, -1e30) local p, q = actorPosition(a) setActorSpeed(a, 0/0)\n"
         "r = x .. ',' .. y .. ',' .. z .. ',' .. p .. ',' .. q .. ',' .. actorSpeed(a)",
         "0,0,0,16777216,-16777216,0"},
        {"no actor, a string or a number for a handle", "setActorID('x', 'y') setActorLocation(5, 1, 1) destroyActor(nil)\n"
                                                         "r = tostring(actorID(nil)) .. tostring(actorLocation('a')) .. tostring(actorSpeed(3))\n"
                                                         ".. tostring(actorAnimation({})) .. tostring(actorValueForKey(nil, 'k'))",
         "nilnilnilnilnil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(result(c.code), c.expected);
        mGame->mapActors()->removeAllActors();
    }
    // With no shared controller there is no game to ask, and the functions have to answer nil
    // instead of raising an error.
    GameViewController::setSharedController(nullptr);
    EXPECT_EQ(result("r = tostring(spawnActor('Harlo', 1, 1)) .. tostring(actorWithID('twin'))"), "nilnil");
    GameViewController::setSharedController(mGame);
}

TEST_F(ScriptActorFunctionsTest, ANewLocationStopsTheWalkFirst) {
    ASSERT_TRUE(run("a = spawnActor('Harlo', 1, 1) addActorPathNode(a, 1, 0, 5)"));
    step(4);
    EXPECT_EQ(result("r = tostring(isActorMoving(a))"), "true");
    // The walk is still under way here. The new tile must read 6 and 3 at once, the queued nodes
    // must be gone and not just paused, and the 30 steps that follow would show any movement left
    // over.
    EXPECT_EQ(result("setActorLocation(a, 6, 3) local x, y = actorLocation(a) r = x .. y"), "63");
    EXPECT_FALSE(actorNamed("a")->pathNodes());
    step(30);
    EXPECT_EQ(result("local x, y = actorLocation(a) r = x .. y .. tostring(isActorMoving(a))"), "63false");
}

TEST_F(ScriptActorFunctionsTest, CuesAndFlagsReachTheActor) {
    // The function's name comes before the cue, while removal goes by the cue. The global touched
    // is defined last, after its name was tied to onTouch, so the name has to be looked up when
    // the cue is called.
    ASSERT_TRUE(run("a = spawnActor('Harlo', 1, 1) setActorFunctionForCue(a, 'touched', 'onTouch')\n"
                    "setActorFunctionForCue(a, 'spawned', 'onSpawn') removeActorFunctionForCue(a, 'onSpawn')\n"
                    "setActorSolid(a, true) setActorHidden(a, true) setActorDirectionLocked(a, true)\n"
                    "function touched(actor) touchedBy = (actor == a) and 'itself' or 'another' end"));
    Actor* actor = actorNamed("a");
    ASSERT_TRUE(actor);
    EXPECT_TRUE(actor->isSolid());
    EXPECT_TRUE(actor->isDirectionLocked());
    EXPECT_FALSE(actor->scriptHandler()->recordForCue("onSpawn"));
    // touchedBy becomes 'itself' only if the handle passed to the function equals the one
    // spawnActor returned.
    ASSERT_TRUE(actor->scriptHandler()->callFunctionForCue("onTouch", false, nullptr, false));
    EXPECT_EQ(maptest::luaString("touchedBy"), "itself");
    ASSERT_TRUE(run("setActorSolid(a, false) setActorDirectionLocked(a, false)"));
    EXPECT_FALSE(actor->isSolid());
    EXPECT_FALSE(actor->isDirectionLocked());
}

TEST_F(ScriptActorFunctionsTest, ATreasureIsNamedForItsMapAndTileAndSetUpByTheScript) {
    // The expected text holds the chest's ID, the item, the amount and the extras. Tile numbers
    // lose their fraction toward zero: 3.7 and 5.2 give 3_5, and -0.5 gives 0 where rounding down
    // would give -1. NaN and infinity also read as 0. An amount of 0 and an empty list arrive as
    // nil, as if left out.
    const Case cases[] = {
        {"an item", "c = spawnTreasure(3.7, 5.2, 'potion')", "treasure_Cabin01_3_5|potion|nil|nil"},
        {"gold and extras", "c = spawnTreasure(1, 2, 'gold', 25, {'bat', 'bat'})", "treasure_Cabin01_1_2|gold|25|list2"},
        {"nothing but the place", "c = spawnTreasure(-0.5, 0)", "treasure_Cabin01_0_0|nil|nil|nil"},
        {"no amount and an empty list", "c = spawnTreasure(4, 4, nil, 0, {})", "treasure_Cabin01_4_4|nil|nil|nil"},
        {"not a number for a place", "c = spawnTreasure(0/0, 1/0, 'potion')", "treasure_Cabin01_0_0|potion|nil|nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied first, so that a row whose chest is never set up cannot pass on the text of the
        // row before.
        ASSERT_TRUE(run(std::string("treasure = nil ") + c.code));
        EXPECT_EQ(maptest::luaString("treasure"), c.expected);
        Actor* chest = actorNamed("c");
        ASSERT_TRUE(chest);
        EXPECT_EQ(chest, actorNamed("treasureChest"));
        EXPECT_EQ(maptest::text(chest->spriteName()), "Treasure");
        EXPECT_EQ(maptest::text(chest->actorID()), std::string(c.expected).substr(0, std::string(c.expected).find('|')));
    }
    EXPECT_EQ(maptest::luaNumber("treasureCalls"), 5.0);
}

TEST_F(ScriptActorFunctionsTest, ADoorTakesTheSpriteOfItsKey) {
    // Three keys have a door sprite of their own. Otherwise a key that is an item of the library,
    // like potion, gives IronDoor, and an unknown or absent key gives WoodDoor. A sprite passed as
    // the fourth argument wins over that choice, and the key is still handed on: jailKey with
    // 'IronDoor' gives IronDoor|jailKey.
    const Case cases[] = {
        {"jailKey", "d = spawnDoor(2, 2, 'jailKey')", "JailDoor|jailKey"},
        {"finalKey", "d = spawnDoor(2, 2, 'finalKey')", "MegaDoor|finalKey"},
        {"secret", "d = spawnDoor(2, 2, 'secret')", "SecretDoor|secret"},
        {"an item of the library", "d = spawnDoor(2, 2, 'potion')", "IronDoor|potion"},
        {"a key no item has", "d = spawnDoor(2, 2, 'nothing')", "WoodDoor|nothing"},
        {"no key", "d = spawnDoor(2, 2)", "WoodDoor|nil"},
        {"a sprite named by the script", "d = spawnDoor(2, 2, 'jailKey', 'IronDoor')", "IronDoor|jailKey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(c.code));
        Actor* door = actorNamed("d");
        ASSERT_TRUE(door);
        EXPECT_EQ(door, actorNamed("doorActor"));
        EXPECT_EQ(maptest::text(door->spriteName()) + "|" + maptest::luaString("doorKey"), c.expected);
        EXPECT_EQ(maptest::luaString("doorMore"), "nil");
        EXPECT_EQ(door->location().x, 2.0f);
    }
    // Guards the IronDoor row: were potion missing from the library, it would be no different from
    // a key no item has.
    ASSERT_TRUE(ItemLibrary::sharedLibrary()->itemForKey("potion"));
}

TEST_F(ScriptActorFunctionsTest, WithoutTheSetUpFunctionsAChestAndADoorStayPlain) {
    // A script may lack setTreasure and setDoor. Both actors must still be made and their handles
    // returned, and the count of 2 confirms them in the engine's own list.
    ASSERT_TRUE(run("setTreasure = nil setDoor = nil c = spawnTreasure(1, 1, 'potion') d = spawnDoor(2, 2, 'jailKey')"));
    EXPECT_TRUE(actorNamed("c"));
    EXPECT_TRUE(actorNamed("d"));
    EXPECT_EQ(mGame->mapActors()->actors().count(), 2u);
    GameViewController::setSharedController(nullptr);
    EXPECT_EQ(result("r = tostring(spawnTreasure(1, 1, 'potion')) .. tostring(spawnDoor(1, 1))"), "nilnil");
    GameViewController::setSharedController(mGame);
}

TEST_F(ScriptActorFunctionsTest, DefeatedEnemiesAreKnownByMapAndID) {
    // Entries have the form map:ID. Both actors stand on Cabin01, so boss matches Cabin01:boss,
    // while bat would need Cabin01:bat and finds only OtherMap:bat.
    ASSERT_TRUE(run("a = spawnActor('Harlo', 1, 1) setActorID(a, 'boss') b = spawnActor('Harlo', 2, 1) setActorID(b, 'bat')\n"
                    "setValueForKey({'Cabin01:boss', 'OtherMap:bat'}, 'defeatedEnemies')"));
    EXPECT_TRUE(isEnemyDefeated(actorNamed("a")));
    EXPECT_FALSE(isEnemyDefeated(actorNamed("b"))) << "defeated on another map";
    EXPECT_FALSE(isEnemyDefeated(nullptr));
    // Clearing has to remove the variable itself and not leave an empty list behind, which the
    // last check shows.
    clearDefeatedEnemies();
    EXPECT_FALSE(isEnemyDefeated(actorNamed("a")));
    EXPECT_FALSE(GameVariables::sharedGameVariables()->variableForKey(KFString("defeatedEnemies")));
}

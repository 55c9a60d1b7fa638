/*
 * Feeds map objects written as JSON to the game's spawner and checks which actors come of them,
 * with what IDs, values, cues and places in the companion line. The fixture opens a map in a
 * running game, spawn() parses a list and hands it over, and the tests read the outcome through
 * actorIDs(), recorded() and the error sink. Script functions leave their traces in a Lua table
 * named calls, so a test that counts them empties it with run() first. Story, variables and
 * settings are shared by the whole program, so the table-driven test sets them up afresh before it
 * opens the map for a row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFSettings.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapObjectSpawner.h"
#include "game/flow/MapOpeningTestSupport.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/PlayerMovement.h"
#include "game/rules/GameVariables.h"
#include "game/world/Sprite.h"
#include "game/world/TransitionViewController.h"

using namespace openingtest;
using worldtest::Owned;
using worldtest::text;

namespace {

// A property list (caller owns) from JSON text, or null for no text.
KFObject* fromJSON(const char* json) {
    // Null passes on through Owned and dynamic_cast, so a table row can say "no hunts" or "no
    // filter" as something other than an empty collection.
    if (!json)
        return nullptr;
    KFData data(json, u32(std::strlen(json)));
    KFObject* value = propertyListWithData(&data);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one. Text that does not parse fails the test, and the null still goes
    // back to the caller.
    EXPECT_NE(value, nullptr) << json;
    return value;
}

// The number of an inline function's name "anonymousFunction<4 digits>_<cue>", or -1.
int inlineNumber(const std::string& name, const std::string& cue) {
    const std::string prefix = "anonymousFunction";
    // The length is compared first, which keeps the later positions in range. For "onSpawn" the
    // name must have 17 + 5 + 7 = 29 characters, with the underscore at index 21 and the cue from
    // index 22.
    if (name.size() != prefix.size() + 5 + cue.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name[prefix.size() + 4] != '_' || name.compare(prefix.size() + 5, std::string::npos, cue) != 0)
        return -1;
    // atoi reads base ten whatever the leading zeros, so "0012" gives 12.
    return std::atoi(name.substr(prefix.size(), 4).c_str());
}

// The name of the function recorded for a cue, or an empty string when the actor has no such
// record. inlineNumber() turns the empty string into -1, so a missing cue shows up as a failed
// expectation and not as a crash.
std::string cueFunction(Actor* actor, const char* cue) {
    KFDictionary* record = actor->scriptHandler()->recordForCue(KFString(cue));
    KFObject* function = record ? record->objectForKey("function") : nullptr;
    return function ? text(function->description()) : std::string();
}

} // namespace

class GameViewControllerSpawningTest : public MapOpeningTest {
protected:
    // The base class goes first, since it makes the game and the folder that newMap() and
    // openMap() need.
    void SetUp() override {
        MapOpeningTest::SetUp();
        mMap = newMap("Spawning");
        mGame->opening()->openMap(mMap);
    }
    void TearDown() override {
        // Gives up the test's own reference from newMap() while the game still stands; the base
        // class takes the game down after it.
        mMap->release();
        MapOpeningTest::TearDown();
    }
    // With the defaults there are no hunts and no filters, and two objects may share an ID. The
    // parsed list is released when this returns.
    void spawn(const char* objects, KFDictionary* bounties = nullptr, bool spawnAll = true, KFArray* ids = nullptr,
               KFArray* types = nullptr, bool skipExisting = false) {
        Owned<KFObject> list(fromJSON(objects));
        // Anything but an array arrives as null through the dynamic_cast.
        mGame->spawner()->spawnMapObjects(dynamic_cast<KFArray*>(list.get()), bounties, spawnAll, ids, types, skipExisting);
    }
    // A map of the spawning script whose own objects are given.
    Map* newMapWithObjects(const char* name, const char* objects) {
        // The caller owns the map that comes back and must release it or put it in an Owned. It is
        // null when the map file cannot be written. The name needs its extension, since it is used
        // as the file name as it stands.
        Owned<KFObject> list(fromJSON(objects));
        KFDictionary properties;
        // Names the script outright, so that a map called "Monsters" or "Leaving" still runs the
        // set-up functions of Spawning.lua. The objects go under "assets", from where they are
        // spawned when the map opens.
        properties.setStringForKey(KFString("Spawning.lua"), KFString("scriptFile"));
        properties.setObjectForKey(list.get(), KFString("assets"));
        std::string path = mFolder.file(name);
        if (!gametest::writeColourMap(path, 16, 12, {{"Ground", gametest::filled(16, 12, 1)}}, &properties))
            return nullptr;
        return newMap(path.c_str());
    }

    // Open from SetUp on and held by the test until TearDown, so it stays valid even while a test
    // has another map on screen.
    Map* mMap = nullptr;
};

// Each row spawns its objects onto the emptied map with its own hunts, variables and filters.
TEST_F(GameViewControllerSpawningTest, ObjectsBecomeActorsOnlyWhenTheirConditionsHold) {
    // The members with defaults stand last, so that most rows can stop after the expected calls
    // and only the rows about filters or monsters spell out the rest.
    struct Case {
        const char* name;
        const char* objects;
        // The hunts as a JSON dictionary. An object with a bounty needs its key in here, so null
        // hunts keep it off the map just as hunts for something else do.
        const char* bounties;
        const char* variables;
        // The expected IDs in the order of the map's list, duplicates included.
        std::vector<std::string> actors;
        // The expected set-up calls in order, each as the function's name, the actor's ID, its
        // state at that moment and the further arguments. A call can be expected without an actor:
        // the "dud" is offered to the script, refused, and never appears.
        std::vector<std::string> calls;
        bool monstersVisible = true;
        // When false, only objects whose ID is in ids spawn. The row with "b" and "c" gets just
        // "b", and the "c" that matches no object does no harm.
        bool spawnAll = true;
        const char* ids = nullptr;
        // Filters the set-up and not the spawning: a door outside the list still appears, but
        // setDoor is not called. The filter minds case, so "Monster" is outside
        // ["enemy","monster"], although without a filter "Monster" is set up like "monster".
        const char* types = nullptr;
        // The check also sees actors made earlier in the same call: of two objects with the ID "t"
        // in one list, the second is skipped.
        bool skipExisting = false;
        // Tells of the map's objects and not of its actors: the rows with monsters switched off
        // and with a defeated enemy expect true beside an empty actor list.
        bool hasMonsters = false;
    } cases[] = {
        {"a default ID keeps 2.5, a treasure ID truncates it",
         R"J([{"type":"ksprite","filename":"Harlo","x":2.5,"y":7,"scripts":{"onTouch":"record('t')"},
              "behavior":{"type":"treasure","item":"Potion","gold":5}}])J",
         nullptr, nullptr, {"actor_2.5_7"},
         {"setTreasure actor_2.5_7 map=no cues=0 treasure_Spawning_2_7 Potion 5 nil nil"}},
        {"no type", R"J([{"filename":"Harlo"}])J", nullptr, nullptr, {}, {}},
        {"no file name", R"J([{"type":"ksprite"}])J", nullptr, nullptr, {}, {}},
        {"a type other than ksprite", R"J([{"type":"KSprite","filename":"Harlo"}])J", nullptr, nullptr, {}, {}},
        {"x given as text", R"J([{"type":"ksprite","filename":"Harlo","x":"3"}])J", nullptr, nullptr, {}, {}},
        {"x beyond any map", R"J([{"type":"ksprite","filename":"Harlo","x":1e300}])J", nullptr, nullptr, {}, {}},
        {"y beyond any map", R"J([{"type":"ksprite","filename":"Harlo","y":-3e9}])J", nullptr, nullptr, {}, {}},
        {"no x or y: the origin", R"J([{"type":"ksprite","filename":"Harlo"}])J", nullptr, nullptr, {"actor_0_0"}, {}},
        {"the current story's entry merged over the object",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"plain",
              "behavior":{"type":"collectable","item":"Potion","count":2},
              "story":{"Harlo1":{"actorID":"storied","behavior":{"item":"Ether"}},"Pelkins1":{"actorID":"other"}}}])J",
         nullptr, nullptr, {"storied"}, {"setCollectable storied map=no cues=0 Ether 2"}},
        {"a bounty the hunts hold", R"J([{"type":"ksprite","filename":"Harlo","actorID":"h","bounty":"wolf"}])J",
         R"J({"wolf":true})J", nullptr, {"h"}, {}},
        {"a bounty the hunts lack", R"J([{"type":"ksprite","filename":"Harlo","actorID":"h","bounty":"wolf"}])J",
         R"J({"bear":true})J", nullptr, {}, {}},
        {"a bounty without hunts", R"J([{"type":"ksprite","filename":"Harlo","actorID":"h","bounty":"wolf"}])J",
         nullptr, nullptr, {}, {}},
        {"a prerequisite that holds", R"J([{"type":"ksprite","filename":"Harlo","actorID":"p","prerequisite":"open"}])J",
         nullptr, R"J({"open":true})J", {"p"}, {}},
        {"a prerequisite that is false",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"p","prerequisite":"open"}])J", nullptr,
         R"J({"open":false})J", {}, {}},
        {"a prerequisite never set", R"J([{"type":"ksprite","filename":"Harlo","actorID":"p","prerequisite":"open"}])J",
         nullptr, nullptr, {}, {}},
        {"a prerequisite that holds with a bounty the hunts lack",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"p","prerequisite":"open","bounty":"wolf"}])J",
         R"J({"bear":true})J", R"J({"open":true})J", {}, {}},
        {"a prerequisite that holds with a bounty the hunts hold",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"p","prerequisite":"open","bounty":"wolf"}])J",
         R"J({"wolf":true})J", R"J({"open":true})J", {"p"}, {}},
        {"a monster of any case is set up",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"ogre","behavior":{"type":"Monster"}}])J", nullptr,
         nullptr, {"ogre"}, {"setEnemy ogre map=no cues=0"}, true, true, nullptr, nullptr, false, true},
        {"a monster with visible monsters off",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"wolf","behavior":{"type":"monster"}}])J", nullptr,
         nullptr, {}, {}, false, true, nullptr, nullptr, false, true},
        {"a defeated enemy",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"wolf","behavior":{"type":"enemy"}}])J", nullptr,
         R"J({"defeatedEnemies":["Other:wolf","Spawning:wolf"]})J", {}, {}, true, true, nullptr, nullptr, false, true},
        {"a collectable refused by the script",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"dud","behavior":{"type":"collectable","item":"Dud","count":1}}])J",
         nullptr, nullptr, {}, {"setCollectable dud map=no cues=0 Dud 1"}},
        {"a collectable the script does not answer",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"q","behavior":{"type":"collectable","item":"Quiet"}}])J",
         nullptr, nullptr, {"q"}, {"setCollectable q map=no cues=0 Quiet"}},
        {"a collectable without an item",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"e","behavior":{"type":"collectable"}}])J", nullptr,
         nullptr, {"e"}, {}},
        {"doors with and without a lock",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"d1","behavior":{"type":"door","lockItem":"jailKey"}},
             {"type":"ksprite","filename":"Harlo","actorID":"d2","behavior":{"type":"DOOR"}}])J",
         nullptr, nullptr, {"d1", "d2"}, {"setDoor d1 map=no cues=0 jailKey", "setDoor d2 map=no cues=0 nil"}},
        {"a switch", R"J([{"type":"ksprite","filename":"Harlo","actorID":"s","behavior":{"type":"switch"}}])J", nullptr,
         nullptr, {"s"}, {"setSwitch s map=no cues=0"}},
        {"a villager and an unknown behaviour",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"v","behavior":{"type":"npc"}},
             {"type":"ksprite","filename":"Harlo","actorID":"u","behavior":{"type":"ghost"}}])J",
         nullptr, nullptr, {"v", "u"}, {}},
        {"a behaviour outside the type filter spawns plain",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"d","behavior":{"type":"door"}},
             {"type":"ksprite","filename":"Harlo","actorID":"o","behavior":{"type":"Monster"}}])J",
         nullptr, nullptr, {"d", "o"}, {}, true, true, nullptr, R"J(["enemy","monster"])J"},
        {"only the IDs listed",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"a"},{"type":"ksprite","filename":"Harlo","actorID":"b"}])J",
         nullptr, nullptr, {"b"}, {}, true, false, R"J(["b","c"])J"},
        {"an ID already on the map is skipped when asked",
         R"J([{"type":"ksprite","filename":"Harlo","actorID":"t"},{"type":"ksprite","filename":"Harlo","actorID":"t"}])J",
         nullptr, nullptr, {"t"}, {}, true, true, nullptr, nullptr, true},
        {"the same ID twice otherwise",
         R"J([{"type":"ksprite","filename":"Harlo","x":1,"y":1},{"type":"ksprite","filename":"Harlo","x":1,"y":1}])J",
         nullptr, nullptr, {"actor_1_1", "actor_1_1"}, {}},
    };
    GameVariables* variables = GameVariables::sharedGameVariables();
    // Chooses "Harlo1" and not "Pelkins1" in the row with a story. It is set once, before the
    // loop, and has to outlast the removeAllVariables() of the rows before that one.
    variables->setStory(KFString("Harlo1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything a row depends on is reset here, before the map is opened, so that no row sees
        // the actors, variables, calls or monster setting of the one before it.
        mGame->mapActors()->removeAllActors();
        variables->removeAllVariables();
        run(mMap, "calls = {}");
        KFSettings::sharedSettings()->setBoolForKey(c.monstersVisible, KFString("visibleMonstersEnabled"));
        if (c.variables) {
            Owned<KFObject> values(fromJSON(c.variables));
            variables->restoreState(dynamic_cast<KFDictionary*>(values.get()));
        }
        // These three live to the end of the row, so the plain pointers passed to spawn() stay
        // valid throughout the call.
        Owned<KFObject> bounties(fromJSON(c.bounties));
        Owned<KFObject> ids(fromJSON(c.ids));
        Owned<KFObject> types(fromJSON(c.types));
        // Each row starts on a freshly opened map, which clears the monster flag.
        mGame->opening()->openMap(mMap);
        spawn(c.objects, dynamic_cast<KFDictionary*>(bounties.get()), c.spawnAll, dynamic_cast<KFArray*>(ids.get()),
              dynamic_cast<KFArray*>(types.get()), c.skipExisting);
        EXPECT_EQ(actorIDs(), c.actors);
        std::vector<std::string> calls = recorded(mMap);
        std::vector<std::string> setUps;
        for (const std::string& call : calls) {
            // The calls were emptied before the map was opened, so other functions of the script
            // may have left entries too. Only those whose text starts with "set" are compared.
            if (call.compare(0, 3, "set") == 0)
                setUps.push_back(call);
        }
        EXPECT_EQ(setUps, c.calls);
        EXPECT_EQ(mGame->spawner()->mapHasVisibleMonsters(), c.hasMonsters);
        // The set-up calls above were recorded with "map=no"; by the time the spawner returns, the
        // actors must have their map.
        for (u32 i = 0; i < mGame->mapActors()->actors().count(); i++)
            EXPECT_EQ(actorAt(i)->map(), mMap);
    }
    // Objects that are malformed, out of range or held back by a condition are passed over without
    // a report.
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

TEST_F(GameViewControllerSpawningTest, TheLaterOfTwoActorsWithOneIDIsTheOneFound) {
    // Neither object names an ID, so both get actor_1_1 from their position, and only the speeds 2
    // and 3 tell them apart.
    spawn(R"J([{"type":"ksprite","filename":"Harlo","x":1,"y":1,"speed":2},
              {"type":"ksprite","filename":"Harlo","x":1,"y":1,"speed":3}])J");
    Actor* found = mGame->mapActors()->actorWithID(KFString("actor_1_1"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, mGame->mapActors()->actors().lastObject());
    EXPECT_EQ(found->speed(), 3.0f);
}

TEST_F(GameViewControllerSpawningTest, TheObjectsValuesSolidityAndSpeedAndLayerReachTheActor) {
    // The hunts hold "wolf" only, yet the actor spawns while its behaviour says "changed". The
    // condition therefore reads the object's own bounty, and the behaviour's value matters only
    // for what the actor carries afterwards.
    spawn(R"J([{"type":"ksprite","filename":"Harlo","actorID":"hunted","x":4,"y":5,"bounty":"wolf","bountyType":2,
               "paths":{"round":{"nodes":[{"x":4,"y":5},{"x":6,"y":5}]}},"isSolid":false,"speed":3,"layer":3,
               "behavior":{"type":"enemy","hp":7,"bounty":"changed"}}])J",
          Owned<KFDictionary>(static_cast<KFDictionary*>(fromJSON(R"J({"wolf":1})J"))).get());
    // The hunts were a temporary that lived to the end of the spawn() call and are gone by now;
    // nothing below looks at them.
    Actor* actor = mGame->mapActors()->actorWithID(KFString("hunted"));
    ASSERT_NE(actor, nullptr);
    KFDictionary* values = actor->values();
    // The behaviour's keys go over the object's.
    EXPECT_EQ(text(values->objectForKey("bounty")->description()), "changed");
    EXPECT_EQ(values->objectForKey("bountyType")->intValue(), 2);
    EXPECT_EQ(values->objectForKey("hp")->intValue(), 7);
    EXPECT_EQ(text(values->objectForKey("type")->description()), "enemy");
    EXPECT_NE(actor->pathNamed(KFString("round")), nullptr);
    EXPECT_FALSE(actor->isSolid());
    EXPECT_EQ(actor->speed(), 3.0f);
    ASSERT_NE(actor->sprite(), nullptr);
    EXPECT_EQ(actor->sprite()->layer(), 3);
    EXPECT_EQ(actor->location().x, 4.0f);
    EXPECT_EQ(actor->location().y, 5.0f);
}

// The names count on over the whole run: an earlier test may have made some already.
TEST_F(GameViewControllerSpawningTest, InlineFunctionsAreNumberedOnAcrossMaps) {
    Owned<Map> opening(newMap("Opening"));
    mGame->opening()->openMap(opening.get());
    // A set, so that a number given out twice would make it smaller than the four expected below,
    // and sorted, so that its two ends are the lowest and the highest.
    std::set<int> numbers;
    for (u32 i = 0; i < mGame->mapActors()->actors().count(); i++) {
        std::string name = cueFunction(actorAt(i), "onSpawn");
        int number = inlineNumber(name, "onSpawn");
        EXPECT_GE(number, 0) << name;
        numbers.insert(number);
    }
    // The space in the cue's name is kept in the function's name, so the number is looked for with
    // the same spelling.
    std::string touch = cueFunction(mGame->mapActors()->actorWithID(KFString("a")), "on Touch");
    EXPECT_GE(inlineNumber(touch, "on Touch"), 0) << touch;
    numbers.insert(inlineNumber(touch, "on Touch"));
    ASSERT_EQ(numbers.size(), 4u);
    // Four different numbers that span three must follow one another without a gap: 12, 13, 14 and
    // 15 give 15 - 12 = 3. The first function of the next map would then be 16.
    EXPECT_EQ(*numbers.rbegin() - *numbers.begin(), 3);
    Owned<Map> other(newMap("Other"));
    mGame->opening()->openMap(other.get());
    std::string next = cueFunction(mGame->mapActors()->actorWithID(KFString("d")), "onSpawn");
    EXPECT_EQ(inlineNumber(next, "onSpawn"), *numbers.rbegin() + 1) << next;
}

TEST_F(GameViewControllerSpawningTest, ACueNameWithASpaceWorksAndTheActorIsThis) {
    Owned<Map> opening(newMap("Opening"));
    mGame->opening()->openMap(opening.get());
    Actor* a = mGame->mapActors()->actorWithID(KFString("a"));
    ASSERT_NE(a, nullptr);
    // Drops what opening the map recorded, so that the touch alone is left to compare.
    run(opening.get(), "calls = {}");
    EXPECT_TRUE(a->scriptHandler()->callFunctionForCue(KFString("on Touch"), false, nullptr, false));
    EXPECT_EQ(recorded(opening.get()), std::vector<std::string>{"touched true"});
    EXPECT_TRUE(mSink.reports.empty()) << mSink.joined();
}

// A cue name or code that tries to close the function and run code of its own runs nothing:
// names become globals as they are, and code that does not compile alone defines no cue.
TEST_F(GameViewControllerSpawningTest, NeitherACueNameNorItsCodeCanRunCodeOfTheirOwn) {
    // Wrapped in a function, the onTouch code would compile: its leading "end" closes the wrapper,
    // the assignment runs outside it, and the wrapper's own "end" closes rest(). Compiled alone it
    // starts with a stray "end", which is a syntax error.
    spawn(R"J([{"type":"ksprite","filename":"Harlo","actorID":"odd","scripts":{
                "x = 1 end injected = 'name' --":"record('odd cue', this ~= nil)",
                "onTouch":"end injected = 'code' local function rest()"}}])J");
    Actor* odd = mGame->mapActors()->actorWithID(KFString("odd"));
    ASSERT_NE(odd, nullptr);
    lua_State* state = ScriptHandler::luaState();
    // Looked at once after spawning and again after the cue has been called, since a name or code
    // could take effect at either moment. The pop after each look leaves the shared Lua stack as
    // it was.
    lua_getglobal(state, "injected");
    EXPECT_TRUE(lua_isnil(state, -1));
    lua_pop(state, 1);
    EXPECT_EQ(odd->scriptHandler()->recordForCue(KFString("onTouch")), nullptr);
    // The one report is for the onTouch code. The odd cue name gives none, because it is a valid
    // name for a global.
    EXPECT_EQ(mSink.reports.size(), 1u) << mSink.joined();
    run(mMap, "calls = {}");
    // The cue is found under its full text and runs its own code, so the odd name was stored
    // unchanged and not cut or cleaned up.
    EXPECT_TRUE(odd->scriptHandler()->callFunctionForCue(KFString("x = 1 end injected = 'name' --"), false, nullptr,
                                                         false));
    EXPECT_EQ(recorded(mMap), std::vector<std::string>{"odd cue true"});
    lua_getglobal(state, "injected");
    EXPECT_TRUE(lua_isnil(state, -1));
    lua_pop(state, 1);
}

TEST_F(GameViewControllerSpawningTest, AVillagerWalksItsDefaultPathForEver) {
    spawn(R"J([{"type":"ksprite","filename":"Harlo","actorID":"walker","x":2,"y":2,
               "paths":{"default":{"loopCount":-1,"nodes":[{"x":2,"y":2},{"x":4,"y":2},{"x":2,"y":2}]}}}])J");
    Actor* walker = mGame->mapActors()->actorWithID(KFString("walker"));
    ASSERT_NE(walker, nullptr);
    int arrivals = 0;
    bool atFarEnd = false;
    for (int frame = 0; frame < 2000; frame++) {
        step();
        KFVector3 at = walker->location();
        // Checked after each step, so the walker may not overshoot an end of the path or leave its
        // row even for one frame. ASSERT ends the test at the first stray position instead of
        // reporting up to 2000 of them.
        ASSERT_TRUE(at.x >= 2.0f && at.x <= 4.0f && at.y == 2.0f) << frame << ": " << at.x << "," << at.y;
        bool far = at.x == 4.0f;
        // Counts only the frame in which the walker gets there, as it may stand at the far end for
        // more than one.
        if (far && !atFarEnd)
            arrivals++;
        atFarEnd = far;
    }
    // About 64 frames a round at one pixel a frame over two tiles each way.
    EXPECT_GE(arrivals, 20);
    EXPECT_NE(walker->pathNodes(), nullptr);
}

TEST_F(GameViewControllerSpawningTest, CompanionsFollowInOrderAndAreNumberedAgainAsTheLineChanges) {
    spawn(R"J([{"type":"ksprite","filename":"Harlo","actorID":"x","paths":{"default":{"loopCount":-1,"nodes":[{"x":0,"y":0},{"x":3,"y":0}]}}},
              {"type":"ksprite","filename":"Harlo","actorID":"y"},
              {"type":"ksprite","filename":"Harlo","actorID":"z"}])J");
    Actor* x = mGame->mapActors()->actorWithID(KFString("x"));
    Actor* y = mGame->mapActors()->actorWithID(KFString("y"));
    Actor* z = mGame->mapActors()->actorWithID(KFString("z"));
    ASSERT_TRUE(x && y && z);
    // Gives x one cue of each kind, so that joining the line can be seen to take away the touch
    // and path cues and to leave onSpawn.
    x->scriptHandler()->setFunctionForCue(KFString("f"), KFString("onTouch"), nullptr);
    x->scriptHandler()->setFunctionForCue(KFString("f"), KFString("onPathCompletion"), nullptr);
    x->scriptHandler()->setFunctionForCue(KFString("f"), KFString("onSpawn"), nullptr);
    mGame->mapActors()->addCompanionActor(z);
    mGame->mapActors()->addCompanionActor(x);
    // Numbers follow the order of joining: z came first and is companion1, x is companion2. In the
    // map's list the companions stand ahead of y, the later one first.
    EXPECT_EQ(actorIDs(), (std::vector<std::string>{"companion2", "companion1", "y"}));
    EXPECT_EQ(x->scriptHandler()->recordForCue(KFString("onTouch")), nullptr);
    EXPECT_EQ(x->scriptHandler()->recordForCue(KFString("onPathCompletion")), nullptr);
    EXPECT_NE(x->scriptHandler()->recordForCue(KFString("onSpawn")), nullptr);
    EXPECT_EQ(x->pathNodes(), nullptr);
    EXPECT_FALSE(x->isSolid());
    // The cast makes both sides the same pointer type; under multiple inheritance the base part
    // can have an address other than the object's own.
    EXPECT_EQ(x->delegate(), static_cast<ActorDelegate*>(mGame->movement()));
    // Adding a companion again only numbers the line again.
    z->setActorID(KFString("renamed"));
    mGame->mapActors()->addCompanionActor(z);
    EXPECT_EQ(actorIDs(), (std::vector<std::string>{"companion2", "companion1", "y"}));
    // One that is no companion is still stopped, made solid and loses its ID.
    y->addPathNode(1, 0, 0, 16, 0, 0, nullptr);
    y->setSolid(false);
    mGame->mapActors()->removeCompanionActor(y);
    EXPECT_EQ(y->pathNodes(), nullptr);
    EXPECT_TRUE(y->isSolid());
    EXPECT_EQ(text(y->actorID()), "");
    // A destroyed companion leaves the line at once; the rest close up.
    mGame->mapActors()->destroyActor(z);
    // No step is taken between the destruction and these checks: x must move up from companion2 to
    // companion1 within the call.
    EXPECT_EQ(text(z->actorID()), "");
    EXPECT_EQ(text(x->actorID()), "companion1");
    EXPECT_EQ(mGame->mapActors()->actorWithID(KFString("companion2")), nullptr);
    mGame->mapActors()->removeAllCompanionActors();
    EXPECT_EQ(mGame->mapActors()->companions().count(), 0u);
    EXPECT_TRUE(x->isSolid());
    EXPECT_EQ(text(x->actorID()), "");
}

TEST_F(GameViewControllerSpawningTest, TheActorsOfACombatantAreFoundAmongAllOrTheCompanions) {
    // The party must exist before the map opens, because opening puts its members there: Harlo as
    // the player and Mira as the first companion.
    makeParty({"Harlo", "Mira"});
    mGame->opening()->openMap(mMap);
    Actor* player = mGame->mapActors()->playerActor();
    Actor* mira = static_cast<Actor*>(mGame->mapActors()->companions().firstObject());
    ASSERT_TRUE(player && mira);
    // The player is no companion, so "Harlo" is found among all actors but not among the
    // companions. An unknown identifier gives an empty array and not null.
    struct Case {
        const char* identifier;
        bool companionsOnly;
        std::vector<Actor*> actors;
    } cases[] = {
        {"Harlo", false, {player}}, {"Harlo", true, {}}, {"Mira", true, {mira}}, {"Mira", false, {mira}},
        {"Nobody", false, {}},
    };
    for (const Case& c : cases) {
        KFRef<KFArray> found = mGame->mapActors()->actorsWithCombatantID(KFString(c.identifier), c.companionsOnly);
        std::vector<Actor*> actors;
        for (u32 i = 0; i < found->count(); i++)
            actors.push_back(static_cast<Actor*>(found->objectAtIndex(i)));
        EXPECT_EQ(actors, c.actors) << c.identifier << " " << c.companionsOnly;
    }
    // Destroying the player clears it at once; the actor leaves the map at the next update.
    player->retain();
    mGame->mapActors()->destroyActor(player);
    EXPECT_EQ(mGame->mapActors()->playerActor(), nullptr);
    EXPECT_EQ(player->map(), mMap);
    step();
    EXPECT_EQ(mGame->mapActors()->actors().indexOfObject(player), KFNotFound);
    EXPECT_EQ(player->map(), nullptr);
    player->release();
}

TEST_F(GameViewControllerSpawningTest, SwitchingVisibleMonstersRemovesThemAndBringsTheMissingBack) {
    // The monsters have to be the map's own objects: switching them back on spawns what is missing
    // from those, which actors made by spawn() alone would not show.
    Owned<Map> map(newMapWithObjects(
        "Monsters.ktilemap",
        R"J([{"type":"ksprite","filename":"Harlo","actorID":"wolf","behavior":{"type":"monster"}},
            {"type":"ksprite","filename":"Harlo","actorID":"imp","behavior":{"type":"enemy"}},
            {"type":"ksprite","filename":"Harlo","actorID":"ogre","behavior":{"type":"Monster"}},
            {"type":"ksprite","filename":"Harlo","actorID":"gem","behavior":{"type":"collectable","item":"Ruby"}}])J"));
    ASSERT_NE(map.get(), nullptr);
    mGame->opening()->openMap(map.get());
    ASSERT_EQ(actorIDs(), (std::vector<std::string>{"wolf", "imp", "ogre", "gem"}));
    mGame->spawner()->setVisibleMonstersEnabled(false);
    EXPECT_FALSE(KFSettings::sharedSettings()->boolForKey("visibleMonstersEnabled"));
    // The removal compares the stored type exactly: the "Monster" stays.
    EXPECT_EQ(mGame->mapActors()->destroyedActors().count(), 2u);
    EXPECT_EQ(mGame->mapActors()->actorWithID(KFString("wolf")), nullptr);
    // Takes away something that is no monster, to show that switching back on restores whatever
    // object is missing and not monsters alone.
    mGame->mapActors()->destroyActor(mGame->mapActors()->actorWithID(KFString("gem")));
    step();
    EXPECT_EQ(actorIDs(), (std::vector<std::string>{"ogre"}));
    run(map.get(), "calls = {}");
    mGame->spawner()->setVisibleMonstersEnabled(true);
    EXPECT_TRUE(KFSettings::sharedSettings()->boolForKey("visibleMonstersEnabled"));
    // No step is needed for the return. The missing ones go to the end of the list in the order of
    // the map's objects, and the ogre, whose ID is still on the map, is not made a second time.
    EXPECT_EQ(actorIDs(), (std::vector<std::string>{"ogre", "wolf", "imp", "gem"}));
    // Only the monsters are set up again; the collectable comes back plain.
    std::vector<std::string> calls = recorded(map.get());
    EXPECT_EQ(calls, (std::vector<std::string>{"setEnemy wolf map=no cues=0", "setEnemy imp map=no cues=0"}));
}

// The map being opened is held by the game alone, so the change that replaces it mid-opening
// must not end it while its objects are still being walked.
TEST_F(GameViewControllerSpawningTest, ASetUpFunctionThatOpensAnotherMapEndsTheSpawning) {
    makeParty({"Harlo"});
    Map* map = newMapWithObjects(
        "Leaving.ktilemap",
        R"J([{"type":"ksprite","filename":"Harlo","actorID":"first","behavior":{"type":"switch"}},
            {"type":"ksprite","filename":"Harlo","actorID":"second","behavior":{"type":"switch"}}])J");
    ASSERT_NE(map, nullptr);
    // This first opening uses the setSwitch of Spawning.lua and shows that both switches spawn
    // when nothing interrupts.
    mGame->opening()->openMap(map);
    map->release();
    ASSERT_EQ(actorIDs(), (std::vector<std::string>{"player", "first", "second"}));
    // Replaces setSwitch in the map's script state, which must outlast the second opening of the
    // same map for the new function to be the one called.
    run(mGame->mapActors()->map(),
        "function setSwitch(actor) record('leaving'); openMap('Other', 'east') end");
    Owned<TransitionViewController> fade(transitionNamed(KFString("fade")));
    // With a transition already up, the script's openMap does not begin one of its own. The Owned
    // keeps the fade alive to the end of the test.
    mGame->transitions()->setTransition(fade.get());
    mGame->opening()->openMap(mGame->mapActors()->map());
    // The script's change waits for the next step, behind the transition up.
    step();
    ASSERT_NE(mGame->mapActors()->map(), nullptr);
    EXPECT_TRUE(endsWith(text(mGame->mapActors()->map()->path()), "/Other.ktilemap"));
    // Only the player and the other map's actor are left, so neither switch has been carried over
    // from the map that was being opened.
    EXPECT_EQ(actorIDs(), (std::vector<std::string>{"player", "d"}));
    // The entrance the script named reaches the new map, and its onEntrance runs before the
    // actor's onSpawn.
    EXPECT_EQ(recorded(mGame->mapActors()->map()),
              (std::vector<std::string>{"onEntrance east", "onSpawn d true"}));
}

/*
 * Builds map files and property lists in a temporary folder, loads them through Map and checks
 * what comes out: paths, scripts, settings, tile properties, enemy sets, entrances and per-tile
 * objects. MapTest adds that folder to the search path, so tests write a file first and then
 * construct a Map by its short name. Property trees come from the dict, arr, str and integer
 * helpers and are handed to writeMap, which releases them. The story is shared state outside the
 * maps, so the fixture puts it back after each test. Many tests are tables whose rows pin down one
 * fallback or boundary each.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/KFNumber.h"
#include "game/rules/GameVariables.h"
#include "support/FileTestSupport.h"
#include "support/MapTestSupport.h"
#include "support/ScriptStateTestSupport.h"
#include "support/PropertyListTestSupport.h"
#include "support/WorldTestSupport.h"

using plisttest::arr;
using plisttest::dict;
using plisttest::integer;
using plisttest::str;

namespace {

using maptest::text;

// Lets lookups that may find nothing be compared as plain strings, "<null>" standing for no
// object. The inner call goes to maptest's text, which the using-declaration above puts in the
// same scope.
std::string text(const KFObject* object) {
    return object ? text(object->description()) : "<null>";
}

// A 4 × 3 map of 16-pixel tiles in the world fixtures' tile set (tiles64x32.png, whose
// ".plist" gives "default" {"footstep": "grass"} and "tile-1" {"collision", "name"}), with
// the given map-level properties. Its stored tile-set entry gives tile 2 (id 3) its own.
KFDictionary* mapWithTileSet(KFDictionary* properties) {
    // Stored row by row, four to a row, so id 3 sits at (1, 0) and (2, 0).
    std::vector<u8> gids = {1, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    KFDictionary* description = maptest::mapDescription(4, 3, 16, gids, properties);
    KFObject* tileSet = dict({
        {"firstGID", integer(1)},
        {"name", str("Plain")},
        {"tileWidth", integer(16)},
        {"tileHeight", integer(16)},
        {"image", dict({{"source", str("tiles64x32.png")}, {"width", integer(64)}, {"height", integer(32)}})},
        {"tiles", dict({{"tile-2", dict({{"footstep", str("stone")}, {"step", str("set")},
                                         {"onEnter", str("fromTileSet")}})}})},
    });
    KFArray* sets = new KFArray();
    // The array, and below it the dictionary, hold their own references, so the local ones are
    // released straight after. The caller owns the returned description and still owns the
    // properties it passed in.
    sets->addObject(tileSet);
    tileSet->release();
    static_cast<KFDictionary*>(description->objectForKey("tileMap"))->setObjectForKey(sets, KFString("tileSets"));
    sets->release();
    return description;
}

} // namespace

class MapTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        worldtest::WorldTest::SetUp();
        // Makes the temporary folder a place where map and script names are looked up; it has to
        // exist before a test constructs a Map by short name.
        mSearchPath = new maptest::ScopedSearchPath(mFolder.path());
    }
    void TearDown() override {
        delete mSearchPath;
        // The shared variables outlive the fixture, so a story set by one test would otherwise
        // choose the music in the next.
        GameVariables::sharedGameVariables()->setStory("Harlo1");
    }
    // Writes a 4 × 3 open map at a path inside the test folder; properties are adopted.
    std::string writeMap(const std::string& relative, KFObject* properties = nullptr, u32 width = 4,
                         u32 height = 3) {
        mFolder.makeFolder(".");
        std::string path = mFolder.file(relative);
        // Only a path with a slash needs a subfolder. Cutting at the last slash turns
        // "Maps.old/Town" into the folder "Maps.old".
        size_t slash = relative.rfind('/');
        if (slash != std::string::npos)
            mFolder.makeFolder(relative.substr(0, slash));
        EXPECT_TRUE(maptest::writeMap(path, width, height, 16, std::vector<u8>(width * height, 1),
                                      static_cast<KFDictionary*>(properties)));
        // The adopting end of the call: a tree built inline in the argument list has no other
        // owner to release it. Null is allowed and gives a map without properties of its own.
        if (properties)
            properties->release();
        return path;
    }

    TemporaryFolder mFolder;
    maptest::ScopedSearchPath* mSearchPath = nullptr;
};

TEST_F(MapTest, ReadsTheFileTheNameLeadsTo) {
    // A dot alone does not count as an extension: "a.b" still leads to "a.b.ktilemap", and the dot
    // in "Maps.old" belongs to the folder. "Maps.old/Town" is stored without an extension and is
    // opened under exactly that name.
    const struct {
        const char* file;
        const char* name;
        const char* opened;
    } cases[] = {
        {"Cabin01.ktilemap", "Cabin01", "Cabin01.ktilemap"},
        {"Cabin01.ktilemap", "Cabin01.ktilemap", "Cabin01.ktilemap"},
        {"a.b.ktilemap", "a.b", "a.b.ktilemap"},
        {"Maps.old/Town", "Maps.old/Town", "Maps.old/Town"},
        {"Maps/Cave.ktilemap", "Maps/Cave", "Maps/Cave.ktilemap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeMap(c.file);
        Map map(c.name);
        EXPECT_EQ(text(map.path()), mFolder.file(c.opened));
        EXPECT_EQ(map.width(), 4u);
        EXPECT_EQ(map.height(), 3u);
    }
    std::string absolute = writeMap("Absolute.ktilemap");
    // Cuts the nine characters of ".ktilemap", so an absolute path is also completed with the
    // extension.
    Map map(KFString(absolute.substr(0, absolute.size() - 9).c_str()));
    EXPECT_EQ(text(map.path()), absolute);
    EXPECT_EQ(map.width(), 4u);
}

TEST_F(MapTest, LoadsTheScriptNamedAfterTheMapUnlessScriptFileNamesAnother) {
    // Both scripts lie at the top of the folder while the maps lie in "Maps": only the last part
    // of the map's name goes into the script's name. Each script leaves its own name in a Lua
    // global, which shows which one ran.
    mFolder.write("Town.lua", "loaded = 'Town'");
    mFolder.write("Other.lua", "loaded = 'Other'");
    writeMap("Maps/Town.ktilemap");
    writeMap("Maps/Inn.ktilemap", dict({{"scriptFile", str("Other.lua")}}));
    const struct {
        const char* map;
        const char* script;
    } cases[] = {{"Maps/Town", "Town"}, {"Maps/Inn", "Other"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        Map map(c.map);
        EXPECT_EQ(maptest::luaString("loaded"), c.script);
        EXPECT_EQ(text(ScriptHandler::currentScriptPath()), std::string(c.script) + ".lua");
        EXPECT_EQ(map.scriptHandler()->owner(), &map);
    }
}

TEST_F(MapTest, KeepsTheDefaultsOfEverySettingNotStored) {
    writeMap("Plain.ktilemap");
    Map map("Plain");
    EXPECT_EQ(text(map.cameraMode()), "town");
    EXPECT_EQ(text(map.backgroundMusic()), "");
    EXPECT_EQ(text(map.mapThumbnail()), "");
    EXPECT_FALSE(map.canWarp());
    EXPECT_FALSE(map.repeats());
    EXPECT_FALSE(map.hasEnemies());
    EXPECT_EQ(map.audioBanks()->count(), 0u);
    EXPECT_EQ(map.enemySetAt(0, 0), nullptr);
    // Four tiles of 16 pixels across and three down: 64 by 48.
    EXPECT_EQ(map.pixelSize().width, 64.0f);
    EXPECT_EQ(map.pixelSize().height, 48.0f);
}

TEST_F(MapTest, ReadsTheStoredSettings) {
    // The value types are mixed on purpose of coverage: a flag is accepted as the number 1 or as
    // the string "YES", and a number stored for the thumbnail reads back as the text "7".
    writeMap("Set.ktilemap", dict({
                                 {"cameraMode", str("dungeon")},
                                 {"backgroundMusic", str("Village")},
                                 {"canWarp", integer(1)},
                                 {"repeats", str("YES")},
                                 {"mapThumbnail", integer(7)},
                                 {"audioBanks", arr({str("Birds"), str("Water")})},
                                 {"exits", dict({{"north", dict({{"map", str("Field")}})}})},
                             }));
    Map map("Set");
    EXPECT_EQ(text(map.cameraMode()), "dungeon");
    EXPECT_EQ(text(map.backgroundMusic()), "Village");
    EXPECT_TRUE(map.canWarp());
    EXPECT_TRUE(map.repeats());
    EXPECT_EQ(text(map.mapThumbnail()), "7");
    ASSERT_EQ(map.audioBanks()->count(), 2u);
    EXPECT_EQ(text(map.audioBanks()->objectAtIndex(1)), "Water");
    ASSERT_NE(map.exitNamed("north"), nullptr);
    EXPECT_EQ(text(map.exitNamed("north")->objectForKey("map")), "Field");
    EXPECT_EQ(map.exitNamed("south"), nullptr);
    // The setter replaces the value that was loaded from the file.
    map.setBackgroundMusic("Storm");
    EXPECT_EQ(text(map.backgroundMusic()), "Storm");
}

TEST_F(MapTest, TheCurrentStorysEntryReplacesTheMusic) {
    writeMap("Chapters.ktilemap",
             dict({
                 {"backgroundMusic", str("Village")},
                 {"story", dict({{"Tale2", dict({{"map", dict({{"backgroundMusic", str("Storm")}})}})},
                                 {"Tale3", dict({{"map", dict({{"cameraMode", str("none")}})}})}})},
             }));
    const struct {
        // Tale2 has its own music. Tale3 has an entry without music and Harlo1 has no entry, so
        // both keep the map's "Village".
        const char* story;
        const char* music;
    } cases[] = {{"Tale2", "Storm"}, {"Tale3", "Village"}, {"Harlo1", "Village"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        GameVariables::sharedGameVariables()->setStory(c.story);
        Map map("Chapters");
        EXPECT_EQ(text(map.backgroundMusic()), c.music);
    }
}

TEST_F(MapTest, MergesTilePropertiesDefaultTileSetPositionThenOverride) {
    KFObject* properties = dict({
        {"tileProperties", dict({{"tile-1_0", dict({{"step", str("position")}, {"onEnter", str("fromPosition")}})},
                                 {"override", dict({{"onEnter", str("fromOverride")}})}})},
    });
    KFDictionary* description = mapWithTileSet(static_cast<KFDictionary*>(properties));
    // The description keeps the properties alive on its own, so this reference can go before the
    // file is written.
    properties->release();
    ASSERT_TRUE(description->writeToFile(KFString(mFolder.file("Tiles.ktilemap").c_str()), 2));
    description->release();
    Map map("Tiles");
    // Confirms that the tile under test really has the id with its own tile-set entry; the table
    // below means nothing otherwise.
    ASSERT_EQ(map.tileMap()->tileAt(1, 0, 0), 3);
    // Later layers win key by key. At (1, 0) footstep goes from "grass" to "stone", step from
    // "set" to "position", and onEnter from "fromTileSet" through "fromPosition" to
    // "fromOverride". (2, 0) has no position entry, so step stays "set". Outside the map the
    // result is empty: not even the override applies.
    const struct {
        int x, y;
        std::vector<std::pair<const char*, const char*>> expected;
    } cases[] = {
        {1, 0, {{"footstep", "stone"}, {"step", "position"}, {"onEnter", "fromOverride"}}},
        {2, 0, {{"footstep", "stone"}, {"step", "set"}, {"onEnter", "fromOverride"}}},
        {0, 0, {{"footstep", "grass"}, {"name", "first"}, {"onEnter", "fromOverride"}}},
        {-1, 0, {}},
        {4, 0, {}},
        {0, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
        KFDictionary merged = map.tilePropertiesAt(c.x, c.y);
        for (const auto& entry : c.expected)
            EXPECT_EQ(text(merged.objectForKey(entry.first)), entry.second) << entry.first;
        if (c.expected.empty()) {
            EXPECT_EQ(merged.count(), 0u);
        }
    }
}

TEST_F(MapTest, FindsTheEnemySetOfEachTilesRegion) {
    // Makes a fresh array on each call, because every tree is released along with the map
    // properties it is put into.
    auto sets = [] { return arr({str("s0"), str("s1"), str("s2"), str("s3")}); };
    auto numbers = [](std::initializer_list<int> values) {
        KFArray* array = new KFArray();
        for (int value : values)
            array->addObject(value);
        return static_cast<KFObject*>(array);
    };
    const struct {
        const char* name;
        // A function rather than a finished tree, so each row's objects are created only when the
        // loop writes that row's map. The lambdas capture sets and numbers by reference; both live
        // until the test ends.
        std::function<KFObject*()> enemies;
        int x, y;
        const char* set;
    } cases[] = {
        {"2 x 2, upper right", [&] { return dict({{"regionXCount", integer(2)}, {"regionYCount", integer(2)},
                                                   {"regions", numbers({0, 1, 2, 3})}, {"enemySets", sets()}}); },
         15, 3, "s1"},
        {"2 x 2, lower right", [&] { return dict({{"regionXCount", integer(2)}, {"regionYCount", integer(2)},
                                                   {"regions", numbers({0, 1, 2, 3})}, {"enemySets", sets()}}); },
         19, 19, "s3"},
        {"three across, column 18 in the last", [&] { return dict({{"regionXCount", integer(3)},
                                                                  {"regions", numbers({0, 1, 2})},
                                                                  {"enemySets", sets()}}); },
         18, 0, "s2"},
        {"three across, column 6 in the second", [&] { return dict({{"regionXCount", integer(3)},
                                                                   {"regions", numbers({0, 1, 2})},
                                                                   {"enemySets", sets()}}); },
         6, 0, "s1"},
        {"short regions count as 0", [&] { return dict({{"regionXCount", integer(2)}, {"regionYCount", integer(2)},
                                                         {"regions", numbers({3})}, {"enemySets", sets()}}); },
         15, 3, "s0"},
        {"no regions", [&] { return dict({{"enemySets", sets()}}); }, 15, 3, "s0"},
        {"a tile outside the map counts as 0", [&] { return dict({{"regionXCount", integer(2)},
                                                                 {"regions", numbers({3, 3})},
                                                                 {"enemySets", sets()}}); },
         -1, 5, "s0"},
        {"a region count of 0", [&] { return dict({{"regionXCount", integer(0)}, {"regions", numbers({3, 3})},
                                                   {"enemySets", sets()}}); },
         15, 3, "s0"},
        {"a negative region count", [&] { return dict({{"regionXCount", integer(-2)},
                                                      {"regions", numbers({3, 3})}, {"enemySets", sets()}}); },
         15, 3, "s0"},
        {"a negative set index", [&] { return dict({{"regions", numbers({-1})}, {"enemySets", sets()}}); }, 1, 1,
         "<null>"},
        {"huge region counts", [&] { return dict({{"regionXCount", plisttest::real(1e18)},
                                                  {"regionYCount", integer(20)},
                                                  {"regions", numbers({1, 2, 3})}, {"enemySets", sets()}}); },
         19, 19, "s0"},
        {"a set index past the sets", [&] { return dict({{"regions", numbers({4})}, {"enemySets", sets()}}); }, 1,
         1, "<null>"},
        {"no sets", [&] { return dict({{"regions", numbers({0})}}); }, 1, 1, "<null>"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name per row keeps each map in its own file.
        std::string name = "Enemies" + std::to_string(index++);
        writeMap(name + ".ktilemap", dict({{"enemies", c.enemies()}}), 20, 20);
        Map map(name.c_str());
        EXPECT_TRUE(map.hasEnemies());
        EXPECT_EQ(text(map.enemySetAt(c.x, c.y)), c.set);
    }
}

TEST_F(MapTest, PlacesEntrancesByStoredNameThenParsedNameThenTheMiddle) {
    writeMap("Doors.ktilemap",
             dict({{"entrances", dict({{"door", dict({{"x", integer(1)}, {"y", integer(2)}, {"z", integer(3)}})},
                                       {"location_1_1", dict({{"x", integer(3)}, {"y", integer(0)}})}})}}),
             9, 5);
    Map map("Doors");
    const struct {
        const char* name;
        float x, y, z;
    } cases[] = {
        {"location_4.5_7", 4.5f, 7, 0},
        {"location_1_1", 3, 0, 0},
        {"door", 1, 2, 3},
        {"nowhere", 4, 2, 0},
        {"the location_1_1", 4, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KFVector3 location = map.locationForEntrance(c.name);
        EXPECT_EQ(location.x, c.x);
        EXPECT_EQ(location.y, c.y);
        EXPECT_EQ(location.z, c.z);
    }
}

TEST_F(MapTest, KeepsOneEntryPerObjectOnATileAndFreesAnEmptiedList) {
    writeMap("Objects.ktilemap");
    Map map("Objects");
    KFString* a = new KFString("a");
    KFString* b = new KFString("b");
    map.addObjectAt(1, 1, a);
    map.addObjectAt(1, 1, a);
    map.addObjectAt(1, 1, b);
    // Tiles outside the map take nothing. The retain count of 2 below proves it, along with the
    // ignored duplicate: one reference is the test's and one the map's.
    map.addObjectAt(-1, 0, a);
    map.addObjectAt(4, 0, a);
    ASSERT_NE(map.objectsAt(1, 1), nullptr);
    EXPECT_EQ(map.objectsAt(1, 1)->count(), 2u);
    EXPECT_EQ(a->retainCount(), 2);
    EXPECT_EQ(map.objectsAt(0, 0), nullptr);
    EXPECT_EQ(map.objectsAt(-1, 0), nullptr);
    map.removeObjectAt(1, 1, a);
    EXPECT_EQ(map.objectsAt(1, 1)->count(), 1u);
    EXPECT_EQ(a->retainCount(), 1);
    map.removeObjectAt(1, 1, b);
    EXPECT_EQ(map.objectsAt(1, 1), nullptr);
    // Removing from a tile that no longer has a list, or from one outside the map, has to do
    // nothing.
    map.removeObjectAt(1, 1, b);
    map.removeObjectAt(9, 9, b);
    // Left on the map on purpose: the map is destroyed after the test's own releases, so its
    // reference is the last one on b.
    map.addObjectAt(2, 2, b);
    a->release();
    b->release();
}

TEST_F(MapTest, AnUnreadableFileGivesAnEmptyMapWithEveryDefault) {
    // Cut off in the middle of the property list, so the file exists but cannot be parsed. The
    // other two names lead to no file in the folder.
    mFolder.write("Broken.ktilemap", "<plist><dict><key>map</key>");
    const char* names[] = {"Missing", "Broken", "../Outside"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Map map(name);
        EXPECT_EQ(map.width(), 0u);
        EXPECT_EQ(map.height(), 0u);
        EXPECT_EQ(map.tileWidth(), 0u);
        EXPECT_EQ(map.tileHeight(), 0u);
        EXPECT_EQ(map.pixelSize().width, 0.0f);
        EXPECT_EQ(map.pixelSize().height, 0.0f);
        EXPECT_EQ(text(map.cameraMode()), "town");
        EXPECT_FALSE(map.isValidTile(0, 0));
        EXPECT_EQ(map.tilePropertiesAt(0, 0).count(), 0u);
        EXPECT_EQ(map.objectsAt(0, 0), nullptr);
        // Any object would do, and the map is at hand. With no tiles the call must be ignored.
        map.addObjectAt(0, 0, &map);
        KFVector3 centre = map.locationForEntrance("default");
        EXPECT_EQ(centre.x, 0.0f);
        EXPECT_EQ(centre.y, 0.0f);
        // A parsed location needs no map data, so it works even here, while the middle of a 0 x 0
        // map is (0, 0).
        EXPECT_EQ(map.locationForEntrance("location_2_3").y, 3.0f);
    }
}

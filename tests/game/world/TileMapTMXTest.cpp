#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "game/world/Tile.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMap.h"
#include "game/world/TileSet.h"
#include "support/FileTestSupport.h"
#include "support/PropertyListTestSupport.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;

namespace {

// The cells of every encoding fixture: 0x80000005 loses its flip bit, 70000 its high bits.
const std::vector<int> kCells = {1, 2, 3, 0, 5, 6, 7, 8, 4464, 0, 1, 2};

std::vector<int> layerCells(TileMap& map, u32 layer) {
    std::vector<int> result;
    for (u32 y = 0; y < map.height(); y++) {
        for (u32 x = 0; x < map.width(); x++)
            result.push_back(map.tileAt(int(x), int(y), layer));
    }
    return result;
}

TileSet* setAt(const TileMap& map, u32 index) {
    return static_cast<TileSet*>(map.tileSets()->objectAtIndex(index));
}

KFDictionary* tileDictionary(TileMap& map, const char* key) {
    return static_cast<KFDictionary*>(map.tileProperties()->objectForKey(key));
}

// What Python's reader prints for a TMX file: "map w h tw th", then "name: cells" a layer.
std::string readWithPython(const std::string& path) {
    std::string command = pythonCommand() + " '" + fixtureFolder() + "/read_tmx.py' '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "<no python>";
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), pipe))
        output += buffer;
    return pclose(pipe) == 0 ? output : "<python failed>\n" + output;
}

std::string describeForPython(TileMap& map) {
    std::string text = "map " + std::to_string(map.width()) + " " + std::to_string(map.height()) + " " +
                       std::to_string(map.tileWidth()) + " " + std::to_string(map.tileHeight()) + "\n";
    for (u32 l = 0; l < map.layerCount(); l++) {
        text += worldtest::text(map.layerAtIndex(l)->name()) + ":";
        for (int cell : layerCells(map, l))
            text += " " + std::to_string(cell);
        text += "\n";
    }
    return text;
}

} // namespace

class TileMapTMXTest : public WorldTest {};

TEST_F(TileMapTMXTest, EveryLayerDataEncodingGivesTheSameCells) {
    const char* files[] = {"encoding_base64.tmx", "encoding_zlib.tmx", "encoding_gzip.tmx", "encoding_csv.tmx"};
    for (const char* file : files) {
        TileMap map(fixture(file));
        EXPECT_EQ(map.width(), 4u) << file;
        EXPECT_EQ(map.height(), 3u) << file;
        EXPECT_EQ(map.tileWidth(), 16u) << file;
        // The image layer and the object group are no tile layers; map and layer
        // properties are passed over.
        ASSERT_EQ(map.layerCount(), 1u) << file;
        EXPECT_EQ(text(map.layerAtIndex(0)->name()), "Ground") << file;
        EXPECT_EQ(map.properties()->count(), 0u) << file;
        EXPECT_EQ(layerCells(map, 0), kCells) << file;
        // TMX tile properties are numbers: "true" reads 1, "3" reads 3.
        KFRef<KFDictionary> stored = setAt(map, 0)->storedTileProperties();
        KFDictionary* first = static_cast<KFDictionary*>(stored->objectForKey("tile-1"));
        ASSERT_TRUE(first) << file;
        EXPECT_EQ(first->objectForKey("collision")->doubleValue(), 1.0) << file;
        EXPECT_EQ(first->objectForKey("cost")->doubleValue(), 3.0) << file;
        // The image's ".plist" merges over them: its tile 1 is solid.
        EXPECT_EQ(tileDictionary(map, "tile-1")->objectForKey("cost")->doubleValue(), 3.0) << file;
        EXPECT_EQ(map.collisionFlagsForGid(1), 15u) << file;
        EXPECT_EQ(map.collisionFlagsForGid(5), 4u) << file;
        ASSERT_TRUE(map.tileForGid(6)) << file;
        EXPECT_EQ(map.tileForGid(6)->x(), 16) << file;
        EXPECT_EQ(map.tileForGid(6)->y(), 16) << file;
    }
}

TEST_F(TileMapTMXTest, ExternalTileSetIsReadFromBesideTheMapAndNamedAfterItsFile) {
    TileMap map(fixture("external_tileset.tmx"));
    ASSERT_EQ(map.tileSets()->count(), 1u);
    TileSet* forest = setAt(map, 0);
    EXPECT_EQ(text(forest->name()), "Forest");
    EXPECT_EQ(text(forest->source()), "Forest.tsx");
    EXPECT_EQ(text(forest->image()), "tiles64x32.png");
    EXPECT_EQ(forest->lastGid(), 8);
    ASSERT_TRUE(tileDictionary(map, "tile-2"));
    EXPECT_EQ(tileDictionary(map, "tile-2")->intForKey("forest"), 1);
    EXPECT_EQ(layerCells(map, 0), kCells);
}

TEST_F(TileMapTMXTest, KtilemapSetWithASourceReadsTheExternalFileAmongTheResources) {
    TileMap map(fixture("external.ktilemap"));
    ASSERT_EQ(map.tileSets()->count(), 1u);
    TileSet* forest = setAt(map, 0);
    EXPECT_EQ(text(forest->name()), "Forest");
    EXPECT_EQ(forest->lastGid(), 8);
    EXPECT_TRUE(tileDictionary(map, "tile-2"));
    // Written back, a set with a source keeps only its name, first id and source.
    KFDictionary state = forest->stateDictionary();
    EXPECT_EQ(state.count(), 3u);
    EXPECT_EQ(text(state.objectForKey("source")->description()), "Forest.tsx");
}

TEST_F(TileMapTMXTest, WrittenMapReadsBackEqualHereAndInPython) {
    TileMap map(fixture("nonsquare.tmx"));
    ASSERT_EQ(map.layerCount(), 2u);
    TemporaryFolder folder;
    std::string path = folder.file("written.tmx");
    ASSERT_TRUE(map.writeTMX(KFString(path.c_str())));
    TileMap read{KFString(path.c_str())};

    EXPECT_EQ(read.tileWidth(), 16u);
    EXPECT_EQ(read.tileHeight(), 8u);
    KFDictionary before = map.stateDictionary();
    KFDictionary after = read.stateDictionary();
    EXPECT_TRUE(plisttest::sameTree(&before, &after));
    EXPECT_FALSE(read.layerAtIndex(1)->isVisible());
    EXPECT_FLOAT_EQ(read.layerAtIndex(1)->opacity(), 0.5f);
    ASSERT_TRUE(tileDictionary(read, "tile-3"));
    EXPECT_EQ(tileDictionary(read, "tile-3")->objectForKey("cost")->doubleValue(), 2.5);
    // Opacity is written only where it is not 1.
    std::string written = readWholeFile(path);
    EXPECT_EQ(written.find("opacity"), written.rfind("opacity"));
    EXPECT_NE(written.find("opacity=\"0.5\""), std::string::npos) << written;

    EXPECT_EQ(readWithPython(path), describeForPython(map));
}

// A map's yes/no walls written to TMX come back as walls, also in a reader that takes every
// value as a decimal number.
TEST_F(TileMapTMXTest, YesNoTilePropertiesWrittenToTMXKeepTheWalls) {
    // Tiles 3 and 4 are walls and open by a stored yes/no alone: the image's ".plist" names
    // neither.
    Owned<KFObject> state(plisttest::dict(
        {{"tileMap",
          plisttest::dict(
              {{"mapWidth", plisttest::integer(3)},
               {"mapHeight", plisttest::integer(1)},
               {"tileWidth", plisttest::integer(16)},
               {"tileHeight", plisttest::integer(16)},
               {"tileSets",
                plisttest::arr({plisttest::dict(
                    {{"name", plisttest::str("Plain")},
                     {"firstGID", plisttest::integer(1)},
                     {"tiles", plisttest::dict({{"tile-2", plisttest::dict({{"collision", plisttest::boolean(true)}})},
                                                {"tile-3", plisttest::dict({{"collision", plisttest::boolean(false)}})}})},
                     {"image", plisttest::dict({{"source", plisttest::str("tiles64x32.png")},
                                                {"width", plisttest::integer(64)},
                                                {"height", plisttest::integer(32)}})}})})},
               {"tileLayers", plisttest::arr({plisttest::dict({{"name", plisttest::str("Ground")},
                                                               {"width", plisttest::integer(3)},
                                                               {"height", plisttest::integer(1)},
                                                               {"data", plisttest::bytes("\x03\x04\x02")}})})}})}}));
    TemporaryFolder folder;
    KFString source(folder.file("walls.ktilemap").c_str());
    ASSERT_TRUE(writePropertyList(state.get(), source, KFPropertyListFormatXML, false, nullptr));
    TileMap map(source);
    const std::vector<u32> flags = {15, 0, 0};
    for (int x = 0; x < 3; x++)
        ASSERT_EQ(map.collisionFlagsAt(x, 0), flags[size_t(x)]) << x;

    std::string path = folder.file("walls.tmx");
    ASSERT_TRUE(map.writeTMX(KFString(path.c_str())));
    TileMap read{KFString(path.c_str())};
    for (int x = 0; x < 3; x++)
        EXPECT_EQ(read.collisionFlagsAt(x, 0), flags[size_t(x)]) << x;
    std::string written = readWholeFile(path);
    EXPECT_NE(written.find("name=\"collision\" value=\"1\""), std::string::npos) << written;
    EXPECT_NE(written.find("name=\"collision\" value=\"0\""), std::string::npos) << written;
}

TEST_F(TileMapTMXTest, BrokenInputGivesAnEmptyOrPartialMap) {
    struct Case {
        const char* file;
        u32 width, height;
        u32 layers;
        std::vector<int> cells;  // of layer 0, over the map's size; empty when not checked
        u32 sets;
    };
    const std::vector<int> none(12, 0);
    const std::vector<int> shortData = {1, 2, 3, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"broken_truncated.tmx", 0, 0, 0, {}, 0},
        {"broken_no_map.tmx", 0, 0, 0, {}, 0},
        {"broken_data_short.tmx", 4, 3, 1, shortData, 1},
        {"broken_csv_short.tmx", 4, 3, 1, shortData, 1},
        {"broken_data_long.tmx", 4, 3, 1, kCells, 1},
        {"broken_layer_smaller.tmx", 4, 3, 1, {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0}, 1},
        {"broken_negative_size.tmx", 0, 0, 0, {}, 0},
        {"broken_layer_negative.tmx", 4, 3, 1, none, 1},
        {"broken_size_past_32_bits.tmx", 0, 0, 0, {}, 0},
        {"broken_layer_past_32_bits.tmx", 4, 3, 1, none, 1},
        {"broken_gid_beyond_sets.tmx", 4, 3, 1, std::vector<int>(12, 500), 1},
        {"broken_set_without_image.tmx", 4, 3, 1, kCells, 1},
        {"broken_set_without_firstgid.tmx", 4, 3, 1, kCells, 1},
        {"broken_missing_tsx.tmx", 4, 3, 1, kCells, 1},
        {"broken_zero_tile_size.tmx", 4, 3, 1, kCells, 1},
        {"broken_unknown_compression.tmx", 4, 3, 1, none, 1},
        {"broken_zlib_garbage.tmx", 4, 3, 1, none, 1},
        {"broken_zlib_bomb.tmx", 4, 3, 1, std::vector<int>(12, 1), 1},
    };
    for (const Case& c : cases) {
        TileMap map(fixture(c.file));
        EXPECT_EQ(map.width(), c.width) << c.file;
        EXPECT_EQ(map.height(), c.height) << c.file;
        EXPECT_EQ(map.layerCount(), c.layers) << c.file;
        EXPECT_EQ(map.tileSets()->count(), c.sets) << c.file;
        if (!c.cells.empty()) {
            EXPECT_EQ(layerCells(map, 0), c.cells) << c.file;
        }
    }
}

TEST_F(TileMapTMXTest, BrokenTileSetsGiveNoRecordsAndNoWrappedRange) {
    struct Case {
        const char* file;
        const char* name;
        int firstGid, lastGid;
        u32 gidCount;
    };
    const Case cases[] = {
        // No image: no grid, an empty range.
        {"broken_set_without_image.tmx", "Bare", 1, 0, 1},
        // Without "firstgid" the range starts at 1 and stays empty, never 65535 long.
        {"broken_set_without_firstgid.tmx", "Bare", 1, 0, 1},
        // The missing file leaves the name the map gave.
        {"broken_missing_tsx.tmx", "Nowhere", 1, 0, 1},
        {"broken_zero_tile_size.tmx", "Plain", 1, 0, 1},
        {"broken_gid_beyond_sets.tmx", "Plain", 1, 8, 9},
    };
    for (const Case& c : cases) {
        TileMap map(fixture(c.file));
        ASSERT_EQ(map.tileSets()->count(), 1u) << c.file;
        TileSet* tileSet = setAt(map, 0);
        EXPECT_EQ(text(tileSet->name()), c.name) << c.file;
        EXPECT_EQ(tileSet->firstGid(), c.firstGid) << c.file;
        EXPECT_EQ(tileSet->lastGid(), c.lastGid) << c.file;
        EXPECT_EQ(map.gidCount(), c.gidCount) << c.file;
        // Every cell's id lies outside every set or in one without records.
        for (int gid : {1, 500})
            EXPECT_EQ(map.tileForGid(u32(gid)) != nullptr, gid <= c.lastGid) << c.file << " gid " << gid;
        EXPECT_FALSE(map.tileSetForGid(500)) << c.file;
    }
}

// A map of many tile sets, read set by set, caches each record's flags from the merged
// properties, also for an entry merged before the set whose record it names; and it reads
// in time that grows with the sets, not with their cube.
TEST_F(TileMapTMXTest, ManyTileSetsCacheEveryRecordsFlags) {
    const int sets = 1200;
    std::string text = "<?xml version=\"1.0\"?>\n<map width=\"2\" height=\"2\" tilewidth=\"16\" tileheight=\"16\">\n";
    for (int i = 0; i < sets; i++) {
        // Every fifth set names a tile of the next set, one that no ".plist" entry names.
        int next = (i + 1) % 8;
        int id = i % 5 == 0 ? 8 + (next == 2 ? 3 : 2) : i % 8;
        text += "<tileset firstgid=\"" + std::to_string(1 + 8 * i) + "\" name=\"s" + std::to_string(i) +
                "\" tilewidth=\"16\" tileheight=\"16\"><tile id=\"" + std::to_string(id) +
                "\"><properties><property name=\"collisionFlags\" value=\"" + std::to_string(16 + i) +
                "\"/></properties></tile><image source=\"tiles64x32.png\" width=\"64\" height=\"32\"/></tileset>\n";
    }
    text += "</map>\n";
    TemporaryFolder folder;
    TileMap map(KFString(folder.write("Many.tmx", text).c_str()));
    ASSERT_EQ(map.tileSets()->count(), u32(sets));
    for (u32 gid = 1; gid <= u32(8 * sets); gid++) {
        Tile* tile = map.tileForGid(gid);
        ASSERT_NE(tile, nullptr) << gid;
        EXPECT_EQ(tile->collisionFlags(), map.collisionFlagsForGid(gid)) << gid;
    }
    // Set 0 names gid 11 of set 1, set 1 its own gid 10.
    EXPECT_EQ(map.tileForGid(11)->collisionFlags(), 16u);
    EXPECT_EQ(map.tileForGid(10)->collisionFlags(), 17u);
}

/*
 * Checks how a tile map loads, answers queries, renumbers its tile ids and is written back. A map
 * comes either from a fixture file or from objects the helpers build in memory, and the tests then
 * read it through the map's queries and through the layers, sets and paths it hands out. Tile ids
 * (gids) are shared by the sets of a map: each set covers a consecutive range, and 0 is the empty
 * cell. Two tests write their own large files to a temporary folder, since their point is how
 * loading copes with size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "game/world/Tile.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapPath.h"
#include "game/world/TileSet.h"
#include "support/FileTestSupport.h"
#include "support/PropertyListTestSupport.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;
using plisttest::dict;
using plisttest::integer;
using plisttest::str;

namespace {

// Reads through tileAt rather than from the layer itself, row by row, so the result compares with
// a list written in reading order. The map's size sets the bounds, not the layer's.
std::vector<int> layerCells(TileMap& map, u32 layer) {
    std::vector<int> result;
    for (u32 y = 0; y < map.height(); y++) {
        for (u32 x = 0; x < map.width(); x++)
            result.push_back(map.tileAt(int(x), int(y), layer));
    }
    return result;
}

// A layer of the given size and cells, named.
TileLayer* layerWith(const char* name, int width, int height, const std::vector<u16>& cells) {
    // The caller owns the returned layer, and the tests put it in an Owned. Cells are given row by
    // row: at width 3, index 4 lands in column 4 % 3 = 1 of row 4 / 3 = 1.
    TileLayer* layer = new TileLayer();
    layer->setName(name);
    layer->setSize(width, height);
    for (size_t i = 0; i < cells.size(); i++)
        layer->setTileAt(cells[i], int(i) % width, int(i) / width);
    return layer;
}

// A set over the 64 × 32 fixture image with "tiles" properties by local id.
TileSet* setWithTiles(KFObject* tiles) {
    // Nested values, the tiles argument among them, are handed to dict without a release
    // afterwards, unlike objects passed to addObject or setObjectForKey in the tests below. The
    // set starts at gid 1, so local id n is gid n + 1.
    Owned<KFDictionary> state(static_cast<KFDictionary*>(
        dict({{"name", str("Plain")},
              {"firstGID", integer(1)},
              {"tiles", tiles},
              {"image", dict({{"source", str("tiles64x32.png")}, {"width", integer(64)}, {"height", integer(32)}})}})));
    return new TileSet(*state.get(), KFString(""));
}

} // namespace

class TileMapTest : public WorldTest {};

// The fixture's collision layer sits at index 1, between the background and the roof, so a lookup
// that read the wrong neighbour would show up in one of the positions below.
TEST_F(TileMapTest, CollisionFlagsComeFromTheCollisionLayerOnly) {
    TileMap map(fixture("village.ktilemap"));
    ASSERT_EQ(map.layerCount(), 3u);
    EXPECT_EQ(map.collisionLayerIndex(), 1);
    // Background gid 1 is solid, but only the collision layer counts: its 0 gives 0.
    EXPECT_EQ(map.collisionFlagsForGid(1), 15u);
    EXPECT_EQ(map.collisionFlagsAt(0, 0), 0u);
    // "collisionFlags" 4 beats "collision" true on the same tile.
    EXPECT_EQ(map.collisionFlagsAt(1, 0), 4u);
    // The roof's gid 2 at (3, 0) is not read.
    EXPECT_EQ(map.collisionFlagsAt(3, 0), 0u);
    // This gives the gid stored in the collision layer, not its flags.
    EXPECT_EQ(map.collisionTileAt(2, 1), 3);
    // The gid comes first, then column and row. Cell (0, 0) gave 0 above and must now give the 4
    // of gid 2, so the flags have to follow the edit.
    map.setCollisionTile(2, 0, 0);
    EXPECT_EQ(map.collisionFlagsAt(0, 0), 4u);
    // The tile record caches the flags of its properties.
    ASSERT_TRUE(map.tileForGid(2));
    EXPECT_EQ(map.tileForGid(2)->collisionFlags(), 4u);
}

TEST_F(TileMapTest, WithoutCollisionLayerTheFirstNonZeroFlagsBottomUpCount) {
    TileMap map;
    // "tiles" keys count from 0 within the set: gids 1, 2 and 3.
    Owned<TileSet> tileSet(setWithTiles(dict({{"tile-0", dict({{"collision", plisttest::boolean(true)}})},
                                              {"tile-1", dict({{"collisionFlags", integer(8)}})},
                                              {"tile-2", dict({{"collision", plisttest::boolean(false)}})}})));
    map.addTileSet(tileSet.get(), 0, false);
    Owned<KFDictionary> size(static_cast<KFDictionary*>(
        dict({{"tileMap", dict({{"mapWidth", integer(3)}, {"mapHeight", integer(1)}})}})));
    // The state holds nothing but a size. The tile set added before it has to survive the call,
    // because the flags expected below come from that set.
    map.restoreState(size.get());
    // Column by column, bottom over top: gid 1 (15) wins over gid 2; gid 3 is explicitly false and
    // gives 0, so gid 2 (8) counts; gid 4 has no properties, so gid 1 (15) counts.
    Owned<TileLayer> bottom(layerWith("Ground", 3, 1, {1, 3, 4}));
    Owned<TileLayer> top(layerWith("Things", 3, 1, {2, 2, 1}));
    map.addLayer(bottom.get(), false);
    map.addLayer(top.get(), false);
    EXPECT_EQ(map.collisionLayerIndex(), -1);
    // Bottom flags first; a bottom without flags lets the layer above speak.
    EXPECT_EQ(map.collisionFlagsAt(0, 0), 15u);
    EXPECT_EQ(map.collisionFlagsAt(1, 0), 8u);
    EXPECT_EQ(map.collisionFlagsAt(2, 0), 15u);
    EXPECT_EQ(map.collisionFlagsForGid(3), 0u);
    EXPECT_EQ(map.collisionFlagsForGid(4), 0u);
}

// The first set grew from 10 columns and 100 tiles to 12 columns and 120. A gid in it must be
// recomputed from row and column, while the gids of the second set only shift.
TEST_F(TileMapTest, GrownImageRenumbersTheSetsAfterItAndTheirCells) {
    TileMap map(fixture("renumber_grown.ktilemap"));
    KFRef<KFArray> sets = map.tileSets();
    ASSERT_EQ(sets->count(), 2u);
    TileSet* first = static_cast<TileSet*>(sets->objectAtIndex(0));
    TileSet* second = static_cast<TileSet*>(sets->objectAtIndex(1));
    EXPECT_EQ(first->lastGid(), 120);
    EXPECT_EQ(first->columns(), 12);
    EXPECT_EQ(second->firstGid(), 121);
    EXPECT_EQ(second->lastGid(), 170);
    // The count includes gid 0, so it is one more than the last gid, 170.
    EXPECT_EQ(map.gidCount(), 171u);
    // 15 (row 1, column 4) and 100 (row 9, column 9) keep their places in the wider grid;
    // 101 to 150 move up by 20.
    EXPECT_EQ(layerCells(map, 0), std::vector<int>({17, 118, 121, 170}));
    // The second set's properties moved with it.
    EXPECT_EQ(map.collisionFlagsForGid(121), 2u);
    EXPECT_EQ(map.tileSetForGid(121), second);
    ASSERT_TRUE(map.tileForGid(170));
    // The index counts from 0 within the set: 170 - 121 = 49.
    EXPECT_EQ(map.tileForGid(170)->index(), 49);
}

TEST_F(TileMapTest, TileAtIsZeroOutsideAndSeesAChangedCellAtOnce) {
    TileMap map(fixture("village.ktilemap"));
    ASSERT_EQ(map.width(), 4u);
    EXPECT_EQ(map.tileAt(0, 0, 0), 1);
    // The map is 4 × 3 with three layers, so the first five entries lie just one step past an
    // edge: each side in turn, then the layer index. The last is far beyond the layers.
    const int outside[][3] = {{-1, 0, 0}, {4, 0, 0}, {0, -1, 0}, {0, 3, 0}, {0, 0, 3}, {0, 0, 100}};
    for (const auto& cell : outside)
        EXPECT_EQ(map.tileAt(cell[0], cell[1], u32(cell[2])), 0) << cell[0] << ", " << cell[1] << ", " << cell[2];
    // The change goes to the layer directly, without telling the map, so a copy of the cells kept
    // by the map would still answer 1 here.
    map.layerAtIndex(0)->setTileAt(7, 0, 0);
    EXPECT_EQ(map.tileAt(0, 0, 0), 7);
}

// A missing name gives the same 0 as a match on the first layer, so the result alone can't tell a
// caller whether the layer exists.
TEST_F(TileMapTest, LayerIndexNamedIgnoresCaseAndGivesZeroForAMissingName) {
    TileMap map(fixture("village.ktilemap"));
    EXPECT_EQ(map.layerIndexNamed("roof"), 2u);
    EXPECT_EQ(map.layerIndexNamed("COLLISION"), 1u);
    EXPECT_EQ(map.layerIndexNamed("Nowhere"), 0u);
}

TEST_F(TileMapTest, MapEntryGivesExitsEntrancesAssetsAndNamedPaths) {
    TileMap map(fixture("village.ktilemap"));
    ASSERT_TRUE(map.exits());
    EXPECT_TRUE(map.exits()->objectForKey("north"));
    ASSERT_TRUE(map.entrances());
    EXPECT_EQ(static_cast<KFDictionary*>(map.entrances()->objectForKey("default"))->intForKey("x"), 2);
    ASSERT_TRUE(map.assets());
    EXPECT_EQ(map.assets()->objectType(), u32(KFObjectTypeArray));
    EXPECT_EQ(text(map.properties()->objectForKey("backgroundMusic")->description()), "Village");
    ASSERT_TRUE(map.paths());
    // The dynamic cast proves that loading turned the entry into a path object instead of leaving
    // the plain dictionary from the file.
    TileMapPath* patrol = dynamic_cast<TileMapPath*>(map.paths()->objectForKey("patrol"));
    ASSERT_TRUE(patrol);
    EXPECT_EQ(patrol->loopCount(), -1);
    EXPECT_EQ(patrol->nodeCount(), 3u);
    EXPECT_EQ(patrol->nodeDelay(1), 2.0f);
    // The external set beside the built-in one.
    TileSet* forest = static_cast<TileSet*>(map.tileSets()->objectAtIndex(1));
    // The built-in set ends at gid 8, so the external one takes 9 to 16, and gid 0 brings the
    // count to 17.
    EXPECT_EQ(forest->firstGid(), 9);
    EXPECT_EQ(forest->lastGid(), 16);
    EXPECT_EQ(map.gidCount(), 17u);
}

// The map is written, read, and written again, and the two files are compared as trees. The checks
// after that compare the reread map with known values, since two writes could agree while both had
// lost the same thing.
TEST_F(TileMapTest, KtilemapWrittenAndReadBackIsEqual) {
    TileMap map(fixture("village.ktilemap"));
    TemporaryFolder folder;
    for (KFPropertyListFormat format : {KFPropertyListFormatXML, KFPropertyListFormatBinary}) {
        // Both sides pass through the same writer and reader, so their number types agree.
        KFString path(folder.file("written" + std::to_string(format) + ".ktilemap").c_str());
        KFString pathAgain(folder.file("again" + std::to_string(format) + ".ktilemap").c_str());
        KFDictionary written = map.stateDictionary();
        ASSERT_TRUE(writePropertyList(&written, path, format, false, nullptr));
        TileMap read(path);
        KFDictionary again = read.stateDictionary();
        ASSERT_TRUE(writePropertyList(&again, pathAgain, format, false, nullptr));
        Owned<KFDictionary> first(dictionaryWithPropertyListFile(path, false));
        Owned<KFDictionary> second(dictionaryWithPropertyListFile(pathAgain, false));
        EXPECT_TRUE(plisttest::sameTree(first.get(), second.get())) << "format " << format;
        EXPECT_EQ(read.layerCount(), 3u);
        EXPECT_EQ(read.collisionLayerIndex(), 1);
        ASSERT_TRUE(read.paths());
        EXPECT_TRUE(read.paths()->objectForKey("patrol"));
        EXPECT_EQ(layerCells(read, 1), layerCells(map, 1));
        // The collision layer is hidden and half transparent in the fixture, so a reader or writer
        // that dropped either value would be noticed here.
        EXPECT_FALSE(read.layerAtIndex(1)->isVisible());
        EXPECT_FLOAT_EQ(read.layerAtIndex(1)->opacity(), 0.5f);
    }
}

// The constructor reports no failure; a caller recognises one by the zero size and the lack of
// layers. The gid count is still 1, because gid 0 exists in an empty map too.
TEST_F(TileMapTest, MissingOrForeignFileGivesAnEmptyMap) {
    const char* files[] = {"nowhere.ktilemap", "broken_not_dictionary.ktilemap", "broken_truncated.ktilemap",
                           "broken_huge_size.ktilemap", "nowhere.tmx"};
    for (const char* file : files) {
        TileMap map(fixture(file));
        EXPECT_EQ(map.width(), 0u) << file;
        EXPECT_EQ(map.height(), 0u) << file;
        EXPECT_EQ(map.layerCount(), 0u) << file;
        EXPECT_EQ(map.gidCount(), 1u) << file;
        EXPECT_EQ(map.tileAt(0, 0, 0), 0) << file;
        EXPECT_FALSE(map.tileForGid(1)) << file;
    }
}

// A bad value costs only itself: the width falls back to 0 while the height beside it is still
// read as 3. Names fall back to "Untitled", and the tile width to 0 for the map but 16 for a set.
TEST_F(TileMapTest, WronglyTypedValuesAreIgnoredLikeMissingOnes) {
    TileMap map(fixture("broken_wrong_types.ktilemap"));
    EXPECT_EQ(map.width(), 0u);
    EXPECT_EQ(map.height(), 3u);
    EXPECT_EQ(map.tileWidth(), 0u);
    EXPECT_FALSE(map.exits());
    EXPECT_FALSE(map.entrances());
    ASSERT_TRUE(map.paths());
    EXPECT_EQ(map.paths()->count(), 1u);
    ASSERT_EQ(map.tileSets()->count(), 1u);
    TileSet* tileSet = static_cast<TileSet*>(map.tileSets()->objectAtIndex(0));
    EXPECT_EQ(text(tileSet->name()), "Untitled");
    EXPECT_EQ(tileSet->tileWidth(), 16);
    EXPECT_FALSE(tileSet->tiles());
    ASSERT_EQ(map.layerCount(), 1u);
    EXPECT_EQ(text(map.layerAtIndex(0)->name()), "Untitled");
    EXPECT_EQ(map.layerAtIndex(0)->width(), 0);
}

// Twenty layers of a million cells each, from a few hundred bytes: the layers stop where
// their cells together would pass the limit, in either form of the file.
TEST_F(TileMapTest, LayersOfAFileStopAtTheLimitOfCellsTogether) {
    const int side = 1024;
    // One layer takes 1024 * 1024 = 1,048,576 cells, and the integer division gives how many whole
    // layers fit. The loop below writes four more than that, so loading must reach the limit.
    const u32 fitting = TileMap::kMaximumLayerCells / (side * side);
    TemporaryFolder folder;
    std::string tmx = "<map width=\"" + std::to_string(side) + "\" height=\"" + std::to_string(side) +
                      "\" tilewidth=\"16\" tileheight=\"16\">";
    KFArray* layers = new KFArray();
    for (u32 i = 0; i < fitting + 4; i++) {
        // The layers state a size but carry no cells, which keeps both files tiny while asking for
        // large allocations.
        tmx += "<layer name=\"L" + std::to_string(i) + "\" width=\"" + std::to_string(side) + "\" height=\"" +
               std::to_string(side) + "\"/>";
        KFObject* layer = dict({{"name", str(("L" + std::to_string(i)).c_str())}, {"width", integer(side)},
                                {"height", integer(side)}});
        layers->addObject(layer);
        layer->release();
    }
    tmx += "</map>";
    KFObject* tileMap = dict({{"mapWidth", integer(side)}, {"mapHeight", integer(side)}});
    static_cast<KFDictionary*>(tileMap)->setObjectForKey(layers, KFString("tileLayers"));
    // The dictionary holds the array now, so the reference from new is given up.
    layers->release();
    Owned<KFDictionary> state(static_cast<KFDictionary*>(dict({{"tileMap", tileMap}})));
    std::string ktilemap = folder.file("Layers.ktilemap");
    ASSERT_TRUE(state->writeToFile(KFString(ktilemap.c_str()), 2));
    for (const std::string& path : {folder.write("Layers.tmx", tmx), ktilemap}) {
        TileMap map(KFString(path.c_str()));
        EXPECT_EQ(map.width(), u32(side)) << path;
        ASSERT_EQ(map.layerCount(), fitting) << path;
        EXPECT_EQ(text(map.layerAtIndex(fitting - 1)->name()), "L" + std::to_string(fitting - 1)) << path;
        // 0 is the answer for a missing name. Had this layer been kept, its index would be the
        // value of fitting instead.
        EXPECT_EQ(map.layerIndexNamed(("L" + std::to_string(fitting)).c_str()), 0u) << path;
    }
}

// Thousands of tile sets, each stored at a first id other than where the sets before it end,
// over four layers of a million cells: every set moves and renumbers the cells, which must
// cost no more than the ids the cells hold. The first move (range 7 to 1 to the empty range
// from 1) takes every id above 1 down by one; each later one, its old range shifted by the
// first, leaves them.
TEST_F(TileMapTest, ManyMovedTileSetsRenumberLargeLayersOnce) {
    const int side = 1024;
    const int sets = 4000;
    KFArray* tileSets = new KFArray();
    for (int i = 0; i < sets; i++) {
        // Without an image a set has no tiles, so its range is empty and the next set has to begin
        // at the same gid.
        KFObject* entry = dict({{"firstGID", integer(7)}});
        tileSets->addObject(entry);
        entry->release();
    }
    std::vector<u8> bytes(size_t(side) * side * 2, 0);
    // Cells are two bytes, low byte first: 5000 is 136 + 19 * 256. A step of 4 bytes skips a cell
    // each time, so even columns hold 5000 and odd ones stay 0.
    for (size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i] = 5000 & 0xFF;
        bytes[i + 1] = 5000 >> 8;
    }
    KFData* data = new KFData(bytes.data(), u32(bytes.size()));
    KFArray* layers = new KFArray();
    for (int i = 0; i < 4; i++) {
        KFObject* layer = dict({{"width", integer(side)}, {"height", integer(side)}});
        // The four layers refer to one data object, so the two megabytes of cells are built only
        // once here.
        static_cast<KFDictionary*>(layer)->setObjectForKey(data, KFString("data"));
        layers->addObject(layer);
        layer->release();
    }
    data->release();
    KFDictionary* tileMap = static_cast<KFDictionary*>(dict({{"mapWidth", integer(side)}, {"mapHeight", integer(side)}}));
    tileMap->setObjectForKey(tileSets, KFString("tileSets"));
    tileMap->setObjectForKey(layers, KFString("tileLayers"));
    tileSets->release();
    layers->release();
    Owned<KFDictionary> state(static_cast<KFDictionary*>(dict({{"tileMap", tileMap}})));
    TemporaryFolder folder;
    std::string path = folder.file("Sets.ktilemap");
    ASSERT_TRUE(state->writeToFile(KFString(path.c_str()), 2));
    TileMap map(KFString(path.c_str()));
    ASSERT_EQ(map.layerCount(), 4u);
    EXPECT_EQ(map.tileSets()->count(), u32(sets));
    // Even 4000 sets add no gids while they are empty. The cells still keep their value of 4999,
    // so cells are not cut down to the gids that exist.
    EXPECT_EQ(map.gidCount(), 1u);
    for (u32 l = 0; l < 4; l++) {
        // 5000 has moved down by exactly one, not once per set, and empty cells stay 0. Column
        // side - 2 = 1022 is even and in the last row, so it shows that the renumbering reached
        // the end of the layer.
        EXPECT_EQ(map.tileAt(0, 0, l), 4999) << l;
        EXPECT_EQ(map.tileAt(1, 0, l), 0) << l;
        EXPECT_EQ(map.tileAt(side - 2, side - 1, l), 4999) << l;
    }
}

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "game/world/Actor.h"
#include "game/world/Sprite.h"
#include "game/world/Tile.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapPath.h"
#include "game/world/TileMapViewController.h"
#include "game/world/TileSet.h"
#include "graphics/KGImageDecoder.h"
#include "graphics/KGTexture.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;

namespace {

struct MapContent {
    const char* file;
    std::vector<std::string> layers;
    const char* pathName;
};

// The maps the game opens by name, as they are committed in resources/.
const MapContent kMaps[] = {
    {"WorldMap.ktilemap", {"GroundBase", "Ground"}, "merchantRoad"},
    {"DerwentVillage.ktilemap", {"GroundBase", "Ground", "Overlay", "Roof", "Collision"}, "villagerStroll"},
    {"LanternCavern.ktilemap", {"GroundBase", "Ground", "Overlay", "Collision"}, "batPatrol"},
};

// The map file and entrance of an exit script 'openMap("<map>", "<entrance>")'; empty when
// the script is of another form.
std::vector<std::string> openMapArguments(const std::string& script) {
    const std::string call = "openMap(\"";
    size_t start = script.find(call);
    if (start == std::string::npos)
        return {};
    std::vector<std::string> quoted;
    size_t open = start + call.size() - 1;
    while (quoted.size() < 2 && open != std::string::npos) {
        size_t close = script.find('"', open + 1);
        if (close == std::string::npos)
            return {};
        quoted.push_back(script.substr(open + 1, close - open - 1));
        open = script.find('"', close + 1);
    }
    return quoted.size() == 2 ? quoted : std::vector<std::string>();
}

bool insideAndFree(TileMap& map, float x, float y) {
    return x >= 0 && y >= 0 && x < float(map.width()) && y < float(map.height()) &&
           map.collisionFlagsAt(int(x), int(y)) == 0;
}

// A tile whose own properties block: what a player sees there looks like it blocks.
bool tileBlocks(TileMap& map, u16 gid) {
    return gid != 0 && map.collisionFlagsForGid(gid) != 0;
}

// A layer drawn in step with the cells: shown, and not the far background, which scrolls at
// half the map's pace and so stands over other cells than the ones it names.
bool drawnWithTheCells(TileLayer* layer) {
    u32 group = TileMapViewController::groupForLayerName(layer->name());
    return layer->isVisible() && group > 0 && group < TileMapViewController::kLayerGroupCount;
}

// Whether every pixel of the tile is opaque: drawn over a walker, it hides all of it that the
// tile covers.
bool tileIsSolid(TileMap& map, u16 gid) {
    TileSet* set = map.tileSetForGid(gid);
    if (!set || set->columns() < 1)
        return false;
    KGImageDecoder::Image image = {};
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(set->image());
    if (path.isNull() || KGImageDecoder::loadImageFile(path, &image) == 0)
        return false;
    u32 index = gid - set->firstGid();
    u32 left = (index % u32(set->columns())) * u32(set->tileWidth());
    u32 top = (index / u32(set->columns())) * u32(set->tileHeight());
    bool solid = true;
    for (u32 y = top; y < top + u32(set->tileHeight()) && y < image.imageHeight; y++) {
        for (u32 x = left; x < left + u32(set->tileWidth()) && x < image.imageWidth; x++)
            solid = solid && image.pixels[(y * image.bufferWidth + x) * 4 + 3] == 255;
    }
    free(image.pixels);
    return solid;
}

} // namespace

class WorldContentTest : public WorldTest {};

// Four flower cells of the village once sat in its overlay layer as whole grass squares: a
// walker on them showed only a head. On a cell the party may walk, a layer drawn over the
// walkers holds only tiles the walker shows through.
TEST_F(WorldContentTest, WhereThePartyWalksNoLayerOverItHidesItUnderASolidTile) {
    Actor walker{KFString("Harlo")};
    ASSERT_NE(walker.sprite(), nullptr);
    u32 walkersGroup = u32(walker.sprite()->layer());
    for (const MapContent& content : kMaps) {
        TileMap map{KFString(content.file)};
        ASSERT_GT(map.layerCount(), 0u) << content.file;
        for (u32 l = 0; l < map.layerCount(); l++) {
            TileLayer* layer = map.layerAtIndex(l);
            if (!drawnWithTheCells(layer) || TileMapViewController::groupForLayerName(layer->name()) <= walkersGroup)
                continue;
            for (u32 y = 0; y < map.height(); y++) {
                for (u32 x = 0; x < map.width(); x++) {
                    u16 gid = map.tileAt(int(x), int(y), l);
                    if (gid != 0 && map.collisionFlagsAt(int(x), int(y)) == 0)
                        EXPECT_FALSE(tileIsSolid(map, gid)) << content.file << " " << text(layer->name()) << " cell "
                                                            << x << ", " << y << " hides whoever stands there";
                }
            }
        }
    }
}

TEST_F(WorldContentTest, EveryMapLoadsWithItsLayersAndEveryCellHasATile) {
    for (const MapContent& content : kMaps) {
        TileMap map{KFString(content.file)};
        ASSERT_GT(map.width(), 0u) << content.file;
        EXPECT_EQ(map.tileWidth(), 16u) << content.file;
        ASSERT_EQ(map.layerCount(), content.layers.size()) << content.file;
        for (u32 l = 0; l < map.layerCount(); l++) {
            EXPECT_EQ(text(map.layerAtIndex(l)->name()), content.layers[l]) << content.file;
            for (u32 y = 0; y < map.height(); y++) {
                for (u32 x = 0; x < map.width(); x++) {
                    u16 gid = map.tileAt(int(x), int(y), l);
                    ASSERT_TRUE(gid == 0 || map.tileForGid(gid))
                        << content.file << " layer " << l << " cell " << x << ", " << y << " gid " << gid;
                }
            }
        }
        KFRef<KFArray> sets = map.tileSets();
        for (u32 i = 0; i < sets->count(); i++) {
            TileSet* tileSet = static_cast<TileSet*>(sets->objectAtIndex(i));
            EXPECT_GT(tileSet->textureSize().width, 0.0f) << text(tileSet->image());
            // Each set's ".plist" gives its tiles properties ("default" at least).
            EXPECT_TRUE(tileSet->plistTileProperties()->objectForKey("default") ||
                        tileSet->plistTileProperties()->count() > 0)
                << text(tileSet->image());
        }
    }
}

TEST_F(WorldContentTest, ExitsLeadToEntrancesThatExistAndEntrancesAndPathsStandOnFreeTiles) {
    const char* exits[] = {"north", "south", "east", "west", "default"};
    for (const MapContent& content : kMaps) {
        TileMap map{KFString(content.file)};
        ASSERT_TRUE(map.exits()) << content.file;
        for (const char* exit : exits) {
            KFDictionary* description = static_cast<KFDictionary*>(map.exits()->objectForKey(exit));
            ASSERT_TRUE(description) << content.file << " " << exit;
            std::string script = text(description->objectForKey("script")->description());
            std::vector<std::string> arguments = openMapArguments(script);
            ASSERT_EQ(arguments.size(), 2u) << script;
            TileMap target{KFString(arguments[0].c_str())};
            ASSERT_TRUE(target.entrances()) << script;
            EXPECT_TRUE(target.entrances()->objectForKey(arguments[1].c_str())) << script;
        }
        ASSERT_TRUE(map.entrances()) << content.file;
        KFArray names = map.entrances()->allKeys();
        EXPECT_TRUE(map.entrances()->objectForKey("default")) << content.file;
        for (u32 i = 0; i < names.count(); i++) {
            KFDictionary* place = static_cast<KFDictionary*>(map.entrances()->objectForKey(names.objectAtIndex(i)));
            EXPECT_TRUE(insideAndFree(map, place->floatForKey("x"), place->floatForKey("y")))
                << content.file << " entrance " << text(names.objectAtIndex(i)->description());
        }
        ASSERT_TRUE(map.paths()) << content.file;
        TileMapPath* path = dynamic_cast<TileMapPath*>(map.paths()->objectForKey(content.pathName));
        ASSERT_TRUE(path) << content.file;
        EXPECT_GE(path->nodeCount(), 2u);
        for (u32 n = 0; n < path->nodeCount(); n++)
            EXPECT_TRUE(insideAndFree(map, path->nodeLocation(n).x, path->nodeLocation(n).y))
                << content.file << " node " << n;
    }
}

TEST_F(WorldContentTest, TileSetsCarryTheTerrainPropertiesTheGameReads) {
    std::set<std::string> found;
    bool waterScrolls = false;
    for (const MapContent& content : kMaps) {
        TileMap map{KFString(content.file)};
        KFArray keys = map.tileProperties()->allKeys();
        for (u32 i = 0; i < keys.count(); i++) {
            KFObject* values = map.tileProperties()->objectForKey(keys.objectAtIndex(i));
            if (values->objectType() != KFObjectTypeDictionary)
                continue;
            KFArray names = static_cast<KFDictionary*>(values)->allKeys();
            for (u32 k = 0; k < names.count(); k++)
                found.insert(text(names.objectAtIndex(k)->description()));
        }
        KFRef<KFArray> sets = map.tileSets();
        for (u32 i = 0; i < sets->count(); i++) {
            TileSet* tileSet = static_cast<TileSet*>(sets->objectAtIndex(i));
            waterScrolls = waterScrolls || (tileSet->scrolls() && tileSet->horizontalScrollSpeed() != 0.0f);
        }
    }
    for (const char* name : {"collision", "collisionFlags", "forest", "swamp", "ice", "damage", "animation",
                             "battleBackground"})
        EXPECT_TRUE(found.count(name)) << name;
    EXPECT_TRUE(waterScrolls);
}

// The well and the stall's counter once lay only in a far-background layer: the cells blocked
// and ran their scripts, but showed plain grass and street while the pictures drifted off
// elsewhere. Every cell that blocks must show a blocking tile where it is.
TEST_F(WorldContentTest, EveryBlockingCellShowsABlockingTileInItsPlace) {
    for (const MapContent& content : kMaps) {
        TileMap map{KFString(content.file)};
        ASSERT_GT(map.layerCount(), 0u) << content.file;
        u32 blocking = 0;
        for (u32 y = 0; y < map.height(); y++) {
            for (u32 x = 0; x < map.width(); x++) {
                if (map.collisionFlagsAt(int(x), int(y)) == 0)
                    continue;
                blocking++;
                bool shown = false;
                for (u32 l = 0; l < map.layerCount() && !shown; l++)
                    shown = drawnWithTheCells(map.layerAtIndex(l)) && tileBlocks(map, map.tileAt(int(x), int(y), l));
                EXPECT_TRUE(shown) << content.file << " cell " << x << ", " << y << " blocks but shows open ground";
            }
        }
        EXPECT_GT(blocking, 0u) << content.file;
    }
    // The village's well, named: it blocks, runs its script, and is drawn where it stands.
    TileMap village{KFString("DerwentVillage.ktilemap")};
    EXPECT_NE(village.collisionFlagsAt(22, 10), 0u);
    u32 wells = 0;
    for (u32 l = 0; l < village.layerCount(); l++)
        wells += drawnWithTheCells(village.layerAtIndex(l)) && village.tileAt(22, 10, l) == 12;
    EXPECT_EQ(wells, 1u);
}

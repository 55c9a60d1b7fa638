#pragma once
// Helpers for the map view tests: tile maps over the fixture set "colours128x64.png", whose 32
// tiles of 16 × 16 are each one solid colour (the fixture script gives tile i the colour
// tileColour(i)), so that every drawn pixel names the map cell it came from; and the strip
// "scroll64x16.png" of four such tiles, which scrolls 16 points a second.
#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "game/world/TileMap.h"
#include "support/GLTestContext.h"
#include "support/PropertyListTestSupport.h"

namespace mapviewtest {

inline Rgba tileColour(u32 index) {
    return Rgba{u8(8 * index + 4), u8(255 - 8 * index), u8(64 + (index % 4) * 48), 255};
}

// Gids of the colour set count from 1.
inline Rgba gidColour(u32 gid) {
    return tileColour(gid - 1);
}

struct TestLayer {
    const char* name;
    std::vector<u16> cells;
    bool visible;
    float opacity;
};

inline TestLayer layer(const char* name, std::vector<u16> cells, bool visible = true, float opacity = 1.0f) {
    return TestLayer{name, std::move(cells), visible, opacity};
}

// Every cell its own colour: cell (x, y) holds gid 1 + x + y × width (width × height ≤ 32).
inline std::vector<u16> numberedCells(u32 width, u32 height) {
    std::vector<u16> cells;
    for (u32 i = 0; i < width * height; i++)
        cells.push_back(u16(1 + i));
    return cells;
}

inline KFObject* tileSetEntry(const char* name, long long firstGid, const char* image, int width, int height) {
    using namespace plisttest;
    return dict({{"name", str(name)},
                 {"firstGID", integer(firstGid)},
                 {"tileWidth", integer(16)},
                 {"tileHeight", integer(16)},
                 {"image", dict({{"source", str(image)}, {"width", integer(width)}, {"height", integer(height)}})}});
}

// A tile set of a map: its name, first gid, image and image size. A map's sets follow each
// other without gaps: the first gid of each is where the one before ends.
struct TestTileSet {
    const char* name;
    long long firstGid;
    const char* image;
    int width;
    int height;
};

inline TestTileSet scrollingStrip(long long firstGid) {
    return TestTileSet{"Strip", firstGid, "scroll64x16.png", 64, 16};
}

inline TestTileSet colourSetFrom(long long firstGid) {
    return TestTileSet{"Colours", firstGid, "colours128x64.png", 128, 64};
}

// 100 tiles from gid 1, so that the colours can follow from 101.
inline TestTileSet hundredTiles() {
    return TestTileSet{"Hundred", 1, "hundred160x160.png", 160, 160};
}

// The colour set from gid 1, unless other sets are given.
inline TileMap* colourMap(u32 width, u32 height, const std::vector<TestLayer>& layers, u32 tileSize = 16,
                          const std::vector<TestTileSet>& tileSets = {colourSetFrom(1)}) {
    using namespace plisttest;
    KFArray* layerEntries = static_cast<KFArray*>(arr({}));
    for (const TestLayer& each : layers) {
        std::string bytes;
        for (u16 cell : each.cells) {
            bytes.push_back(char(cell & 0xFF));
            bytes.push_back(char(cell >> 8));
        }
        KFObject* entry = dict({{"name", str(each.name)},
                                {"isVisible", boolean(each.visible)},
                                {"opacity", real(each.opacity)},
                                {"width", integer(width)},
                                {"height", integer(height)},
                                {"data", plisttest::bytes(bytes)}});
        layerEntries->addObject(entry);
        entry->release();
    }
    KFArray* sets = static_cast<KFArray*>(arr({}));
    for (const TestTileSet& each : tileSets) {
        KFObject* entry = tileSetEntry(each.name, each.firstGid, each.image, each.width, each.height);
        sets->addObject(entry);
        entry->release();
    }
    KFDictionary* state = static_cast<KFDictionary*>(dict({{"tileMap", dict({{"mapWidth", integer(width)},
                                                                               {"mapHeight", integer(height)},
                                                                               {"tileWidth", integer(tileSize)},
                                                                               {"tileHeight", integer(tileSize)},
                                                                               {"tileSets", sets},
                                                                               {"tileLayers", layerEntries}})}}));
    TileMap* map = new TileMap();
    map->restoreState(state);
    state->release();
    return map;
}

} // namespace mapviewtest

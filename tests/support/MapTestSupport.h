#pragma once
// Helpers for the map, route-search and movable-object tests (and the route-search
// benchmark): maps written as ".ktilemap" files from a picture of their collision flags,
// search paths added for the length of a test (the script state's globals: ScriptStateTestSupport.h).
// Header only and free of the test framework, so the benchmark can use it too.
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "game/world/Map.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapPath.h"

namespace maptest {

// Flag pictures: one character a tile, rows top to bottom: "." open, "#" solid (15),
// "X" blocks every move (16), a hexadecimal digit those wall flags.
inline u32 flagsOfCharacter(char c) {
    if (c == '#')
        return 15;
    if (c == 'X')
        return 16;
    if (c >= '0' && c <= '9')
        return u32(c - '0');
    if (c >= 'a' && c <= 'f')
        return u32(c - 'a' + 10);
    return 0;
}

// Tile id of a cell with the given flags: every id from 1 to 32 stands for the flags one
// below it (see useFlagTiles).
inline u8 gidForFlags(u32 flags) {
    return u8(flags + 1);
}

// The ".ktilemap" description of a map of one layer, "Ground", with the given ids.
inline KFDictionary* mapDescription(u32 width, u32 height, u32 tileSize, const std::vector<u8>& gids,
                                    KFDictionary* properties) {
    KFDictionary* layer = new KFDictionary();
    layer->setStringForKey("Ground", KFString("name"));
    layer->setIntForKey(int(width), KFString("width"));
    layer->setIntForKey(int(height), KFString("height"));
    KFData* data = new KFData(gids.data(), u32(gids.size()));
    layer->setObjectForKey(data, KFString("data"));
    data->release();
    KFArray* layers = new KFArray();
    layers->addObject(layer);
    layer->release();

    KFDictionary* tileMap = new KFDictionary();
    tileMap->setIntForKey(int(width), KFString("mapWidth"));
    tileMap->setIntForKey(int(height), KFString("mapHeight"));
    tileMap->setIntForKey(int(tileSize), KFString("tileWidth"));
    tileMap->setIntForKey(int(tileSize), KFString("tileHeight"));
    tileMap->setObjectForKey(layers, KFString("tileLayers"));
    layers->release();

    KFDictionary* description = new KFDictionary();
    description->setObjectForKey(tileMap, KFString("tileMap"));
    tileMap->release();
    KFDictionary* map = properties ? properties : new KFDictionary();
    description->setObjectForKey(map, KFString("map"));
    if (!properties)
        map->release();
    return description;
}

// Writes the map file (binary property list); false when it could not be written.
inline bool writeMap(const std::string& path, u32 width, u32 height, u32 tileSize, const std::vector<u8>& gids,
                     KFDictionary* properties = nullptr) {
    KFDictionary* description = mapDescription(width, height, tileSize, gids, properties);
    bool written = description->writeToFile(KFString(path.c_str()), 2);
    description->release();
    return written;
}

inline std::vector<u8> gidsOfPicture(const std::vector<std::string>& rows) {
    std::vector<u8> gids;
    for (const std::string& row : rows) {
        for (char c : row)
            gids.push_back(gidForFlags(flagsOfCharacter(c)));
    }
    return gids;
}

// Ids 1 to 32 get the collision flags 0 to 31.
inline void useFlagTiles(Map* map) {
    KFDictionary properties;
    for (u32 flags = 0; flags < 32; flags++) {
        KFDictionary* tile = new KFDictionary();
        tile->setIntForKey(int(flags), KFString("collisionFlags"));
        properties.setObjectForKey(tile, KFString::stringWithFormat("tile-%u", u32(gidForFlags(flags))));
        tile->release();
    }
    map->tileMap()->addTileProperties(properties);
}

// A map of 16-pixel tiles read from a file written in `folder` from a flag picture.
inline Map* mapOfPicture(const std::string& folder, const std::vector<std::string>& rows,
                         const char* name = "Grid.ktilemap") {
    std::string path = folder + "/" + name;
    u32 height = u32(rows.size());
    u32 width = height ? u32(rows[0].size()) : 0;
    if (!writeMap(path, width, height, 16, gidsOfPicture(rows)))
        return nullptr;
    Map* map = new Map(KFString(path.c_str()));
    useFlagTiles(map);
    return map;
}

// Changes one tile's flags in a loaded map.
inline void setFlags(Map* map, int x, int y, u32 flags) {
    map->tileMap()->layerAtIndex(0)->setTileAt(gidForFlags(flags), x, y);
}

// Adds a folder to the resource search paths and puts the earlier list back at the end.
class ScopedSearchPath {
public:
    // The folder is searched last, or with `first` before every other.
    explicit ScopedSearchPath(const std::string& folder, bool first = false)
        : mSaved(KFEnvironment::sharedEnvironment()->searchPaths()) {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        // The paths as text: the saved list may share the environment's storage.
        std::vector<std::string> others;
        for (u32 i = 0; first && i < mSaved.count(); i++)
            others.push_back(mSaved.objectAtIndex(i)->description().cString());
        if (first)
            environment->removeAllSearchPaths();
        environment->addSearchPath(KFString(folder.c_str()));
        for (const std::string& other : others)
            environment->addSearchPath(KFString(other.c_str()));
    }
    ScopedSearchPath(const ScopedSearchPath&) = delete;
    ScopedSearchPath& operator=(const ScopedSearchPath&) = delete;
    ~ScopedSearchPath() {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        for (u32 i = 0; i < mSaved.count(); i++)
            environment->addSearchPath(mSaved.objectAtIndex(i)->description());
    }

private:
    KFArray mSaved;
};

inline std::string text(const KFString& string) {
    return string.cString() ? std::string(string.cString(), string.byteLength()) : std::string();
}

} // namespace maptest

// Feeds arbitrary bytes to the TMX map reader as the text of a map file beside the world
// fixtures, then asks the map every question its users do: cells of every layer, tile
// records of every id, collision flags, and its ".ktilemap" form.
#include <tinyxml.h>

#include <cstdlib>

#include "WorldFuzzSupport.h"
#include "foundation/KFXMLPropertyList.h"
#include "game/world/TileMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    prepareWorldFuzzing();
    KFData input(bytes, u32(size));
    TiXmlDocument document;
    if (parseXMLDocument(&input, &document)) {
        TileMap* map = new TileMap();
        map->readTMX(&document, KFString(worldFuzzFixtures()).stringByAppendingPathComponent("fuzz.tmx"));
        if (map->width() * u64(map->height()) > TileMap::kMaximumCells)
            abort();
        // A corner of the map is enough to walk every lookup path.
        for (u32 y = 0; y < map->height() && y < 32; y++) {
            for (u32 x = 0; x < map->width() && x < 32; x++) {
                for (u32 l = 0; l < map->layerCount(); l++)
                    map->tileForGid(map->tileAt(int(x), int(y), l));
                map->collisionFlagsAt(int(x), int(y));
            }
        }
        map->tileForGid(map->gidCount());
        map->stateDictionary();
        map->release();
    }
    forgetWorldFuzzTextures();
    return 0;
}

// Feeds arbitrary bytes to the ".ktilemap" reader (any property-list form), then writes the
// map it made and reads that again: wrong types, sizes and counts must give an empty or
// partial map, never a crash or a huge allocation.
#include <cstdlib>

#include "WorldFuzzSupport.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFPropertyList.h"
#include "game/world/TileMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    prepareWorldFuzzing();
    KFData input(bytes, u32(size));
    KFDictionary* state = dictionaryWithPropertyListData(&input);
    if (state) {
        TileMap* map = new TileMap();
        map->restoreState(state);
        state->release();
        if (map->width() * u64(map->height()) > TileMap::kMaximumCells)
            abort();
        for (u32 l = 0; l < map->layerCount(); l++)
            map->tileForGid(map->tileAt(0, 0, l));
        KFDictionary written = map->stateDictionary();
        TileMap* again = new TileMap();
        again->restoreState(&written);
        again->release();
        map->release();
    }
    forgetWorldFuzzTextures();
    return 0;
}

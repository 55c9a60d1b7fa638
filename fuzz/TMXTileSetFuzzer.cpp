// Feeds arbitrary bytes to the tile-set reader as an external ".tsx" file: its first
// "tileset" element is read as a map would read it, then the set is moved to another first
// id and written back. Every record must lie inside the set's range.
#include <tinyxml.h>

#include <cstdlib>

#include "WorldFuzzSupport.h"
#include "foundation/KFArray.h"
#include "foundation/KFXMLPropertyList.h"
#include "game/world/TileSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    prepareWorldFuzzing();
    KFData input(bytes, u32(size));
    TiXmlDocument document;
    if (parseXMLDocument(&input, &document)) {
        TiXmlElement* element = document.FirstChildElement("tileset");
        if (element) {
            TileSet* tileSet = new TileSet();
            tileSet->readTMX(element);
            u32 records = tileSet->tiles() ? tileSet->tiles()->count() : 0;
            if (records > tileSet->gidCount() || tileSet->firstGid() < 1)
                abort();
            tileSet->setFirstGid(u16(tileSet->lastGid() / 2 + 1));
            tileSet->stateDictionary();
            TiXmlElement map("map");
            tileSet->writeTMX(&map);
            tileSet->release();
        }
    }
    forgetWorldFuzzTextures();
    return 0;
}

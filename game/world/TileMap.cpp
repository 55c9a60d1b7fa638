/*
 * Keeps a map's tile sets and layers together and answers which tile and which collision flags lie
 * at a cell. A map is read from a TMX document or a property list; both ways go through addTileSet
 * and addLayer, but only the property list reader then calls updateTileSets, which puts the id
 * ranges end to end and renumbers the cells. Two lookups are built on first use, a flat copy of
 * the cells and a table from id to Tile, and must be dropped when their sources change. Calls with
 * quiet set leave that to the caller.
 */
#include "game/world/TileMap.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>

#include "foundation/KFData.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "game/world/Tile.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMapPath.h"
#include "game/world/TileSet.h"

namespace {

// A tile size in pixels from a file: 0 for one that is not positive or not a 32-bit int.
u32 pixelSize(s64 value) {
    return value > 0 && value <= 0x7fffffff ? u32(value) : 0;
}

} // namespace

// mGidCount is one more than the highest id in use, so it is 1 while there are no tile sets, id 0
// being the empty cell. A collision layer index of -1 means that no layer has that role.
TileMap::TileMap()
    : mTileCache(nullptr), mWidth(0), mHeight(0), mTileWidth(0), mTileHeight(0), mGidCount(1),
      mCollisionLayerIndex(-1), mAssets(nullptr), mPaths(nullptr), mExits(nullptr), mEntrances(nullptr),
      mTileRecordsStale(false) {}

TileMap::TileMap(const KFString& path) : TileMap() {
    KFString resolved = path;
    if (!path.hasPrefix("/"))
        resolved = KFEnvironment::sharedEnvironment()->pathForResource(path);
    // A path that resolves to nothing leaves an empty map; the constructor has no other way to
    // tell of failure.
    if (resolved.isNull() || resolved.length() == 0)
        return;
    // The extension alone picks the reader. A TMX file that cannot be read is not tried again as a
    // property list.
    if (path.pathExtension().isEqualToCString("tmx")) {
        TiXmlDocument document;
        if (TileSet::readXMLDocument(resolved, &document))
            readTMX(&document, resolved);
        return;
    }
    auto state = KFRef<KFDictionary>::adopt(dictionaryWithPropertyListFile(resolved, false));
    if (state)
        restoreState(state);
}

TileLayer* TileMap::layerAtIndex(u32 index) const {
    return static_cast<TileLayer*>(mLayers.objectAtIndex(index));
}

u32 TileMap::layerIndexNamed(const KFString& name) const {
    KFObject* index = mLayerIndex.objectForKey(name.lowercaseString());
    // An unknown name gives 0, the same answer as the first layer, so a caller cannot tell the two
    // apart.
    return index ? index->unsignedIntValue() : 0;
}

void TileMap::addLayer(TileLayer* layer, bool quiet) {
    if (!layer)
        return;
    layer->setDelegate(this);
    mLayers.addObject(layer);
    u32 index = mLayers.count() - 1;
    // Names are matched in lower case. With two layers of the same name the later one takes the
    // entry, and likewise the last collision layer added becomes the one used.
    mLayerIndex.setObjectForKey(KFRef<KFNumber>::adopt(new KFNumber(index)), layer->name().lowercaseString());
    if (layer->isCollisionLayer())
        mCollisionLayerIndex = s32(index);
    if (!quiet)
        invalidateTileCache();
}

void TileMap::addTileSet(TileSet* tileSet, u32 index, bool quiet) {
    if (!tileSet)
        return;
    // An index past the end appends.
    mTileSets.insertObjectAtIndex(tileSet, index < mTileSets.count() ? index : mTileSets.count());
    // Widened before adding, so that a last id of 65535 gives 65536 and not 0. The count only
    // grows here; updateTileSets sets it exactly.
    u32 end = u32(tileSet->lastGid()) + 1;
    mGidCount = end > mGidCount ? end : mGidCount;
    // The properties are not merged yet and the new records have no flags from the map, so the
    // mark makes the next addTileProperties go over all entries.
    if (quiet) {
        mTileRecordsStale = true;
        return;
    }
    // The order matters: the set's properties are merged first, and the flags are then taken from
    // the merged entries, which may also hold entries for these ids from sets added earlier.
    addTileProperties(tileSet->tileProperties());
    cacheCollisionFlagsOfSet(tileSet);
    invalidateTileForGidTable();
}

void TileMap::removeAllTileSets(bool quiet) {
    mTileSets.removeAllObjects();
    mTileProperties.removeAllObjects();
    mGidCount = 1;
    mTileRecordsStale = true;
    if (!quiet)
        invalidateTileForGidTable();
}

void TileMap::addTileProperties(const KFDictionary& properties) {
    // A copy goes in, so merging never changes a dictionary a tile set still holds.
    mTileProperties.addEntriesFromDictionary(KFRef<KFDictionary>::adopt(properties.deepCopy()), true);
    // Only the merged entries changed, unless records were made since the last whole pass: a
    // whole pass for every set of a map read set by set would take time cubic in the sets.
    if (mTileRecordsStale) {
        // In a run of calls only the first does the whole pass. With three sets just read, the
        // first call goes over all merged entries so far, and the second and third go over their
        // own keys only.
        mTileRecordsStale = false;
        cacheCollisionFlags(mTileProperties.allKeys());
    } else {
        cacheCollisionFlags(properties.allKeys());
    }
}

// Each "tile-<gid>" entry's flags go to the record of its gid in the first set holding it.
void TileMap::cacheCollisionFlags(const KFArray& keys) {
    for (u32 i = 0; i < keys.count(); i++) {
        KFString key = keys.objectAtIndex(i)->description();
        // Looked up in the merged dictionary, not in the set the key came from, so the record gets
        // the result of the merge.
        KFObject* values = mTileProperties.objectForKey(keys.objectAtIndex(i));
        if (!key.hasPrefix("tile-") || !values || values->objectType() != KFObjectTypeDictionary)
            continue;
        // The id is what follows the five characters of the prefix: tile-12 gives 12. Ids of 0 or
        // less have no record.
        s64 gid = key.substringFromIndex(5).intValue();
        TileSet* tileSet = gid > 0 ? tileSetForGid(u32(gid)) : nullptr;
        Tile* tile = tileSet ? tileSet->tileForGid(u32(gid)) : nullptr;
        if (tile)
            tile->setCollisionFlags(collisionFlagsForProperties(values));
    }
}

// A set just added: its records are new, and entries merged before it may name them.
void TileMap::cacheCollisionFlagsOfSet(TileSet* tileSet) {
    u32 records = tileSet->tiles() ? tileSet->tiles()->count() : 0;
    // The counter is 32 bits wide so that a set reaching id 65535 still ends the loop; a 16-bit
    // one would wrap to 0.
    for (u32 gid = tileSet->firstGid(); gid < u32(tileSet->firstGid()) + records; gid++) {
        char key[24];
        // The longest key is the prefix, ten digits and the closing zero, 16 bytes in all.
        snprintf(key, sizeof(key), "tile-%u", gid);
        KFObject* values = mTileProperties.objectForKey(key);
        // Where the ranges of sets overlap, an id belongs to the first set that holds it. This is
        // the rule of cacheCollisionFlags too, so both passes write to the same record.
        if (!values || values->objectType() != KFObjectTypeDictionary || tileSetForGid(gid) != tileSet)
            continue;
        if (Tile* tile = tileSet->tileForGid(gid))
            tile->setCollisionFlags(collisionFlagsForProperties(values));
    }
}

void TileMap::updateTileSets() {
    // Every moved set renumbers every cell; the renumberings are gathered and each id the
    // layers hold is taken through all of them once, so that many moved sets over large
    // layers cost no more than their ids.
    std::vector<Renumbering> renumberings;
    // shift is how far the ids after the sets handled so far have moved in total, and previousLast
    // is the last id given out. Starting at 0, it makes the first set begin at id 1.
    u16 shift = 0;
    u16 previousLast = 0;
    for (u32 i = 0; i < mTileSets.count(); i++) {
        TileSet* tileSet = static_cast<TileSet*>(mTileSets.objectAtIndex(i));
        KFSize size = tileSet->imageSize();
        s32 tileWidth = tileSet->tileWidth();
        s32 tileHeight = tileSet->tileHeight();
        // Only whole tiles count: a picture 100 pixels wide with tiles of 32 has 3 columns. A tile
        // size below 1 gives none and avoids a division by zero.
        s32 columns = tileWidth >= 1 ? s32(size.width) / tileWidth : 0;
        s32 rows = tileHeight >= 1 ? s32(size.height) / tileHeight : 0;
        // A set is left alone only if nothing before it moved, its grid still fits its picture and
        // it starts right after the set before it.
        bool unchanged = shift == 0 && tileSet->columns() == columns && tileSet->rows() == rows &&
                         u32(tileSet->firstGid()) == u32(previousLast) + 1;
        if (!unchanged) {
            mTileRecordsStale = true;
            // The old range must be read before setFirstGid and the new one after it, as the set
            // holds only one range at a time.
            u16 oldFirst = tileSet->firstGid();
            u16 oldLast = tileSet->lastGid();
            u16 oldColumns = u16(tileSet->columns());
            // At the highest id the set stays on that id, as adding 1 would pass the limit.
            tileSet->setFirstGid(previousLast < TileSet::kMaximumGid ? u16(previousLast + 1) : previousLast);
            u16 newFirst = tileSet->firstGid();
            u16 newLast = tileSet->lastGid();
            u16 newColumns = u16(tileSet->columns());
            // The old range is given as the cells see it after the earlier renumberings. If the
            // first set grows from 1 to 4 into 1 to 6, the second set's cells 5 to 8 have become 7
            // to 10, so its old range is entered with 2 added.
            renumberings.push_back(
                {newFirst, newLast, newColumns, u16(oldFirst + shift), u16(oldLast + shift), oldColumns});
            // Measured against the unshifted old end, so it is the whole movement so far and
            // replaces the earlier value instead of adding to it.
            shift = u16(newLast - oldLast);
        }
        previousLast = tileSet->lastGid();
    }
    mGidCount = u32(previousLast) + 1;
    renumberCells(renumberings);
}

// The layers' cells taken through the renumberings in order, as each layer's remapTiles
// with each would, through a table of the ids that occur.
void TileMap::renumberCells(const std::vector<Renumbering>& renumberings) {
    if (renumberings.empty() || mLayers.count() == 0)
        return;
    // All layers are marked before any is changed, since the table has to be made from the old
    // ids.
    std::vector<bool> present(size_t(TileSet::kMaximumGid) + 1, false);
    for (u32 l = 0; l < mLayers.count(); l++)
        layerAtIndex(l)->markTiles(&present);
    std::vector<u16> table(present.size(), 0);
    for (size_t v = 0; v < present.size(); v++) {
        u16 gid = u16(v);
        // Ids that no cell holds skip the chain and stay 0 in the table, where they are never
        // looked up. The order of the chain must be kept, because each old range is stated in
        // terms of the results before it.
        for (size_t r = 0; present[v] && r < renumberings.size(); r++) {
            const Renumbering& n = renumberings[r];
            gid = TileLayer::remappedGid(gid, n.newFirst, n.newLast, n.newColumns, n.oldFirst, n.oldLast,
                                         n.oldColumns);
        }
        table[v] = gid;
    }
    for (u32 l = 0; l < mLayers.count(); l++)
        layerAtIndex(l)->replaceTiles(table);
}

u16 TileMap::tileAt(int x, int y, u32 layerIndex) {
    if (x < 0 || y < 0 || u32(x) >= mWidth || u32(y) >= mHeight || layerIndex >= mLayers.count())
        return 0;
    if (!mTileCache)
        buildTileCache();
    // There is still no copy if it would pass the limit or could not be allocated. The layer is
    // then asked directly and gives 0 outside its own size, as the copy would.
    if (!mTileCache)
        return layerAtIndex(layerIndex)->tileAt(x, y);
    // The copy runs by layer, then row, then column. In a map 10 wide and 5 high, layer 1 at x 3,
    // y 2 is at (1 * 5 + 2) * 10 + 3 = 73. The 64-bit start keeps the product from overflowing.
    return mTileCache[(u64(layerIndex) * mHeight + u32(y)) * mWidth + u32(x)];
}

// Copies every layer's cells over the map's size, 0 where a smaller layer has none. A map
// whose layers together pass the cache limit keeps no copy.
void TileMap::buildTileCache() {
    // Widened first so that the test against the limit sees the true product.
    u64 count = u64(mLayers.count()) * mWidth * mHeight;
    if (count == 0 || count > kMaximumCacheCells)
        return;
    mTileCache = static_cast<u16*>(malloc(size_t(count) * sizeof(u16)));
    if (!mTileCache)
        return;
    // The nesting of these loops must match the index worked out in tileAt.
    u16* cell = mTileCache;
    for (u32 l = 0; l < mLayers.count(); l++) {
        TileLayer* layer = layerAtIndex(l);
        for (u32 y = 0; y < mHeight; y++) {
            for (u32 x = 0; x < mWidth; x++)
                *cell++ = layer->tileAt(int(x), int(y));
        }
    }
}

TileSet* TileMap::tileSetForGid(u32 gid) const {
    // Searches in list order and takes the first match. tileForGid keeps the results in its table
    // to spare this search on every call.
    for (u32 i = 0; i < mTileSets.count(); i++) {
        TileSet* tileSet = static_cast<TileSet*>(mTileSets.objectAtIndex(i));
        if (tileSet->containsGid(gid))
            return tileSet;
    }
    return nullptr;
}

Tile* TileMap::tileForGid(u32 gid) {
    if (gid > mGidCount)
        return nullptr;
    if (mTileForGidTable.empty()) {
        // One slot more than mGidCount, because the test above lets mGidCount itself through: with
        // a highest id of 8 the count is 9 and the table has 10 entries, the last normally null.
        // The table holds plain pointers, so it must not outlive the sets it was built from.
        mTileForGidTable.resize(size_t(mGidCount) + 1, nullptr);
        for (u32 g = 0; g <= mGidCount; g++) {
            TileSet* tileSet = tileSetForGid(g);
            mTileForGidTable[g] = tileSet ? tileSet->tileForGid(g) : nullptr;
        }
    }
    return mTileForGidTable[gid];
}

u32 TileMap::collisionFlagsForProperties(const KFObject* properties) {
    if (!properties || properties->objectType() != KFObjectTypeDictionary)
        return 0;
    const KFDictionary* values = static_cast<const KFDictionary*>(properties);
    // An entry with collisionFlags is settled by it, even when the value is 0 and collision is
    // true. A true collision alone sets the four lowest bits, 15.
    if (KFObject* flags = values->objectForKey("collisionFlags"))
        return u32(flags->intValue());
    if (KFObject* solid = values->objectForKey("collision"))
        return solid->boolValue() ? 15 : 0;
    return 0;
}

// Movement asks this for every step of every actor: the key is formed on the stack.
u32 TileMap::collisionFlagsForGid(u32 gid) const {
    char key[24];
    snprintf(key, sizeof(key), "tile-%u", gid);
    return collisionFlagsForProperties(mTileProperties.objectForKey(key));
}

u32 TileMap::collisionFlagsAt(int x, int y) {
    // A collision layer decides alone, even where it gives 0. Without one, the layers are asked
    // from index 0 up and the first flags that are not 0 count; flags of several layers are not
    // combined.
    if (mCollisionLayerIndex >= 0)
        return collisionFlagsForGid(tileAt(x, y, u32(mCollisionLayerIndex)));
    for (u32 l = 0; l < mLayers.count(); l++) {
        u32 flags = collisionFlagsForGid(tileAt(x, y, l));
        if (flags != 0)
            return flags;
    }
    return 0;
}

bool TileMap::setSize(s64 width, s64 height) {
    // As in TileLayer::setSize, the sides are checked first so that the product cannot overflow. A
    // refused size leaves 0 by 0, for which tileAt answers 0 before it looks at any copy of the
    // cells.
    if (width < 0 || height < 0 || width > s64(kMaximumCells) || height > s64(kMaximumCells) ||
        width * height > s64(kMaximumCells)) {
        mWidth = 0;
        mHeight = 0;
        return false;
    }
    mWidth = u32(width);
    mHeight = u32(height);
    // The copy is laid out by the map's width and height, so it is useless once they change.
    invalidateTileCache();
    return true;
}

void TileMap::readTMX(TiXmlDocument* document, const KFString& mapPath) {
    TiXmlElement* map = document ? document->FirstChildElement("map") : nullptr;
    if (!map)
        return;
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    map->QueryIntAttribute("width", &width);
    map->QueryIntAttribute("height", &height);
    map->QueryIntAttribute("tilewidth", &tileWidth);
    map->QueryIntAttribute("tileheight", &tileHeight);
    // A refused size stops the reading before any set or layer is added.
    if (!setSize(width, height))
        return;
    mTileWidth = pixelSize(tileWidth);
    mTileHeight = pixelSize(tileHeight);
    for (TiXmlElement* element = map->FirstChildElement("tileset"); element;
         element = element->NextSiblingElement("tileset")) {
        // Not quiet, so each set's properties and flags are in place at once. updateTileSets is
        // not called on this way in, and the cells keep the ids they were read with.
        addTileSet(KFRef<TileSet>::adopt(new TileSet(element, mapPath)), mTileSets.count(), false);
    }
    u64 cells = 0;
    for (TiXmlElement* element = map->FirstChildElement("layer"); element;
         element = element->NextSiblingElement("layer")) {
        if (!addLayerRead(KFRef<TileLayer>::adopt(new TileLayer(element)), false, &cells))
            return;
    }
}

// A layer read from a file joins the map only while all the layers read stay within the
// limit; the caller stops reading at the first that does not.
bool TileMap::addLayerRead(TileLayer* layer, bool quiet, u64* cells) {
    *cells += u64(layer->width()) * u64(layer->height());
    // The total is tested after the layer is counted in. Layers added before the refused one stay
    // in the map.
    if (*cells > kMaximumLayerCells)
        return false;
    addLayer(layer, quiet);
    return true;
}

void TileMap::invalidateTileCache() {
    free(mTileCache);
    mTileCache = nullptr;
}

void TileMap::invalidateTileForGidTable() {
    // Emptiness is the sign by which tileForGid knows that it has to build the table again.
    mTileForGidTable.clear();
    mTileForGidTable.shrink_to_fit();
}

void TileMap::setCollisionTile(u16 gid, int x, int y) {
    // Without a collision layer the first layer is used.
    TileLayer* layer = layerAtIndex(mCollisionLayerIndex >= 0 ? u32(mCollisionLayerIndex) : 0);
    // setTileAt tells this map through tileChanged, which drops the copy of the cells, so nothing
    // more is needed here.
    if (layer)
        layer->setTileAt(gid, x, y);
}

u16 TileMap::collisionTileAt(int x, int y) {
    TileLayer* layer = layerAtIndex(mCollisionLayerIndex >= 0 ? u32(mCollisionLayerIndex) : 0);
    // Asks the layer itself, so reading a collision tile does not build the copy of the cells.
    return layer ? layer->tileAt(x, y) : 0;
}

bool TileMap::writeTMX(const KFString& path) {
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement map("map");
    map.SetAttribute("version", "1.0");
    map.SetAttribute("orientation", "orthogonal");
    map.SetAttribute("width", int(mWidth));
    map.SetAttribute("height", int(mHeight));
    map.SetAttribute("tilewidth", int(mTileWidth));
    map.SetAttribute("tileheight", int(mTileHeight));
    for (u32 i = 0; i < mTileSets.count(); i++)
        static_cast<TileSet*>(mTileSets.objectAtIndex(i))->writeTMX(&map);
    for (u32 i = 0; i < mLayers.count(); i++)
        layerAtIndex(i)->writeTMX(&map);
    // Added last because TinyXML stores a copy: sets or layers put into the element after this
    // would not reach the document.
    document.InsertEndChild(map);
    TiXmlPrinter printer;
    printer.SetIndent(" ");
    document.Accept(&printer);
    auto text = KFRef<KFData>::adopt(new KFData(printer.CStr(), u32(printer.Size())));
    return text->writeToFile(path);
}

void TileMap::tileChanged(TileLayer*, int, int) {
    // One changed cell drops the whole copy, and the next tileAt makes it anew. Several edits in a
    // row therefore cost one rebuild, while edits and reads in turn cost one each.
    invalidateTileCache();
}

void TileMap::clearStoredObjects() {
    mAssets.reset();
    mPaths.reset();
    mExits.reset();
    mEntrances.reset();
}

void TileMap::readMapEntry(KFDictionary* map) {
    mProperties.removeAllObjects();
    // The entry is kept whole, and stateDictionary writes it back from here, including keys this
    // class does not interpret.
    mProperties.addEntriesFromDictionary(map, false);
    // Cleared first so that whatever the new entry lacks does not stay from the map read before;
    // without paths, mPaths remains null.
    clearStoredObjects();
    mExits = dictionaryValueForKey(map, "exits");
    mEntrances = dictionaryValueForKey(map, "entrances");
    mAssets = map->objectForKey("assets");
    KFDictionary* paths = dictionaryValueForKey(map, "paths");
    if (!paths)
        return;
    mPaths = KFRef<KFDictionary>::adopt(new KFDictionary(paths->count() + 1));
    KFArray names = paths->allKeys();
    for (u32 i = 0; i < names.count(); i++) {
        KFObject* description = paths->objectForKey(names.objectAtIndex(i));
        // An entry that is not a dictionary is passed over, and the other paths are still read.
        if (!description || description->objectType() != KFObjectTypeDictionary)
            continue;
        mPaths->setObjectForKey(
            KFRef<TileMapPath>::adopt(new TileMapPath(static_cast<KFDictionary*>(description))),
            names.objectAtIndex(i));
    }
}

void TileMap::readTileMapEntry(KFDictionary* tileMap) {
    KFObject* width = valueOfTypeForKey(tileMap, "mapWidth", KFObjectTypeNumber);
    KFObject* height = valueOfTypeForKey(tileMap, "mapHeight", KFObjectTypeNumber);
    // A missing side keeps its present value. A refused size returns here, before the sets and
    // layers already held are touched.
    if (!setSize(width ? width->longLongValue() : s64(mWidth), height ? height->longLongValue() : s64(mHeight)))
        return;
    if (KFObject* tileWidth = valueOfTypeForKey(tileMap, "tileWidth", KFObjectTypeNumber))
        mTileWidth = pixelSize(tileWidth->longLongValue());
    if (KFObject* tileHeight = valueOfTypeForKey(tileMap, "tileHeight", KFObjectTypeNumber))
        mTileHeight = pixelSize(tileHeight->longLongValue());
    KFArray* sets = static_cast<KFArray*>(valueOfTypeForKey(tileMap, "tileSets", KFObjectTypeArray));
    if (sets) {
        removeAllTileSets(true);
        for (u32 i = 0; i < sets->count(); i++) {
            KFObject* entry = sets->objectAtIndex(i);
            if (entry->objectType() != KFObjectTypeDictionary)
                continue;
            // Quiet, because the id ranges are not final yet; properties and flags follow after
            // updateTileSets.
            addTileSet(KFRef<TileSet>::adopt(new TileSet(*static_cast<KFDictionary*>(entry), KFString(""))),
                       mTileSets.count(), true);
        }
    }
    KFArray* layers = static_cast<KFArray*>(valueOfTypeForKey(tileMap, "tileLayers", KFObjectTypeArray));
    if (layers) {
        // A layer held elsewhere can outlive its place in this map, and must then no longer report
        // to it.
        for (u32 i = 0; i < mLayers.count(); i++)
            layerAtIndex(i)->setDelegate(nullptr);
        mLayers.removeAllObjects();
        mLayerIndex.removeAllObjects();
        // The name index and the collision index refer to positions in the old list, so they are
        // reset together with it.
        mCollisionLayerIndex = -1;
        u64 cells = 0;
        for (u32 i = 0; i < layers->count(); i++) {
            KFObject* entry = layers->objectAtIndex(i);
            if (entry->objectType() != KFObjectTypeDictionary)
                continue;
            // Stops at the first layer that passes the limit, as readTMX does.
            if (!addLayerRead(KFRef<TileLayer>::adopt(new TileLayer(*static_cast<KFDictionary*>(entry))),
                              true, &cells))
                break;
        }
    }
    // Needs both the sets and the layers in place, since it renumbers the cells of the layers to
    // follow the sets.
    updateTileSets();
    // Merged only now, so that flags are matched to sets by their final id ranges.
    for (u32 i = 0; i < mTileSets.count(); i++)
        addTileProperties(static_cast<TileSet*>(mTileSets.objectAtIndex(i))->tileProperties());
    // Quiet adding and renumbering do not drop the lookups, so it is done here once everything is
    // in place.
    if (layers)
        invalidateTileCache();
    if (sets)
        invalidateTileForGidTable();
}

void TileMap::restoreState(KFDictionary* state) {
    if (!state)
        return;
    // Each entry is read on its own: a state holding only one of them leaves what the other
    // describes as it was.
    if (KFDictionary* map = dictionaryValueForKey(state, "map"))
        readMapEntry(map);
    if (KFDictionary* tileMap = dictionaryValueForKey(state, "tileMap"))
        readTileMapEntry(tileMap);
}

KFDictionary TileMap::stateDictionary() const {
    KFDictionary state = KFObject::stateDictionary();
    // Written from the entry as it was read, not rebuilt from the paths, exits and entrances made
    // out of it.
    state.setObjectForKey(KFRef<KFObject>::adopt(mProperties.copy()), KFString("map"));

    auto tileMap = KFRef<KFDictionary>::adopt(new KFDictionary(8));
    tileMap->setIntForKey(int(mWidth), KFString("mapWidth"));
    tileMap->setIntForKey(int(mHeight), KFString("mapHeight"));
    tileMap->setIntForKey(int(mTileWidth), KFString("tileWidth"));
    tileMap->setIntForKey(int(mTileHeight), KFString("tileHeight"));
    auto sets = KFRef<KFArray>::adopt(new KFArray(mTileSets.count()));
    for (u32 i = 0; i < mTileSets.count(); i++)
        sets->addObject(KFRef<KFObject>::adopt(mTileSets.objectAtIndex(i)->stateDictionary().copy()));
    tileMap->setObjectForKey(sets, KFString("tileSets"));
    auto layers = KFRef<KFArray>::adopt(new KFArray(mLayers.count()));
    for (u32 i = 0; i < mLayers.count(); i++)
        layers->addObject(KFRef<KFObject>::adopt(mLayers.objectAtIndex(i)->stateDictionary().copy()));
    tileMap->setObjectForKey(layers, KFString("tileLayers"));
    state.setObjectForKey(tileMap, KFString("tileMap"));
    return state;
}

KFString TileMap::className() const {
    return "TileMap";
}

TileMap::~TileMap() {
    invalidateTileCache();
    // Layers may be retained by others and live on, so they must not keep a pointer to this map.
    for (u32 i = 0; i < mLayers.count(); i++)
        layerAtIndex(i)->setDelegate(nullptr);
    clearStoredObjects();
}

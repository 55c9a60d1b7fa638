#pragma once
// TileMap: the tile data of one map: its size in tiles, the tile size in pixels, the tile
// sets that give every tile id a picture and properties, the layers bottom to top, the
// merged tile properties with the collision rule drawn from them, and the map's stored
// objects (properties, exits, entrances, assets, named paths). It reads and writes both
// its property-list form (".ktilemap") and TMX. Maps wrap one; map views draw its layers.
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "game/world/TileLayerDelegate.h"

class Tile;
class TileLayer;
class TileSet;
class TiXmlDocument;

class TileMap : public KFObject, public TileLayerDelegate {
public:
    // An empty map: 0 × 0, no layers, no tile sets.
    TileMap();
    // A path ending in "tmx" is read as TMX, any other as a ".ktilemap"; a relative path is
    // a resource name. A file that is missing or unreadable leaves the map empty.
    explicit TileMap(const KFString& path);
    TileMap(const TileMap&) = delete;
    TileMap& operator=(const TileMap&) = delete;

    // Sizes come from files: a map of more cells than this, or of a negative size, stays
    // empty instead of sizing anything from the file.
    static const u32 kMaximumCells = 1024 * 1024;
    // The lookup cache copies every layer; beyond this many cells lookups read the layers.
    static const u32 kMaximumCacheCells = 16 * 1024 * 1024;
    // A file's layers together hold at most this many cells: the layers past it are not
    // read, so that a small file of many large layers cannot claim gigabytes.
    static const u32 kMaximumLayerCells = 16 * 1024 * 1024;

    u32 width() const { return mWidth; }
    u32 height() const { return mHeight; }
    u32 tileWidth() const { return mTileWidth; }
    u32 tileHeight() const { return mTileHeight; }
    u32 gidCount() const { return mGidCount; }
    s32 collisionLayerIndex() const { return mCollisionLayerIndex; }

    // Stored objects, no reference added; assets, paths, exits and entrances may be null.
    KFDictionary* properties() { return &mProperties; }
    KFDictionary* tileProperties() { return &mTileProperties; }
    KFObject* assets() const { return mAssets; }
    KFDictionary* paths() const { return mPaths; }
    KFDictionary* exits() const { return mExits; }
    KFDictionary* entrances() const { return mEntrances; }

    KFArray layers() const { return mLayers; }
    // A new array sharing the tile sets' list.
    KFRef<KFArray> tileSets() const { return KFRef<KFArray>::adopt(new KFArray(mTileSets)); }
    u32 layerCount() const { return mLayers.count(); }
    TileLayer* layerAtIndex(u32 index) const;
    // The layer whose lower-cased name equals the lower-cased argument; 0 when none has it,
    // the same as the first layer.
    u32 layerIndexNamed(const KFString& name) const;

    void addLayer(TileLayer* layer, bool quiet);
    void addTileSet(TileSet* tileSet, u32 index, bool quiet);
    void removeAllTileSets(bool quiet);
    // Merges tile properties in and caches each tile's collision flags.
    void addTileProperties(const KFDictionary& properties);
    // Makes the stored ids follow tile-set images whose size changed since the file was
    // written: every set after a changed one moves up or down, and the cells with it.
    void updateTileSets();

    // 0 outside the map or the layers.
    u16 tileAt(int x, int y, u32 layerIndex);
    TileSet* tileSetForGid(u32 gid) const;
    Tile* tileForGid(u32 gid);
    u32 collisionFlagsForGid(u32 gid) const;
    // The collision layer's flags when the map has one, else the first non-zero flags of
    // the layers at that cell, bottom up.
    u32 collisionFlagsAt(int x, int y);
    // "collisionFlags" when present, else "collision" (true 15, false 0), else 0.
    static u32 collisionFlagsForProperties(const KFObject* properties);

    // Fills the map from a parsed TMX document of a file at `mapPath`.
    void readTMX(TiXmlDocument* document, const KFString& mapPath);

    virtual void invalidateTileCache();
    virtual void setCollisionTile(u16 gid, int x, int y);
    virtual u16 collisionTileAt(int x, int y);
    // The file system's answer for the write.
    virtual bool writeTMX(const KFString& path);

    void tileChanged(TileLayer* layer, int x, int y) override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    ~TileMap() override;

private:
    bool setSize(s64 width, s64 height);
    void readMapEntry(KFDictionary* map);
    void readTileMapEntry(KFDictionary* tileMap);
    void invalidateTileForGidTable();
    void buildTileCache();
    void clearStoredObjects();
    struct Renumbering {
        u16 newFirst, newLast, newColumns, oldFirst, oldLast, oldColumns;
    };
    void renumberCells(const std::vector<Renumbering>& renumberings);
    void cacheCollisionFlags(const KFArray& keys);
    bool addLayerRead(TileLayer* layer, bool quiet, u64* cells);
    void cacheCollisionFlagsOfSet(TileSet* tileSet);

    std::vector<Tile*> mTileForGidTable;
    u16* mTileCache;
    KFDictionary mProperties;
    KFDictionary mTileProperties;
    u32 mWidth;
    u32 mHeight;
    u32 mTileWidth;
    u32 mTileHeight;
    KFArray mTileSets;
    KFArray mLayers;
    KFDictionary mLayerIndex;
    u32 mGidCount;
    s32 mCollisionLayerIndex;
    KFRef<KFObject> mAssets;
    KFRef<KFDictionary> mPaths;
    KFRef<KFDictionary> mExits;
    KFRef<KFDictionary> mEntrances;
    // Tile records were made or re-laid since the collision flags were last cached for
    // every entry: the next merge caches them all, not just the merged entries.
    bool mTileRecordsStale;
};

#pragma once
// TileSet: one image cut into a grid of equal tiles that own a contiguous range of tile ids,
// firstGid to lastGid, with one Tile record per id. Its tile properties come from the map
// file (TMX "tile" elements or the ".ktilemap" "tiles" entry) and from a ".plist" named
// after the image, which may also make the tiles scroll. Tile maps look records up by id;
// tile map views draw with them.
#include <tinyxml.h>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "foundation/KFSize.h"
#include "foundation/KFString.h"

class KGTexture;
class Tile;

class TileSet : public KFObject {
public:
    // The defaults: "Untitled", range 1 to 1, 16 × 16 tiles, no grid.
    TileSet();
    // The ".ktilemap" entry; `path` is the map file's, for external tile-set files.
    TileSet(const KFDictionary& state, const KFString& path);
    // The TMX "tileset" element of a map read from `path`.
    TileSet(TiXmlElement* element, const KFString& path);
    TileSet(const TileSet&) = delete;
    TileSet& operator=(const TileSet&) = delete;

    // Ids are 16-bit and 0 is the empty cell: every range lies within 1 to 65535, and a set
    // never has more records than its grid has tiles.
    static const u32 kMaximumGid = 65535;

    KFString name() const override;
    KFString source() const { return mSource; }
    KFString image() const { return mImage; }
    KFString mapPath() const { return mMapPath; }
    u16 firstGid() const { return mFirstGid; }
    u16 lastGid() const { return mLastGid; }
    // The ids the set owns: 0 when its range is empty (no image, no grid).
    u32 gidCount() const;
    bool containsGid(u32 gid) const;
    s32 tileWidth() const { return mTileWidth; }
    s32 tileHeight() const { return mTileHeight; }
    s32 columns() const { return mColumns; }
    s32 rows() const { return mRows; }
    // One record per id of the range, by gid − firstGid; null before the set is laid out.
    KFArray* tiles() const { return mTiles; }
    Tile* tileForGid(u32 gid) const;
    bool scrolls() const { return mScrolls; }
    float verticalScrollSpeed() const { return mVerticalScrollSpeed; }
    float horizontalScrollSpeed() const { return mHorizontalScrollSpeed; }
    KGTexture* texture() const;
    // The image's size in points; zero without an image.
    KFSize textureSize() const;
    // The image's size in points, or, when it cannot be loaded, the size the map file gave
    // for it: a lost image keeps its grid and its ids through renumbering and writing.
    KFSize imageSize() const;
    // The merge of the stored and the ".plist" properties, "tile-<gid>" and other keys.
    KFDictionary tileProperties() const;
    // New dictionaries sharing the stored and the ".plist" properties.
    KFRef<KFDictionary> storedTileProperties() const {
        return KFRef<KFDictionary>::adopt(new KFDictionary(mStoredTileProperties));
    }
    KFRef<KFDictionary> plistTileProperties() const {
        return KFRef<KFDictionary>::adopt(new KFDictionary(mPlistTileProperties));
    }

    // Moves the range to start at `newFirst`, lays the set out again from its image and
    // renames its property keys; false when nothing changed.
    bool setFirstGid(u16 newFirst);

    // The external tile-set file next to the map (or among the resources), parsed; an empty
    // document when it is missing or not well-formed.
    virtual TiXmlDocument loadExternalDocument(const KFString& source);
    // Tile size, tile properties and image of a "tileset" element.
    virtual void readTMX(TiXmlElement* element);
    // Lays the records out over the image; the grid is worked out from the image when the
    // set has none yet. A tile size below 1 gives no grid and no records.
    virtual void setImage(const KFString& name);
    // Reads the ".plist" named after the image when there is one, by the data tables' rule
    // (DataTable): a file there that is no tile-set table is named and taken for none
    // (damagedTable); an entry that cannot be used is left out and named.
    virtual void loadTileSetPlist(const KFString& imageName);
    // Whether a property list reads as a tile-set table: it holds a key of one, or nothing of
    // another kind of table (an empty table, or only keys the engine does not read, is one
    // with no properties).
    static bool isTileSetTable(const KFDictionary* plist);
    // The path of the set's ".plist" when it is there but was refused, else the null string:
    // a map drawn with it would have no walls, doors or battle ground.
    KFString damagedTable() const { return mDamagedTable; }

    // Adds this set's "tileset" element to a TMX "map" element.
    void writeTMX(TiXmlElement* mapElement) const;

    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    ~TileSet() override;

private:
    // Parses an XML file through the file system; false when it is missing or not well-formed.
public:
    static bool readXMLDocument(const KFString& path, TiXmlDocument* document);

private:
    void setRange(s64 firstGid, s64 tileCount);
    void setStatedImageSize(s64 width, s64 height);
    void readExternalTileSet();
    void setGrid(s64 imageWidth, s64 imageHeight);
    void rebuildTileProperties();

    KFString mMapPath;
    KFString mSource;
    KFString mImage;
    // The image size the map file gave; zero for an image set by name alone.
    s32 mStatedImageWidth;
    s32 mStatedImageHeight;
    KFString mName;
    u16 mFirstGid;
    u16 mLastGid;
    s32 mTileWidth;
    s32 mTileHeight;
    s32 mColumns;
    s32 mRows;
    KFRef<KFArray> mTiles;
    bool mScrolls;
    float mVerticalScrollSpeed;
    float mHorizontalScrollSpeed;
    KFDictionary mStoredTileProperties;
    KFDictionary mPlistTileProperties;
    KFDictionary mTileProperties;
    KFString mDamagedTable;
};

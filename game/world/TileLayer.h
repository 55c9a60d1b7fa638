#pragma once
// TileLayer: one grid of 16-bit tile ids of a tile map, with its name (which picks the view
// that shows it and marks the collision layer), visibility and opacity. It reads and writes
// its ".ktilemap" entry and its TMX "layer" element, and renumbers its cells when the tile
// sets' ranges move. Cells are row by row; 0 is an empty cell.
#include "foundation/KFString.h"

#include <vector>

class KFData;
class KFDictionary;
class TileLayerDelegate;
class TiXmlElement;

class TileLayer : public KFObject {
public:
    TileLayer();
    explicit TileLayer(const KFDictionary& state);
    // The TMX form: a "layer" element.
    explicit TileLayer(TiXmlElement* element);
    TileLayer(const TileLayer&) = delete;
    TileLayer& operator=(const TileLayer&) = delete;

    // Sizes come from files: a layer of more cells than this, or of a negative size, is
    // made empty (0 × 0) rather than sized from the file.
    static const u32 kMaximumCells = 1024 * 1024;

    KFString name() const override;
    void setName(const KFString& name) override;
    bool isVisible() const { return mVisible; }
    float opacity() const { return mOpacity; }
    s32 width() const { return mWidth; }
    s32 height() const { return mHeight; }
    const u16* tiles() const { return mTiles; }
    // The lower-cased name starts with "collision".
    bool isCollisionLayer() const;
    void setDelegate(TileLayerDelegate* delegate) { mDelegate = delegate; }

    // Makes the cells anew, all 0; false (and an empty layer) for a size out of bounds.
    bool setSize(s64 width, s64 height);
    // 4, 2 or 1 little-endian bytes per cell, told by the count, which must be an exact
    // multiple of the cell count; any other count leaves the cells as they are.
    void setTileData(const void* bytes, u32 count);
    // Makes the cells follow a tile set whose range moved from [oldFirst, oldLast] in
    // oldColumns to [newFirst, newLast] in newColumns; ids above the old range shift with
    // its end. The delegate is not told.
    void remapTiles(u16 newFirst, u16 newLast, u16 newColumns, u16 oldFirst, u16 oldLast, u16 oldColumns);
    // What remapTiles makes of one id.
    static u16 remappedGid(u16 v, u16 newFirst, u16 newLast, u16 newColumns, u16 oldFirst, u16 oldLast,
                           u16 oldColumns);
    // Every cell v becomes table[v] (65536 entries); the delegate is not told.
    void replaceTiles(const std::vector<u16>& table);
    // Marks present[v] for every id v that some cell holds (65536 entries).
    void markTiles(std::vector<bool>* present) const;

    virtual void setTileAt(u16 gid, int x, int y);
    virtual u16 tileAt(int x, int y) const;

    // Adds this layer's "layer" element to a TMX "map" element.
    void writeTMX(TiXmlElement* mapElement) const;

    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    ~TileLayer() override;

private:
    void readTMXData(TiXmlElement* data);

    KFString mName;
    bool mVisible;
    float mOpacity;
    u16* mTiles;
    s32 mWidth;
    s32 mHeight;
    TileLayerDelegate* mDelegate;
};

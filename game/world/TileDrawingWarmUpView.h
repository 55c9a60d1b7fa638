#pragma once
// TileDrawingWarmUpView: shown while the title stands, it draws each tile set a coming map
// names once, one a frame, with nothing reaching the screen, so that the software driver has
// built the map's drawing programs before the frame that first shows the map. The tile sets
// are made from their map entries as the map makes them (the same picture, wrap and filter),
// so the state drawn is the one the map's layers will draw with; each picture is decoded again
// into the decoded-image cache, for the map's first load of it after the texture budget has
// unloaded the title's. Textures given to it are drawn the same way, one a frame after the tile
// sets: their first draw is then paid for in a quiet frame, and the draw counts as a use, which
// keeps the texture budget from unloading them for a second.
#include "foundation/KFArray.h"
#include "game/world/TileMapView.h"

class TileDrawingWarmUpView : public TileMapView {
public:
    // The map entries of the tile sets to draw ("tileMap"'s "tileSets" items); copied.
    TileDrawingWarmUpView(float x, float y, float width, float height, const KFArray& tileSetEntries);

    // Whether every tile set and texture given has been drawn.
    virtual bool isFinished() const;
    // Draws the texture (retained until then) once, after what was given before.
    virtual void addTexture(KGTexture* texture);

    KFString className() const override;
    void drawImagesWithColor(const KFColor& color) override;

    ~TileDrawingWarmUpView() override;

private:
    KFArray mEntries;
    u32 mNext;
    KFArray mTextures;
};

#pragma once
// TileMapView: draws the layers of a tile map, or the chosen subset of them, scrolled by its
// content offset. The visible cells (with one cell of margin) become textured quads, one
// vertex buffer per layer and tile-set image, rebuilt once after each update; animated tiles
// show their current frame, tile sets that scroll slide their pictures, and the map repeats
// past its edges. The map view controller stacks five of these; effect views draw a TMX
// overlay with one.
#include <vector>

#include "foundation/KFRef.h"
#include "foundation/KFSet.h"
#include "ui/KUView.h"

class KCVertexBuffer;
class KGTexture;
class Tile;
class TileMap;
class TileSet;

class TileMapView : public KUView {
public:
    TileMapView(float x, float y, float width, float height);
    TileMapView(const TileMapView&) = delete;
    TileMapView& operator=(const TileMapView&) = delete;

    // Empties the layer buffers and the animation table; the same map changes nothing.
    virtual void setTileMap(TileMap* tileMap);
    virtual TileMap* tileMap() const;
    // The layers drawn (retained); null draws every layer.
    virtual void setLayerFilter(KFSet* layers);
    virtual KFSet* layerFilter() const;
    // The map's size in pixels; zero without a map.
    KFSize contentSize() const override;
    // The whole map drawn into a new texture the caller owns; null without a map, or for a
    // map larger than a render target may be.
    virtual KGTexture* renderMapImage();

    // The milliseconds that drive the tile animations.
    u32 elapsedMilliseconds() const { return mElapsedMilliseconds; }
    // The buffers of one layer, by texture, as the last build left them (tests and tools).
    u32 bufferCountForLayer(u32 layer) const;
    KCVertexBuffer* bufferForLayer(u32 layer, u32 index) const;

    KFString className() const override;
    // The wheel does not move a map; the event stops here.
    void scrollWheel(KFPoint* delta) override;
    // Both mark the quads stale, so that a draw without an update still shows the new view.
    void setContentOffset(float x, float y) override;
    void setSize(float width, float height) override;
    void update(float elapsed) override;
    void drawImagesWithColor(const KFColor& color) override;

    ~TileMapView() override;

protected:
    // Draws the picture once as the layers draw theirs (the same vertices, blending and
    // texture state), with vertices of no colour, so nothing on screen changes: the first
    // draw of a drawing state makes the driver build its program, which a view shown
    // before the map can pay for in a quiet frame.
    void drawUnseenQuad(KGTexture* texture);

private:
    // One interleaved vertex of the quads: position, colour bytes, texture coordinates.
    struct Vertex {
        float x, y, z;
        u8 r, g, b, a;
        float s, t;
    };
    // One tile-set image of a layer: its buffer and the vertices gathered for it in a build.
    struct TextureBuffer {
        KFRef<KGTexture> texture;
        KFRef<KCVertexBuffer> buffer;
        std::vector<Vertex> vertices;
    };
    typedef std::vector<TextureBuffer> LayerCache;
    // Per gid: what the gid shows when it is animated, and where its picture lies.
    struct AnimationEntry {
        // The gid's frames: frameCount numbers from frameStart in the shared frame list.
        u32 frameStart;
        u32 frameCount;
        float frameDuration;
        u32 firstGid;
        TileSet* tileSet;
        Tile* tile;
        float s0, s1, t0, t1;
        float textureWidth, textureHeight;
    };

    bool layerIsDrawn(u32 index) const;
    bool mapHasCells() const;
    void buildGeometry(s32 firstColumn, s32 firstRow, s32 columns, s32 rows);
    void buildLayer(u32 index, s32 firstColumn, s32 firstRow, s32 columns, s32 rows, u32 capacity, double now);
    TextureBuffer* bufferForTexture(LayerCache& cache, KGTexture* texture, u32 capacity);
    void prepareAnimationTable();
    void prepareAnimationEntry(u32 gid, AnimationEntry* entry);
    // The gid a cell of this gid shows now; 0 when the animation names no drawable gid.
    u32 displayedGid(u32 gid) const;
    void drawLayers();
    void clearCaches();

    std::vector<LayerCache> mLayerCaches;
    u32 mElapsedMilliseconds;
    KFRef<TileMap> mTileMap;
    KFRef<KFSet> mLayerFilter;
    std::vector<AnimationEntry> mAnimationTable;
    std::vector<s32> mAnimationFrames;
    u32 mAnimationGidCount;
    bool mNeedsGeometry;
};

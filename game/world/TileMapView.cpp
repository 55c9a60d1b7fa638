#include "game/world/TileMapView.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFNumber.h"
#include "game/world/Tile.h"
#include "game/world/TileLayer.h"
#include "game/world/TileMap.h"
#include "game/world/TileSet.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCVertexBuffer.h"

namespace {
// Position, colour and one texture coordinate pair.
const u32 kQuadVertexFormat = KCVertexFormatPosition | KCVertexFormatColor | KCVertexFormatTexCoord0;
// Texture coordinates stay this far inside a tile, so that neighbours never bleed in.
const float kTexelInset = 0.00001f;
// Columns and rows built at most: enough for the largest render target at 16-pixel tiles,
// while a view size read from a file cannot size buffers of gigabytes.
const s64 kMaximumSpan = 512;
// Content offsets are cut to whole numbers within this range.
const double kMaximumOffset = 1073741824.0;


u8 colorByte(float component) {
    float scaled = component * 255.0f;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255 : u8(scaled);
}

// The remainder that is never negative, so cells left of or above the map wrap round.
s64 wrapped(s64 value, s64 size) {
    s64 r = value % size;
    return r < 0 ? r + size : r;
}

s64 wholeOffset(float value) {
    double v = std::trunc(double(value));
    if (!(v > -kMaximumOffset)) {
        return s64(-kMaximumOffset);
    }
    return v < kMaximumOffset ? s64(v) : s64(kMaximumOffset);
}

// Whole cells across an extent, plus the one that a partial offset reveals.
s64 spanFor(float extent, u32 tileExtent) {
    double cells = std::floor(double(extent) / tileExtent);
    if (!(cells > 0.0)) {
        cells = 0.0;
    }
    return (cells < double(kMaximumSpan) ? s64(cells) : kMaximumSpan - 1) + 1;
}

} // namespace

TileMapView::TileMapView(float x, float y, float width, float height)
    : KUView(x, y, width, height), mElapsedMilliseconds(0), mTileMap(nullptr), mLayerFilter(nullptr),
      mAnimationGidCount(0), mNeedsGeometry(true) {
    setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
}

KFString TileMapView::className() const {
    return KFString("TileMapView");
}

// The map and its filter.

void TileMapView::setTileMap(TileMap* tileMap) {
    if (tileMap == mTileMap) {
        return;
    }
    mTileMap = tileMap;
    clearCaches();
    mAnimationTable.clear();
    mAnimationFrames.clear();
    mAnimationGidCount = 0;
    mNeedsGeometry = true;
}

TileMap* TileMapView::tileMap() const {
    return mTileMap;
}

void TileMapView::setLayerFilter(KFSet* layers) {
    mLayerFilter = layers;
    mNeedsGeometry = true;
}

KFSet* TileMapView::layerFilter() const {
    return mLayerFilter;
}

KFSize TileMapView::contentSize() const {
    if (!mTileMap) {
        return KFMakeSize(0.0f, 0.0f);
    }
    return KFMakeSize(float(mTileMap->width()) * float(mTileMap->tileWidth()),
                      float(mTileMap->height()) * float(mTileMap->tileHeight()));
}

bool TileMapView::layerIsDrawn(u32 index) const {
    TileLayer* layer = mTileMap->layerAtIndex(index);
    if (!layer || !layer->isVisible()) {
        return false;
    }
    return !mLayerFilter || mLayerFilter->containsObject(layer);
}

// Without cells or with a tile size of 0 there is nothing to place and nothing to wrap by.
bool TileMapView::mapHasCells() const {
    return mTileMap && mTileMap->width() > 0 && mTileMap->height() > 0 && mTileMap->tileWidth() > 0 &&
           mTileMap->tileHeight() > 0;
}

// The frame's work.

void TileMapView::scrollWheel(KFPoint*) {}

void TileMapView::update(float elapsed) {
    KUView::update(elapsed);
    mNeedsGeometry = true;
    // Whole milliseconds, wrapping like the unsigned count they are; kept in double precision
    // so that the count goes on advancing after days of play.
    double next = std::floor(double(mElapsedMilliseconds) + double(elapsed) * 1000.0);
    if (next >= 0.0 && std::isfinite(next)) {
        mElapsedMilliseconds = u32(u64(next) & 0xFFFFFFFFu);
    }
}

void TileMapView::setContentOffset(float x, float y) {
    KUView::setContentOffset(x, y);
    mNeedsGeometry = true;
}

void TileMapView::setSize(float width, float height) {
    KUView::setSize(width, height);
    mNeedsGeometry = true;
}

void TileMapView::drawImagesWithColor(const KFColor& color) {
    KUView::drawImagesWithColor(color);
    if (!mapHasCells()) {
        return;
    }
    KFPoint offset = contentOffset();
    s64 ox = wholeOffset(offset.x);
    s64 oy = wholeOffset(offset.y);
    s64 tw = mTileMap->tileWidth();
    s64 th = mTileMap->tileHeight();
    if (mNeedsGeometry) {
        KFSize extent = size();
        buildGeometry(s32(ox / tw), s32(oy / th), s32(spanFor(extent.width, u32(tw))),
                      s32(spanFor(extent.height, u32(th))));
        mNeedsGeometry = false;
    }
    pushWorldMatrix();
    translateWorldMatrix(float(std::fmod(double(-ox), double(tw))), float(std::fmod(double(-oy), double(th))), 0.0f);
    drawLayers();
    popWorldMatrix();
}

void TileMapView::drawLayers() {
    u32 count = mTileMap->layerCount();
    for (u32 i = 0; i < count && i < mLayerCaches.size(); i++) {
        if (!layerIsDrawn(i)) {
            continue;
        }
        for (TextureBuffer& entry : mLayerCaches[i]) {
            s32 vertices = entry.buffer->vertexCount();
            if (vertices <= 0) {
                continue;
            }
            entry.texture->bind();
            setPrimaryColor(1.0f, 1.0f, 1.0f, 1.0f);
            drawVertexBuffer(entry.buffer, KCPrimitiveTriangles, 0, vertices);
        }
    }
}

void TileMapView::drawUnseenQuad(KGTexture* texture) {
    if (!texture) {
        return;
    }
    KFSize extent = size();
    // Two triangles over the view: a quad of no area could be dropped before the driver
    // builds anything for it.
    const Vertex quad[6] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {extent.width, 0, 0, 0, 0, 0, 0, 1, 0},
        {0, extent.height, 0, 0, 0, 0, 0, 0, 1},
        {extent.width, 0, 0, 0, 0, 0, 0, 1, 0},
        {extent.width, extent.height, 0, 0, 0, 0, 0, 1, 1},
        {0, extent.height, 0, 0, 0, 0, 0, 0, 1},
    };
    auto buffer = KFRef<KCVertexBuffer>::adopt(KCVertexBuffer::create(6, kQuadVertexFormat));
    if (!buffer) {
        return;
    }
    buffer->setData(-1, quad, 6);
    texture->bind();
    setPrimaryColor(1.0f, 1.0f, 1.0f, 1.0f);
    drawVertexBuffer(buffer, KCPrimitiveTriangles, 0, 6);
}

// Building the quads.

void TileMapView::buildGeometry(s32 firstColumn, s32 firstRow, s32 columns, s32 rows) {
    if (mAnimationTable.empty() || mAnimationGidCount != mTileMap->gidCount()) {
        prepareAnimationTable();
    }
    u32 capacity = u32(columns * 6 + 12) * u32(rows + 2);
    double now = KFEnvironment::sharedEnvironment()->currentTime();
    u32 count = mTileMap->layerCount();
    if (mLayerCaches.size() < count) {
        mLayerCaches.resize(count);
    }
    for (u32 i = 0; i < count; i++) {
        if (layerIsDrawn(i)) {
            buildLayer(i, firstColumn, firstRow, columns, rows, capacity, now);
        }
    }
}

void TileMapView::buildLayer(u32 index, s32 firstColumn, s32 firstRow, s32 columns, s32 rows, u32 capacity,
                             double now) {
    // The vertices go to the buffer as they are: their layout must be the buffer's stride.
    static_assert(sizeof(Vertex) == 24, "one vertex is 24 bytes");
    LayerCache& cache = mLayerCaches[index];
    for (TextureBuffer& entry : cache) {
        entry.vertices.clear();
    }
    TileLayer* layer = mTileMap->layerAtIndex(index);
    s64 width = mTileMap->width();
    s64 height = mTileMap->height();
    float tw = float(mTileMap->tileWidth());
    float th = float(mTileMap->tileHeight());
    KFColor tint = foregroundColor();
    float p = layer->opacity();
    const u8 r = colorByte(tint.r * tint.a * p);
    const u8 g = colorByte(tint.g * tint.a * p);
    const u8 b = colorByte(tint.b * tint.a * p);
    const u8 a = colorByte(tint.a * p * alpha());
    u32 gidCount = mTileMap->gidCount();
    for (s32 row = -1; row <= rows; row++) {
        int y = int(wrapped(s64(firstRow) + row, height));
        for (s32 column = -1; column <= columns; column++) {
            int x = int(wrapped(s64(firstColumn) + column, width));
            u32 gid = layer->tileAt(x, y);
            if (gid == 0 || gid >= gidCount) {
                continue;
            }
            u32 shown = displayedGid(gid);
            if (shown == 0) {
                continue;
            }
            const AnimationEntry& tile = mAnimationTable[shown];
            if (!tile.tile || !tile.tile->texture()) {
                continue;
            }
            float s0 = tile.s0, s1 = tile.s1, t0 = tile.t0, t1 = tile.t1;
            TileSet* set = tile.tileSet;
            if (set && set->scrolls()) {
                float hs = set->horizontalScrollSpeed();
                float vs = set->verticalScrollSpeed();
                if (hs != 0.0f) {
                    float shift = float(std::fmod(now * hs / tile.textureWidth, 1.0));
                    s0 -= shift;
                    s1 -= shift;
                }
                if (vs != 0.0f) {
                    float shift = float(std::fmod(now * vs / tile.textureHeight, 1.0));
                    t0 -= shift;
                    t1 -= shift;
                }
            }
            TextureBuffer* target = bufferForTexture(cache, tile.tile->texture(), capacity);
            float x0 = column * tw, x1 = (column + 1) * tw;
            float y0 = row * th, y1 = (row + 1) * th;
            const Vertex quad[6] = {
                {x0, y0, 0, r, g, b, a, s0, t0}, {x1, y0, 0, r, g, b, a, s1, t0}, {x0, y1, 0, r, g, b, a, s0, t1},
                {x0, y1, 0, r, g, b, a, s0, t1}, {x1, y0, 0, r, g, b, a, s1, t0}, {x1, y1, 0, r, g, b, a, s1, t1},
            };
            target->vertices.insert(target->vertices.end(), quad, quad + 6);
        }
    }
    for (TextureBuffer& entry : cache) {
        entry.buffer->setVertexCount(0);
        if (!entry.vertices.empty()) {
            entry.buffer->setData(-1, entry.vertices.data(), s32(entry.vertices.size()));
        }
    }
}

// The buffer of a tile-set image within a layer, made on first use; buffers only grow.
TileMapView::TextureBuffer* TileMapView::bufferForTexture(LayerCache& cache, KGTexture* texture, u32 capacity) {
    TextureBuffer* found = nullptr;
    for (TextureBuffer& entry : cache) {
        if (entry.texture == texture) {
            found = &entry;
            break;
        }
    }
    if (!found) {
        cache.push_back(TextureBuffer{texture, nullptr, std::vector<Vertex>()});
        found = &cache.back();
        found->vertices.reserve(capacity);
    }
    if (!found->buffer || found->buffer->capacity() < s32(capacity)) {
        // The smaller buffer goes before its successor is made.
        found->buffer.reset();
        found->buffer.resetAdopting(KCVertexBuffer::create(s32(capacity), kQuadVertexFormat));
    }
    return found;
}

void TileMapView::clearCaches() {
    mLayerCaches.clear();
}

u32 TileMapView::bufferCountForLayer(u32 layer) const {
    return layer < mLayerCaches.size() ? u32(mLayerCaches[layer].size()) : 0;
}

KCVertexBuffer* TileMapView::bufferForLayer(u32 layer, u32 index) const {
    return index < bufferCountForLayer(layer) ? mLayerCaches[layer][index].buffer : nullptr;
}

// Animated tiles.

void TileMapView::prepareAnimationTable() {
    u32 count = mTileMap->gidCount();
    mAnimationTable.assign(count, AnimationEntry());
    mAnimationFrames.clear();
    for (u32 gid = 0; gid < count; gid++) {
        prepareAnimationEntry(gid, &mAnimationTable[gid]);
    }
    mAnimationGidCount = count;
}

void TileMapView::prepareAnimationEntry(u32 gid, AnimationEntry* entry) {
    *entry = AnimationEntry{0, 0, 0.0f, 0, nullptr, nullptr, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    entry->tileSet = mTileMap->tileSetForGid(gid);
    KFDictionary* properties = static_cast<KFDictionary*>(valueOfTypeForKey(
        mTileMap->tileProperties(), KFString::stringWithFormat("tile-%u", gid).cString(), KFObjectTypeDictionary));
    KFDictionary* animation =
        static_cast<KFDictionary*>(valueOfTypeForKey(properties, "animation", KFObjectTypeDictionary));
    KFArray* frames = static_cast<KFArray*>(valueOfTypeForKey(animation, "frames", KFObjectTypeArray));
    if (frames && frames->count() > 0) {
        entry->frameStart = u32(mAnimationFrames.size());
        entry->frameCount = frames->count();
        for (u32 i = 0; i < frames->count(); i++) {
            KFObject* frame = frames->objectAtIndex(i);
            // A frame that is no number names no tile: its cells are skipped while it shows.
            mAnimationFrames.push_back(frame->objectType() == KFObjectTypeNumber ? frame->intValue() : -1);
        }
        KFObject* duration = valueOfTypeForKey(animation, "duration", KFObjectTypeNumber);
        float seconds = duration ? duration->floatValue() : 0.0f;
        // A negative or non-finite duration would make the frame index negative or undefined.
        entry->frameDuration = std::isfinite(seconds) && seconds > 0.0f ? seconds / float(entry->frameCount) : 0.0f;
        entry->firstGid = entry->tileSet ? entry->tileSet->firstGid() : 0;
    }
    Tile* tile = mTileMap->tileForGid(gid);
    KGTexture* texture = tile ? tile->texture() : nullptr;
    if (!texture) {
        return;
    }
    KFSize size = texture->size();
    // A stored grid whose image is missing has no size to divide by: such tiles draw nothing.
    if (!(size.width > 0.0f) || !(size.height > 0.0f)) {
        return;
    }
    entry->tile = tile;
    entry->textureWidth = size.width;
    entry->textureHeight = size.height;
    entry->s0 = float(tile->x()) / size.width + kTexelInset;
    entry->s1 = float(tile->x() + tile->width()) / size.width - kTexelInset;
    entry->t0 = float(tile->y()) / size.height + kTexelInset;
    entry->t1 = float(tile->y() + tile->height()) / size.height - kTexelInset;
}

u32 TileMapView::displayedGid(u32 gid) const {
    const AnimationEntry& entry = mAnimationTable[gid];
    if (entry.frameCount == 0) {
        return gid;
    }
    double ms = std::floor(double(entry.frameDuration) * 1000.0);
    u64 index = ms >= 1.0 ? u64(double(mElapsedMilliseconds) / ms) % entry.frameCount : 0;
    s64 shown = s64(mAnimationFrames[entry.frameStart + index]) + s64(entry.firstGid) - 1;
    // A frame number outside its set names a gid outside the table.
    if (shown < 1 || shown >= s64(mAnimationGidCount)) {
        return 0;
    }
    return u32(shown);
}

// The whole map.

KGTexture* TileMapView::renderMapImage() {
    if (!mapHasCells()) {
        return nullptr;
    }
    KFSize former = size();
    KFPoint formerOffset = contentOffset();
    KFSize whole = contentSize();
    // The view takes the map's size before the quads are built, so that they cover it all.
    KUView::setSize(whole.width, whole.height);
    KUView::setContentOffset(0.0f, 0.0f);
    buildGeometry(0, 0, s32(spanFor(whole.width, mTileMap->tileWidth())),
                  s32(spanFor(whole.height, mTileMap->tileHeight())));
    mNeedsGeometry = false;
    KFColor clear = KFMakeColor(0.0f, 0.0f, 0.0f, 0.0f);
    KGTexture* image = renderToTexture(nullptr, nullptr, nullptr, true, &clear);
    KUView::setContentOffset(formerOffset.x, formerOffset.y);
    KUView::setSize(former.width, former.height);
    mNeedsGeometry = true;
    return image;
}

TileMapView::~TileMapView() {
    clearCaches();
}

#include "graphics/KGTextureAtlas.h"

#include <cstdlib>
#include <cstring>

#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCTexture.h"

namespace {
const u32 kPagePixelFormat = 8;
} // namespace

KGTextureAtlas::KGTextureAtlas(u32 pageSide, u32 padding, bool extrudesEdges)
    : mPageSide(pageSide), mPadding(padding), mExtrudesEdges(extrudesEdges), mUploadCount(0) {
    u32 largest = maximumTextureSize();
    if (largest > 0 && mPageSide > largest) {
        mPageSide = largest;
    }
}

bool KGTextureAtlas::addPixels(const u32* pixels, u32 width, u32 height, Region* region) {
    u64 padded = u64(mPadding) * 2;
    if (!pixels || width == 0 || height == 0 || u64(width) + padded > mPageSide ||
        u64(height) + padded > mPageSide) {
        return false;
    }
    u32 x = 0, y = 0;
    if (mPages.empty() || !placeOnPage(mPages.back(), width, height, &x, &y)) {
        if (!openPage() || !placeOnPage(mPages.back(), width, height, &x, &y)) {
            return false;
        }
    }
    Page& page = mPages.back();
    copyInto(page, pixels, width, height, x, y);
    if (mExtrudesEdges) {
        extrude(page, width, height, x, y);
    }
    page.changed = true;
    if (region) {
        *region = Region{u32(mPages.size() - 1), x, y, width, height};
    }
    return true;
}

// The padded box goes at the open shelf's end, or starts a new shelf under it.
bool KGTextureAtlas::placeOnPage(Page& page, u32 width, u32 height, u32* x, u32* y) const {
    u32 boxWidth = width + 2 * mPadding;
    u32 boxHeight = height + 2 * mPadding;
    if (page.shelfX + boxWidth > mPageSide || boxHeight > page.shelfHeight) {
        bool empty = page.shelfX == 0;
        u32 nextShelf = empty ? page.shelfY : page.shelfY + page.shelfHeight;
        if (nextShelf + boxHeight > mPageSide) {
            return false;
        }
        if (!empty || boxHeight > page.shelfHeight) {
            page.shelfY = nextShelf;
            page.shelfX = 0;
            page.shelfHeight = boxHeight;
        }
    }
    *x = page.shelfX + mPadding;
    *y = page.shelfY + mPadding;
    page.shelfX += boxWidth;
    return true;
}

bool KGTextureAtlas::openPage() {
    u32* pixels = static_cast<u32*>(std::calloc(size_t(mPageSide) * mPageSide, sizeof(u32)));
    if (!pixels) {
        return false;
    }
    mPages.push_back(Page{pixels, nullptr, 0, 0, 0, true});
    return true;
}

void KGTextureAtlas::copyInto(Page& page, const u32* pixels, u32 width, u32 height, u32 x, u32 y) const {
    for (u32 row = 0; row < height; row++) {
        std::memcpy(page.pixels + size_t(y + row) * mPageSide + x, pixels + size_t(row) * width,
                    size_t(width) * sizeof(u32));
    }
}

// The padding takes the nearest edge pixel's colour, corners included.
void KGTextureAtlas::extrude(Page& page, u32 width, u32 height, u32 x, u32 y) const {
    s64 p = s64(mPadding);
    for (s64 row = -p; row < s64(height) + p; row++) {
        s64 sourceRow = row < 0 ? 0 : (row >= s64(height) ? s64(height) - 1 : row);
        for (s64 column = -p; column < s64(width) + p; column++) {
            if (row >= 0 && row < s64(height) && column >= 0 && column < s64(width)) {
                continue;
            }
            s64 sourceColumn = column < 0 ? 0 : (column >= s64(width) ? s64(width) - 1 : column);
            page.pixels[size_t(s64(y) + row) * mPageSide + size_t(s64(x) + column)] =
                page.pixels[size_t(s64(y) + sourceRow) * mPageSide + size_t(s64(x) + sourceColumn)];
        }
    }
}

KGTexture* KGTextureAtlas::pageTexture(u32 page) {
    if (page >= mPages.size()) {
        return nullptr;
    }
    if (mPages[page].changed || !mPages[page].texture) {
        upload(mPages[page]);
    }
    return mPages[page].texture;
}

KGTexture* KGTextureAtlas::textureForRegion(const Region& region) {
    return KGTexture::textureWithAtlasRegion(
        pageTexture(region.page),
        KFMakeRect(float(region.x), float(region.y), float(region.width), float(region.height)));
}

void KGTextureAtlas::uploadChanges() {
    for (Page& page : mPages) {
        if (page.changed) {
            upload(page);
        }
    }
}

// The whole page goes up at once: a page changes only while new pictures arrive, and then
// once for all of them.
void KGTextureAtlas::upload(Page& page) {
    float side = float(mPageSide);
    if (!page.texture) {
        page.texture = KGTexture::textureWithPixels(page.pixels, side, side, 1.0f);
    } else {
        page.texture->setPixels(page.pixels, mPageSide, mPageSide, kPagePixelFormat,
                                KFMakeRect(0.0f, 0.0f, side, side));
    }
    if (page.texture->deviceTexture()) {
        page.texture->deviceTexture()->setWrap(false, false);
    }
    page.changed = false;
    mUploadCount++;
}

const u32* KGTextureAtlas::pagePixels(u32 page) const {
    return page < mPages.size() ? mPages[page].pixels : nullptr;
}

u64 KGTextureAtlas::pixelBytes() const {
    return u64(mPages.size()) * mPageSide * mPageSide * sizeof(u32);
}

KGTextureAtlas::~KGTextureAtlas() {
    for (Page& page : mPages) {
        if (page.texture) {
            page.texture->release();
        }
        std::free(page.pixels);
    }
}

#pragma once
// KGTextureAtlas: small pictures packed side by side onto shared pages, so that what is drawn
// from many of them binds one texture. Each page is a square texture no larger than the device
// allows, filled shelf by shelf; a page that fills up opens another, and a picture larger than
// a page is refused and stands alone. The glyph atlas of each font keeps its glyphs here, and
// interface pictures are placed here as they load.
#include <vector>

#include "foundation/KFObject.h"

class KGTexture;

class KGTextureAtlas : public KFObject {
public:
    // Where a picture was placed: its page and the rectangle of its own pixels there.
    struct Region {
        u32 page;
        u32 x, y, width, height;
    };

    // Pages `pageSide` on a side (less when the device allows less). Each picture keeps
    // `padding` pixels free on every side; with `extrudesEdges` they repeat its edge pixels,
    // so that filtering at its border samples only its own colours, else they stay clear.
    KGTextureAtlas(u32 pageSide, u32 padding, bool extrudesEdges);
    KGTextureAtlas(const KGTextureAtlas&) = delete;
    KGTextureAtlas& operator=(const KGTextureAtlas&) = delete;

    // Copies 32-bit RGBA pixels (rows from the top) onto a page; false, with nothing placed,
    // when the picture and its padding are larger than a page or no page could be had.
    bool addPixels(const u32* pixels, u32 width, u32 height, Region* region);

    u32 pageSide() const { return mPageSide; }
    u32 padding() const { return mPadding; }
    u32 pageCount() const { return u32(mPages.size()); }
    // The page's texture, with every picture placed so far uploaded; null past the last page.
    // The atlas owns it.
    KGTexture* pageTexture(u32 page);
    // A texture of the region alone that binds its page (KGTexture::textureWithAtlasRegion);
    // the caller owns it. Null when the page cannot be had.
    KGTexture* textureForRegion(const Region& region);
    // Uploads each page changed since its last upload, once, whatever number of pictures came.
    void uploadChanges();
    // The page's pixels as kept for its uploads; null past the last page.
    const u32* pagePixels(u32 page) const;
    // Whole-page uploads so far, and the bytes the pages keep (as many again on the device).
    u32 uploadCount() const { return mUploadCount; }
    u64 pixelBytes() const;

    ~KGTextureAtlas() override;

private:
    // Shelves run left to right; a picture too tall or too wide for the open shelf starts the
    // next one under it.
    struct Page {
        u32* pixels;
        KGTexture* texture;
        u32 shelfX;
        u32 shelfY;
        u32 shelfHeight;
        bool changed;
    };

    bool placeOnPage(Page& page, u32 width, u32 height, u32* x, u32* y) const;
    bool openPage();
    void copyInto(Page& page, const u32* pixels, u32 width, u32 height, u32 x, u32 y) const;
    void extrude(Page& page, u32 width, u32 height, u32 x, u32 y) const;
    void upload(Page& page);

    std::vector<Page> mPages;
    u32 mPageSide;
    u32 mPadding;
    bool mExtrudesEdges;
    u32 mUploadCount;
};

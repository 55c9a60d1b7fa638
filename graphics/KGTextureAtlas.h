#pragma once
// KGTextureAtlas: small pictures packed side by side onto shared pages, so that what is drawn
// from many of them binds one texture. Each page is a square texture no larger than the device
// allows, filled shelf by shelf; a page that fills up opens another, and a picture larger than
// a page is refused and stands alone. The shared atlas holds the glyphs of every font
// (KGGlyphAtlas) and the small pictures textures load (KGTexture), so that labels, window skins,
// icons and sprites drawn one after another bind one page and merge into one draw.
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/KFObject.h"
#include "foundation/KFRef.h"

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

    // The atlas of the process that glyphs and small pictures share, made on first use: pages
    // of kSharedPageSide (less when the device allows less), at most kSharedPageLimit of them,
    // each picture's edge repeated around it. Guarded by the texture cache's lock, which text
    // takes after its font's and pictures take as they load.
    static KGTextureAtlas* sharedAtlas();
    // Lets the shared atlas go; what was drawn from its pages keeps them. The next request
    // makes a new one.
    static void forgetSharedAtlas();
    // The shared atlas, when there is one, no longer finds its pictures by name: each is placed
    // again at its next load. For files that may hold other pixels under the same path (bundles
    // mounted again); the places stay taken.
    static void forgetSharedPictureNames();
    static const u32 kSharedPageSide = 1024;
    static const u32 kSharedPageLimit = 2;

    // Copies 32-bit RGBA pixels (rows from the top) onto a page; false, with nothing placed,
    // when the picture and its padding are larger than a page or no page could be had.
    bool addPixels(const u32* pixels, u32 width, u32 height, Region* region);
    // The same from rows `rowLength` pixels apart.
    bool addPixels(const u32* pixels, u32 width, u32 height, u32 rowLength, Region* region);
    // Pictures placed under a name (a file's path) are found again by it, so that a picture
    // loaded again takes no more room.
    bool addNamedPixels(const KFString& name, const u32* pixels, u32 width, u32 height, u32 rowLength,
                        Region* region);
    // The same on shelves of their own filled from a page's bottom up, for pictures admitted
    // after the page's layout was settled (long thin ones): whatever joins there, the pictures
    // placed from the top keep their places. It takes any page with room, opening none but the
    // first, so that where the next picture from the top goes does not change either.
    bool addNamedPixelsFromBottom(const KFString& name, const u32* pixels, u32 width, u32 height,
                                  u32 rowLength, Region* region);
    bool findNamed(const KFString& name, Region* region);
    // Pages past the limit are not opened: a picture that finds no room stands alone. 0 for no
    // limit.
    void setPageLimit(u32 pages) { mPageLimit = pages; }
    // Every operation takes the lock, when given one.
    void setLock(std::recursive_mutex* lock) { mLock = lock; }

    u32 pageSide() const { return mPageSide; }
    u32 padding() const { return mPadding; }
    u32 pageCount() const { return u32(mPages.size()); }
    // The page's texture, with every picture placed so far uploaded; null past the last page.
    // The atlas owns it.
    KGTexture* pageTexture(u32 page);
    // A texture of the region alone that binds its page (KGTexture::textureWithAtlasRegion);
    // the caller owns it. Null when the page cannot be had.
    KGTexture* textureForRegion(const Region& region);
    // Uploads each page changed since its last upload, once, whatever number of pictures came:
    // a page's first upload sends it whole, later ones the rectangle that changed.
    void uploadChanges();
    // The page's pixels as kept for its uploads; null past the last page.
    const u32* pagePixels(u32 page) const;
    // Uploads so far and the pixel bytes they sent, and the bytes the pages keep (as many
    // again on the device).
    u32 uploadCount() const { return mUploadCount; }
    u64 uploadedBytes() const { return mUploadedBytes; }
    u64 pixelBytes() const;

    ~KGTextureAtlas() override;

private:
    // Shelves run left to right; a picture too tall or too wide for the open shelf starts the
    // next one under it. Shelves from the bottom run the same way, each new one above the last;
    // bottomShelfY is the top of the highest (the page's side while there is none), which the
    // shelves from the top never pass, nor they the top ones.
    // The changed rectangle runs from (changedLeft, changedTop) to before (changedRight,
    // changedBottom); it is empty when nothing changed.
    struct Page {
        u32* pixels;
        KFRef<KGTexture> texture;
        u32 shelfX;
        u32 shelfY;
        u32 shelfHeight;
        u32 bottomShelfX;
        u32 bottomShelfY;
        u32 bottomShelfHeight;
        bool changed;
        u32 changedLeft, changedTop, changedRight, changedBottom;
    };

    std::unique_lock<std::recursive_mutex> hold() const;
    bool placeOnPage(Page& page, u32 width, u32 height, u32* x, u32* y) const;
    bool placeFromBottom(Page& page, u32 width, u32 height, u32* x, u32* y) const;
    bool fits(u32 width, u32 height, u32 rowLength, const u32* pixels) const;
    void copyPlaced(u32 pageIndex, const u32* pixels, u32 width, u32 height, u32 rowLength, u32 x, u32 y,
                    Region* region);
    bool addFromBottom(const u32* pixels, u32 width, u32 height, u32 rowLength, Region* region);
    bool addNamed(const KFString& name, const u32* pixels, u32 width, u32 height, u32 rowLength, bool fromBottom,
                  Region* region);
    bool remember(const KFString& name, const Region& placed, Region* region);
    bool openPage();
    void copyInto(Page& page, const u32* pixels, u32 width, u32 height, u32 rowLength, u32 x, u32 y) const;
    void extrude(Page& page, u32 width, u32 height, u32 x, u32 y) const;
    void markChanged(Page& page, u32 left, u32 top, u32 right, u32 bottom) const;
    void upload(Page& page);
    void uploadChangedRectangle(Page& page);
    void tellPicturesSent(const Page& page, u32 left, u32 top, u32 right, u32 bottom) const;

    std::vector<Page> mPages;
    u32 mPageSide;
    u32 mPadding;
    bool mExtrudesEdges;
    u32 mUploadCount;
    u64 mUploadedBytes;
    u32 mPageLimit;
    std::recursive_mutex* mLock;
    std::unordered_map<std::string, Region> mNamed;
    std::vector<u32> mScratch;
};

/*
 * Packs small pictures into a few large square pages, so that many pictures can be drawn from one
 * device texture. Adding a picture copies it into a page's pixel buffer in ordinary memory and
 * widens that page's changed rectangle; nothing reaches the device until pageTexture or
 * uploadChanges asks for it. Pictures are laid on shelves, growing down from a page's top and, for
 * those added from the bottom, up from its end, and the two stacks may not cross. Names map to
 * placed regions, so a picture already there is found instead of copied again. One recursive lock,
 * when set, guards the public calls, which call each other.
 */
#include "graphics/KGTextureAtlas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/KGPictureUploads.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCTexture.h"

namespace {
const u32 kPagePixelFormat = 8;
// One pixel of each picture's edge repeated around it: filtering at its border then samples
// what a texture of its own, clamped at its edges, would.
const u32 kSharedPadding = 1;

// The slot is allocated once and never freed, so no destructor runs on it at exit while other code
// may still reach for the atlas. Callers hold the cache lock while they read or change it.
KFRef<KGTextureAtlas>& sharedAtlasSlot() {
    static auto* shared = new KFRef<KGTextureAtlas>();
    return *shared;
}
} // namespace

// A page may not be larger than the device accepts, so the side asked for is lowered to that limit
// here, before any page exists; every later pixel offset is computed from this side. A limit of 0
// leaves it as asked. A new atlas has no page limit and no lock.
KGTextureAtlas::KGTextureAtlas(u32 pageSide, u32 padding, bool extrudesEdges)
    : mPageSide(pageSide), mPadding(padding), mExtrudesEdges(extrudesEdges), mUploadCount(0),
      mUploadedBytes(0), mPageLimit(0), mLock(nullptr) {
    u32 largest = maximumTextureSize();
    if (largest > 0 && mPageSide > largest) {
        mPageSide = largest;
    }
}

KGTextureAtlas* KGTextureAtlas::sharedAtlas() {
    std::lock_guard<std::recursive_mutex> guard(KGTexture::cacheLock());
    KFRef<KGTextureAtlas>& shared = sharedAtlasSlot();
    if (!shared) {
        shared.resetAdopting(new KGTextureAtlas(kSharedPageSide, kSharedPadding, true));
        shared->setPageLimit(kSharedPageLimit);
        // The atlas shares the texture cache's own lock, so a texture being loaded under that lock
        // can add to the atlas, and the atlas can upload through textures, without a second lock
        // to take in the wrong order.
        shared->setLock(&KGTexture::cacheLock());
    }
    return shared;
}

// Drops only the slot's reference; the next sharedAtlas call makes a new, empty atlas.
void KGTextureAtlas::forgetSharedAtlas() {
    std::lock_guard<std::recursive_mutex> guard(KGTexture::cacheLock());
    sharedAtlasSlot().reset();
}

// Only the names go: the pixels and shelf places stay, so regions handed out earlier still show
// their pictures. A picture added again under its old name is copied to a new place.
void KGTextureAtlas::forgetSharedPictureNames() {
    std::lock_guard<std::recursive_mutex> guard(KGTexture::cacheLock());
    if (KGTextureAtlas* shared = sharedAtlasSlot()) {
        shared->mNamed.clear();
    }
}

// Without a lock the guard returned owns nothing, and callers need no separate path. The mutex
// must be recursive, because addNamed holds it while findNamed and addPixels take it again.
std::unique_lock<std::recursive_mutex> KGTextureAtlas::hold() const {
    return mLock ? std::unique_lock<std::recursive_mutex>(*mLock) : std::unique_lock<std::recursive_mutex>();
}

bool KGTextureAtlas::addPixels(const u32* pixels, u32 width, u32 height, Region* region) {
    return addPixels(pixels, width, height, width, region);
}

// rowLength is the source's row step in pixels, not bytes. Only the last page is tried from the
// top: once a picture fails to fit there, a new page is opened and the older one gets no more
// pictures this way. A page limit of 0 means no limit. On failure the region is left untouched.
bool KGTextureAtlas::addPixels(const u32* pixels, u32 width, u32 height, u32 rowLength, Region* region) {
    std::unique_lock<std::recursive_mutex> guard = hold();
    if (!fits(width, height, rowLength, pixels)) {
        return false;
    }
    u32 x = 0, y = 0;
    if (mPages.empty() || !placeOnPage(mPages.back(), width, height, &x, &y)) {
        if ((mPageLimit != 0 && mPages.size() >= mPageLimit) || !openPage() ||
            !placeOnPage(mPages.back(), width, height, &x, &y)) {
            return false;
        }
    }
    copyPlaced(u32(mPages.size() - 1), pixels, width, height, rowLength, x, y, region);
    return true;
}

// Any page with room at its bottom takes the picture; only the first page is opened for it,
// the one a picture from the top would open too.
bool KGTextureAtlas::addFromBottom(const u32* pixels, u32 width, u32 height, u32 rowLength, Region* region) {
    if (!fits(width, height, rowLength, pixels)) {
        return false;
    }
    if (mPages.empty() && !openPage()) {
        return false;
    }
    for (u32 index = 0; index < mPages.size(); index++) {
        u32 x = 0, y = 0;
        if (placeFromBottom(mPages[index], width, height, &x, &y)) {
            copyPlaced(index, pixels, width, height, rowLength, x, y, region);
            return true;
        }
    }
    return false;
}

// The sums are made in 64 bits so that a huge width cannot wrap around and pass. With padding 1
// and a page side of 1024, the largest picture accepted is 1022 by 1022. Passing here guarantees
// that an empty page has room, which addPixels relies on after opening one.
bool KGTextureAtlas::fits(u32 width, u32 height, u32 rowLength, const u32* pixels) const {
    u64 padded = u64(mPadding) * 2;
    return pixels && width != 0 && height != 0 && rowLength >= width && u64(width) + padded <= mPageSide &&
           u64(height) + padded <= mPageSide;
}

// The picture must be copied before its edges are extruded, since extrude reads them back from the
// page. The changed rectangle includes the padding, or the device would keep stale border pixels;
// the subtraction cannot go below 0 because placement puts x and y at least one padding in. The
// region reported leaves the padding out.
void KGTextureAtlas::copyPlaced(u32 pageIndex, const u32* pixels, u32 width, u32 height, u32 rowLength, u32 x,
                                u32 y, Region* region) {
    Page& page = mPages[pageIndex];
    copyInto(page, pixels, width, height, rowLength, x, y);
    if (mExtrudesEdges) {
        extrude(page, width, height, x, y);
    }
    markChanged(page, x - mPadding, y - mPadding, x + width + mPadding, y + height + mPadding);
    if (region) {
        *region = Region{pageIndex, x, y, width, height};
    }
}

bool KGTextureAtlas::addNamedPixels(const KFString& name, const u32* pixels, u32 width, u32 height,
                                    u32 rowLength, Region* region) {
    return addNamed(name, pixels, width, height, rowLength, false, region);
}

bool KGTextureAtlas::addNamedPixelsFromBottom(const KFString& name, const u32* pixels, u32 width, u32 height,
                                              u32 rowLength, Region* region) {
    return addNamed(name, pixels, width, height, rowLength, true, region);
}

// A name placed already answers with its region; a new one is placed from the top or the bottom.
bool KGTextureAtlas::addNamed(const KFString& name, const u32* pixels, u32 width, u32 height, u32 rowLength,
                              bool fromBottom, Region* region) {
    // The lock spans both the lookup and the placing, so two threads adding the same name cannot
    // each place a copy. For a name already known, the pixels passed and the side asked for are
    // ignored.
    std::unique_lock<std::recursive_mutex> guard = hold();
    if (findNamed(name, region)) {
        return true;
    }
    Region placed;
    if (name.isNull()) {
        return false;
    }
    bool added = fromBottom ? addFromBottom(pixels, width, height, rowLength, &placed)
                            : addPixels(pixels, width, height, rowLength, &placed);
    return added && remember(name, placed, region);
}

bool KGTextureAtlas::remember(const KFString& name, const Region& placed, Region* region) {
    mNamed[std::string(name.cString())] = placed;
    if (region) {
        *region = placed;
    }
    return true;
}

bool KGTextureAtlas::findNamed(const KFString& name, Region* region) {
    std::unique_lock<std::recursive_mutex> guard = hold();
    if (name.isNull()) {
        return false;
    }
    auto found = mNamed.find(std::string(name.cString()));
    if (found == mNamed.end()) {
        return false;
    }
    if (region) {
        *region = found->second;
    }
    return true;
}

// The padded box goes at the open shelf's end, or starts a new shelf under it.
bool KGTextureAtlas::placeOnPage(Page& page, u32 width, u32 height, u32* x, u32* y) const {
    u32 boxWidth = width + 2 * mPadding;
    u32 boxHeight = height + 2 * mPadding;
    // A shelf's height is set by its first box, and a taller box closes it, leaving the rest of
    // its width empty. With padding 1, a 30 by 20 picture on a new page takes a 32 by 22 box and
    // lands at (1, 1); a 30 by 28 one then needs height 30, starts a shelf at y 22 and lands at
    // (1, 23).
    if (page.shelfX + boxWidth > mPageSide || boxHeight > page.shelfHeight) {
        bool empty = page.shelfX == 0;
        u32 nextShelf = empty ? page.shelfY : page.shelfY + page.shelfHeight;
        // bottomShelfY starts at the page side, so this one test serves as the page's end and as
        // the border with the shelves from below. Refusing here leaves the page unchanged.
        if (nextShelf + boxHeight > page.bottomShelfY) {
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

// The same from the page's bottom up: the padded box goes at the lowest open shelf's end, or
// starts a new shelf above it, clear of the shelves from the top.
bool KGTextureAtlas::placeFromBottom(Page& page, u32 width, u32 height, u32* x, u32* y) const {
    u32 boxWidth = width + 2 * mPadding;
    u32 boxHeight = height + 2 * mPadding;
    if (page.bottomShelfX + boxWidth > mPageSide || boxHeight > page.bottomShelfHeight) {
        u32 topTaken = page.shelfY + page.shelfHeight;
        // Compared as a sum, because subtracting boxHeight first could wrap below 0 in unsigned
        // arithmetic. On an empty page of side 512, a box 22 high moves bottomShelfY to 490, and
        // with padding 1 its picture begins at y 491.
        if (page.bottomShelfY < topTaken + boxHeight) {
            return false;
        }
        page.bottomShelfY -= boxHeight;
        page.bottomShelfX = 0;
        page.bottomShelfHeight = boxHeight;
    }
    *x = page.bottomShelfX + mPadding;
    *y = page.bottomShelfY + mPadding;
    page.bottomShelfX += boxWidth;
    return true;
}

// The buffer is zeroed, so places not yet filled are transparent black. The page starts out marked
// as changed over its whole area.
bool KGTextureAtlas::openPage() {
    u32* pixels = static_cast<u32*>(std::calloc(size_t(mPageSide) * mPageSide, sizeof(u32)));
    if (!pixels) {
        return false;
    }
    mPages.push_back(Page{pixels, nullptr, 0, 0, 0, 0, mPageSide, 0, true, 0, 0, mPageSide, mPageSide});
    return true;
}

void KGTextureAtlas::copyInto(Page& page, const u32* pixels, u32 width, u32 height, u32 rowLength, u32 x,
                              u32 y) const {
    for (u32 row = 0; row < height; row++) {
        std::memcpy(page.pixels + size_t(y + row) * mPageSide + x, pixels + size_t(row) * rowLength,
                    size_t(width) * sizeof(u32));
    }
}

// The padding takes the nearest edge pixel's colour, corners included.
void KGTextureAtlas::extrude(Page& page, u32 width, u32 height, u32 x, u32 y) const {
    // Signed 64-bit counters let the loops start at minus the padding. For a picture 3 wide with
    // padding 1, column -1 copies column 0 and column 3 copies column 2. Only padding is written
    // and only the picture is read, so the order of the loops does not matter.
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

// Keeps one rectangle around all changes, which may cover unchanged pixels too. Boxes (0, 0) to
// (32, 22) and (0, 22) to (40, 52) join into (0, 0) to (40, 52): 2080 pixels sent instead of 1904.
void KGTextureAtlas::markChanged(Page& page, u32 left, u32 top, u32 right, u32 bottom) const {
    if (!page.changed) {
        page.changedLeft = left;
        page.changedTop = top;
        page.changedRight = right;
        page.changedBottom = bottom;
    } else {
        page.changedLeft = std::min(page.changedLeft, left);
        page.changedTop = std::min(page.changedTop, top);
        page.changedRight = std::max(page.changedRight, right);
        page.changedBottom = std::max(page.changedBottom, bottom);
    }
    page.changed = true;
}

// Pending changes go up before the texture is handed out, so whoever draws from it finds the
// pictures added so far. The page keeps its own reference to the texture; an index past the last
// page gives null.
KGTexture* KGTextureAtlas::pageTexture(u32 page) {
    std::unique_lock<std::recursive_mutex> guard = hold();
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
    std::unique_lock<std::recursive_mutex> guard = hold();
    for (Page& page : mPages) {
        if (page.changed) {
            upload(page);
        }
    }
}

// A new page goes up whole; later, only the rectangle its new pictures changed, so that a
// picture added to a large page sends its own bytes, not the page's.
void KGTextureAtlas::upload(Page& page) {
    float side = float(mPageSide);
    if (!page.texture) {
        page.texture.resetAdopting(KGTexture::residentTextureWithPixels(page.pixels, side, side, 1.0f));
        mUploadedBytes += u64(mPageSide) * mPageSide * sizeof(u32);
        // Both whole-page branches report the full page as sent, since every named picture on it
        // travelled, not just the changed ones.
        tellPicturesSent(page, 0, 0, mPageSide, mPageSide);
    } else if (!page.texture->deviceTexture()) {
        page.texture->setPixels(page.pixels, mPageSide, mPageSide, kPagePixelFormat,
                                KFMakeRect(0.0f, 0.0f, side, side));
        mUploadedBytes += u64(mPageSide) * mPageSide * sizeof(u32);
        tellPicturesSent(page, 0, 0, mPageSide, mPageSide);
    } else {
        uploadChangedRectangle(page);
    }
    // Set after each upload because the device texture may have just been created. Repeat wrapping
    // would bring in pixels from the page's opposite edge.
    if (KCTexture* device = page.texture->deviceTexture()) {
        device->setWrap(false, false);
        device->setSharedPage(true);
    }
    page.changed = false;
    mUploadCount++;
}

void KGTextureAtlas::uploadChangedRectangle(Page& page) {
    u32 left = std::min(page.changedLeft, mPageSide), right = std::min(page.changedRight, mPageSide);
    u32 top = std::min(page.changedTop, mPageSide), bottom = std::min(page.changedBottom, mPageSide);
    if (left >= right || top >= bottom) {
        return;
    }
    u32 width = right - left, height = bottom - top;
    // setImageRegion is given no row length, so the rows are first packed tightly into the scratch
    // buffer, which is reused between uploads. A changed box of 32 by 22 sends 2816 bytes.
    mScratch.resize(size_t(width) * height);
    for (u32 row = 0; row < height; row++) {
        std::memcpy(mScratch.data() + size_t(row) * width, page.pixels + size_t(top + row) * mPageSide + left,
                    size_t(width) * sizeof(u32));
    }
    page.texture->deviceTexture()->setImageRegion(left, top, width, height, kPagePixelFormat,
                                                  mScratch.data());
    mUploadedBytes += u64(width) * height * sizeof(u32);
    tellPicturesSent(page, left, top, right, bottom);
}

// Every named picture the rectangle sent reaches, whole or in part, went to the device again.
void KGTextureAtlas::tellPicturesSent(const Page& page, u32 left, u32 top, u32 right, u32 bottom) const {
    KGPictureUploads* uploads = KGPictureUploads::sharedUploads();
    if (!uploads->isCounting()) {
        return;
    }
    // The index comes from the page's address, so the argument must be an element of mPages
    // itself, never a copy.
    u32 index = u32(&page - mPages.data());
    for (const auto& named : mNamed) {
        const Region& r = named.second;
        // Right and bottom are exclusive: a picture that merely touches the rectangle's edge is
        // skipped. The padding is not part of a region, so a rectangle reaching only the padding
        // does not count.
        if (r.page != index || r.x + r.width <= left || r.x >= right || r.y + r.height <= top || r.y >= bottom) {
            continue;
        }
        uploads->pictureUploaded(KFString(named.first.c_str()), page.pixels + size_t(r.y) * mPageSide + r.x,
                                 r.width * u32(sizeof(u32)), r.height, mPageSide * u32(sizeof(u32)));
    }
}

// The lock covers the lookup only, not the caller's later reading. The buffer itself stays put
// when more pages are opened, and lives until the atlas is destroyed.
const u32* KGTextureAtlas::pagePixels(u32 page) const {
    std::unique_lock<std::recursive_mutex> guard = hold();
    return page < mPages.size() ? mPages[page].pixels : nullptr;
}

u64 KGTextureAtlas::pixelBytes() const {
    std::unique_lock<std::recursive_mutex> guard = hold();
    return u64(mPages.size()) * mPageSide * mPageSide * sizeof(u32);
}

// The pages hold their buffers as plain pointers from calloc, so they are freed by hand here.
KGTextureAtlas::~KGTextureAtlas() {
    for (Page& page : mPages) {
        page.texture.reset();
        std::free(page.pixels);
    }
}

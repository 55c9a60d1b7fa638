#include "graphics/KGTexture.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFSet.h"
#include "foundation/KFStringCopy.h"
#include "foundation/KFThread.h"
#include "foundation/KFThreadSafeDictionary.h"
#include "graphics/KGDecodedImageCache.h"
#include "graphics/KGFont.h"
#include "graphics/KGImageDecoder.h"
#include "graphics/KGPictureUploads.h"
#include "graphics/KGTextureAtlas.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCTexture.h"

namespace {

const u32 kRGBA8888 = 8;
const u32 kNinePatchVertices = 24;
const u32 kQuadVertices = 4;
// Textures drawn within this many seconds survive a purge: the current frame's stay.
const double kPurgeAge = 1.0;

double environmentClock() {
    return KFEnvironment::sharedEnvironment()->currentTime();
}

// The shared state of every texture. Named textures may be requested, and so loaded, from
// worker threads while interface files load, so the live set and the memory total are kept
// under one lock, and finding-or-making a cached texture is one step under it.
struct TextureRegistry {
    std::recursive_mutex lock;
    KFThreadSafeDictionary* cache = new KFThreadSafeDictionary();
    // Does not retain: a texture leaves it when it unloads, at the latest in its destructor.
    KFSet* live = KFSet::setWithRetainPolicy(false);
    u64 total = 0;
    // The resident textures' bytes (the shared atlas's pages), apart from the budget.
    u64 residentTotal = 0;
    u32 limit = 0;
    bool smoothing = true;
    // A budget overrun seen off the main thread; the purge unloads device textures, which
    // only the main thread may do, so it waits for the next bind.
    std::atomic<bool> purgePending{false};
    KGTexture::Clock clock = environmentClock;
};

TextureRegistry& registry() {
    static TextureRegistry* shared = new TextureRegistry();
    return *shared;
}

bool isZeroRect(KFRect rect) {
    return rect.origin.x == 0.0f && rect.origin.y == 0.0f && rect.size.width == 0.0f &&
           rect.size.height == 0.0f;
}

// "name@2x.png" has scale 2; anything that does not end in a positive number and "x" is 1.
float scaleOfFileName(const KFString& path) {
    KFString base = path.lastComponentSeparatedByString("/").stringByDeletingPathExtension();
    KFArray parts = base.componentsSeparatedByString("@");
    if (parts.count() < 2)
        return 1.0f;
    KFString last(*static_cast<KFString*>(parts.lastObject()));
    if (!last.hasSuffix("x"))
        return 1.0f;
    float scale = last.floatValue();
    return (std::isfinite(scale) && scale > 0.0f) ? scale : 1.0f;
}

void writeVertex2(float*& out, float a, float b) {
    *out++ = a;
    *out++ = b;
}

void writeVertex3(float*& out, float a, float b) {
    *out++ = a;
    *out++ = b;
    *out++ = 0.0f;
}

// The strip order shared by positions and texture coordinates: three bands, the middle one
// running backwards, each joined to the next through a repeated vertex.
template <typename Write> void writeNinePatch(float* out, const float xs[4], const float ys[4], Write write) {
    for (int c = 0; c < 4; c++) {
        write(out, xs[c], ys[0]);
        write(out, xs[c], ys[1]);
    }
    for (int c = 3; c >= 0; c--) {
        write(out, xs[c], ys[1]);
        write(out, xs[c], ys[2]);
    }
    for (int c = 0; c < 4; c++) {
        write(out, xs[c], ys[2]);
        write(out, xs[c], ys[3]);
    }
}

template <typename Write> void writeQuad(float* out, const float xs[4], const float ys[4], Write write) {
    write(out, xs[0], ys[0]);
    write(out, xs[0], ys[3]);
    write(out, xs[3], ys[0]);
    write(out, xs[3], ys[3]);
}

// Finding or making a cached texture is one step under the registry's lock, so that threads
// asking for one key at once get one texture. The cache takes the maker's reference.
template <typename Make> KGTexture* cachedTexture(const KFString& key, Make make) {
    TextureRegistry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    KGTexture* texture = static_cast<KGTexture*>(r.cache->objectForKey(key));
    if (texture)
        return texture;
    auto made = KFRef<KGTexture>::adopt(make());
    r.cache->setObjectForKey(made, KFRef<KFString>::adopt(new KFString(KFStringCopy::privateCopy(key))));
    return made;
}

// Unloads the loaded textures that the test picks, from a snapshot, since unloading
// changes the live set.
template <typename Pick> void unloadLiveTextures(Pick pick) {
    TextureRegistry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    KFArray snapshot = r.live->allObjects();
    for (u32 i = 0; i < snapshot.count(); i++) {
        KGTexture* texture = static_cast<KGTexture*>(snapshot.objectAtIndex(i));
        if (pick(texture))
            texture->unload();
    }
}

} // namespace

KGTexture::KGTexture()
    : mDefaultPositions(nullptr), mDefaultTextureCoordinates(nullptr), mCompressedWidth(0),
      mCompressedHeight(0), mCompressedBitsPerPixel(0), mCompressed(false), mFilter(true),
      mFont(nullptr), mTextAlignment(0), mTextTruncates(false), mResizeMode(0),
      mLastUse(registry().clock()), mScale(1.0f), mAccountedBytes(0), mResident(false), mSizeKnown(false),
      mLoadHolds(0), mUsesGlyphAtlas(false), mSharesPage(false), mSharedPageFilter(0), mPageOriginX(0.0f),
      mPageOriginY(0.0f), mPagePictureWidth(0), mPagePictureHeight(0), mKeepsOwnTexture(false),
      mRepeatsHorizontally(false), mRepeatsVertically(false), mOpaque(false) {}

// ---- creation ----

KGTexture* KGTexture::textureNamed(const KFString& name) {
    if (name.isNull() || name.length() == 0)
        return nullptr;
    if (name.containsString("pvrtc"))
        return compressedTextureNamed(name, 1024, 1024, 4);
    return textureNamedWithRegion(name, true, 0.0f, 0.0f, 0.0f, 0.0f);
}

KGTexture* KGTexture::textureNamedWithRegion(const KFString& name, bool load, float x, float y, float width,
                                             float height) {
    if (name.isNull() || name.length() == 0)
        return nullptr;
    KFString key = KFString::stringWithFormat("%s:%g,%g,%g,%g", name.cString(), double(x), double(y),
                                              double(width), double(height));
    return cachedTexture(key, [&]() {
        KGTexture* texture = new KGTexture();
        texture->mName = KFStringCopy::privateCopy(name);
        texture->mRequestedRegion = KFMakeRect(x, y, width, height);
        texture->mCacheKey = KFStringCopy::privateCopy(key);
        if (load)
            texture->loadNamedTexture();
        return texture;
    });
}

// Made without loading, so that a picture meant to stand alone never takes room on a page.
KGTexture* KGTexture::textureNamedAlone(const KFString& name) {
    std::lock_guard<std::recursive_mutex> guard(registry().lock);
    KGTexture* texture = textureNamedWithRegion(name, false, 0.0f, 0.0f, 0.0f, 0.0f);
    if (texture) {
        texture->keepOwnTexture();
        // Loaded when first made, as textureNamed's are; one unloaded since (by the budget, or
        // taken off a page) loads at its next draw, not for whoever only asks for it.
        if (!texture->mSizeKnown)
            texture->load();
    }
    return texture;
}

KGTexture* KGTexture::compressedTextureNamed(const KFString& name, u32 width, u32 height, u32 bitsPerPixel) {
    if (name.isNull() || name.length() == 0)
        return nullptr;
    KFString key = KFString::stringWithFormat("%s:compressed", name.cString());
    return cachedTexture(key, [&]() {
        KGTexture* texture = new KGTexture();
        texture->mName = KFStringCopy::privateCopy(name);
        texture->mCacheKey = KFStringCopy::privateCopy(key);
        texture->mRegion = KFMakeRect(0.0f, 0.0f, float(width), float(height));
        texture->mPixelSize = KFMakeSize(float(width), float(height));
        texture->mCompressedWidth = width;
        texture->mCompressedHeight = height;
        texture->mCompressedBitsPerPixel = bitsPerPixel;
        texture->mCompressed = true;
        texture->loadNamedTexture();
        return texture;
    });
}

KGTexture* KGTexture::textureWithText(const KFString& text, KGFont* font, u32 alignment, bool truncates,
                                      float r, float g, float b, float a, float x, float y, float width,
                                      float height) {
    KGTexture* texture = new KGTexture();
    texture->mScale = float(KFEnvironment::sharedEnvironment()->contentScale());
    float s = texture->mScale;
    texture->mRegion = KFMakeRect(x * s, y * s, width * s, height * s);
    texture->mName = text;
    texture->mFont = font;
    texture->mTextAlignment = alignment;
    texture->mTextTruncates = truncates;
    texture->mTextColor = KFMakeColor(r, g, b, a);
    texture->renderText();
    return texture;
}

KGTexture* KGTexture::textureWithTextFromGlyphAtlas(const KFString& text, KGFont* font, u32 alignment,
                                                    bool truncates, float width, float height) {
    KGTexture* texture = new KGTexture();
    texture->mScale = float(KFEnvironment::sharedEnvironment()->contentScale());
    float s = texture->mScale;
    texture->mRegion = KFMakeRect(0.0f, 0.0f, width * s, height * s);
    texture->mName = text;
    texture->mFont = font;
    texture->mTextAlignment = alignment;
    texture->mTextTruncates = truncates;
    texture->mTextColor = KFMakeColor(1.0f, 1.0f, 1.0f, 1.0f);
    texture->mUsesGlyphAtlas = true;
    texture->renderText();
    return texture;
}

KGTexture* KGTexture::textureWithPixels(const void* pixels, float width, float height, float scale) {
    KGTexture* texture = new KGTexture();
    texture->mRegion = KFMakeRect(0.0f, 0.0f, width, height);
    texture->mScale = scale;
    texture->setPixels(pixels, u32(width), u32(height), kRGBA8888, KFMakeRect(0, 0, 0, 0));
    texture->rebuildGeometry();
    return texture;
}

KGTexture* KGTexture::residentTextureWithPixels(const void* pixels, float width, float height, float scale) {
    KGTexture* texture = new KGTexture();
    texture->mResident = true;
    texture->mRegion = KFMakeRect(0.0f, 0.0f, width, height);
    texture->mScale = scale;
    texture->setPixels(pixels, u32(width), u32(height), kRGBA8888, KFMakeRect(0, 0, 0, 0));
    texture->rebuildGeometry();
    return texture;
}

KGTexture* KGTexture::textureWithDeviceTexture(KCTexture* deviceTexture) {
    KGTexture* texture = new KGTexture();
    if (deviceTexture) {
        texture->mSizeKnown = true;
        texture->mDeviceTexture = deviceTexture;
        float w = float(deviceTexture->width());
        float h = float(deviceTexture->height());
        texture->mRegion = KFMakeRect(0.0f, 0.0f, w, h);
        texture->mPixelSize = KFMakeSize(w, h);
    }
    texture->rebuildGeometry();
    return texture;
}

KGTexture* KGTexture::textureWithAtlasRegion(KGTexture* page, KFRect region) {
    KCTexture* device = page ? page->deviceTexture() : nullptr;
    if (!device)
        return nullptr;
    KGTexture* texture = textureWithDeviceTexture(device);
    texture->mRegion = region;
    texture->mSharesPage = true;
    texture->mSharedPageFilter = (texture->mFilter && registry().smoothing) ? 1 : 0;
    texture->rebuildGeometry();
    return texture;
}

// ---- loading ----

// The picture's file (pathOfPicture); a path that cannot be read there is searched for among
// the resources besides.
bool KGTexture::loadNamedTexture() {
    KFString name = mName;
    if (name.hasPrefix("/") && loadImageAtPath(pathOfPicture(name)))
        return true;
    return loadImageNamed(name);
}

KFString KGTexture::pathOfPicture(const KFString& name) {
    if (name.isNull() || name.length() == 0)
        return KFString();
    return name.hasPrefix("/") ? name : KFEnvironment::sharedEnvironment()->pathForResource(name);
}

// A name found nowhere comes back from the resources unresolved, so the file itself is asked
// for; a folder is no picture.
bool KGTexture::hasPicture(const KFString& name) {
    KFString path = pathOfPicture(name);
    bool isDirectory = false;
    return !path.isNull() && path.length() > 0 &&
           KFEnvironment::sharedEnvironment()->fileExists(path, &isDirectory) && !isDirectory;
}

KFString KGTexture::pictureFile() const {
    return mResolvedPath.length() > 0 ? mResolvedPath : pathOfPicture(mName);
}

// Views made in tasks ask cached textures for their size, which loads them, while the main
// thread may be binding the same texture: one thread loads it, the others find its result.
// A text texture draws with its font, whose lock is taken first: text textures made while
// that lock is held reach this lock in the same order.
void KGTexture::load() {
    std::optional<KGFont::Lock> fontLock;
    if (mFont)
        fontLock.emplace();
    std::lock_guard<std::recursive_mutex> guard(registry().lock);
    if (mDeviceTexture)
        return;
    if (mName.isNull() || mName.length() == 0)
        return;
    if (mFont) {
        renderText();
        return;
    }
    loadNamedTexture();
}

KCTexture* KGTexture::deviceTexture() {
    if (!mDeviceTexture)
        load();
    return mDeviceTexture;
}

bool KGTexture::isLoaded() const {
    return mDeviceTexture != nullptr;
}

bool KGTexture::isOpaque() const {
    return mOpaque.load(std::memory_order_relaxed) && isLoaded();
}

namespace {
// Every pixel of the picture (not the padding of a larger buffer) has full alpha; only the
// 8-bit RGBA that decoding yields is looked at.
bool picturePixelsOpaque(const KGImageDecoder::Image& image, u32 format) {
    if (format != 8 || !image.pixels || image.imageWidth > image.bufferWidth) {
        return false;
    }
    for (u32 row = 0; row < image.imageHeight && row < image.bufferHeight; row++) {
        const u8* pixel = image.pixels + (size_t(row) * image.bufferWidth) * 4 + 3;
        for (u32 column = 0; column < image.imageWidth; column++, pixel += 4) {
            if (*pixel != 255) {
                return false;
            }
        }
    }
    return image.imageWidth > 0 && image.imageHeight > 0;
}
} // namespace

bool KGTexture::loadImageNamed(const KFString& name) {
    KFString path = KFEnvironment::sharedEnvironment()->pathForResource(name);
    if (path.isNull() || !loadPicture(path, true))
        return false;
    mResolvedPath = path;
    mName = name;
    return true;
}

bool KGTexture::loadImageAtPath(const KFString& path) {
    return loadPicture(path, false);
}

// Only a resource's picture may go onto a shared page: the resources stay as they are while the
// game runs, where a file named by its own path (a thumbnail, a screenshot) may be written again,
// and a page keeps the pixels it was first given under that path.
bool KGTexture::loadPicture(const KFString& path, bool isResource) {
    if (isResource && takePlaceOnSharedPage(path))
        return true;
    float scale = scaleOfFileName(path);
    KGImageDecoder::Image image;
    // A picture decoded ahead by a worker is the file's pixels already; else read them now.
    u32 format = KGDecodedImageCache::sharedCache()->takeImage(path, &image);
    if (format == 0)
        format = KGImageDecoder::loadImageFile(path, &image);
    if (format == 0)
        return false;

    mScale = scale;
    if (isZeroRect(mRequestedRegion)) {
        mRegion = KFMakeRect(0.0f, 0.0f, float(image.imageWidth), float(image.imageHeight));
    } else {
        mRegion = mRequestedRegion;
    }
    bool opaque = picturePixelsOpaque(image, format);
    mSharesPage = false;
    mPageOriginX = 0.0f;
    mPageOriginY = 0.0f;
    mPagePictureWidth = 0;
    mPagePictureHeight = 0;
    bool shared = isResource && format == kRGBA8888 && placeOnSharedPage(path, &image);
    if (!shared) {
        mPixelSize = KFMakeSize(float(image.bufferWidth), float(image.bufferHeight));
        // The old device texture's bytes leave the total with it.
        releaseDeviceTexture();
        setPixels(image.pixels, image.bufferWidth, image.bufferHeight, format, KFMakeRect(0, 0, 0, 0));
        applyWrap();
        u32 rowBytes = image.bufferWidth * KCTexture::bytesPerPixel(format);
        if (mDeviceTexture && rowBytes > 0) {
            KGPictureUploads::sharedUploads()->pictureUploaded(path, image.pixels, rowBytes, image.bufferHeight,
                                                               rowBytes);
        }
    }
    mOpaque.store(opaque, std::memory_order_relaxed);
    free(image.pixels);
    rebuildGeometry();
    return true;
}

// A small picture whose shown part lies inside it draws from the shared atlas's page, where
// it is placed once by its file's path; its region there is its rectangle on the page. A
// picture that repeats or keeps its own texture, or finds no room, stands alone.
bool KGTexture::placeOnSharedPage(const KFString& path, const void* decoded) {
    const KGImageDecoder::Image& image = *static_cast<const KGImageDecoder::Image*>(decoded);
    // Outside its own pixels a texture of its own samples its edge, where a page has neighbours:
    // only a part of positive size within the picture is drawn from a page.
    bool inside = mRegion.size.width > 0.0f && mRegion.size.height > 0.0f && mRegion.origin.x >= 0.0f &&
                  mRegion.origin.y >= 0.0f &&
                  mRegion.origin.x + mRegion.size.width <= float(image.imageWidth) &&
                  mRegion.origin.y + mRegion.size.height <= float(image.imageHeight);
    if (mKeepsOwnTexture || mCompressed || !inside || !image.pixels || image.imageWidth == 0 ||
        image.imageHeight == 0 || image.imageWidth > image.bufferWidth) {
        return false;
    }
    bool small = image.imageWidth <= kLargestSharedPicture && image.imageHeight <= kLargestSharedPicture;
    bool thin = !small && image.imageWidth <= kLongestSharedSide && image.imageHeight <= kLongestSharedSide &&
                u64(image.imageWidth) * image.imageHeight <= u64(kLargestSharedPicture) * kLargestSharedPicture;
    if (!small && !thin) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(registry().lock);
    KGTextureAtlas* atlas = KGTextureAtlas::sharedAtlas();
    const u32* pixels = reinterpret_cast<const u32*>(image.pixels);
    KGTextureAtlas::Region placed;
    bool added = small ? atlas->addNamedPixels(path, pixels, image.imageWidth, image.imageHeight,
                                               image.bufferWidth, &placed)
                       : atlas->addNamedPixelsFromBottom(path, pixels, image.imageWidth, image.imageHeight,
                                                         image.bufferWidth, &placed);
    if (!added) {
        return false;
    }
    return drawFromPage(&placed);
}

// A picture already on a page (loaded before, by this texture or another of the same file) is
// drawn from there again without reading its file: the page keeps its pixels for the process.
bool KGTexture::takePlaceOnSharedPage(const KFString& path) {
    if (mKeepsOwnTexture || mCompressed) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(registry().lock);
    KGTextureAtlas* atlas = KGTextureAtlas::sharedAtlas();
    KGTextureAtlas::Region placed;
    if (!atlas->findNamed(path, &placed)) {
        return false;
    }
    KFRect region = isZeroRect(mRequestedRegion)
                        ? KFMakeRect(0.0f, 0.0f, float(placed.width), float(placed.height))
                        : mRequestedRegion;
    bool inside = region.size.width > 0.0f && region.size.height > 0.0f && region.origin.x >= 0.0f &&
                  region.origin.y >= 0.0f && region.origin.x + region.size.width <= float(placed.width) &&
                  region.origin.y + region.size.height <= float(placed.height);
    const u32* pixels = atlas->pagePixels(placed.page);
    if (!inside || !pixels) {
        return false;
    }
    mScale = scaleOfFileName(path);
    mRegion = region;
    if (!drawFromPage(&placed)) {
        return false;
    }
    bool opaque = true;
    for (u32 row = 0; row < placed.height && opaque; row++) {
        const u32* line = pixels + size_t(placed.y + row) * atlas->pageSide() + placed.x;
        for (u32 column = 0; column < placed.width && opaque; column++) {
            opaque = (reinterpret_cast<const u8*>(line + column))[3] == 255;
        }
    }
    mOpaque.store(opaque, std::memory_order_relaxed);
    rebuildGeometry();
    return true;
}

// The texture binds the page its picture was placed on, and shows its region there.
bool KGTexture::drawFromPage(const void* where) {
    const KGTextureAtlas::Region& placed = *static_cast<const KGTextureAtlas::Region*>(where);
    KGTexture* page = KGTextureAtlas::sharedAtlas()->pageTexture(placed.page);
    KCTexture* device = page ? page->deviceTexture() : nullptr;
    if (!device) {
        return false;
    }
    // Held across the release of the old one, which may be the same page.
    KFRef<KCTexture> held(device);
    releaseDeviceTexture();
    mDeviceTexture = std::move(held);
    mSharesPage = true;
    mSharedPageFilter = (mFilter && registry().smoothing) ? 1 : 0;
    mPageOriginX = float(placed.x);
    mPageOriginY = float(placed.y);
    mPagePictureWidth = placed.width;
    mPagePictureHeight = placed.height;
    mRegion.origin.x += mPageOriginX;
    mRegion.origin.y += mPageOriginY;
    mPixelSize = page->pixelSize();
    mSizeKnown = true;
    mLastUse = registry().clock();
    registry().live->addObject(this);
    return true;
}

// The page's pixels are its other pictures' too: the texture lets go of it and of its place
// there, and its next load or upload makes a texture of its own.
void KGTexture::leavePage() {
    if (!mSharesPage || mGlyphRun) {
        return;
    }
    releaseDeviceTexture();
    mSharesPage = false;
    mRegion.origin.x -= mPageOriginX;
    mRegion.origin.y -= mPageOriginY;
    mPageOriginX = 0.0f;
    mPageOriginY = 0.0f;
    mPagePictureWidth = 0;
    mPagePictureHeight = 0;
    mPixelSize = KFMakeSize(0.0f, 0.0f);
    // Its pixels are gone with the page: the next measure loads the picture alone.
    mSizeKnown = false;
}

void KGTexture::setPixels(const void* pixels, u32 width, u32 height, u32 format, KFRect region) {
    leavePage();
    mOpaque.store(false, std::memory_order_relaxed);
    if (!isZeroRect(region))
        mRegion = region;
    mPixelSize = KFMakeSize(float(width), float(height));
    mSizeKnown = true;
    accountBytes(u64(width) * height * KCTexture::bytesPerPixel(format));

    TextureRegistry& r = registry();
    {
        std::lock_guard<std::recursive_mutex> guard(r.lock);
        // Pixels just given are about to be drawn: a purge for the next texture's pixels in the
        // same frame must not take them back before their first draw.
        mLastUse = r.clock();
        if (!mResident && r.limit != 0 && r.total > r.limit) {
            if (isMainThread()) {
                // The texture being loaded is the one about to be drawn: never its own victim.
                purgeUnusedTexturesExcept(this);
            } else {
                r.purgePending = true;
            }
        }
    }
    if (!mDeviceTexture)
        mDeviceTexture.resetAdopting(KCTexture::create());
    if (!mDeviceTexture) {
        // Nothing holds the pixels, so nothing of them is loaded to count.
        accountBytes(0);
        return;
    }
    mDeviceTexture->setImage(width, height, format, pixels);
    {
        std::lock_guard<std::recursive_mutex> guard(r.lock);
        r.live->addObject(this);
    }
    mDeviceTexture->setFilter((mFilter && r.smoothing) ? 1 : 0);
}

void KGTexture::accountBytes(u64 bytes) {
    TextureRegistry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    u64& total = mResident ? r.residentTotal : r.total;
    total -= mAccountedBytes;
    mAccountedBytes = bytes;
    total += mAccountedBytes;
}

void KGTexture::releaseDeviceTexture() {
    TextureRegistry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    mDeviceTexture.reset();
    (mResident ? r.residentTotal : r.total) -= mAccountedBytes;
    mAccountedBytes = 0;
    r.live->removeObject(this);
}

void KGTexture::unload() {
    releaseDeviceTexture();
}

void KGTexture::holdLoaded() {
    std::lock_guard<std::recursive_mutex> guard(registry().lock);
    mLoadHolds++;
}

// The last release comes as its screen is about to draw it, maybe after a purge in the same
// frame: it counts as drawn now, as a texture in use does.
void KGTexture::releaseLoadedHold() {
    TextureRegistry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    if (mLoadHolds == 0)
        return;
    if (--mLoadHolds == 0)
        mLastUse = r.clock();
}

void KGTexture::renderText() {
    mPixelSize = KFMakeSize(0.0f, 0.0f);
    if (mGlyphRun) {
        // The page is the atlas's: pixels of this text's own must never go into it.
        mGlyphRun.reset();
        releaseDeviceTexture();
        mSharesPage = false;
    }
    if (!mFont || mName.isNull() || mName.length() == 0) {
        uploadTransparentPlaceholder();
        return;
    }
    KFSize box = KFMakeSize(mRegion.size.width / mScale, mRegion.size.height / mScale);
    KFSize measured = mFont->sizeOfString(mName, box, mTextTruncates);
    float exactWidth = measured.width * mScale;
    float exactHeight = measured.height * mScale;
    float width = std::ceil(exactWidth);
    float height = std::ceil(exactHeight);
    // A measurement no buffer could hold is treated like no text at all.
    if (!(width > 0.0f && height > 0.0f) || width > float(KGImageDecoder::maximumDimension) ||
        height > float(KGImageDecoder::maximumDimension)) {
        uploadTransparentPlaceholder();
        return;
    }
    mRegion.size = KFMakeSize(width, height);
    u32 w = u32(width);
    u32 h = u32(height);
    if (mUsesGlyphAtlas && renderTextFromGlyphAtlas(w, h, exactWidth, exactHeight))
        return;
    u32* pixels = static_cast<u32*>(calloc(size_t(w) * h, 4));
    if (!pixels)
        return;
    mFont->drawString(mName, pixels, s32(w), s32(h), KFMakeRect(0.0f, 0.0f, exactWidth, exactHeight),
                      mTextAlignment, mTextColor, KFMakeRange(0x7FFFFFFF, 0x7FFFFFFF), mTextTruncates);
    setPixels(pixels, w, h, kRGBA8888, KFMakeRect(0, 0, 0, 0));
    if (mDeviceTexture)
        mDeviceTexture->setWrap(false, false);
    free(pixels);
    rebuildGeometry();
}

// The device texture is the atlas page's, shared; its bytes are the atlas's, so the text adds
// none. Points and pixels differ at other scales, where the font draws at its own size into a
// larger buffer: such text keeps its own picture, as does text sampled with filtering.
bool KGTexture::renderTextFromGlyphAtlas(u32 width, u32 height, float exactWidth, float exactHeight) {
    KGGlyphAtlas* atlas = KGGlyphAtlas::atlasForFont(mFont);
    // Filtered and enlarged, a picture of its own blends each glyph's edge into the pixels around
    // it, which a glyph's quad, cut at its ink, does not cover: filtered text keeps its own.
    if (!atlas || mScale != 1.0f || (mFilter && registry().smoothing)) {
        return false;
    }
    KFRef<KGGlyphAtlas::Run> run = mGlyphRun ? std::move(mGlyphRun) : KFRef<KGGlyphAtlas::Run>::adopt(new KGGlyphAtlas::Run());
    bool drawn =
        atlas->runForString(mName, s32(width), s32(height), KFMakeRect(0.0f, 0.0f, exactWidth, exactHeight),
                            mTextAlignment, KFMakeRange(0x7FFFFFFF, 0x7FFFFFFF), mTextTruncates, run);
    KGTexture* page = drawn && !run->quads.empty() ? atlas->pages()->pageTexture(run->page) : nullptr;
    KCTexture* device = page ? page->deviceTexture() : nullptr;
    if (!device) {
        return false;
    }
    KFRef<KCTexture> held(device);
    releaseDeviceTexture();
    mDeviceTexture = std::move(held);
    mSizeKnown = true;
    mGlyphRun = std::move(run);
    mSharesPage = true;
    mSharedPageFilter = (mFilter && registry().smoothing) ? 1 : 0;
    mPixelSize = page->pixelSize();
    {
        TextureRegistry& r = registry();
        std::lock_guard<std::recursive_mutex> guard(r.lock);
        r.live->addObject(this);
    }
    rebuildGeometry();
    return true;
}

bool KGTexture::writesGlyphRun(bool ninePatch) const {
    return mGlyphRun && (ninePatch || mGlyphRun->stripVertexCount() <= kQuadVertices);
}

void KGTexture::uploadTransparentPlaceholder() {
    mRegion.size = KFMakeSize(8.0f, 8.0f);
    u32 pixels[8 * 8];
    memset(pixels, 0, sizeof(pixels));
    setPixels(pixels, 8, 8, kRGBA8888, KFMakeRect(0, 0, 0, 0));
    if (mDeviceTexture)
        mDeviceTexture->setWrap(false, false);
    rebuildGeometry();
}

void KGTexture::removeFromCache() {
    // The cache may hold the last reference to this texture.
    KFRef<KGTexture> self(this);
    if (!mCacheKey.isNull()) {
        TextureRegistry& r = registry();
        std::lock_guard<std::recursive_mutex> guard(r.lock);
        if (r.cache->objectForKey(mCacheKey) == this)
            r.cache->removeObjectForKey(mCacheKey);
    }
    unload();
}

// ---- memory ----

void KGTexture::setMemoryLimit(u32 bytes) {
    TextureRegistry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    r.limit = bytes;
    if (r.limit != 0 && r.total > r.limit)
        purgeUnusedTextures();
}

u32 KGTexture::memoryLimit() {
    return registry().limit;
}

u64 KGTexture::memoryUsage() {
    TextureRegistry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    return r.total;
}

u64 KGTexture::residentMemoryUsage() {
    TextureRegistry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    return r.residentTotal;
}

void KGTexture::purgeUnusedTextures() {
    purgeUnusedTexturesExcept(nullptr);
}

// Only textures that can make their pixels again are unloaded: pixels handed over or a
// wrapped device texture would be lost for good. Only bytes the budget counts are worth
// freeing: a texture drawn from a shared page holds none of its own, and unloading it would
// only make it load again.
void KGTexture::purgeUnusedTexturesExcept(KGTexture* keep) {
    registry().purgePending = false;
    double cutoff = registry().clock() - kPurgeAge;
    unloadLiveTextures([&](KGTexture* texture) {
        return texture != keep && texture->mLastUse <= cutoff && texture->mLoadHolds == 0 &&
               texture->mAccountedBytes > 0 && !texture->mResident && texture->canReload();
    });
}

// Called after the resource bundles are mounted again, when a picture's file may hold other
// pixels, of another size, under the same path: what a texture measured and where a picture was
// placed on a shared page are forgotten with the pixels, so that each is read again at its next
// use.
void KGTexture::unloadAllTextures() {
    TextureRegistry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    KGTextureAtlas::forgetSharedPictureNames();
    KFArray keys = r.cache->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KGTexture* texture = static_cast<KGTexture*>(r.cache->objectForKey(keys.objectAtIndex(i)));
        if (texture && texture->canReload())
            texture->mSizeKnown = false;
    }
    unloadLiveTextures([](KGTexture* texture) {
        if (!texture->canReload())
            return false;
        texture->mSizeKnown = false;
        return true;
    });
}

void KGTexture::unloadTextTextures() {
    unloadLiveTextures([](KGTexture* texture) { return texture->mFont != nullptr; });
}

void KGTexture::removeUnusedTexturesFromCache() {
    TextureRegistry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    KFArray keys = r.cache->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* key = keys.objectAtIndex(i);
        KFObject* texture = r.cache->objectForKey(key);
        if (texture && texture->retainCount() == 1)
            r.cache->removeObjectForKey(key);
    }
}

std::recursive_mutex& KGTexture::cacheLock() {
    return registry().lock;
}

bool KGTexture::warmTextureNamed(const KFString& name) {
    std::lock_guard<std::recursive_mutex> guard(registry().lock);
    KGTexture* texture = textureNamed(name);
    return texture && texture->isLoaded();
}

u32 KGTexture::cachedTextureCount() {
    return registry().cache->count();
}

void KGTexture::setClock(Clock clock) {
    registry().clock = clock ? clock : environmentClock;
}

bool KGTexture::canReload() const {
    return !mName.isNull() && mName.length() > 0;
}

// ---- filtering ----

void KGTexture::setFilteringEnabled(bool enabled) {
    TextureRegistry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    r.smoothing = enabled;
    KFArray snapshot = r.live->allObjects();
    for (u32 i = 0; i < snapshot.count(); i++) {
        KGTexture* texture = static_cast<KGTexture*>(snapshot.objectAtIndex(i));
        if (texture->mSharesPage)
            texture->mSharedPageFilter = (texture->mFilter && enabled) ? 1 : 0;
        else if (texture->mDeviceTexture)
            texture->mDeviceTexture->setFilter((texture->mFilter && enabled) ? 1 : 0);
    }
}

bool KGTexture::isFilteringEnabled() {
    return registry().smoothing;
}

void KGTexture::setFilter(bool filter) {
    mFilter = filter;
    // An atlas page is shared: the wish is applied when this texture binds it.
    if (mSharesPage)
        mSharedPageFilter = (mFilter && registry().smoothing) ? 1 : 0;
    else if (mDeviceTexture)
        mDeviceTexture->setFilter((mFilter && registry().smoothing) ? 1 : 0);
}

bool KGTexture::filter() const {
    return mFilter;
}

void KGTexture::setWrap(bool repeatHorizontally, bool repeatVertically) {
    mRepeatsHorizontally = repeatHorizontally;
    mRepeatsVertically = repeatVertically;
    if (repeatHorizontally || repeatVertically) {
        keepOwnTexture();
    }
    applyWrap();
}

void KGTexture::keepOwnTexture() {
    std::lock_guard<std::recursive_mutex> guard(registry().lock);
    mKeepsOwnTexture = true;
    leavePage();
}

// The wish outlives the device texture: one loaded again repeats as the one before did.
void KGTexture::applyWrap() {
    if (mDeviceTexture && !mSharesPage) {
        mDeviceTexture->setWrap(mRepeatsHorizontally, mRepeatsVertically);
    }
}

// ---- geometry ----

// A texture unloaded by the budget keeps the size its last load gave: whoever only measures it
// (a layout, a figure off the screen) never makes it read its picture again.
KFSize KGTexture::size() {
    if (!mDeviceTexture && !mSizeKnown)
        load();
    return KFMakeSize(mRegion.size.width / mScale, mRegion.size.height / mScale);
}

void KGTexture::setResizeRegion(float left, float top, float right, float bottom) {
    mInsets = KFMakeEdgeInsets(left, top, right, bottom);
    rebuildGeometry();
}

KFEdgeInsets KGTexture::resizeRegion() const {
    return mInsets;
}

void KGTexture::setResizeMode(u32 mode) {
    mResizeMode = mode;
    rebuildGeometry();
}

u32 KGTexture::resizeMode() const {
    return mResizeMode;
}

// One test for both the vertex count and the fill, so that a caller sizing its buffer by
// vertexCount is never written past.
bool KGTexture::hasInsets() const {
    return mInsets.left > 0.0f || mInsets.top > 0.0f || mInsets.right > 0.0f || mInsets.bottom > 0.0f;
}

u32 KGTexture::vertexCount() const {
    if (mGlyphRun)
        return mGlyphRun->stripVertexCount();
    return (hasInsets() && mResizeMode == 0) ? kNinePatchVertices : kQuadVertices;
}

u32 KGTexture::quadVertexCount() const {
    return kQuadVertices;
}

u32 KGTexture::fillVertexPositions(float* out, bool ninePatch, float x, float y, float width,
                                   float height) const {
    if (writesGlyphRun(ninePatch)) {
        mGlyphRun->fillStripPositions(out, mRegion.size.width, mRegion.size.height, x, y, width, height);
        return mGlyphRun->stripVertexCount();
    }
    float s = mScale;
    const float xs[4] = {x, x + mInsets.left * s, x + width - mInsets.right * s, x + width};
    const float ys[4] = {y, y + mInsets.top * s, y + height - mInsets.bottom * s, y + height};
    if (ninePatch && hasInsets()) {
        if (mResizeMode != 0)
            return 0;
        writeNinePatch(out, xs, ys, writeVertex3);
        return kNinePatchVertices;
    }
    writeQuad(out, xs, ys, writeVertex3);
    return kQuadVertices;
}

u32 KGTexture::fillTextureCoordinates(float* out, bool ninePatch, float x, float y, float width,
                                      float height) const {
    if (writesGlyphRun(ninePatch)) {
        mGlyphRun->fillStripCoordinates(out);
        return mGlyphRun->stripVertexCount();
    }
    float s = mScale;
    // An unloaded texture has no pixels to address; its coordinates stay at 0 rather than
    // becoming infinities.
    float pw = mPixelSize.width > 0.0f ? mPixelSize.width : INFINITY;
    float ph = mPixelSize.height > 0.0f ? mPixelSize.height : INFINITY;
    float u0 = (mRegion.origin.x + x * s) / pw;
    float u3 = (mRegion.origin.x + x * s + width * s) / pw;
    float t0 = (mRegion.origin.y + y * s) / ph;
    float t3 = (mRegion.origin.y + y * s + height * s) / ph;
    const float us[4] = {u0, u0 + mInsets.left * s / pw, u3 - mInsets.right * s / pw, u3};
    const float ts[4] = {t0, t0 + mInsets.top * s / ph, t3 - mInsets.bottom * s / ph, t3};
    if (ninePatch && hasInsets()) {
        if (mResizeMode != 0)
            return 0;
        writeNinePatch(out, us, ts, writeVertex2);
        return kNinePatchVertices;
    }
    writeQuad(out, us, ts, writeVertex2);
    return kQuadVertices;
}

void KGTexture::rebuildGeometry() {
    free(mDefaultPositions);
    free(mDefaultTextureCoordinates);
    mDefaultPositions = static_cast<float*>(malloc(sizeof(float) * 3 * kQuadVertices));
    mDefaultTextureCoordinates = static_cast<float*>(malloc(sizeof(float) * 2 * kQuadVertices));
    float w = mRegion.size.width / mScale;
    float h = mRegion.size.height / mScale;
    fillVertexPositions(mDefaultPositions, false, 0.0f, 0.0f, w, h);
    fillTextureCoordinates(mDefaultTextureCoordinates, false, 0.0f, 0.0f, w, h);
}

const float* KGTexture::textureCoordinates() {
    if (!mDefaultTextureCoordinates)
        rebuildGeometry();
    return mDefaultTextureCoordinates;
}

KFRect KGTexture::region() const {
    return KFMakeRect(mRegion.origin.x - mPageOriginX, mRegion.origin.y - mPageOriginY, mRegion.size.width,
                      mRegion.size.height);
}

KFSize KGTexture::pixelSize() const {
    if (mSharesPage && mPagePictureWidth > 0) {
        return KFMakeSize(float(mPagePictureWidth), float(mPagePictureHeight));
    }
    return mPixelSize;
}

// In the picture's own points: the texture's coordinates add where it lies on a shared page.
KFPoint KGTexture::pointInSourceImage(KFPoint point) const {
    return KFMakePoint(point.x + (mRegion.origin.x - mPageOriginX) / mScale,
                       point.y + (mRegion.origin.y - mPageOriginY) / mScale);
}

KFRect KGTexture::pointInSourceImage(KFRect rect) const {
    rect.origin = pointInSourceImage(rect.origin);
    return rect;
}

// ---- drawing and reading ----

void KGTexture::bind() {
    TextureRegistry& r = registry();
    if (r.purgePending)
        purgeUnusedTexturesExcept(this);
    if (!mDeviceTexture)
        load();
    mLastUse = r.clock();
    if (mSharesPage && mDeviceTexture)
        mDeviceTexture->setFilter(mSharedPageFilter);
    bindTexture(mDeviceTexture, 0);
}

void KGTexture::readPixels(u32* destination, u32 destinationStart, u32 rowOffset, u32 width, u32 height,
                           u32 sourceX, u32 sourceY, u32 limitWidth, u32 limitHeight, u32 format) {
    bind();
    if (!mDeviceTexture)
        return;
    u32 pixelWidth = u32(mPixelSize.width);
    u32 pixelHeight = u32(mPixelSize.height);
    u64 pixelCount = u64(pixelWidth) * pixelHeight;
    // The device may read nothing back; a zeroed buffer then hands the caller zeros.
    u32* scratch = static_cast<u32*>(calloc(size_t(pixelCount > 0 ? pixelCount : 1), sizeof(u32)));
    if (!scratch)
        return;
    finishPendingDraws();
    mDeviceTexture->readPixels(scratch, pixelWidth, pixelHeight, format);

    u32 rowLimit = limitHeight ? limitHeight : pixelHeight;
    u32 columnLimit = limitWidth ? limitWidth : pixelWidth;
    // A picture on a shared page reads its own rectangle of the page, and nothing beside it.
    if (mSharesPage && !mGlyphRun) {
        u32 pictureColumns = sourceX < mPagePictureWidth ? mPagePictureWidth - sourceX : 0;
        u32 pictureRows = sourceY < mPagePictureHeight ? mPagePictureHeight - sourceY : 0;
        columnLimit = columnLimit < pictureColumns ? columnLimit : pictureColumns;
        rowLimit = rowLimit < pictureRows ? rowLimit : pictureRows;
        sourceX += u32(mPageOriginX);
        sourceY += u32(mPageOriginY);
    }
    u32 rows = height < rowLimit ? height : rowLimit;
    u32 columns = width < columnLimit ? width : columnLimit;
    u64 index = u64(destinationStart) + u64(width) * rowOffset;
    for (u32 row = 0; row < rows; row++, index += width) {
        for (u32 column = 0; column < columns; column++) {
            u64 source = u64(sourceX) + column + (u64(sourceY) + row) * pixelWidth;
            destination[index + column] = source < pixelCount ? scratch[source] : 0;
        }
    }
    free(scratch);
}

// ---- naming ----

KFString KGTexture::name() const {
    return KFString(mName);
}

KFString KGTexture::imageFileName() const {
    if (mName.isNull() || mName.length() == 0)
        return KFString("");
    return mName.stringByDeletingPathExtension().stringByAppendingPathExtension("png");
}

KFString KGTexture::description() const {
    KFString device = mDeviceTexture ? mDeviceTexture->description() : KFString("NULL");
    return KFString::stringWithFormat("%s(%s)", "unnamed", device.cString());
}

KGTexture::~KGTexture() {
    releaseDeviceTexture();
    mGlyphRun.reset();
    free(mDefaultPositions);
    free(mDefaultTextureCoordinates);
}

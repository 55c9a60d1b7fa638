#include "render/KCTexture.h"

#include "foundation/KFData.h"
#include "foundation/KFThread.h"
#include "foundation/KFThreadSafeArray.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCTexture_OpenGLES2.h"

static KCTexture::FactoryHook sTextureFactoryHook = nullptr;

// The global texture list; textures may be created on any thread. It lives for the whole
// run: releasing it at exit would delete texture names after the graphics context is gone.
static KFThreadSafeArray* textureList() {
    static KFThreadSafeArray* list = new KFThreadSafeArray();
    return list;
}

// Destroys the textures that only the list still holds; `keep` is never swept, so that a
// texture handing over its own pixels cannot be destroyed under its own call. Only the main
// thread removes entries, and workers only append, so walking down from the end stays valid
// while a worker adds a texture.
static void sweepTextureList(KCTexture* keep) {
    KFThreadSafeArray* list = textureList();
    for (u32 i = list->count(); i-- > 0;) {
        KFObject* texture = list->objectAtIndex(i);
        if (texture != keep && texture->retainCount() == 1)
            list->removeObjectAtIndex(i);
    }
}

KCTexture::KCTexture()
    : mWidth(0), mHeight(0), mPixelFormat(0), mRepeatHorizontally(false), mRepeatVertically(false),
      mFilter(1), mPendingPixels(nullptr), mPendingWidth(0), mPendingHeight(0), mPendingFormat(0),
      mPending(false), mParameterDirty(0xffffffff), mSharedPage(false) {}

void KCTexture::readPixels(void*, u32, u32, u32) {}

void KCTexture::uploadRegion(u32, u32, u32, u32, u32, const void*) {}

void KCTexture::setWrap(bool repeatHorizontally, bool repeatVertically) {
    if (mSharedPage && (repeatHorizontally || repeatVertically))
        return;
    if (repeatHorizontally == mRepeatHorizontally && repeatVertically == mRepeatVertically)
        return;
    willChange();
    mRepeatHorizontally = repeatHorizontally;
    mRepeatVertically = repeatVertically;
    mParameterDirty |= KCTextureParameterWrap;
}

void KCTexture::setFilter(u32 filter) {
    if ((u8)filter == mFilter)
        return;
    willChange();
    mFilter = (u8)filter;
    mParameterDirty |= KCTextureParameterFilter;
}

// Draws belong to the main thread; a worker's change reaches the texture at its next bind.
void KCTexture::willChange() {
    KCRenderDevice* device = KCRenderDevice::existingSharedDevice();
    if (device && isMainThread())
        device->textureWillChange(this);
}

KCTexture* KCTexture::create() {
    KCTexture* texture = sTextureFactoryHook ? sTextureFactoryHook() : new KCTexture_OpenGLES2();
    if (texture)
        textureList()->addObject(texture);
    return texture;
}

void KCTexture::setFactoryHook(FactoryHook hook) {
    sTextureFactoryHook = hook;
}

u32 KCTexture::bytesPerPixel(u32 format) {
    static const u32 sizes[12] = {0, 1, 1, 1, 2, 2, 2, 3, 4, 8, 0, 0};
    return format < 12 ? sizes[format] : 0;
}

u32 KCTexture::listedTextureCount() {
    return textureList()->count();
}

void KCTexture::setImage(u32 width, u32 height, u32 format, const void* pixels) {
    if (isMainThread()) {
        sweepTextureList(this);
        willChange();
        dropPendingImage();
        upload(width, height, format, pixels);
        return;
    }
    // A size whose bytes do not fit 32 bits would make a short copy that the upload reads
    // past: such an image is refused.
    u64 byteCount = (u64)width * (u64)height * bytesPerPixel(format);
    if (byteCount > 0xffffffffu)
        return;
    // The copy is made before taking the lock, so the main thread never waits on a memcpy.
    auto copy = KFRef<KFData>::adopt(pixels ? new KFData(pixels, (u32)byteCount) : nullptr);
    // The replaced copy is let go after the lock, as it was made before it.
    KFRef<KFData> replaced;
    {
        std::lock_guard<std::mutex> guard(mPendingLock);
        replaced = std::move(mPendingPixels);
        mPendingPixels = std::move(copy);
        mPendingWidth = width;
        mPendingHeight = height;
        mPendingFormat = format;
        mPending.store(true, std::memory_order_release);
    }
}

// A worker's copy that has not reached the graphics interface yet is older than pixels the
// main thread hands over now; uploaded at the next bind, it would put the old picture back.
void KCTexture::dropPendingImage() {
    if (!mPending.load(std::memory_order_acquire))
        return;
    KFRef<KFData> dropped;
    std::vector<PendingRegion> regions;
    {
        std::lock_guard<std::mutex> guard(mPendingLock);
        dropped = std::move(mPendingPixels);
        mPendingWidth = 0;
        mPendingHeight = 0;
        regions.swap(mPendingRegions);
        mPending.store(false, std::memory_order_release);
    }
}

void KCTexture::setImageRegion(u32 x, u32 y, u32 width, u32 height, u32 format, const void* pixels) {
    u64 byteCount = u64(width) * height * bytesPerPixel(format);
    if (!pixels || byteCount == 0 || byteCount > 0xffffffffu || u64(x) + width > mWidth ||
        u64(y) + height > mHeight) {
        // A worker's image may still be on its way, sized to take the rectangle.
        bool pendingFits = false;
        {
            std::lock_guard<std::mutex> guard(mPendingLock);
            pendingFits = mPending.load(std::memory_order_acquire) && mPendingPixels &&
                          u64(x) + width <= mPendingWidth && u64(y) + height <= mPendingHeight;
        }
        if (!pixels || byteCount == 0 || byteCount > 0xffffffffu || !pendingFits)
            return;
    }
    if (isMainThread()) {
        willChange();
        sendPending();
        uploadRegion(x, y, width, height, format, pixels);
        return;
    }
    auto copy = KFRef<KFData>::adopt(new KFData(pixels, u32(byteCount)));
    std::lock_guard<std::mutex> guard(mPendingLock);
    mPendingRegions.push_back(PendingRegion{x, y, width, height, format, std::move(copy)});
    mPending.store(true, std::memory_order_release);
}

u32 KCTexture::pendingByteCount() {
    std::lock_guard<std::mutex> guard(mPendingLock);
    return mPendingPixels ? mPendingPixels->length() : 0;
}

void KCTexture::bindForDraw() {
    bind();
    sendPending();
}

// A pending image goes first, then the rectangles handed over after it, in order.
void KCTexture::sendPending() {
    if (!mPending.load(std::memory_order_acquire))
        return;
    KFRef<KFData> pixels;
    u32 width, height, format;
    bool wholeImage;
    std::vector<PendingRegion> regions;
    {
        std::lock_guard<std::mutex> guard(mPendingLock);
        wholeImage = mPendingWidth != 0 || mPendingPixels;
        pixels = std::move(mPendingPixels);
        width = mPendingWidth;
        height = mPendingHeight;
        format = mPendingFormat;
        mPendingWidth = 0;
        mPendingHeight = 0;
        regions.swap(mPendingRegions);
        mPending.store(false, std::memory_order_release);
    }
    if (wholeImage)
        upload(width, height, format, pixels ? pixels->bytes() : nullptr);
    for (PendingRegion& region : regions)
        uploadRegion(region.x, region.y, region.width, region.height, region.format, region.pixels->bytes());
}

KCTexture::~KCTexture() {
    KCRenderDevice* device = KCRenderDevice::existingSharedDevice();
    if (device) {
        KCRenderState* state = device->renderState();
        for (u32 unit = 0; unit < KCRenderStateTextureUnits; unit++) {
            if (state->texture(unit) == this)
                state->setTexture(nullptr, unit);
        }
    }
}

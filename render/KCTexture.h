#pragma once
// KCTexture: one texture object of the graphics interface: pixels of a fixed size and
// format, wrap and filter settings. Pixels may be handed over from any thread: off the main
// thread they are copied and uploaded at the next bind for a draw. Every texture made by
// create is also held by a global list, swept of textures nobody else holds.
#include <atomic>
#include <mutex>
#include <vector>

#include "foundation/KFObject.h"
#include "foundation/KFRef.h"

class KFData;

// Pixel-format codes shared with render targets and image decoding.
enum KCPixelFormat : u32 {
    KCPixelFormatRGB565 = 4,
    KCPixelFormatRGBA5551 = 5,
    KCPixelFormatRGBA4444 = 6,
    KCPixelFormatRGB888 = 7,
    KCPixelFormatRGBA8888 = 8,
};

enum KCTextureFilter : u32 {
    KCTextureFilterNearest = 0,
    KCTextureFilterLinear = 1,
};

// Texture parameters waiting to be sent at the next bind.
enum KCTextureParameterBits : u32 {
    KCTextureParameterFilter = 0x2,
    KCTextureParameterWrap = 0x4,
};

class KCTexture : public KFObject {
public:
    // A platform may build its own textures; a null result is returned and not listed.
    typedef KCTexture* (*FactoryHook)();

    KCTexture();

    virtual void bind() = 0;
    // Null pixels allocate the storage without filling it (render targets use this).
    virtual void upload(u32 width, u32 height, u32 format, const void* pixels) = 0;
    // Replaces a rectangle of the uploaded pixels (rows packed tightly); the base does nothing.
    virtual void uploadRegion(u32 x, u32 y, u32 width, u32 height, u32 format, const void* pixels);
    // Nothing in this back end reads texture pixels back.
    virtual void readPixels(void* buffer, u32 width, u32 height, u32 format);
    virtual void setWrap(bool repeatHorizontally, bool repeatVertically);
    virtual void setFilter(u32 filter);

    // The caller owns the new texture; the global list holds a second reference.
    static KCTexture* create();
    static void setFactoryHook(FactoryHook hook);
    // Bytes per pixel of a format code (0 for codes that carry no whole-byte size).
    static u32 bytesPerPixel(u32 format);
    // Textures in the global list now.
    static u32 listedTextureCount();

    // Hands pixels over: uploaded at once on the main thread, else copied for the next bind.
    void setImage(u32 width, u32 height, u32 format, const void* pixels);
    // Hands a rectangle of new pixels over (rows packed tightly, in the texture's format): sent
    // at once on the main thread, else copied for the next bind, after any image handed over
    // before it. A rectangle reaching past the texture is refused.
    void setImageRegion(u32 x, u32 y, u32 width, u32 height, u32 format, const void* pixels);
    // A texture several pictures share (an atlas page) is never repeat-wrapped: repeating, each
    // picture's edge would sample the page's far side. A repeat asked of it is refused.
    void setSharedPage(bool shared) { mSharedPage = shared; }
    bool isSharedPage() const { return mSharedPage; }
    // Binds the texture for a draw and performs a deferred upload.
    void bindForDraw();
    bool hasPendingImage() const { return mPending.load(std::memory_order_acquire); }
    // Bytes of the copy waiting for the next bind (0 when none).
    u32 pendingByteCount();

    u32 width() const { return mWidth; }
    u32 height() const { return mHeight; }
    u32 pixelFormat() const { return mPixelFormat; }
    u32 filter() const { return mFilter; }
    bool repeatsHorizontally() const { return mRepeatHorizontally; }
    bool repeatsVertically() const { return mRepeatVertically; }
    u32 parameterDirtyBits() const { return mParameterDirty; }

    ~KCTexture() override;

protected:
    u32 mWidth;
    u32 mHeight;
    u32 mPixelFormat;
    bool mRepeatHorizontally;
    bool mRepeatVertically;
    u8 mFilter;
    // The deferred hand-over: written by any thread and taken by the main thread, both under
    // the lock; the flag lets a bind skip the lock when nothing waits.
    std::mutex mPendingLock;
    KFRef<KFData> mPendingPixels;
    u32 mPendingWidth;
    u32 mPendingHeight;
    u32 mPendingFormat;
    std::atomic<bool> mPending;
    u32 mParameterDirty;
    bool mSharedPage;

private:
    // A worker's rectangle, sent in order after the pending image.
    struct PendingRegion {
        u32 x, y, width, height, format;
        KFRef<KFData> pixels;
    };
    std::vector<PendingRegion> mPendingRegions;
    void sendPending();
    // Draws held back to be merged must reach the context before their texture changes.
    void willChange();
    void dropPendingImage();
};

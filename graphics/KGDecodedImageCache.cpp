/*
 * Holds decoded pixel buffers by path, moving each from the decoder to the cache and on to whoever
 * takes it. decodeFileAtPath decodes without the lock and passes the result to keepImage, which
 * either stores the buffer or frees it; takeImage gives it away, and forgetAll frees what is left.
 * One mutex guards the entries and their byte total, which change together.
 */
#include "graphics/KGDecodedImageCache.h"

#include <cstdlib>

#include "foundation/KFString.h"
#include "render/KCTexture.h"

namespace {

std::string keyOf(const KFString& path) {
    // A null string gives the empty key, which keepImage refuses.
    return path.cString() ? std::string(path.cString(), path.byteLength()) : std::string();
}

// Far more than the pictures of one map and its figures; a bound on what a list of names
// gone wrong could hold.
const u64 kSharedByteLimit = 64u * 1024u * 1024u;

} // namespace

KGDecodedImageCache::KGDecodedImageCache(u64 byteLimit) : mByteLimit(byteLimit), mBytes(0) {}

KGDecodedImageCache* KGDecodedImageCache::sharedCache() {
    static KGDecodedImageCache* shared = new KGDecodedImageCache(kSharedByteLimit);
    return shared;
}

bool KGDecodedImageCache::decodeFileAtPath(const KFString& path) {
    // Only a shortcut that saves a decode: another thread may store the same path meanwhile, so
    // keepImage checks again.
    if (path.isNull() || holdsImage(path)) {
        return false;
    }
    KGImageDecoder::Image image;
    u32 format = KGImageDecoder::loadImageFile(path, &image);
    return format != 0 && keepImage(path, format, image);
}

bool KGDecodedImageCache::keepImage(const KFString& path, u32 format, const KGImageDecoder::Image& image) {
    // Widened to 64 bits before multiplying, so large dimensions cannot wrap in 32. A 1024 × 1024
    // buffer at 4 bytes a pixel counts 4194304.
    u64 bytes = u64(image.bufferWidth) * image.bufferHeight * KCTexture::bytesPerPixel(format);
    std::string key = keyOf(path);
    {
        // The check and the insertion share one lock, so of two threads that decoded the same path
        // only the first stores its image.
        std::lock_guard<std::mutex> guard(mLock);
        if (!key.empty() && image.pixels && mEntries.find(key) == mEntries.end() && mBytes + bytes <= mByteLimit) {
            mEntries[key] = Entry{format, image, bytes};
            mBytes += bytes;
            return true;
        }
    }
    // The buffer was handed over with the call, so a refused one is freed here; the caller must
    // not use it after false.
    free(image.pixels);
    return false;
}

u32 KGDecodedImageCache::takeImage(const KFString& path, KGImageDecoder::Image* image) {
    *image = KGImageDecoder::Image{nullptr, 0, 0, 0, 0};
    std::lock_guard<std::mutex> guard(mLock);
    if (mEntries.empty()) {
        return 0;
    }
    auto found = mEntries.find(keyOf(path));
    if (found == mEntries.end()) {
        return 0;
    }
    *image = found->second.image;
    u32 format = found->second.format;
    mBytes -= found->second.bytes;
    // Erased without freeing: the pixels now belong to the caller, who has to release them with
    // free.
    mEntries.erase(found);
    return format;
}

bool KGDecodedImageCache::holdsImage(const KFString& path) const {
    std::lock_guard<std::mutex> guard(mLock);
    // The answer may be out of date once the lock is let go, so takeImage's result is the one to
    // rely on.
    return mEntries.find(keyOf(path)) != mEntries.end();
}

void KGDecodedImageCache::forgetAll() {
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& entry : mEntries) {
        free(entry.second.image.pixels);
    }
    mEntries.clear();
    mBytes = 0;
}

u64 KGDecodedImageCache::byteCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mBytes;
}

u32 KGDecodedImageCache::imageCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return u32(mEntries.size());
}

KFString KGDecodedImageCache::className() const {
    return "KGDecodedImageCache";
}

KGDecodedImageCache::~KGDecodedImageCache() {
    forgetAll();
}

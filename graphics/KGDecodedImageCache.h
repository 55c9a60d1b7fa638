#pragma once
// KGDecodedImageCache: pictures decoded ahead of need, by path, until a named texture takes
// them. Decoding a picture is most of what loading a texture costs on the thread that draws; a
// worker that knows which pictures a coming screen needs decodes them into pixel buffers here,
// and the first load of each takes its buffer instead of reading and decoding the file. Only
// the pixels wait here, never a device texture, so the texture budget's unloading of unused
// textures does not touch them; a buffer is handed out once. Safe on any thread.
#include <mutex>
#include <string>
#include <unordered_map>

#include "graphics/KGImageDecoder.h"

class KGDecodedImageCache : public KFObject {
public:
    // Holds at most `byteLimit` bytes of pixels.
    explicit KGDecodedImageCache(u64 byteLimit);
    KGDecodedImageCache(const KGDecodedImageCache&) = delete;
    KGDecodedImageCache& operator=(const KGDecodedImageCache&) = delete;

    // The one the named textures take from, made on first use.
    static KGDecodedImageCache* sharedCache();

    // Reads and decodes the file at `path` and keeps its pixels; false when the file does not
    // decode, or its pixels would pass the limit (the load then decodes it as it always did).
    virtual bool decodeFileAtPath(const KFString& path);
    // Keeps a decoded image (taking its pixels) under the path; false, with the pixels freed,
    // when an image is already kept there or the limit would be passed.
    virtual bool keepImage(const KFString& path, u32 format, const KGImageDecoder::Image& image);
    // The format code of the image kept under the path, its pixels handed to the caller and
    // forgotten here; 0, with every field of `image` zero, when none is kept.
    virtual u32 takeImage(const KFString& path, KGImageDecoder::Image* image);
    virtual bool holdsImage(const KFString& path) const;
    // Frees every kept image.
    virtual void forgetAll();

    u64 byteCount() const;
    u32 imageCount() const;

    KFString className() const override;

    ~KGDecodedImageCache() override;

private:
    struct Entry {
        u32 format;
        KGImageDecoder::Image image;
        u64 bytes;
    };

    u64 mByteLimit;
    u64 mBytes;
    std::unordered_map<std::string, Entry> mEntries;
    mutable std::mutex mLock;
};

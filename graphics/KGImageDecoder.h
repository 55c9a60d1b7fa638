#pragma once
// KGImageDecoder: turns the bytes of an image file into pixels a device texture can take.
// It recognises the engine's "KVX" container, PNG and JPEG by their first bytes; PNG and
// JPEG come out as premultiplied RGBA 8-8-8-8, the container's pixels pass through as stored.
// Named textures are its callers. Everything is a pure function of the bytes, safe on any thread.
#include "foundation/KFObject.h"

class KFData;
class KFString;

class KGImageDecoder : public KFObject {
public:
    // What a decode yields. `pixels` comes from malloc and belongs to the caller (free);
    // after a failure every field is 0 or null.
    struct Image {
        u8* pixels;
        u32 imageWidth;
        u32 imageHeight;
        u32 bufferWidth;
        u32 bufferHeight;
    };

    // Limits on what a file may ask for before a single buffer is sized from its header:
    // far above any texture the device can hold, far below what would exhaust memory.
    static const u32 maximumDimension = 16384;
    static const u64 maximumPixelBytes = 256u * 1024u * 1024u;

    // The pixel format code (0 = failure) of the file at `path`, read through the shared
    // file system without caching.
    static u32 loadImageFile(const KFString& path, Image* image);
    // Told the path of every file loadImageFile reads, on the thread that reads it, so that a
    // benchmark or a test can count the pictures read again; null for none.
    typedef void (*FileObserver)(const KFString& path);
    static void setFileObserver(FileObserver observer);
    static u32 decodeImageData(const KFData* data, Image* image);
    static u32 decodeImageBytes(const u8* bytes, u32 length, Image* image);

    // The three readers. The container reader returns the stored format code; PNG and
    // JPEG return whether they succeeded (their format is always 8).
    static u32 decodeKVX(const u8* bytes, u32 length, Image* image);
    static bool decodePNG(const u8* bytes, u32 length, Image* image);
    static bool decodeJPEG(const u8* bytes, u32 length, Image* image);
};

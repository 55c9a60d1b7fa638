// Feeds arbitrary bytes to the image decoders (container, PNG, JPEG). A decode either
// fails with nothing allocated or yields a buffer as large as its reported size; touching
// the buffer's last byte lets AddressSanitizer catch a buffer smaller than promised.
#include <cstdlib>

#include "graphics/KGImageDecoder.h"
#include "render/KCTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size > 0xFFFFFFFFu)
        return 0;
    KGImageDecoder::Image image;
    u32 format = KGImageDecoder::decodeImageBytes(data, u32(size), &image);
    if (format == 0) {
        if (image.pixels || image.bufferWidth || image.bufferHeight)
            abort();
        return 0;
    }
    if (!image.pixels || format >= 12 || image.imageWidth > image.bufferWidth ||
        image.imageHeight > image.bufferHeight)
        abort();
    size_t bytes = size_t(image.bufferWidth) * image.bufferHeight * KCTexture::bytesPerPixel(format);
    if (bytes > 0) {
        volatile u8 last = image.pixels[bytes - 1];
        (void)last;
    }
    free(image.pixels);
    return 0;
}

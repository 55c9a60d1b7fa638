/*
 * Reads a whole file into memory and decodes it with libpng's simplified API, handing the caller a
 * malloc'd buffer; width and height stay zero unless decoding succeeds.
 */
#include "graphics/KGFontResources.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

u8* KGFontResources::decodeImageFile(const KFString& path, s32* width, s32* height) {
    *width = 0;
    *height = 0;
    KFData* data = KFData::dataWithContentsOfFile(path, false);
    if (!data)
        return nullptr;
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    u8* pixels = nullptr;
    if (png_image_begin_read_from_memory(&image, data->bytes(), data->length())) {
        image.format = PNG_FORMAT_RGBA;
        // A header may claim any size; refuse pages no font would ever need.
        if (image.width > 0 && image.height > 0 && image.width <= 16384 && image.height <= 16384) {
            // PNG_IMAGE_SIZE depends on the format set above: RGBA takes four bytes a pixel, so
            // 256 by 128 needs 131072.
            pixels = static_cast<u8*>(malloc(size_t(PNG_IMAGE_SIZE(image))));
        }
        if (pixels && png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
            *width = s32(image.width);
            *height = s32(image.height);
        } else {
            // Also reached with null pixels, which free accepts.
            free(pixels);
            pixels = nullptr;
        }
    }
    png_image_free(&image);
    data->release();
    return pixels;
}

#include "graphics/KGImageDecoder.h"

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFString.h"
#include "render/KCTexture.h"

namespace {

const u32 kContainerHeaderBytes = 32;
const u32 kRGBA8888 = 8;

void clearImage(KGImageDecoder::Image* image) {
    memset(image, 0, sizeof(*image));
}

u32 readLittleEndian32(const u8* p) {
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

// The device knows codes 1 to 11; 10 and 11 are compressed and carry no per-pixel size.
const u32 kHighestFormat = 11;

bool dimensionsAreSane(u32 width, u32 height) {
    return width > 0 && height > 0 && width <= KGImageDecoder::maximumDimension &&
           height <= KGImageDecoder::maximumDimension;
}

// Widened to 64 bits so that no header can wrap the product into a small allocation.
u64 rgbaBytes(u32 width, u32 height) {
    return u64(width) * u64(height) * 4u;
}

// Stored straight so the alpha channel weights each colour once, as the blending expects.
void premultiply(u8* pixels, u64 pixelCount) {
    for (u64 i = 0; i < pixelCount; i++) {
        u8* p = pixels + i * 4;
        u32 alpha = p[3];
        if (alpha == 255)
            continue;
        p[0] = u8(p[0] * alpha / 255);
        p[1] = u8(p[1] * alpha / 255);
        p[2] = u8(p[2] * alpha / 255);
    }
}

// ---- container ----

struct ContainerHeader {
    u8 flag;
    u32 compressedSize;
    u32 pixelDataSize;
    u32 format;
    u32 imageWidth;
    u32 imageHeight;
    u32 bufferWidth;
    u32 bufferHeight;
};

ContainerHeader readContainerHeader(const u8* bytes) {
    ContainerHeader h;
    h.flag = bytes[3];
    h.compressedSize = readLittleEndian32(bytes + 4);
    h.pixelDataSize = readLittleEndian32(bytes + 8);
    h.format = readLittleEndian32(bytes + 12);
    h.imageWidth = readLittleEndian32(bytes + 16);
    h.imageHeight = readLittleEndian32(bytes + 20);
    h.bufferWidth = readLittleEndian32(bytes + 24);
    h.bufferHeight = readLittleEndian32(bytes + 28);
    return h;
}

// The upload reads buffer width x height x bytes-per-pixel bytes and inflate is handed
// `compressedSize` input bytes, so both must be backed by the file before anything is
// allocated.
bool containerHeaderIsSound(const ContainerHeader& h, u32 length) {
    if (h.flag == 0 || h.compressedSize == 0)
        return false;
    if (h.compressedSize > length - kContainerHeaderBytes)
        return false;
    if (h.format == 0 || h.format > kHighestFormat)
        return false;
    if (!dimensionsAreSane(h.bufferWidth, h.bufferHeight))
        return false;
    if (h.imageWidth > h.bufferWidth || h.imageHeight > h.bufferHeight)
        return false;
    u64 needed = u64(h.bufferWidth) * u64(h.bufferHeight) * KCTexture::bytesPerPixel(h.format);
    return h.pixelDataSize > 0 && h.pixelDataSize >= needed &&
           h.pixelDataSize <= KGImageDecoder::maximumPixelBytes;
}

// One inflate call must consume the stream to its end and fill the buffer exactly: a
// stream that stops early would leave pixels the file never gave.
bool inflateExactly(const u8* input, u32 inputLength, u8* output, u32 outputLength) {
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = inputLength;
    stream.next_out = output;
    stream.avail_out = outputLength;
    if (inflateInit2(&stream, 15) != Z_OK)
        return false;
    int result = inflate(&stream, Z_FINISH);
    bool complete = result == Z_STREAM_END && stream.total_out == outputLength;
    inflateEnd(&stream);
    return complete;
}

// ---- JPEG ----

// libjpeg reports fatal errors through error_exit, which must not return. The reader
// jumps back into decodeJPEGFrames, a function that holds nothing with a destructor, so
// the jump skips no C++ cleanup; what it must free is tracked in JPEGRead.
struct JPEGErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    void (*defaultEmitMessage)(j_common_ptr, int);
};

void exitThroughJump(j_common_ptr info) {
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->jump, 1);
}

// libjpeg pads a truncated file with a fake end marker and carries on, which would
// give a half-grey picture; a file that ends early is treated as broken instead.
void emitMessageFailingOnTruncation(j_common_ptr info, int level) {
    JPEGErrorManager* manager = reinterpret_cast<JPEGErrorManager*>(info->err);
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        exitThroughJump(info);
    manager->defaultEmitMessage(info, level);
}

struct JPEGRead {
    jpeg_decompress_struct info;
    JPEGErrorManager error;
    u8* pixels;
};

void expandRowToRGBA(const u8* rgb, u8* rgba, u32 width) {
    for (u32 x = 0; x < width; x++) {
        rgba[x * 4 + 0] = rgb[x * 3 + 0];
        rgba[x * 4 + 1] = rgb[x * 3 + 1];
        rgba[x * 4 + 2] = rgb[x * 3 + 2];
        rgba[x * 4 + 3] = 255;
    }
}

// Returns false after any libjpeg error; `read->pixels` then still holds whatever was
// allocated, for the caller to free. Only plain data lives in this frame.
bool decodeJPEGFrames(JPEGRead* read, const u8* bytes, u32 length) {
    jpeg_decompress_struct* info = &read->info;
    if (setjmp(read->error.jump))
        return false;

    jpeg_create_decompress(info);
    jpeg_mem_src(info, bytes, length);
    jpeg_read_header(info, TRUE);
    // Checked before decompression starts: a progressive stream makes the library size a
    // store for every coefficient of the picture from these header fields alone.
    if (!dimensionsAreSane(info->image_width, info->image_height) ||
        rgbaBytes(info->image_width, info->image_height) > KGImageDecoder::maximumPixelBytes)
        return false;
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);

    u32 width = info->output_width;
    u32 height = info->output_height;
    if (!dimensionsAreSane(width, height) || info->output_components != 3 ||
        rgbaBytes(width, height) > KGImageDecoder::maximumPixelBytes)
        return false;
    read->pixels = static_cast<u8*>(malloc(size_t(rgbaBytes(width, height))));
    if (!read->pixels)
        return false;

    JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                width * info->output_components, 1);
    while (info->output_scanline < height) {
        u32 y = info->output_scanline;
        if (jpeg_read_scanlines(info, row, 1) != 1)
            return false;
        expandRowToRGBA(row[0], read->pixels + size_t(y) * width * 4, width);
    }
    jpeg_finish_decompress(info);
    return true;
}

std::atomic<KGImageDecoder::FileObserver>& fileObserver() {
    static std::atomic<KGImageDecoder::FileObserver> observer{nullptr};
    return observer;
}

} // namespace

void KGImageDecoder::setFileObserver(FileObserver observer) {
    fileObserver().store(observer);
}

u32 KGImageDecoder::loadImageFile(const KFString& path, Image* image) {
    clearImage(image);
    bool isDirectory = false;
    if (path.isNull())
        return 0;
    // A picture of the game's that is not there (gone, a link to itself or to nothing, a name
    // the lookup found nowhere) would be drawn as a black box all game: the game counted on it,
    // so it is a failed read, named once as a damaged one is. A player's picture gone is not.
    if (!KFFileSystem::sharedFileSystem()->fileExists(path, &isDirectory)) {
        if (KFFileSystem::isResourceFile(path) ||
            (!path.isAbsolutePath() && KFEnvironment::sharedEnvironment()->wasLookedUpAndMissing(path)))
            KFFileSystem::sharedFileSystem()->reportFailure(path, KFFileSystemErrorReadFailed, false, 0, nullptr, false);
        return 0;
    }
    auto data = KFRef<KFData>::adopt(isDirectory ? nullptr : KFData::dataWithContentsOfFile(path, false));
    if (!data && !isDirectory)
        return 0;
    if (FileObserver observer = data ? fileObserver().load() : nullptr)
        observer(path);
    u32 format = data ? decodeImageData(data, image) : 0;
    data.reset();
    // There but no picture (cut short, noise, another kind of file, a folder in its place):
    // every picture of the game passes here, so this is where the file is named, rather than
    // drawn as a black box.
    if (format == 0)
        KFFileSystem::sharedFileSystem()->reportFailure(path, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
    return format;
}

u32 KGImageDecoder::decodeImageData(const KFData* data, Image* image) {
    if (!data) {
        clearImage(image);
        return 0;
    }
    return decodeImageBytes(static_cast<const u8*>(data->bytes()), data->length(), image);
}

u32 KGImageDecoder::decodeImageBytes(const u8* bytes, u32 length, Image* image) {
    clearImage(image);
    if (!bytes || length < 9)
        return 0;
    if (bytes[0] == 'K' && bytes[1] == 'V' && bytes[2] == 'X')
        return decodeKVX(bytes, length, image);
    if (bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N')
        return decodePNG(bytes, length, image) ? kRGBA8888 : 0;
    if (bytes[0] == 0xFF && bytes[1] == 0xD8)
        return decodeJPEG(bytes, length, image) ? kRGBA8888 : 0;
    return 0;
}

u32 KGImageDecoder::decodeKVX(const u8* bytes, u32 length, Image* image) {
    clearImage(image);
    if (!bytes || length < kContainerHeaderBytes)
        return 0;
    ContainerHeader header = readContainerHeader(bytes);
    if (!containerHeaderIsSound(header, length))
        return 0;

    u8* pixels = static_cast<u8*>(malloc(header.pixelDataSize));
    if (!pixels)
        return 0;
    if (!inflateExactly(bytes + kContainerHeaderBytes, header.compressedSize, pixels, header.pixelDataSize)) {
        free(pixels);
        return 0;
    }
    image->pixels = pixels;
    image->imageWidth = header.imageWidth;
    image->imageHeight = header.imageHeight;
    image->bufferWidth = header.bufferWidth;
    image->bufferHeight = header.bufferHeight;
    return header.format;
}

bool KGImageDecoder::decodePNG(const u8* bytes, u32 length, Image* image) {
    clearImage(image);
    png_image png;
    memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes, length)) {
        png_image_free(&png);
        return false;
    }
    if (!dimensionsAreSane(png.width, png.height) || rgbaBytes(png.width, png.height) > maximumPixelBytes) {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    u8* pixels = static_cast<u8*>(malloc(size_t(rgbaBytes(png.width, png.height))));
    if (!pixels) {
        png_image_free(&png);
        return false;
    }
    // finish_read frees the image's internals whether it succeeds or not.
    if (!png_image_finish_read(&png, nullptr, pixels, 0, nullptr)) {
        free(pixels);
        return false;
    }
    premultiply(pixels, u64(png.width) * png.height);
    image->pixels = pixels;
    image->imageWidth = image->bufferWidth = png.width;
    image->imageHeight = image->bufferHeight = png.height;
    return true;
}

bool KGImageDecoder::decodeJPEG(const u8* bytes, u32 length, Image* image) {
    clearImage(image);
    JPEGRead* read = static_cast<JPEGRead*>(calloc(1, sizeof(JPEGRead)));
    if (!read)
        return false;
    read->info.err = jpeg_std_error(&read->error.base);
    read->error.base.error_exit = exitThroughJump;
    read->error.defaultEmitMessage = read->error.base.emit_message;
    read->error.base.emit_message = emitMessageFailingOnTruncation;

    bool decoded = decodeJPEGFrames(read, bytes, length);
    if (decoded) {
        image->pixels = read->pixels;
        image->imageWidth = image->bufferWidth = read->info.output_width;
        image->imageHeight = image->bufferHeight = read->info.output_height;
    } else {
        free(read->pixels);
    }
    jpeg_destroy_decompress(&read->info);
    free(read);
    return decoded;
}

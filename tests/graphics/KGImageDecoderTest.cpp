/*
 * Checks an image decoder against fixture files: decoded pixels of good PNG, JPEG and container
 * files, and a return of 0 with an empty result for bad ones. Tests read a fixture into memory,
 * hand its bytes to the decoder, and compare the returned format number and the filled Image with
 * expected values. Loading by path and through a data object are tried as well. On success the
 * Image holds a pixel buffer that the caller must release with free; on failure its pointer is
 * null.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFString.h"
#include "graphics/KGImageDecoder.h"

namespace {

// Returns the whole file, or an empty vector when it cannot be opened. The failed EXPECT is
// recorded but does not stop the caller, because gtest's ASSERT macros cannot be used in a
// function that returns a value.
std::vector<u8> fixtureBytes(const std::string& name) {
    std::ifstream in(std::string(KVX_FIXTURE_DIR) + "/graphics/images/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One pixel to look up and the four bytes expected there, in memory order. Colours are written as
// they stand after premultiplication, so 40, 40, 40 with alpha 51 is what the buffer must hold.
struct Sample {
    u32 x, y;
    u8 r, g, b, a;
};

// The format is the decoder's expected return value. Image and buffer sizes are kept apart because
// a buffer may be larger than its picture, and rows are spaced by the buffer width.
struct GoodImage {
    const char* file;
    u32 format;
    u32 imageWidth, imageHeight, bufferWidth, bufferHeight;
    std::vector<Sample> samples;
    int tolerance; // JPEG is lossy; everything else must match exactly
};

// The state a refused decode must leave behind: no pixels to free and no sizes a caller could
// mistake for a picture.
void expectClean(const KGImageDecoder::Image& image) {
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.imageWidth, 0u);
    EXPECT_EQ(image.imageHeight, 0u);
    EXPECT_EQ(image.bufferWidth, 0u);
    EXPECT_EQ(image.bufferHeight, 0u);
}

} // namespace

TEST(KGImageDecoder, DecodesEveryKindToItsPixels) {
    const GoodImage cases[] = {
        {"rgba_half_orange.png", 8, 1, 1, 1, 1, {{0, 0, 128, 64, 0, 128}}, 0},
        {"rgb_red_blue.png", 8, 2, 1, 2, 1, {{0, 0, 255, 0, 0, 255}, {1, 0, 0, 0, 255, 255}}, 0},
        {"gray_black_200.png", 8, 2, 1, 2, 1, {{0, 0, 0, 0, 0, 255}, {1, 0, 200, 200, 200, 255}}, 0},
        {"gray_alpha.png", 8, 1, 1, 1, 1, {{0, 0, 40, 40, 40, 51}}, 0},
        {"palette_alpha.png",
         8,
         3,
         1,
         3,
         1,
         {{0, 0, 255, 0, 0, 255}, {1, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 128, 128}},
         0},
        {"rgba16.png", 8, 2, 1, 2, 1, {{0, 0, 255, 0, 0, 255}, {1, 0, 0, 255, 255, 255}}, 0},
        {"baseline.jpg", 8, 16, 8, 16, 8, {{0, 0, 200, 40, 40, 255}, {15, 7, 40, 40, 200, 255}}, 3},
        {"progressive.jpg", 8, 16, 8, 16, 8, {{7, 7, 200, 40, 40, 255}, {8, 0, 40, 40, 200, 255}}, 3},
        {"grayscale.jpg", 8, 8, 8, 8, 8, {{3, 3, 100, 100, 100, 255}}, 2},
        {"rgba8_2x2.kvx", 8, 2, 2, 2, 2, {{0, 0, 0, 1, 2, 3}, {1, 1, 12, 13, 14, 15}}, 0},
    };
    for (const GoodImage& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<u8> bytes = fixtureBytes(c.file);
        KGImageDecoder::Image image;
        u32 format = KGImageDecoder::decodeImageBytes(bytes.data(), u32(bytes.size()), &image);
        // The assertions on format and pointer come first and end the test, since the sampling
        // below would otherwise read through a null pointer or with the wrong pixel size.
        ASSERT_EQ(format, c.format);
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.imageWidth, c.imageWidth);
        EXPECT_EQ(image.imageHeight, c.imageHeight);
        EXPECT_EQ(image.bufferWidth, c.bufferWidth);
        EXPECT_EQ(image.bufferHeight, c.bufferHeight);
        for (const Sample& s : c.samples) {
            // Four bytes per pixel, with rows bufferWidth apart. In baseline.jpg the sample (15,
            // 7) is at (7 * 16 + 15) * 4 = 508, the last pixel of a 512-byte buffer.
            const u8* p = image.pixels + (s.y * c.bufferWidth + s.x) * 4;
            const u8 expected[4] = {s.r, s.g, s.b, s.a};
            for (int i = 0; i < 4; i++)
                EXPECT_NEAR(p[i], expected[i], c.tolerance) << "pixel " << s.x << "," << s.y << " byte " << i;
        }
        free(image.pixels);
    }
}

// Straight colour must never outweigh its coverage once premultiplied.
TEST(KGImageDecoder, EveryDecodedPNGPixelIsPremultiplied) {
    const char* files[] = {"rgba_half_orange.png", "gray_alpha.png", "palette_alpha.png", "rgba16.png",
                           "real_git_favicon.png"};
    for (const char* file : files) {
        std::vector<u8> bytes = fixtureBytes(file);
        KGImageDecoder::Image image;
        ASSERT_EQ(KGImageDecoder::decodeImageBytes(bytes.data(), u32(bytes.size()), &image), 8u) << file;
        for (u32 i = 0; i < image.bufferWidth * image.bufferHeight; i++) {
            const u8* p = image.pixels + i * 4;
            // A premultiplied colour byte cannot exceed its alpha. Grey 40 with alpha 51 passes,
            // while an unmultiplied 200 with the same alpha would fail here.
            ASSERT_TRUE(p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3]) << file << " pixel " << i;
        }
        free(image.pixels);
    }
}

TEST(KGImageDecoder, RealWorldImagesDecodeLikeTheReferenceTools) {
    std::vector<u8> favicon = fixtureBytes("real_git_favicon.png");
    KGImageDecoder::Image image;
    ASSERT_EQ(KGImageDecoder::decodeImageBytes(favicon.data(), u32(favicon.size()), &image), 8u);
    EXPECT_EQ(image.imageWidth, 16u);
    EXPECT_EQ(image.imageHeight, 16u);
    free(image.pixels);

    // A progressive, subsampled JPEG of odd width against djpeg's decoding of it.
    std::vector<u8> jpeg = fixtureBytes("real_thin_white_stripe.jpg");
    std::vector<u8> reference = fixtureBytes("real_thin_white_stripe.ppm");
    const char header[] = "P6\n493 58\n255\n";
    // sizeof counts the terminating zero, so 1 is taken off. The header is 14 bytes long and the
    // RGB triplets start right after it.
    ASSERT_EQ(std::string(reference.begin(), reference.begin() + sizeof(header) - 1), header);
    const u8* expected = reference.data() + sizeof(header) - 1;
    ASSERT_EQ(KGImageDecoder::decodeImageBytes(jpeg.data(), u32(jpeg.size()), &image), 8u);
    ASSERT_EQ(image.imageWidth, 493u);
    ASSERT_EQ(image.imageHeight, 58u);
    // Mismatches are counted and reported once, as an expectation per pixel could print up to
    // 28594 failures.
    u32 mismatches = 0;
    for (u32 i = 0; i < 493u * 58u; i++) {
        const u8* p = image.pixels + i * 4;
        const u8* q = expected + i * 3;
        // The reference has three bytes per pixel and no alpha, so the decoded fourth byte is
        // compared with 255 instead. The whole chain yields true or false and adds at most 1 per
        // pixel.
        mismatches += p[0] != q[0] || p[1] != q[1] || p[2] != q[2] || p[3] != 255;
    }
    EXPECT_EQ(mismatches, 0u);
    free(image.pixels);
}

TEST(KGImageDecoder, ContainerPassesOtherFormatsThroughUnchanged) {
    std::vector<u8> bytes = fixtureBytes("rgb565_100x60_in_128x64.kvx");
    KGImageDecoder::Image image;
    ASSERT_EQ(KGImageDecoder::decodeImageBytes(bytes.data(), u32(bytes.size()), &image), 4u);
    EXPECT_EQ(image.imageWidth, 100u);
    EXPECT_EQ(image.imageHeight, 60u);
    EXPECT_EQ(image.bufferWidth, 128u);
    EXPECT_EQ(image.bufferHeight, 64u);
    // Each stored 2-byte pixel holds x + y, little-endian, across the whole buffer.
    const u32 points[][2] = {{0, 0}, {99, 59}, {127, 63}, {5, 40}};
    for (const auto& pt : points) {
        // Two bytes per pixel here, with rows 128 pixels apart although the picture is 100 wide.
        // Point (99, 59) is at byte (59 * 128 + 99) * 2 = 15302 and holds 158; point (127, 63)
        // lies outside the picture and shows that the padding is kept too.
        const u8* p = image.pixels + (pt[1] * 128 + pt[0]) * 2;
        EXPECT_EQ(u32(p[0] | (p[1] << 8)), pt[0] + pt[1]);
    }
    free(image.pixels);

    bytes = fixtureBytes("rgb888_3x1.kvx");
    // Three pixels of three bytes come back as the same nine bytes, with no alpha added and no
    // padding after them.
    ASSERT_EQ(KGImageDecoder::decodeImageBytes(bytes.data(), u32(bytes.size()), &image), 7u);
    EXPECT_EQ(std::vector<u8>(image.pixels, image.pixels + 9), (std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    free(image.pixels);
}

TEST(KGImageDecoder, MalformedFilesFailWithNothingAllocated) {
    const char* broken[] = {
        "broken_signature_only.png",        "broken_truncated.png",
        "broken_huge_dimensions.png",       "broken_truncated.jpg",
        "broken_header_only.jpg",           "broken_flag_zero.kvx",
        "broken_stream_one_byte_short.kvx", "broken_compressed_size_beyond_data.kvx",
        "broken_compressed_size_zero.kvx",  "broken_pixel_data_short.kvx",
        "broken_inflates_short.kvx",        "broken_huge_dimensions.kvx",
        "broken_unknown_format.kvx",        "broken_picture_outside_buffer.kvx",
        "broken_header_only.kvx",
    };
    for (const char* file : broken) {
        SCOPED_TRACE(file);
        std::vector<u8> bytes = fixtureBytes(file);
        // An unreadable fixture gives an empty vector, which the decoder also refuses, so without
        // this check a missing file could pass for a correctly rejected one.
        ASSERT_FALSE(bytes.empty());
        KGImageDecoder::Image image;
        EXPECT_EQ(KGImageDecoder::decodeImageBytes(bytes.data(), u32(bytes.size()), &image), 0u);
        expectClean(image);
    }
}

// The largest resident size the process has reached so far, in bytes.
u64 peakResidentBytes() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes. The value is a high-water mark that does not fall, so
    // subtracting an earlier reading from a later one cannot wrap below zero.
    return u64(usage.ru_maxrss) * 1024;
}

// A few hundred bytes claiming 16000 x 16000 pixels: the sizes are refused from the header,
// before the JPEG library sizes its whole-picture coefficient store (1.5 GB here) for them.
TEST(KGImageDecoder, OversizedJPEGIsRefusedBeforeTheLibrarySizesBuffersForIt) {
    std::vector<u8> bytes = fixtureBytes("broken_huge_progressive.jpg");
    // Keeps the fixture tiny, so that growth in memory would come from the claimed dimensions and
    // not from the file's own bytes.
    ASSERT_LT(bytes.size(), 4096u);
    u64 peakBefore = peakResidentBytes();
    KGImageDecoder::Image image;
    EXPECT_EQ(KGImageDecoder::decodeImageBytes(bytes.data(), u32(bytes.size()), &image), 0u);
    expectClean(image);
    EXPECT_LT(peakResidentBytes() - peakBefore, u64(KGImageDecoder::maximumPixelBytes));
}

TEST(KGImageDecoder, UnknownOrTooShortInputFails) {
    // The inputs fail at different points: no bytes at all, a container start below the minimum
    // length, a signature of another format, and JPEG and PNG beginnings with nothing usable
    // behind them.
    const std::vector<u8> inputs[] = {
        {},
        {'K', 'V', 'X', 1, 0, 0, 0, 0}, // the dispatcher wants at least 9 bytes
        {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0},
        {0xFF, 0xD8, 0xFF, 0, 0, 0, 0, 0, 0, 0}, // JPEG start, then nothing a header can hold
        {0x89, 'P', 'N', 'G', 0, 0, 0, 0, 0, 0},
    };
    for (const std::vector<u8>& input : inputs) {
        KGImageDecoder::Image image;
        EXPECT_EQ(KGImageDecoder::decodeImageBytes(input.data(), u32(input.size()), &image), 0u);
        expectClean(image);
    }
    KGImageDecoder::Image image;
    EXPECT_EQ(KGImageDecoder::decodeImageData(nullptr, &image), 0u);
    expectClean(image);
}

TEST(KGImageDecoder, DecodesTheBytesOfADataObject) {
    std::vector<u8> bytes = fixtureBytes("rgba_half_orange.png");
    KFData data(bytes.data(), u32(bytes.size()));
    KGImageDecoder::Image image;
    ASSERT_EQ(KGImageDecoder::decodeImageData(&data, &image), 8u);
    EXPECT_EQ(std::vector<u8>(image.pixels, image.pixels + 4), (std::vector<u8>{128, 64, 0, 128}));
    free(image.pixels);
}

TEST(KGImageDecoder, LoadsFilesThroughTheFileSystem) {
    std::string directory = std::string(KVX_FIXTURE_DIR) + "/graphics/images";
    struct Case {
        std::string path;
        u32 format;
    } cases[] = {
        {directory + "/rgba_half_orange.png", 8}, {directory + "/rgb565_100x60_in_128x64.kvx", 4},
        {directory + "/does_not_exist.png", 0},   {directory, 0}, // a folder is not an image
        {directory + "/broken_truncated.jpg", 0},
    };
    for (const Case& c : cases) {
        KGImageDecoder::Image image;
        EXPECT_EQ(KGImageDecoder::loadImageFile(c.path.c_str(), &image), c.format) << c.path;
        // Pointer and format must agree: pixels are null exactly when the format is 0. That makes
        // the free below valid for both outcomes, as free(nullptr) does nothing.
        EXPECT_EQ(image.pixels == nullptr, c.format == 0);
        free(image.pixels);
    }
    KGImageDecoder::Image image;
    EXPECT_EQ(KGImageDecoder::loadImageFile(KFString(), &image), 0u);
}

// Cutting a good file anywhere must never crash or leak; the container and JPEG readers
// must refuse every cut, the PNG reader every cut before its end chunk.
TEST(KGImageDecoder, EveryTruncationOfAGoodFileFailsCleanly) {
    const char* files[] = {"rgba8_2x2.kvx",   "rgb565_100x60_in_128x64.kvx", "baseline.jpg",
                           "progressive.jpg", "palette_alpha.png",           "rgba16.png"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        std::vector<u8> bytes = fixtureBytes(file);
        bool isPNG = std::string(file).find(".png") != std::string::npos;
        // A PNG's end chunk takes 12 bytes: length, type and checksum of 4 each, with no data. A
        // cut inside those bytes still has the complete image data, so either result is accepted
        // there.
        u32 mustFailBelow = isPNG ? u32(bytes.size()) - 12 : u32(bytes.size());
        for (u32 length = 0; length < bytes.size(); length++) {
            // Copying the prefix gives the decoder a buffer of its own that ends at the cut. A
            // memory checker can then notice a read past the end, which would land on valid bytes
            // if the full file were passed with a shorter length.
            std::vector<u8> cut(bytes.begin(), bytes.begin() + length);
            KGImageDecoder::Image image;
            u32 format = KGImageDecoder::decodeImageBytes(cut.data(), length, &image);
            // Holds for every length, including the PNG cuts that may succeed: a result of 0 must
            // come without pixels, and any other result with them.
            EXPECT_EQ(format == 0, image.pixels == nullptr) << "length " << length;
            if (length < mustFailBelow) {
                EXPECT_EQ(format, 0u) << "length " << length;
            }
            free(image.pixels);
        }
    }
}

/*
 * Checks a cache that keeps pictures decoded ahead of use, by path and up to a byte limit, and
 * hands each one out once. The first tests work on caches of their own, feeding them from files or
 * with pictures made in memory. The later ones go through the shared cache: a texture that loads
 * takes the picture kept under its path, and reads its file when there is none. Pixels are
 * malloc'd blocks that belong to whoever takes them, so the tests free what they take.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/KFString.h"
#include "graphics/KGDecodedImageCache.h"
#include "graphics/KGImageDecoder.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCTexture.h"
#include "render/KCVertexBuffer.h"
#include "support/GLTestContext.h"
#include "support/TextureDrawingTestSupport.h"

namespace {

std::string decodedFixturePath(const char* name) {
    return std::string(KVX_FIXTURE_DIR) + "/graphics/images/" + name;
}

// Whether two decodes gave the same picture: format, sizes and every pixel byte.
::testing::AssertionResult sameImage(u32 formatA, const KGImageDecoder::Image& a, u32 formatB,
                                     const KGImageDecoder::Image& b) {
    // The sizes must agree before the bytes are compared, since one byte count, worked out from
    // the first picture, serves for both blocks.
    if (formatA != formatB || a.imageWidth != b.imageWidth || a.imageHeight != b.imageHeight ||
        a.bufferWidth != b.bufferWidth || a.bufferHeight != b.bufferHeight) {
        return ::testing::AssertionFailure() << "format or size differs";
    }
    // The count follows the buffer, not the image, so padding beyond the visible picture is
    // compared too.
    size_t bytes = size_t(a.bufferWidth) * a.bufferHeight * KCTexture::bytesPerPixel(formatA);
    // An empty buffer passes without its pointers being looked at; otherwise a null block on
    // either side counts as a difference and never reaches memcmp.
    if (bytes > 0 && (!a.pixels || !b.pixels || memcmp(a.pixels, b.pixels, bytes) != 0)) {
        return ::testing::AssertionFailure() << "pixels differ";
    }
    return ::testing::AssertionSuccess();
}

// A picture of one colour, as a decoder gives it (malloc'd RGBA 8-8-8-8).
KGImageDecoder::Image solidImage(u32 width, u32 height, u32 rgba) {
    // The block must come from malloc because whoever takes the picture from the cache releases it
    // with free.
    u32* pixels = static_cast<u32*>(malloc(size_t(width) * height * 4));
    for (u32 i = 0; i < width * height; i++) {
        pixels[i] = rgba;
    }
    return KGImageDecoder::Image{reinterpret_cast<u8*>(pixels), width, height, width, height};
}

// The texture drawn pixel for pixel at (x, y), then read back from the screen, row by row.
std::vector<Rgba> shownPixels(KGTexture* texture, int x, int y) {
    KFSize size = texture->size();
    // Drawn at the texture's own size, so that one texel falls on one screen pixel.
    drawTextureQuad(texture, float(x), float(y), size.width, size.height);
    std::vector<Rgba> pixels;
    // The pixel at (column, row) ends up at row * width + column: in a 4 × 4 picture 3 is the top
    // right corner and 12 the bottom left.
    for (int row = 0; row < int(size.height); row++) {
        for (int column = 0; column < int(size.width); column++) {
            pixels.push_back(readPixel(x + column, y + row));
        }
    }
    return pixels;
}

} // namespace

TEST(KGDecodedImageCacheTest, APictureDecodedAheadIsTheFilesPictureHandedOutOnce) {
    const char* fixtures[] = {"quadrants.png", "rgba_half_orange.png", "palette_alpha.png", "baseline.jpg",
                              "rgba8_2x2.kvx", "rgb565_100x60_in_128x64.kvx"};
    for (const char* fixture : fixtures) {
        // A new cache for each fixture, so the counts below are this picture's alone.
        KGDecodedImageCache cache(64u * 1024u * 1024u);
        KFString path(decodedFixturePath(fixture).c_str());
        KGImageDecoder::Image read;
        // Reads the file without the cache, as the reference to compare with. The result is the
        // pixel format, and 0 means that nothing was decoded.
        u32 readFormat = KGImageDecoder::loadImageFile(path, &read);
        ASSERT_NE(readFormat, 0u) << fixture;

        ASSERT_TRUE(cache.decodeFileAtPath(path)) << fixture;
        EXPECT_TRUE(cache.holdsImage(path)) << fixture;
        // The limit is charged for the whole buffer, padding included. Widening to u64 first keeps
        // the product from overflowing in 32 bits.
        EXPECT_EQ(cache.byteCount(), u64(read.bufferWidth) * read.bufferHeight * KCTexture::bytesPerPixel(readFormat))
            << fixture;
        // Decoding the same file again keeps nothing more.
        EXPECT_FALSE(cache.decodeFileAtPath(path)) << fixture;
        EXPECT_EQ(cache.imageCount(), 1u) << fixture;

        KGImageDecoder::Image taken;
        u32 takenFormat = cache.takeImage(path, &taken);
        EXPECT_TRUE(sameImage(takenFormat, taken, readFormat, read)) << fixture;
        // Taking passes ownership on: the cache no longer counts these bytes, and the taker frees
        // them.
        free(taken.pixels);
        free(read.pixels);

        // The second take misses. It answers format 0 with null pixels and zero width, and the
        // bytes were given back when the first take succeeded.
        KGImageDecoder::Image again;
        EXPECT_EQ(cache.takeImage(path, &again), 0u) << fixture;
        EXPECT_EQ(again.pixels, nullptr) << fixture;
        EXPECT_EQ(again.bufferWidth, 0u) << fixture;
        EXPECT_EQ(cache.byteCount(), 0u) << fixture;
        EXPECT_FALSE(cache.holdsImage(path)) << fixture;
    }
}

TEST(KGDecodedImageCacheTest, FilesThatDoNotDecodeKeepNothingSoTheLoadReadsThemAsBefore) {
    const char* fixtures[] = {"broken_header_only.jpg", "broken_huge_dimensions.png", "broken_header_only.kvx",
                              "broken_inflates_short.kvx", "no_such_picture.png"};
    // One cache serves the whole list, so the zero counts at the end show that no failed decode
    // left anything behind.
    KGDecodedImageCache cache(64u * 1024u * 1024u);
    for (const char* fixture : fixtures) {
        KFString path(decodedFixturePath(fixture).c_str());
        EXPECT_FALSE(cache.decodeFileAtPath(path)) << fixture;
        EXPECT_FALSE(cache.holdsImage(path)) << fixture;
        KGImageDecoder::Image taken;
        EXPECT_EQ(cache.takeImage(path, &taken), 0u) << fixture;
    }
    // An empty path is refused like a file that cannot be decoded.
    EXPECT_FALSE(cache.decodeFileAtPath(KFString()));
    EXPECT_EQ(cache.imageCount(), 0u);
    EXPECT_EQ(cache.byteCount(), 0u);
}

TEST(KGDecodedImageCacheTest, PicturesPastTheByteLimitAreRefusedAndTheRestStayUntilForgotten) {
    // Each 8 × 8 picture is 256 bytes; the limit holds two.
    KGDecodedImageCache cache(512);
    struct Case {
        const char* path;
        bool kept;
        u64 bytesAfter;
    } cases[] = {{"/a.png", true, 256}, {"/b.png", true, 512}, {"/c.png", false, 512}, {"/a.png", false, 512}};
    // 64 pixels at four bytes make 256. The second picture brings the total to exactly 512 and is
    // still kept, so the limit itself is allowed; a third would make 768. The repeated path is
    // refused as well, and the count stays as it was.
    for (const Case& c : cases) {
        // The pixels are handed over with the call: the test frees none of them, whether the
        // picture is kept or refused.
        EXPECT_EQ(cache.keepImage(c.path, 8, solidImage(8, 8, 0xff0000ff)), c.kept) << c.path;
        EXPECT_EQ(cache.byteCount(), c.bytesAfter) << c.path;
    }
    EXPECT_FALSE(cache.holdsImage("/c.png"));
    KGImageDecoder::Image taken;
    // The format given to keepImage comes back with the picture.
    ASSERT_EQ(cache.takeImage("/a.png", &taken), 8u);
    free(taken.pixels);
    // Room again for one.
    EXPECT_TRUE(cache.keepImage("/c.png", 8, solidImage(8, 8, 0xff00ff00)));
    // Both pictures still held, 256 bytes each, go at once.
    cache.forgetAll();
    EXPECT_EQ(cache.imageCount(), 0u);
    EXPECT_EQ(cache.byteCount(), 0u);
    EXPECT_FALSE(cache.holdsImage("/b.png"));
}

// Gives each test an empty shared cache and a folder for its own picture files. Textures and
// decoded pictures are both found by path and outlive a test, so both are dropped at the end; a
// later test using the same file name would otherwise get the earlier pixels.
class KGDecodedImageTextureTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // The tests compare exact colours, which blending between neighbouring texels could
        // change.
        KGTexture::setFilteringEnabled(false);
        KGDecodedImageCache::sharedCache()->forgetAll();
        // The process id keeps test programs running at the same time out of each other's files.
        mFolder = std::filesystem::temp_directory_path() / ("kvx-decoded-" + std::to_string(getpid()));
        std::filesystem::create_directories(mFolder);
    }
    void TearDown() override {
        KGDecodedImageCache::sharedCache()->forgetAll();
        KGTexture::unloadAllTextures();
        KGTexture::removeUnusedTexturesFromCache();
        KGTexture::setFilteringEnabled(true);
        std::filesystem::remove_all(mFolder);
    }
    // A copy of a fixture under a name of its own, so that its texture is a new one.
    std::string copy(const char* fixture, const char* name) {
        std::filesystem::path target = mFolder / name;
        // Needed where a test copies several fixtures to one name: three PNG files in turn become
        // "ahead.png", and copy_file would otherwise fail on the second.
        std::filesystem::copy_file(decodedFixturePath(fixture), target, std::filesystem::copy_options::overwrite_existing);
        return target.string();
    }
    std::filesystem::path mFolder;
};

TEST_F(KGDecodedImageTextureTest, ATextureShowsThePictureDecodedAheadAndTheCacheLetsItGo) {
    std::string path = copy("quadrants.png", "kept-solid.png");
    // Not the file's quadrants: what the texture holds tells which pixels it took.
    const u32 packed = 0xff1ec80au; // 10, 200, 30, 255 in memory order
    // Kept under the path of a real file whose picture is different, so a texture that ignored the
    // cache would show the quadrants.
    ASSERT_TRUE(KGDecodedImageCache::sharedCache()->keepImage(path.c_str(), 8, solidImage(4, 4, packed)));

    KGTexture* texture = KGTexture::textureNamed(path.c_str());
    ASSERT_TRUE(texture && texture->isLoaded());
    // Loading the texture took the picture out, so its memory is not held twice.
    EXPECT_FALSE(KGDecodedImageCache::sharedCache()->holdsImage(path.c_str()));
    EXPECT_FLOAT_EQ(texture->pixelSize().width, 4.0f);
    clearBuffers(KCClearColor);
    EXPECT_EQ(shownPixels(texture, 10, 10), std::vector<Rgba>(16, Rgba{10, 200, 30, 255}));

    // Unloaded and loaded again, it reads the file: the picture was handed out once.
    texture->unload();
    texture->load();
    // Removes the first drawing, so that the pixels read next can only come from the reloaded
    // texture.
    clearBuffers(KCClearColor);
    std::vector<Rgba> shown = shownPixels(texture, 10, 10);
    // Stops the test here if the size is wrong, because the checks below index up to 15.
    ASSERT_EQ(shown.size(), 16u);
    // Quadrants: red top left, green top right, blue bottom left, white bottom right.
    EXPECT_EQ(shown[0], (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(shown[3], (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(shown[12], (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(shown[15], (Rgba{255, 255, 255, 255}));
}

TEST_F(KGDecodedImageTextureTest, TexturesOfPicturesDecodedAheadHoldTheSamePixelsAsTexturesReadOnTheSpot) {
    const char* fixtures[] = {"quadrants.png", "rgba_half_orange.png", "palette_alpha.png", "baseline.jpg",
                              "rgba8_2x2.kvx"};
    for (const char* fixture : fixtures) {
        // Fixtures with the same extension share the two file names, one round after the other.
        std::string extension = std::filesystem::path(fixture).extension().string();
        std::string ahead = copy(fixture, ("ahead" + extension).c_str());
        std::string onTheSpot = copy(fixture, ("spot" + extension).c_str());
        // Only this copy is decoded ahead; the other has no entry in the cache, so its texture
        // must read the file.
        ASSERT_TRUE(KGDecodedImageCache::sharedCache()->decodeFileAtPath(ahead.c_str())) << fixture;

        KGTexture* decodedAhead = KGTexture::textureNamed(ahead.c_str());
        KGTexture* readOnTheSpot = KGTexture::textureNamed(onTheSpot.c_str());
        ASSERT_TRUE(decodedAhead->isLoaded() && readOnTheSpot->isLoaded()) << fixture;
        // Shows that the texture really used the cached picture. Had it read the file, the pixels
        // would match just the same.
        EXPECT_FALSE(KGDecodedImageCache::sharedCache()->holdsImage(ahead.c_str())) << fixture;
        EXPECT_EQ(decodedAhead->pixelSize().width, readOnTheSpot->pixelSize().width) << fixture;
        EXPECT_EQ(decodedAhead->pixelSize().height, readOnTheSpot->pixelSize().height) << fixture;
        EXPECT_EQ(decodedAhead->region().size.width, readOnTheSpot->region().size.width) << fixture;
        clearBuffers(KCClearColor);
        // Read back before the second texture is drawn 100 rows lower. Each goes onto cleared
        // pixels, since a picture with transparency could look different on top of another.
        std::vector<Rgba> shownAhead = shownPixels(decodedAhead, 0, 0);
        EXPECT_EQ(shownAhead, shownPixels(readOnTheSpot, 0, 100)) << fixture;
        // Something was drawn: not every pixel is the cleared screen's.
        EXPECT_NE(std::count(shownAhead.begin(), shownAhead.end(), (Rgba{0, 0, 0, 0})), long(shownAhead.size()))
            << fixture;
        // The next fixture with this extension reuses both paths, and textureNamed would hand back
        // these textures with the old picture.
        decodedAhead->removeFromCache();
        readOnTheSpot->removeFromCache();
    }
}

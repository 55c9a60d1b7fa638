#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFString.h"
#include "graphics/KGTexture.h"
#include "graphics/KGTextureAtlas.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCGL.h"
#include "render/KCTexture.h"
#include "support/GLTestContext.h"
#include "support/TextureDrawingTestSupport.h"

namespace {

// Opaque pixels that differ from each other and from their neighbours' pictures.
std::vector<u32> pattern(u32 width, u32 height, u32 seed) {
    std::vector<u32> pixels(size_t(width) * height);
    for (u32 i = 0; i < pixels.size(); i++) {
        u32 r = (i * 37 + seed * 91) & 0xff, g = (i * 11 + seed * 53) & 0xff, b = (seed * 29 + i) & 0xff;
        pixels[i] = r | g << 8 | b << 16 | 0xff000000u;
    }
    return pixels;
}

std::vector<u32> solid(u32 width, u32 height, u32 colour) {
    return std::vector<u32>(size_t(width) * height, colour);
}

Rgba unpack(u32 pixel) {
    return Rgba{u8(pixel), u8(pixel >> 8), u8(pixel >> 16), u8(pixel >> 24)};
}

class KGTextureAtlasTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        KGTexture::setFilteringEnabled(false);
    }
    void TearDown() override { KGTexture::setFilteringEnabled(true); }
};

} // namespace

// Pictures of several shapes, each drawn through its region's texture at its own size: the
// screen shows every pixel of the picture and nothing of its neighbours.
TEST_F(KGTextureAtlasTest, RegionsDrawThePixelsOfTheirPictures) {
    struct Picture {
        u32 width, height;
    };
    const Picture pictures[] = {{5, 3}, {16, 16}, {1, 7}, {30, 2}, {9, 9}};
    KGTextureAtlas* atlas = new KGTextureAtlas(64, 1, true);
    u32 seed = 1;
    for (const Picture& p : pictures) {
        std::vector<u32> pixels = pattern(p.width, p.height, seed++);
        KGTextureAtlas::Region region;
        ASSERT_TRUE(atlas->addPixels(pixels.data(), p.width, p.height, &region));
        KGTexture* texture = atlas->textureForRegion(region);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->size().width, float(p.width));
        EXPECT_EQ(texture->size().height, float(p.height));
        setClearColor(0, 0, 0, 0);
        clearBuffers(KCClearColor);
        drawTextureQuad(texture, 10, 20, float(p.width), float(p.height));
        for (u32 row = 0; row < p.height; row++) {
            for (u32 column = 0; column < p.width; column++) {
                ASSERT_EQ(readPixel(int(10 + column), int(20 + row)), unpack(pixels[row * p.width + column]))
                    << p.width << " x " << p.height << " at " << column << ", " << row;
            }
        }
        EXPECT_TRUE(rectIs(10 + int(p.width), 20, 4, int(p.height), Rgba{0, 0, 0, 0}));
        texture->release();
    }
    // Every region binds the one page.
    EXPECT_EQ(atlas->pageCount(), 1u);
    atlas->release();
}

// Two solid pictures side by side, one drawn eight times enlarged with filtering: with its edges
// repeated into the padding, not one pixel takes colour from the other. Without repeating, the
// padding stays clear.
TEST_F(KGTextureAtlasTest, PaddingKeepsFilteringFromBleedingAcrossPictures) {
    KGTexture::setFilteringEnabled(true);
    KGTextureAtlas* atlas = new KGTextureAtlas(64, 1, true);
    std::vector<u32> red = solid(4, 4, 0xff0000ffu), blue = solid(4, 4, 0xffff0000u);
    KGTextureAtlas::Region redRegion, blueRegion;
    ASSERT_TRUE(atlas->addPixels(red.data(), 4, 4, &redRegion));
    ASSERT_TRUE(atlas->addPixels(blue.data(), 4, 4, &blueRegion));
    ASSERT_EQ(redRegion.y, blueRegion.y);
    EXPECT_EQ(blueRegion.x, redRegion.x + 4 + 2);
    KGTexture* texture = atlas->textureForRegion(redRegion);
    texture->setFilter(true);
    setClearColor(0, 0, 0, 0);
    clearBuffers(KCClearColor);
    drawTextureQuad(texture, 0, 0, 32, 32);
    EXPECT_TRUE(rectIs(0, 0, 32, 32, Rgba{255, 0, 0, 255}));
    texture->release();
    atlas->release();

    KGTextureAtlas* clear = new KGTextureAtlas(64, 2, false);
    ASSERT_TRUE(clear->addPixels(red.data(), 4, 4, &redRegion));
    ASSERT_EQ(redRegion.y, 2u);
    const u32* page = clear->pagePixels(0);
    for (u32 column = 0; column < 8; column++) {
        EXPECT_EQ(page[(redRegion.y - 1) * 64 + column], 0u);
        EXPECT_EQ(page[(redRegion.y + 4) * 64 + column], 0u);
    }
    clear->release();
}

// A picture that does not fit a page with its padding is refused and stands alone; one that
// just fits has a page, and a page with no room left opens another.
TEST_F(KGTextureAtlasTest, APictureLargerThanAPageStandsAloneAndAFullPageOpensAnother) {
    struct Case {
        u32 width, height;
        bool placed;
    };
    const Case cases[] = {{62, 62, true}, {63, 10, false}, {10, 63, false}, {64, 64, false},
                          {62, 62, true}, {1, 1, true},    {0, 5, false}};
    KGTextureAtlas* atlas = new KGTextureAtlas(64, 1, true);
    u32 pages = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        std::vector<u32> pixels = pattern(c.width ? c.width : 1, c.height, 3);
        KGTextureAtlas::Region region{99, 0, 0, 0, 0};
        EXPECT_EQ(atlas->addPixels(pixels.data(), c.width, c.height, &region), c.placed);
        if (c.placed) {
            EXPECT_LE(region.x + region.width + 1, 64u);
            EXPECT_LE(region.y + region.height + 1, 64u);
            pages = region.page + 1;
        } else {
            EXPECT_EQ(region.page, 99u);
        }
        EXPECT_EQ(atlas->pageCount(), pages);
    }
    // The two 62 × 62 pictures each filled a page; the 1 × 1 opened a third.
    EXPECT_EQ(atlas->pageCount(), 3u);
    atlas->release();
}

// Pages never exceed the side the device allows, and a small side is kept as asked.
TEST_F(KGTextureAtlasTest, PagesStayWithinTheDevicesLargestTexture) {
    u32 largest = maximumTextureSize();
    ASSERT_GE(largest, 64u);
    KGTextureAtlas* huge = new KGTextureAtlas(largest * 4, 1, true);
    EXPECT_EQ(huge->pageSide(), largest);
    KGTextureAtlas* small = new KGTextureAtlas(128, 1, true);
    EXPECT_EQ(small->pageSide(), 128u);
    std::vector<u32> pixels = pattern(8, 8, 4);
    KGTextureAtlas::Region region;
    ASSERT_TRUE(small->addPixels(pixels.data(), 8, 8, &region));
    KGTexture* page = small->pageTexture(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pixelSize().width, 128.0f);
    EXPECT_EQ(small->pixelBytes(), 128u * 128u * 4u);
    huge->release();
    small->release();
}

// A page goes up whole once; a picture added later sends only its padded rectangle, which then
// draws its pixels, and nothing is sent while nothing changed.
TEST_F(KGTextureAtlasTest, PicturesAddedToAnUploadedPageSendOnlyTheirOwnRectangle) {
    KGTextureAtlas* atlas = new KGTextureAtlas(128, 1, true);
    std::vector<u32> first = pattern(6, 6, 5), second = pattern(9, 5, 6);
    KGTextureAtlas::Region firstRegion, secondRegion;
    ASSERT_TRUE(atlas->addPixels(first.data(), 6, 6, &firstRegion));
    ASSERT_NE(atlas->pageTexture(0), nullptr);
    EXPECT_EQ(atlas->uploadedBytes(), 128u * 128u * 4u);
    kcglResetCallCounts();
    ASSERT_TRUE(atlas->addPixels(second.data(), 9, 5, &secondRegion));
    atlas->uploadChanges();
    atlas->uploadChanges();
    EXPECT_EQ(atlas->uploadedBytes(), 128u * 128u * 4u + (9u + 2u) * (5u + 2u) * 4u);
    EXPECT_EQ(kcglCallCount(KCGLCallTexImage2D), 0u);
    EXPECT_EQ(kcglCallCount(KCGLCallTexSubImage2D), 1u);
    const struct {
        KGTextureAtlas::Region region;
        const std::vector<u32>* pixels;
    } shown[] = {{firstRegion, &first}, {secondRegion, &second}};
    for (const auto& s : shown) {
        KGTexture* texture = atlas->textureForRegion(s.region);
        setClearColor(0, 0, 0, 0);
        clearBuffers(KCClearColor);
        drawTextureQuad(texture, 10, 10, float(s.region.width), float(s.region.height));
        for (u32 row = 0; row < s.region.height; row++) {
            for (u32 column = 0; column < s.region.width; column++) {
                ASSERT_EQ(readPixel(int(10 + column), int(10 + row)),
                          unpack((*s.pixels)[row * s.region.width + column]));
            }
        }
        texture->release();
    }
    atlas->release();
}

// A limited atlas opens no page past its limit: the picture that finds no room is refused and
// stands alone, while pictures that fit the open page still go there.
TEST_F(KGTextureAtlasTest, AnAtlasAtItsPageLimitRefusesWhatFindsNoRoom) {
    KGTextureAtlas* atlas = new KGTextureAtlas(64, 1, true);
    atlas->setPageLimit(1);
    std::vector<u32> large = pattern(62, 40, 7), small = pattern(4, 4, 8);
    KGTextureAtlas::Region region;
    EXPECT_TRUE(atlas->addPixels(large.data(), 62, 40, &region));
    EXPECT_FALSE(atlas->addPixels(large.data(), 62, 40, &region));
    EXPECT_TRUE(atlas->addPixels(small.data(), 4, 4, &region));
    EXPECT_EQ(atlas->pageCount(), 1u);
    atlas->release();
}

// Pictures added from a page's bottom leave every picture added from the top where it would be
// without them, draw their own pixels, and share no pixel with the top's: the top's next shelf
// stops at theirs and theirs at the top's, and with no room left the picture is refused.
TEST_F(KGTextureAtlasTest, PicturesFromTheBottomLeaveThePicturesFromTheTopInTheirPlaces) {
    struct Step {
        u32 width, height;
        bool fromBottom;
    };
    const Step steps[] = {{10, 6, false}, {40, 5, true}, {12, 9, false}, {50, 8, true},
                          {30, 4, false}, {20, 5, true}, {6, 6, false}};
    KGTextureAtlas* plain = new KGTextureAtlas(64, 1, true);
    KGTextureAtlas* mixed = new KGTextureAtlas(64, 1, true);
    std::vector<KGTextureAtlas::Region> placed;
    std::vector<std::vector<u32>> pictures;
    u32 seed = 20;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.width << " x " << step.height);
        pictures.push_back(pattern(step.width, step.height, seed));
        const std::vector<u32>& pixels = pictures.back();
        KFString name(("picture" + std::to_string(seed++)).c_str());
        KGTextureAtlas::Region region, alone;
        if (step.fromBottom) {
            ASSERT_TRUE(mixed->addNamedPixelsFromBottom(name, pixels.data(), step.width, step.height, step.width,
                                                        &region));
            EXPECT_GT(region.y, 32u);
        } else {
            ASSERT_TRUE(plain->addPixels(pixels.data(), step.width, step.height, &alone));
            ASSERT_TRUE(mixed->addNamedPixels(name, pixels.data(), step.width, step.height, step.width, &region));
            EXPECT_EQ(region.x, alone.x);
            EXPECT_EQ(region.y, alone.y);
        }
        EXPECT_EQ(region.page, 0u);
        placed.push_back(region);
    }
    // No two padded boxes overlap, and each region draws its own picture.
    for (size_t a = 0; a < placed.size(); a++) {
        for (size_t b = a + 1; b < placed.size(); b++) {
            const KGTextureAtlas::Region &p = placed[a], &q = placed[b];
            bool apart = p.x + p.width + 1 <= q.x - 1 || q.x + q.width + 1 <= p.x - 1 ||
                         p.y + p.height + 1 <= q.y - 1 || q.y + q.height + 1 <= p.y - 1;
            EXPECT_TRUE(apart) << "pictures " << a << " and " << b;
        }
        KGTexture* texture = mixed->textureForRegion(placed[a]);
        setClearColor(0, 0, 0, 0);
        clearBuffers(KCClearColor);
        drawTextureQuad(texture, 10, 10, float(placed[a].width), float(placed[a].height));
        for (u32 row = 0; row < placed[a].height; row++) {
            for (u32 column = 0; column < placed[a].width; column++) {
                ASSERT_EQ(readPixel(int(10 + column), int(10 + row)),
                          unpack(pictures[a][row * placed[a].width + column]));
            }
        }
        texture->release();
    }
    // The page's middle is what is left: a bottom shelf taller than that finds no room and
    // opens no page, and a picture from the top that needs more opens a page of its own.
    KGTextureAtlas::Region region;
    std::vector<u32> tall = pattern(62, 30, 40);
    EXPECT_FALSE(mixed->addNamedPixelsFromBottom("tall", tall.data(), 62, 30, 62, &region));
    EXPECT_EQ(mixed->pageCount(), 1u);
    EXPECT_FALSE(mixed->findNamed("tall", &region));
    ASSERT_TRUE(mixed->addNamedPixels("tall", tall.data(), 62, 30, 62, &region));
    EXPECT_EQ(region.page, 1u);
    plain->release();
    mixed->release();
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFString.h"
#include "graphics/KGGlyphAtlas.h"
#include "graphics/KGPictureUploads.h"
#include "graphics/KGTexture.h"
#include "graphics/KGTextureAtlas.h"
#include "support/GLTestContext.h"
#include "support/TextureDrawingTestSupport.h"

namespace {

double gNow = 1000.0;
double steppedClock() {
    return gNow;
}

KGPictureUploads* uploads() {
    return KGPictureUploads::sharedUploads();
}

// The ledger on its own: what counts as pixels sent again unchanged.
class KGPictureUploadsLedgerTest : public ::testing::Test {
protected:
    void TearDown() override { uploads()->stop(); }
};

// Each row: uploads of (file, pixels), the rows `rowBytes` long and `stride` apart, and how many
// of them repeat the pixels their file had last sent.
TEST_F(KGPictureUploadsLedgerTest, PixelsSentAgainAsTheyWereAreRepeatsAndChangedOnesAreNot) {
    const u8 first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const u8 other[8] = {1, 2, 3, 4, 5, 6, 7, 9};
    // Two rows of 3 bytes, 4 apart, with different bytes between the rows.
    const u8 gapA[8] = {1, 2, 3, 100, 5, 6, 7, 100};
    const u8 gapB[8] = {1, 2, 3, 200, 5, 6, 7, 200};
    struct Upload {
        const char* file;
        const u8* pixels;
        u32 rowBytes, height, stride;
    };
    struct Case {
        const char* what;
        std::vector<Upload> sent;
        u32 repeats;
    } cases[] = {
        {"one file, the same pixels twice", {{"a.png", first, 8, 1, 8}, {"a.png", first, 8, 1, 8}}, 1},
        {"one file, the same pixels three times", {{"a.png", first, 8, 1, 8}, {"a.png", first, 8, 1, 8},
                                                    {"a.png", first, 8, 1, 8}}, 2},
        {"one file, changed and changed back",
         {{"a.png", first, 8, 1, 8}, {"a.png", other, 8, 1, 8}, {"a.png", first, 8, 1, 8}}, 0},
        {"two files of the same pixels", {{"a.png", first, 8, 1, 8}, {"b.png", first, 8, 1, 8}}, 0},
        {"the same rows with other bytes between them", {{"a.png", gapA, 3, 2, 4}, {"a.png", gapB, 3, 2, 4}}, 1},
        {"the same bytes in rows of another length", {{"a.png", first, 8, 1, 8}, {"a.png", first, 4, 2, 4}}, 0},
    };
    for (const Case& c : cases) {
        uploads()->start();
        for (const Upload& u : c.sent)
            uploads()->pictureUploaded(KFString(u.file), u.pixels, u.rowBytes, u.height, u.stride);
        EXPECT_EQ(uploads()->uploadCount(), u32(c.sent.size())) << c.what;
        EXPECT_EQ(uploads()->repeatedUploadCount(), c.repeats) << c.what;
        EXPECT_EQ(uploads()->repeatedFiles().size(), c.repeats > 0 ? 1u : 0u) << c.what;
    }
}

// Nothing is noted while not counting, and starting again forgets what was sent before: the
// first upload after a start is never a repeat.
TEST_F(KGPictureUploadsLedgerTest, CountsOnlyWhileStartedAndEachStartBeginsAfresh) {
    const u8 pixels[4] = {9, 9, 9, 9};
    KGPictureUploads* ledger = uploads();
    ledger->start();
    ledger->pictureUploaded(KFString("a.png"), pixels, 4, 1, 4);
    ledger->stop();
    ledger->pictureUploaded(KFString("a.png"), pixels, 4, 1, 4);
    EXPECT_FALSE(ledger->isCounting());
    EXPECT_EQ(ledger->uploadCount(), 1u);
    EXPECT_EQ(ledger->repeatedUploadCount(), 0u);
    ledger->start();
    EXPECT_EQ(ledger->uploadCount(), 0u);
    ledger->pictureUploaded(KFString("a.png"), pixels, 4, 1, 4);
    EXPECT_EQ(ledger->repeatedUploadCount(), 0u);
    ledger->pictureUploaded(KFString("a.png"), pixels, 4, 1, 4);
    EXPECT_EQ(ledger->repeatedUploadCount(), 1u);
    ASSERT_EQ(ledger->repeatedFiles().size(), 1u);
    EXPECT_EQ(ledger->repeatedFiles()[0], "a.png");
}

// The textures and the shared pages tell the ledger as they send a picture's pixels to the device.
class KGPictureUploadsTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        gNow = 1000.0;
        KGTexture::setClock(steppedClock);
        KGTexture::setMemoryLimit(0);
        listFixtureImagesAmongSearchPaths();
        forgetTextures();
    }
    void TearDown() override {
        uploads()->stop();
        forgetTextures();
        KGTexture::setMemoryLimit(0);
        KGTexture::setClock(nullptr);
    }
    // No texture, page or place on a page left from before: each case loads from its files.
    static void forgetTextures() {
        KGTexture::unloadAllTextures();
        KGTexture::removeUnusedTexturesFromCache();
        KGGlyphAtlas::forgetSharedAtlases();
    }
};

// What the textures upload as they are loaded, drawn, purged and loaded again: a picture drawn
// while loaded, or found again on its page, uploads nothing; what the budget or a second texture
// throws away shows as a repeat.
TEST_F(KGPictureUploadsTest, UploadsOfPicturesTellRepeatsFromFirstSendings) {
    struct Case {
        const char* what;
        void (*play)();
        u32 uploads;
        u32 repeats;
    } cases[] = {
        {"a picture kept alone, drawn twice",
         [] {
             KGTexture* t = KGTexture::textureNamedAlone("large_256x512.png");
             t->bind();
             t->bind();
         },
         1, 0},
        {"a picture kept alone, purged by the budget and drawn again",
         [] {
             KGTexture* t = KGTexture::textureNamedAlone("large_256x512.png");
             gNow += 2.0;
             KGTexture::purgeUnusedTextures();
             t->bind();
         },
         2, 1},
        {"a picture on a page, unloaded and drawn again",
         [] {
             KGTexture* t = KGTexture::textureNamed("quadrants.png");
             t->unload();
             t->bind();
         },
         1, 0},
        {"two pictures placed on a page one after the other",
         [] {
             KGTexture::textureNamed("quadrants.png")->bind();
             KGTexture::textureNamed("sprite@2x.png")->bind();
             KGTexture::textureNamed("palette_alpha.png")->bind();
         },
         3, 0},
        {"two parts of one large picture, each a texture of its own",
         [] {
             KGTexture::textureNamedWithRegion("large_512.png", true, 0, 0, 256, 256)->bind();
             KGTexture::textureNamedWithRegion("large_512.png", true, 256, 256, 256, 256)->bind();
         },
         2, 1},
        {"a picture placed on a page, then kept alone",
         [] {
             KGTexture* t = KGTexture::textureNamed("quadrants.png");
             t->keepOwnTexture();
             t->bind();
         },
         2, 1},
    };
    for (const Case& c : cases) {
        forgetTextures();
        uploads()->start();
        c.play();
        EXPECT_EQ(uploads()->uploadCount(), c.uploads) << c.what;
        EXPECT_EQ(uploads()->repeatedUploadCount(), c.repeats) << c.what;
    }
}

// A page sends only the rectangle its new pictures changed: the pictures already on the device
// are not sent again, whichever shelf the new one starts. Sending the page whole again (its
// device texture lost) sends every picture on it again.
TEST_F(KGPictureUploadsTest, APageSendsItsPicturesOnceAndAgainOnlyWhenItGoesUpWhole) {
    KGTextureAtlas atlas(64, 1, true);
    std::vector<u32> pixels(30 * 20, 0xff336699u);
    for (u32 i = 0; i < pixels.size(); i++)
        pixels[i] += i;
    uploads()->start();
    const char* names[] = {"/a.png", "/b.png", "/c.png", "/d.png"};
    for (const char* name : names) {
        ASSERT_TRUE(atlas.addNamedPixels(KFString(name), pixels.data(), 30, 20, 30, nullptr)) << name;
        ASSERT_NE(atlas.pageTexture(0), nullptr);
    }
    EXPECT_EQ(uploads()->uploadCount(), 4u);
    EXPECT_EQ(uploads()->repeatedUploadCount(), 0u);

    atlas.pageTexture(0)->unload();
    ASSERT_EQ(atlas.pageTexture(0)->deviceTexture(), nullptr);
    atlas.addPixels(pixels.data(), 2, 2, nullptr);
    atlas.uploadChanges();
    EXPECT_EQ(uploads()->uploadCount(), 8u);
    EXPECT_EQ(uploads()->repeatedUploadCount(), 4u);
}

} // namespace

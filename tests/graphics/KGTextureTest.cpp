#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFString.h"
#include "graphics/KGFont.h"
#include "graphics/KGGlyphAtlas.h"
#include "graphics/KGImageDecoder.h"
#include "graphics/KGTexture.h"
#include "graphics/KGTextureAtlas.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCTexture.h"
#include "render/KCTexture_OpenGLES2.h"
#include "render/KCVertexBuffer.h"
#include "support/FontTestSupport.h"
#include "support/GLTestContext.h"
#include "support/TextureDrawingTestSupport.h"

namespace {

const u64 kMiB = 1024 * 1024;

std::string imagePath(const char* name) {
    return std::string(KVX_FIXTURE_DIR) + "/graphics/images/" + name;
}

double gNow = 1000.0;
double steppedClock() {
    return gNow;
}

// The loaded textures' pixel bytes, as the budget must count them.
u64 loadedBytes(const std::vector<KGTexture*>& textures) {
    u64 bytes = 0;
    for (KGTexture* t : textures) {
        if (t->isLoaded())
            bytes += u64(t->pixelSize().width) * u64(t->pixelSize().height) * 4;
    }
    return bytes;
}

// Every picture file read, by path, while a DecodeCount stands.
std::vector<std::string> gDecodedFiles;
void noteDecodedFile(const KFString& path) {
    gDecodedFiles.push_back(path.cString());
}
class DecodeCount {
public:
    DecodeCount() {
        gDecodedFiles.clear();
        KGImageDecoder::setFileObserver(noteDecodedFile);
    }
    ~DecodeCount() { KGImageDecoder::setFileObserver(nullptr); }
    size_t count() const { return gDecodedFiles.size(); }
};

// Draws the whole texture at (x, y, width, height) on the screen, as views do.
void drawTexture(KGTexture* texture, float x, float y, float width, float height) {
    drawTextureQuad(texture, x, y, width, height);
}

// A folder of copies of one fixture under other names, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        mPath = std::filesystem::temp_directory_path() / ("kvx-textures-" + std::to_string(getpid()));
        std::filesystem::create_directories(mPath);
    }
    std::string copy(const char* fixture, const std::string& name) {
        std::filesystem::path target = mPath / name;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(imagePath(fixture), target,
                                   std::filesystem::copy_options::overwrite_existing);
        return target.string();
    }
    std::string path(const std::string& name) const { return (mPath / name).string(); }
    ~ScratchFolder() { std::filesystem::remove_all(mPath); }

private:
    std::filesystem::path mPath;
};

class KGTextureTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        gNow = 1000.0;
        KGTexture::setClock(steppedClock);
        KGTexture::setMemoryLimit(0);
        // Nearest sampling, as the game draws, so pixel checks see texels unblended.
        KGTexture::setFilteringEnabled(false);
    }
    void TearDown() override {
        KGTexture::unloadAllTextures();
        KGTexture::removeUnusedTexturesFromCache();
        KGTexture::setMemoryLimit(0);
        KGTexture::setFilteringEnabled(true);
        KGTexture::setClock(nullptr);
    }
};

// Fills its whole buffer with its colour and records what the texture asked of it.
class SolidFont : public KGFont {
public:
    SolidFont() : KGFont("Solid", 10.0f) {}
    float advanceForCharacter(u16) override { return 5.0f; }
    float lineHeight() override { return 8.0f; }
    void drawCharacter(u32*, s32, s32, u16, s32, s32, u32, float) override {}
    bool isVectorFont() const override { return false; }
    float ascender() override { return 6.0f; }
    float descender() override { return -2.0f; }
    KFSize sizeOfString(const KFString&, KFSize constraint, bool) override {
        lastConstraint = constraint;
        return KFMakeSize(10.5f, 7.2f);
    }
    void drawString(const KFString&, u32* pixels, s32 width, s32 height, KFRect box, u32 alignment,
                    KFColor color, KFRange range, bool truncates) override {
        draws++;
        lastBox = box;
        lastAlignment = alignment;
        lastRange = range;
        lastTruncates = truncates;
        u32 packed = u32(color.r * 255) | u32(color.g * 255) << 8 | u32(color.b * 255) << 16 |
                     u32(color.a * 255) << 24;
        for (s32 i = 0; i < width * height; i++)
            pixels[i] = packed;
    }
    int draws = 0;
    KFSize lastConstraint;
    KFRect lastBox;
    u32 lastAlignment = 0;
    KFRange lastRange = {0, 0};
    bool lastTruncates = false;
};

} // namespace

TEST_F(KGTextureTest, SameNameGivesOneTextureThatTheCacheAloneHolds) {
    std::string path = imagePath("quadrants.png");
    u32 before = KGTexture::cachedTextureCount();
    KGTexture* first = KGTexture::textureNamed(path.c_str());
    KGTexture* second = KGTexture::textureNamed(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->retainCount(), 1);
    EXPECT_EQ(KGTexture::cachedTextureCount(), before + 1);
    EXPECT_TRUE(first->cacheKey().isEqualToString(KFString::stringWithFormat("%s:0,0,0,0", path.c_str())));

    // A holder's reference keeps it cached; once only the cache holds it, it goes.
    first->retain();
    KGTexture::removeUnusedTexturesFromCache();
    EXPECT_EQ(KGTexture::cachedTextureCount(), before + 1);
    first->release();
    KGTexture::removeUnusedTexturesFromCache();
    EXPECT_EQ(KGTexture::cachedTextureCount(), before);
}

TEST_F(KGTextureTest, EmptyNameGivesNoTexture) {
    EXPECT_EQ(KGTexture::textureNamed(""), nullptr);
    EXPECT_EQ(KGTexture::textureNamed(KFString()), nullptr);
}

TEST_F(KGTextureTest, ScaleSuffixOfTheFileNameSetsPointsPerPixel) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        float scale;
        float width, height; // points; the image is 4 x 4 pixels
    } cases[] = {
        {"plain.png", 1, 4, 4},  {"hero@2x.png", 2, 2, 2},      {"hero@4x.png", 4, 1, 1},
        {"a@b@2x.png", 2, 2, 2}, {"odd@x.png", 1, 4, 4},        {"odd@2.png", 1, 4, 4},
        {"odd@0x.png", 1, 4, 4}, {"dir@2x/plain.png", 1, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KGTexture* texture = KGTexture::textureNamed(folder.copy("quadrants.png", c.name).c_str());
        ASSERT_TRUE(texture->isLoaded());
        EXPECT_FLOAT_EQ(texture->scale(), c.scale);
        EXPECT_FLOAT_EQ(texture->size().width, c.width);
        EXPECT_FLOAT_EQ(texture->size().height, c.height);
    }

    KGTexture* sprite = KGTexture::textureNamed(imagePath("sprite@2x.png").c_str());
    EXPECT_FLOAT_EQ(sprite->size().width, 32.0f);
    EXPECT_FLOAT_EQ(sprite->size().height, 16.0f);
    EXPECT_FLOAT_EQ(sprite->pixelSize().width, 64.0f);
}

TEST_F(KGTextureTest, SubRectangleShowsOnlyItsPartOfTheImage) {
    std::string path = imagePath("quadrants.png");
    // Quadrants: red top left, green top right, blue bottom left, white bottom right.
    struct Case {
        float x, y;
        Rgba colour;
    } cases[] = {{0, 0, {255, 0, 0, 255}},
                 {2, 0, {0, 255, 0, 255}},
                 {0, 2, {0, 0, 255, 255}},
                 {2, 2, {255, 255, 255, 255}}};
    for (const Case& c : cases) {
        KGTexture* part = KGTexture::textureNamedWithRegion(path.c_str(), true, c.x, c.y, 2, 2);
        EXPECT_FLOAT_EQ(part->size().width, 2.0f);
        EXPECT_FLOAT_EQ(part->pointInSourceImage(KFMakePoint(1, 1)).x, c.x + 1);
        clearBuffers(KCClearColor);
        drawTexture(part, 10, 10, 20, 20);
        EXPECT_TRUE(rectIs(10, 10, 20, 20, c.colour)) << c.x << "," << c.y;
        EXPECT_TRUE(rectIs(30, 10, 5, 5, Rgba{0, 0, 0, 0}));
    }
    EXPECT_NE(KGTexture::textureNamedWithRegion(path.c_str(), true, 2, 0, 2, 2),
              KGTexture::textureNamedWithRegion(path.c_str(), true, 0, 0, 2, 2));
}

TEST_F(KGTextureTest, PvrtcNamesAskForCompressedTextures) {
    ScratchFolder folder;
    std::string missing = folder.path("missing_pvrtc.png");
    KGTexture* absent = KGTexture::textureNamed(missing.c_str());
    ASSERT_NE(absent, nullptr);
    EXPECT_TRUE(absent->isCompressed());
    EXPECT_TRUE(
        absent->cacheKey().isEqualToString(KFString::stringWithFormat("%s:compressed", missing.c_str())));
    EXPECT_FALSE(absent->isLoaded());
    EXPECT_FLOAT_EQ(absent->size().width, 1024.0f);
    EXPECT_FLOAT_EQ(absent->size().height, 1024.0f);

    // A file of a decodable kind gets its own pixels.
    KGTexture* present = KGTexture::textureNamed(folder.copy("quadrants.png", "tiles_pvrtc.png").c_str());
    EXPECT_TRUE(present->isCompressed());
    EXPECT_TRUE(present->isLoaded());
    EXPECT_FLOAT_EQ(present->size().width, 4.0f);
}

TEST_F(KGTextureTest, MissingImageStaysCachedWithoutPixels) {
    ScratchFolder folder;
    std::string missing = folder.path("nothing_here.jpg");
    KGTexture* texture = KGTexture::textureNamed(missing.c_str());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(KGTexture::textureNamed(missing.c_str()), texture);
    EXPECT_FALSE(texture->isLoaded());
    EXPECT_FLOAT_EQ(texture->size().width, 0.0f);
    EXPECT_TRUE(texture->description().isEqualToCString("unnamed(NULL)"));
}

TEST_F(KGTextureTest, ImageFileNameSwapsTheExtensionForPng) {
    struct Case {
        const char* name;
        const char* fileName;
    } cases[] = {{"hero.jpg", "hero.png"}, {"dir/hero", "dir/hero.png"}, {"a.b.kvx", "a.b.png"}};
    ScratchFolder folder;
    for (const Case& c : cases) {
        KGTexture* texture = KGTexture::textureNamed(c.name);
        EXPECT_TRUE(texture->imageFileName().isEqualToCString(c.fileName)) << c.name;
    }
    KGTexture* unnamed = new KGTexture();
    EXPECT_TRUE(unnamed->imageFileName().isEqualToCString(""));
    unnamed->release();
}

TEST_F(KGTextureTest, OverBudgetLoadUnloadsTexturesNotDrawnForASecond) {
    ASSERT_EQ(KGTexture::memoryUsage(), 0u);
    KGTexture::setMemoryLimit(0x400000);
    std::string big = imagePath("large_512.png");
    KGTexture* a = KGTexture::textureNamedWithRegion(big.c_str(), true, 0, 0, 0, 0);
    KGTexture* b = KGTexture::textureNamedWithRegion(big.c_str(), true, 0, 0, 512, 512);
    KGTexture* c = KGTexture::textureNamedWithRegion(big.c_str(), true, 0, 0, 256, 256);
    KGTexture* d = KGTexture::textureNamed(imagePath("large_256x512.png").c_str());
    std::vector<KGTexture*> all = {a, b, c, d};
    EXPECT_EQ(KGTexture::memoryUsage(), 3 * kMiB + kMiB / 2);

    gNow += 2.0;
    a->bind(); // drawn this frame: it stays
    KGTexture* e = KGTexture::textureNamedWithRegion(big.c_str(), true, 0, 0, 128, 128);
    all.push_back(e);
    EXPECT_TRUE(a->isLoaded());
    EXPECT_FALSE(b->isLoaded());
    EXPECT_FALSE(c->isLoaded());
    EXPECT_FALSE(d->isLoaded());
    EXPECT_TRUE(e->isLoaded());
    EXPECT_EQ(KGTexture::memoryUsage(), 2 * kMiB);
    EXPECT_EQ(KGTexture::memoryUsage(), loadedBytes(all));
}

// Held textures stand undrawn through any number of purges, over budget too, and go to the
// budget as any other once their last hold is released; the application's unloading of every
// texture does not ask.
TEST_F(KGTextureTest, HeldTextureStaysLoadedUntilItsLastHoldIsReleased) {
    KGTexture::setMemoryLimit(0x100000);
    std::string big = imagePath("large_512.png");
    KGTexture* held = KGTexture::textureNamedWithRegion(big.c_str(), true, 0, 0, 0, 0);
    KGTexture* loose = KGTexture::textureNamedWithRegion(big.c_str(), true, 0, 0, 512, 512);
    held->holdLoaded();
    held->holdLoaded();
    EXPECT_TRUE(held->isHeldLoaded());
    EXPECT_FALSE(loose->isHeldLoaded());

    gNow += 5.0;
    KGTexture* newcomer = KGTexture::textureNamedWithRegion(big.c_str(), true, 0, 0, 256, 256);
    KGTexture::purgeUnusedTextures();
    EXPECT_TRUE(held->isLoaded());
    EXPECT_FALSE(loose->isLoaded());
    EXPECT_EQ(KGTexture::memoryUsage(), loadedBytes({held, loose, newcomer}));

    held->releaseLoadedHold();
    gNow += 5.0;
    KGTexture::purgeUnusedTextures();
    EXPECT_TRUE(held->isLoaded()) << "one hold is left";

    held->releaseLoadedHold();
    held->releaseLoadedHold(); // one release too many changes nothing
    EXPECT_FALSE(held->isHeldLoaded());
    EXPECT_EQ(held->lastUse(), gNow) << "the last release counts as a draw";
    KGTexture::purgeUnusedTextures();
    EXPECT_TRUE(held->isLoaded());
    gNow += 1.0;
    KGTexture::purgeUnusedTextures();
    EXPECT_FALSE(held->isLoaded());
    EXPECT_EQ(KGTexture::memoryUsage(), 0u);

    held->bind();
    held->holdLoaded();
    KGTexture::unloadAllTextures();
    EXPECT_FALSE(held->isLoaded());
    held->releaseLoadedHold();
}

TEST_F(KGTextureTest, LoweringTheLimitBelowTheTotalPurgesAtOnce) {
    KGTexture* a = KGTexture::textureNamed(imagePath("large_512.png").c_str());
    gNow += 5.0;
    KGTexture::setMemoryLimit(0x80000);
    EXPECT_FALSE(a->isLoaded());
    EXPECT_EQ(KGTexture::memoryUsage(), 0u);
}

TEST_F(KGTextureTest, TextureReloadingAtItsBindIsNotPurgedByItsOwnLoad) {
    KGTexture::setMemoryLimit(0x100000);
    std::string big = imagePath("large_512.png");
    KGTexture* a = KGTexture::textureNamedWithRegion(big.c_str(), true, 0, 0, 0, 0);
    gNow = 1010.0;
    KGTexture* b = KGTexture::textureNamedWithRegion(big.c_str(), true, 0, 0, 512, 512);
    EXPECT_FALSE(a->isLoaded());
    EXPECT_TRUE(b->isLoaded());

    gNow = 1020.0;
    a->bind();
    EXPECT_TRUE(a->isLoaded());
    EXPECT_FALSE(b->isLoaded());
    EXPECT_EQ(KCRenderDevice::sharedDevice()->renderState()->texture(0), a->deviceTexture());
    EXPECT_EQ(KGTexture::memoryUsage(), kMiB);
    EXPECT_EQ(KGTexture::memoryUsage(), loadedBytes({a, b}));
}

TEST_F(KGTextureTest, PixelsHandedToALoadedTextureOverBudgetNeverPurgeThatTexture) {
    KGTexture::setMemoryLimit(0x100000);
    KGTexture* texture = KGTexture::textureNamed(imagePath("large_512.png").c_str());
    gNow += 10.0; // not drawn for long: the purge would take it
    std::vector<u32> pixels(600 * 512, 0xff00ff00);
    texture->setPixels(pixels.data(), 600, 512, KCPixelFormatRGBA8888, KFMakeRect(0, 0, 0, 0));
    EXPECT_TRUE(texture->isLoaded());
    EXPECT_EQ(KGTexture::memoryUsage(), 600u * 512u * 4u);
    EXPECT_EQ(KGTexture::memoryUsage(), loadedBytes({texture}));
    EXPECT_EQ(texture->deviceTexture()->width(), 600u);
}

// A platform whose texture factory makes nothing leaves the texture unloaded: its bytes
// must not stay in the total, where nothing would ever purge them.
TEST_F(KGTextureTest, PixelsWithoutADeviceTextureAddNothingToTheTotal) {
    KCTexture::setFactoryHook([]() -> KCTexture* { return nullptr; });
    u32 pixels[4] = {0xff0000ff, 0xff00ff00, 0xffff0000, 0xffffffff};
    KGTexture* handed = KGTexture::textureWithPixels(pixels, 2, 2, 1.0f);
    KGTexture* named = KGTexture::textureNamed(imagePath("large_512.png").c_str());
    KCTexture::setFactoryHook(nullptr);
    EXPECT_FALSE(handed->isLoaded());
    EXPECT_FALSE(named->isLoaded());
    EXPECT_EQ(KGTexture::memoryUsage(), 0u);
    EXPECT_EQ(KGTexture::memoryUsage(), loadedBytes({handed, named}));

    named->bind(); // the factory makes textures again: it loads and counts
    EXPECT_TRUE(named->isLoaded());
    EXPECT_EQ(KGTexture::memoryUsage(), kMiB);
    handed->release();
    EXPECT_EQ(KGTexture::memoryUsage(), kMiB);
}

TEST_F(KGTextureTest, ReloadingOverALoadedTextureReplacesItsBytesInTheTotal) {
    KGTexture* texture = KGTexture::textureNamed(imagePath("large_512.png").c_str());
    EXPECT_EQ(KGTexture::memoryUsage(), kMiB);
    ASSERT_TRUE(texture->loadImageAtPath(imagePath("large_512_b.png").c_str()));
    EXPECT_EQ(KGTexture::memoryUsage(), kMiB);
    ASSERT_TRUE(texture->loadImageAtPath(imagePath("large_256x512.png").c_str()));
    EXPECT_EQ(KGTexture::memoryUsage(), kMiB / 2);
    texture->unload();
    texture->unload();
    EXPECT_EQ(KGTexture::memoryUsage(), 0u);
}

TEST_F(KGTextureTest, PurgedTextureReloadsAtItsNextBindWithItsRegionAndScale) {
    std::string path = imagePath("sprite@2x.png");
    KGTexture* part = KGTexture::textureNamedWithRegion(path.c_str(), true, 8, 4, 16, 8);
    KGTexture* whole = KGTexture::textureNamed(path.c_str());
    gNow += 1.0; // exactly one second: old enough
    KGTexture::purgeUnusedTextures();
    EXPECT_FALSE(part->isLoaded());
    EXPECT_FALSE(whole->isLoaded());
    EXPECT_EQ(KGTexture::memoryUsage(), 0u);

    part->bind();
    whole->bind();
    EXPECT_TRUE(part->isLoaded());
    EXPECT_FLOAT_EQ(part->scale(), 2.0f);
    EXPECT_FLOAT_EQ(part->region().origin.x, 8.0f);
    EXPECT_FLOAT_EQ(part->size().width, 8.0f);
    EXPECT_FLOAT_EQ(part->size().height, 4.0f);
    EXPECT_FLOAT_EQ(whole->size().width, 32.0f);
    EXPECT_FLOAT_EQ(whole->size().height, 16.0f);
    EXPECT_EQ(part->lastUse(), gNow);
}

// A texture the budget unloaded keeps the size its load gave: measuring it, by itself or as
// the picture a tile set keeps alone, reads nothing; only its next draw reads the file, once.
TEST_F(KGTextureTest, MeasuringAnUnloadedTextureReadsNothingAndItsDrawReadsItOnce) {
    struct Case {
        const char* what;
        const char* file;
        KGTexture* (*ask)(const std::string& path);
        float width, height;
    } cases[] = {
        {"size of a named part", "sprite@2x.png",
         [](const std::string& p) {
             KGTexture* t = KGTexture::textureNamedWithRegion(p.c_str(), true, 8, 4, 16, 8);
             t->size();
             return t;
         },
         8.0f, 4.0f},
        {"size of a whole picture", "sprite@2x.png",
         [](const std::string& p) {
             KGTexture* t = KGTexture::textureNamed(p.c_str());
             t->size();
             return t;
         },
         32.0f, 16.0f},
        {"a picture kept alone, asked for again", "large_256x512.png",
         [](const std::string& p) {
             KGTexture* t = KGTexture::textureNamedAlone(p.c_str());
             t->size();
             return KGTexture::textureNamedAlone(p.c_str());
         },
         256.0f, 512.0f},
    };
    for (const Case& c : cases) {
        std::string file = imagePath(c.file);
        KGTexture* texture = c.ask(file);
        ASSERT_TRUE(texture->isLoaded()) << c.what;
        gNow += 2.0;
        KGTexture::purgeUnusedTextures();
        ASSERT_FALSE(texture->isLoaded()) << c.what;
        DecodeCount decodes;
        EXPECT_EQ(c.ask(file), texture) << c.what;
        EXPECT_FLOAT_EQ(texture->size().width, c.width) << c.what;
        EXPECT_FLOAT_EQ(texture->size().height, c.height) << c.what;
        EXPECT_FALSE(texture->isLoaded()) << c.what;
        EXPECT_EQ(decodes.count(), 0u) << c.what;
        texture->bind();
        texture->bind();
        EXPECT_TRUE(texture->isLoaded()) << c.what;
        EXPECT_EQ(decodes.count(), 1u) << c.what;
    }
}

// Loading is the step before a first draw: the purge that the next texture's load sets off in
// the same frame leaves a texture just loaded, however long ago it was last drawn.
TEST_F(KGTextureTest, ATextureJustLoadedIsNotPurgedBeforeItsFirstDraw) {
    KGTexture::setMemoryLimit(0x180000);
    std::string big = imagePath("large_512.png");
    KGTexture* map = KGTexture::textureNamedWithRegion(big.c_str(), true, 0, 0, 0, 0);
    gNow += 5.0;
    KGTexture* other = KGTexture::textureNamedWithRegion(big.c_str(), true, 0, 0, 512, 512);
    ASSERT_FALSE(map->isLoaded());
    gNow += 5.0;
    DecodeCount decodes;
    map->load();
    KGTexture* next = KGTexture::textureNamed(imagePath("large_512_b.png").c_str());
    EXPECT_TRUE(map->isLoaded());
    EXPECT_TRUE(next->isLoaded());
    EXPECT_FALSE(other->isLoaded());
    map->bind();
    EXPECT_EQ(decodes.count(), 2u);
}

TEST_F(KGTextureTest, PurgeKeepsTexturesThatCannotMakeTheirPixelsAgain) {
    u32 pixels[4] = {0xff0000ff, 0xff00ff00, 0xffff0000, 0xffffffff};
    KGTexture* handed = KGTexture::textureWithPixels(pixels, 2, 2, 1.0f);
    gNow += 10.0;
    KGTexture::purgeUnusedTextures();
    KGTexture::unloadAllTextures();
    EXPECT_TRUE(handed->isLoaded());
    EXPECT_EQ(KGTexture::memoryUsage(), 16u);
    handed->release();
    EXPECT_EQ(KGTexture::memoryUsage(), 0u);
}

TEST_F(KGTextureTest, TextTextureIsTheMeasuredStringDrawnByItsFont) {
    SolidFont* font = new SolidFont();
    KGTexture* text = KGTexture::textureWithText("Hi", font, 3, true, 1, 0, 0, 1, 0, 0, 100, 50);
    EXPECT_FLOAT_EQ(font->lastConstraint.width, 100.0f);
    EXPECT_FLOAT_EQ(font->lastConstraint.height, 50.0f);
    // 10.5 x 7.2 points at scale 1, rounded up to whole pixels.
    EXPECT_FLOAT_EQ(text->pixelSize().width, 11.0f);
    EXPECT_FLOAT_EQ(text->pixelSize().height, 8.0f);
    EXPECT_FLOAT_EQ(text->size().width, 11.0f);
    EXPECT_FLOAT_EQ(font->lastBox.size.width, 10.5f);
    EXPECT_FLOAT_EQ(font->lastBox.size.height, 7.2f);
    EXPECT_EQ(font->lastRange.location, 0x7FFFFFFFu);
    EXPECT_EQ(font->lastRange.length, 0x7FFFFFFFu);
    EXPECT_EQ(font->lastAlignment, 3u);
    EXPECT_TRUE(font->lastTruncates);
    EXPECT_TRUE(text->name().isEqualToCString("Hi"));
    EXPECT_EQ(KGTexture::memoryUsage(), 11u * 8u * 4u);

    drawTexture(text, 0, 0, 11, 8);
    EXPECT_TRUE(rectIs(0, 0, 11, 8, Rgba{255, 0, 0, 255}));

    KGTexture::unloadTextTextures();
    EXPECT_FALSE(text->isLoaded());
    text->bind();
    EXPECT_TRUE(text->isLoaded());
    EXPECT_EQ(font->draws, 2);
    text->release();
    font->release();
}

TEST_F(KGTextureTest, TextTextureWithTheShippedFontShowsInkInsideItsSize) {
    useFontSearchPaths();
    KGFont* font = KGFont::fontNamed("Noto Sans", 16);
    KGTexture* text = KGTexture::textureWithText("Hi", font, 0, false, 1, 1, 1, 1, 0, 0, 200, 50);
    KFSize size = text->size();
    ASSERT_GT(size.width, 4.0f);
    ASSERT_GT(size.height, 4.0f);
    EXPECT_LE(size.width, 200.0f);
    drawTexture(text, 0, 0, size.width, size.height);
    int blank = countPixels(Rgba{0, 0, 0, 0});
    int total = GLTestContext::width * GLTestContext::height;
    EXPECT_GT(total - blank, 10);
    // Nothing lands outside the texture's own rectangle.
    EXPECT_TRUE(rectIs(int(size.width) + 1, 0, 20, 50, Rgba{0, 0, 0, 0}));
    text->release();
}

TEST_F(KGTextureTest, EmptyTextOrNoFontGivesATransparent8By8Texture) {
    SolidFont* font = new SolidFont();
    KGTexture* empty = KGTexture::textureWithText("", font, 0, false, 1, 1, 1, 1, 0, 0, 100, 50);
    KGTexture* fontless = KGTexture::textureWithText("Hi", nullptr, 0, false, 1, 1, 1, 1, 0, 0, 100, 50);
    for (KGTexture* t : {empty, fontless}) {
        EXPECT_TRUE(t->isLoaded());
        EXPECT_FLOAT_EQ(t->pixelSize().width, 8.0f);
        EXPECT_FLOAT_EQ(t->pixelSize().height, 8.0f);
        EXPECT_FLOAT_EQ(t->size().width, 8.0f);
    }
    EXPECT_EQ(font->draws, 0);
    setClearColor(0, 0, 1, 1);
    clearBuffers(KCClearColor);
    drawTexture(empty, 0, 0, 16, 16);
    EXPECT_TRUE(rectIs(0, 0, 16, 16, Rgba{0, 0, 255, 255}));
    empty->release();
    fontless->release();
    font->release();
}

TEST_F(KGTextureTest, NinePatchVerticesFollowTheInsetGrid) {
    KGTexture* texture = new KGTexture();
    texture->setResizeRegion(4, 4, 4, 4);
    EXPECT_EQ(texture->vertexCount(), 24u);
    EXPECT_EQ(texture->quadVertexCount(), 4u);
    float out[24 * 3];
    ASSERT_EQ(texture->fillVertexPositions(out, true, 10, 20, 100, 50), 24u);
    // Column edges 10, 14, 106, 110; row edges 20, 24, 66, 70; the middle band runs backwards.
    const float expected[24][2] = {
        {10, 20},  {10, 24},  {14, 20},  {14, 24},  {106, 20}, {106, 24}, {110, 20}, {110, 24},
        {110, 24}, {110, 66}, {106, 24}, {106, 66}, {14, 24},  {14, 66},  {10, 24},  {10, 66},
        {10, 66},  {10, 70},  {14, 66},  {14, 70},  {106, 66}, {106, 70}, {110, 66}, {110, 70},
    };
    for (int i = 0; i < 24; i++) {
        EXPECT_FLOAT_EQ(out[i * 3], expected[i][0]) << "vertex " << i;
        EXPECT_FLOAT_EQ(out[i * 3 + 1], expected[i][1]) << "vertex " << i;
        EXPECT_FLOAT_EQ(out[i * 3 + 2], 0.0f);
    }
    // Without the nine-patch request the quad: (x0,y0) (x0,y3) (x3,y0) (x3,y3).
    ASSERT_EQ(texture->fillVertexPositions(out, false, 10, 20, 100, 50), 4u);
    const float quad[4][2] = {{10, 20}, {10, 70}, {110, 20}, {110, 70}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(out[i * 3], quad[i][0]);
        EXPECT_FLOAT_EQ(out[i * 3 + 1], quad[i][1]);
    }
    texture->release();
}

TEST_F(KGTextureTest, ResizeModeAndInsetsDecideWhatANinePatchRequestWrites) {
    struct Case {
        float left, top, right, bottom;
        u32 mode;
        u32 vertexCount;
        u32 written;
    } cases[] = {
        {4, 4, 4, 4, 0, 24, 24},
        {4, 4, 4, 4, 1, 4, 0},
        {0, 0, 0, 0, 0, 4, 4},
        {0, 0, 3, 0, 0, 24, 24},
        {0, 0, 0, 0, 1, 4, 4},
        // Negative insets count as none, for the count and the fill alike.
        {-2, 0, 0, 0, 0, 4, 4},
    };
    for (const Case& c : cases) {
        KGTexture* texture = new KGTexture();
        texture->setResizeRegion(c.left, c.top, c.right, c.bottom);
        texture->setResizeMode(c.mode);
        float out[24 * 3];
        for (float& f : out)
            f = -99.0f;
        EXPECT_EQ(texture->vertexCount(), c.vertexCount);
        EXPECT_EQ(texture->fillVertexPositions(out, true, 0, 0, 50, 50), c.written);
        if (c.written < 24)
            EXPECT_EQ(out[c.written * 3], -99.0f) << "wrote past its vertices";
        float coordinates[24 * 2];
        EXPECT_EQ(texture->fillTextureCoordinates(coordinates, true, 0, 0, 50, 50), c.written);
        texture->release();
    }
}

TEST_F(KGTextureTest, NinePatchTextureCoordinatesStepInByTheInsets) {
    std::vector<u32> pixels(32 * 32, 0xffffffff);
    KGTexture* texture = KGTexture::textureWithPixels(pixels.data(), 32, 32, 1.0f);
    texture->setResizeRegion(4, 8, 4, 8);
    float out[24 * 2];
    ASSERT_EQ(texture->fillTextureCoordinates(out, true, 0, 0, 32, 32), 24u);
    const float expected[][3] = {
        // vertex, u, t
        {0, 0.0f, 0.0f},  {3, 0.125f, 0.25f}, {6, 1.0f, 0.0f},
        {8, 1.0f, 0.25f}, {15, 0.0f, 0.75f},  {23, 1.0f, 1.0f},
    };
    for (const auto& e : expected) {
        int v = int(e[0]);
        EXPECT_FLOAT_EQ(out[v * 2], e[1]) << "vertex " << v;
        EXPECT_FLOAT_EQ(out[v * 2 + 1], e[2]) << "vertex " << v;
    }
    // The default quad covers the texture, t growing downward.
    const float* quad = texture->textureCoordinates();
    const float corners[8] = {0, 0, 0, 1, 1, 0, 1, 1};
    for (int i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(quad[i], corners[i]);
    texture->release();
}

TEST_F(KGTextureTest, ReadPixelsWritesZeroWhereTheDeviceGivesNothingAndStaysInItsRows) {
    u32 pixels[4] = {1, 2, 3, 4};
    KGTexture* texture = KGTexture::textureWithPixels(pixels, 2, 2, 1.0f);
    u32 destination[16];
    for (u32& p : destination)
        p = 0xDEADBEEF;
    // Rows start at 1 + 4 x 1 and advance by 4; two rows of two columns (the pixel width).
    texture->readPixels(destination, 1, 1, 4, 2, 5, 5, 0, 0, 8);
    for (int i = 0; i < 16; i++) {
        bool written = i == 5 || i == 6 || i == 9 || i == 10;
        EXPECT_EQ(destination[i], written ? 0u : 0xDEADBEEFu) << "index " << i;
    }
    texture->release();
}

TEST_F(KGTextureTest, FilteringIsTheTexturesWishAndTheGlobalFlag) {
    u32 pixels[4] = {0, 0, 0, 0};
    KGTexture* texture = KGTexture::textureWithPixels(pixels, 2, 2, 1.0f);
    struct Case {
        bool global, own;
        u32 filter;
    } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        KGTexture::setFilteringEnabled(c.global);
        texture->setFilter(c.own);
        EXPECT_EQ(texture->deviceTexture()->filter(), c.filter);
        texture->setFilter(!c.own);
        KGTexture::setFilteringEnabled(!c.global);
        texture->setFilter(c.own);
        KGTexture::setFilteringEnabled(c.global);
        EXPECT_EQ(texture->deviceTexture()->filter(), c.filter);
    }
    texture->release();
}

TEST_F(KGTextureTest, RemoveFromCacheForgetsTheKeyAndUnloads) {
    std::string path = imagePath("quadrants.png");
    KGTexture* texture = KGTexture::textureNamed(path.c_str());
    texture->retain();
    texture->removeFromCache();
    EXPECT_FALSE(texture->isLoaded());
    KGTexture* fresh = KGTexture::textureNamed(path.c_str());
    EXPECT_NE(fresh, texture);
    texture->release();
}

TEST_F(KGTextureTest, WrappedDeviceTextureShowsItsSizeAndIsNotCounted) {
    KCTexture* device = createTexture();
    std::vector<u32> pixels(16 * 8, 0);
    device->setImage(16, 8, KCPixelFormatRGBA8888, pixels.data());
    KGTexture* texture = KGTexture::textureWithDeviceTexture(device);
    EXPECT_EQ(texture->deviceTexture(), device);
    EXPECT_FLOAT_EQ(texture->size().width, 16.0f);
    EXPECT_FLOAT_EQ(texture->size().height, 8.0f);
    EXPECT_EQ(KGTexture::memoryUsage(), 0u);
    texture->unload();
    EXPECT_EQ(KGTexture::memoryUsage(), 0u);
    texture->release();
    device->release();
}

TEST_F(KGTextureTest, ThreadsAskingForOneNameAtOnceShareOneTexture) {
    std::string path = imagePath("rgb_red_blue.png");
    const int kThreads = 4;
    KGTexture* results[kThreads] = {};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++) {
        threads.emplace_back([&, i] {
            ready++;
            while (ready < kThreads) {
            }
            results[i] = KGTexture::textureNamed(path.c_str());
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int i = 1; i < kThreads; i++)
        EXPECT_EQ(results[i], results[0]);

    // Pixels handed over off the main thread reach the screen at the next draw.
    drawTexture(results[0], 0, 0, 20, 10);
    EXPECT_TRUE(rectIs(0, 0, 10, 10, Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(rectIs(10, 0, 10, 10, Rgba{0, 0, 255, 255}));
}

// Views made in tasks ask a cached texture for its size, which reloads it when a purge took
// it; threads doing so at once must make one device texture between them, not one each that
// all but one would drop without releasing.
static std::atomic<int> gDeviceTexturesMade{0};

TEST_F(KGTextureTest, ThreadsReloadingOneTextureAtOnceMakeOneDeviceTexture) {
    KGTexture* texture = KGTexture::textureNamed(imagePath("quadrants.png").c_str());
    ASSERT_TRUE(texture->isLoaded());
    const u32 listed = KCTexture::listedTextureCount();
    KCTexture::setFactoryHook([]() -> KCTexture* {
        gDeviceTexturesMade++;
        return new KCTexture_OpenGLES2();
    });
    gDeviceTexturesMade = 0;
    const int kRounds = 40;
    const int kThreads = 4;
    for (int round = 0; round < kRounds; round++) {
        texture->unload();
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; i++) {
            threads.emplace_back([&] {
                ready++;
                while (ready < kThreads) {
                }
                // A size query answers from the size kept; asking for the pixels loads.
                texture->deviceTexture();
            });
        }
        for (std::thread& t : threads)
            t.join();
    }
    KCTexture::setFactoryHook(nullptr);
    EXPECT_EQ(gDeviceTexturesMade, kRounds);
    EXPECT_TRUE(texture->isLoaded());
    EXPECT_EQ(KGTexture::memoryUsage(), loadedBytes({texture}));

    // A main-thread hand-over sweeps the dropped device textures: only this one's is left.
    KGTexture* sweeper = KGTexture::textureWithPixels(&listed, 1, 1, 1.0f);
    EXPECT_EQ(KCTexture::listedTextureCount(), listed + 1);
    sweeper->release();
}

// ---- pictures on the shared atlas's pages ----

namespace {

// The fixture's pictures are resources here, as the game's are: by name they load onto the
// shared pages, by their own path they stand alone. Every test starts from an empty atlas.
class KGTextureSharedPageTest : public KGTextureTest {
protected:
    void SetUp() override {
        KGTextureTest::SetUp();
        listFixtureImagesAmongSearchPaths();
        KGGlyphAtlas::forgetSharedAtlases();
    }
    void TearDown() override {
        KGTextureTest::TearDown();
        KGGlyphAtlas::forgetSharedAtlases();
    }
};

std::vector<Rgba> shownPixels(int x, int y, int width, int height) {
    std::vector<Rgba> pixels;
    for (int row = 0; row < height; row++) {
        for (int column = 0; column < width; column++) {
            pixels.push_back(readPixel(x + column, y + row));
        }
    }
    return pixels;
}

// What the texture shows drawn at (x, y) enlarged `scale` times, with a clear margin of
// `scale` pixels read around it, on a cleared screen.
std::vector<Rgba> drawnPixels(KGTexture* texture, float scale) {
    setClearColor(0, 0, 0, 0);
    clearBuffers(KCClearColor);
    KFSize size = texture->size();
    drawTextureQuad(texture, 20, 20, size.width * scale, size.height * scale);
    finishPendingDraws();
    int margin = int(scale);
    return shownPixels(20 - margin, 20 - margin, int(size.width * scale) + 2 * margin,
                       int(size.height * scale) + 2 * margin);
}

// The top left corner of the picture's pixels on its page, read from its texture coordinates.
KFPoint placeOnPage(KGTexture* texture) {
    const float* coordinates = texture->textureCoordinates();
    float u = coordinates[0], v = coordinates[1];
    for (int corner = 1; corner < 4; corner++) {
        u = std::min(u, coordinates[corner * 2]);
        v = std::min(v, coordinates[corner * 2 + 1]);
    }
    float side = float(KGTextureAtlas::sharedAtlas()->pageSide());
    return KFMakePoint(std::round(u * side), std::round(v * side));
}

} // namespace

// Small pictures named as resources share one page, and each draws exactly the pixels of the
// same picture loaded alone, at its own size and enlarged.
TEST_F(KGTextureSharedPageTest, ResourcePicturesShareOnePageAndDrawTheirOwnPixels) {
    const char* names[] = {"quadrants.png", "sprite@2x.png", "rgba_half_orange.png"};
    KCTexture* page = nullptr;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        KGTexture* shared = KGTexture::textureNamed(name);
        ASSERT_TRUE(shared && shared->isLoaded());
        EXPECT_TRUE(shared->sharesPage());
        EXPECT_TRUE(shared->deviceTexture()->isSharedPage());
        if (page) {
            EXPECT_EQ(shared->deviceTexture(), page);
        }
        page = shared->deviceTexture();
        KGTexture* alone = KGTexture::textureNamed(imagePath(name).c_str());
        ASSERT_TRUE(alone && alone->isLoaded());
        EXPECT_FALSE(alone->sharesPage());
        EXPECT_EQ(shared->size().width, alone->size().width);
        EXPECT_EQ(shared->pixelSize().width, alone->pixelSize().width);
        EXPECT_EQ(shared->region().origin.x, alone->region().origin.x);
        for (float scale : {1.0f, 3.0f}) {
            EXPECT_EQ(drawnPixels(shared, scale), drawnPixels(alone, scale)) << "at " << scale << " times";
        }
    }
}

// A long thin picture (200 x 12: no more pixels than the largest square) joins the page at its
// bottom and draws its own pixels; the pictures placed from the top keep the places they had
// without it, so a picture loaded after it goes on the shelf under the first one's.
TEST_F(KGTextureSharedPageTest, AThinPictureJoinsThePageAtItsBottomAndMovesNoOther) {
    KGTexture* first = KGTexture::textureNamed("quadrants.png");
    KGTexture* thin = KGTexture::textureNamed("thin_200x12.png");
    KGTexture* next = KGTexture::textureNamed("sprite@2x.png");
    ASSERT_TRUE(first->sharesPage() && thin->sharesPage() && next->sharesPage());
    EXPECT_EQ(thin->deviceTexture(), first->deviceTexture());
    EXPECT_EQ(next->deviceTexture(), first->deviceTexture());
    float side = float(KGTextureAtlas::sharedAtlas()->pageSide());
    EXPECT_EQ(placeOnPage(thin).y, side - 1.0f - 12.0f);
    // The first shelf holds the 4 x 4 picture and its padding; the taller one starts the next.
    KFPoint firstPlace = placeOnPage(first), nextPlace = placeOnPage(next);
    EXPECT_EQ(nextPlace.x, firstPlace.x);
    EXPECT_EQ(nextPlace.y, firstPlace.y + 4.0f + 2.0f);
    KGTexture* alone = KGTexture::textureNamed(imagePath("thin_200x12.png").c_str());
    ASSERT_TRUE(alone && !alone->sharesPage());
    for (float scale : {1.0f, 2.0f}) {
        EXPECT_EQ(drawnPixels(thin, scale), drawnPixels(alone, scale)) << "at " << scale << " times";
    }
}

// A picture's part (a region asked for by name) shows that part of the picture, from the page.
TEST_F(KGTextureSharedPageTest, APartOfAPictureOnAPageShowsThatPart) {
    KGTexture* part = KGTexture::textureNamedWithRegion("sprite@2x.png", true, 8, 4, 16, 8);
    KGTexture* alone =
        KGTexture::textureNamedWithRegion(imagePath("sprite@2x.png").c_str(), true, 8, 4, 16, 8);
    ASSERT_TRUE(part->sharesPage());
    EXPECT_FLOAT_EQ(part->region().origin.x, 8.0f);
    EXPECT_EQ(drawnPixels(part, 2.0f), drawnPixels(alone, 2.0f));
}

// Enlarged with filtering, a picture on a page blends only its own colours at its edges, as a
// texture of its own, clamped there, does: its edge pixels are repeated into the padding.
TEST_F(KGTextureSharedPageTest, FilteredPicturesOnAPageNeverTakeTheirNeighboursColours) {
    KGTexture::setFilteringEnabled(true);
    KGTexture* first = KGTexture::textureNamed("quadrants.png");
    KGTexture* second = KGTexture::textureNamed("rgba_half_orange.png");
    KGTexture* alone = KGTexture::textureNamed(imagePath("quadrants.png").c_str());
    ASSERT_TRUE(first->sharesPage() && second->sharesPage());
    first->setFilter(true);
    alone->setFilter(true);
    std::vector<Rgba> shared = drawnPixels(first, 8.0f), own = drawnPixels(alone, 8.0f);
    ASSERT_EQ(shared.size(), own.size());
    for (size_t i = 0; i < shared.size(); i++) {
        for (int channel = 0; channel < 4; channel++) {
            int a = (&shared[i].r)[channel], b = (&own[i].r)[channel];
            ASSERT_LE(std::abs(a - b), 1) << "pixel " << i << " channel " << channel;
        }
    }
}

// Each picture keeps its own filter wish on the shared page: the page samples as the picture
// that binds it asks.
TEST_F(KGTextureSharedPageTest, EachPictureOnAPageKeepsItsOwnFilter) {
    KGTexture::setFilteringEnabled(true);
    KGTexture* smooth = KGTexture::textureNamed("quadrants.png");
    KGTexture* sharp = KGTexture::textureNamed("sprite@2x.png");
    ASSERT_EQ(smooth->deviceTexture(), sharp->deviceTexture());
    smooth->setFilter(true);
    sharp->setFilter(false);
    const struct {
        KGTexture* texture;
        u32 filter;
    } binds[] = {
        {smooth, KCTextureFilterLinear}, {sharp, KCTextureFilterNearest}, {smooth, KCTextureFilterLinear}};
    for (const auto& b : binds) {
        b.texture->bind();
        EXPECT_EQ(b.texture->deviceTexture()->filter(), b.filter);
    }
    // Filtering turned off for the whole game turns it off for pictures on pages too.
    KGTexture::setFilteringEnabled(false);
    smooth->bind();
    EXPECT_EQ(smooth->deviceTexture()->filter(), u32(KCTextureFilterNearest));
}

// Pictures that a page cannot hold as they are stand alone: too large, named by their own path
// (a file that may be written again), a part of no size, damaged, repeat-wrapped or asked for
// alone (as tile sets are). A repeat asked of the page itself is refused.
TEST_F(KGTextureSharedPageTest, PicturesAPageCannotHoldStandAlone) {
    struct Case {
        const char* label;
        KGTexture* (*load)();
        bool loaded;
    };
    const Case cases[] = {
        {"larger than the largest shared picture", [] { return KGTexture::textureNamed("large_512.png"); },
         true},
        {"named by its own path", [] { return KGTexture::textureNamed(imagePath("quadrants.png").c_str()); },
         true},
        {"asked for alone", [] { return KGTexture::textureNamedAlone("sprite@2x.png"); }, true},
        // Drawn over a view, such a part reaches past the picture, where only a texture of its
        // own shows the picture's edge.
        {"a part of no size",
         [] { return KGTexture::textureNamedWithRegion("quadrants.png", true, 0, 0, -1, -1); }, true},
        {"damaged on disk", [] { return KGTexture::textureNamed("broken_truncated.png"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KGTexture* texture = c.load();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->isLoaded(), c.loaded);
        EXPECT_FALSE(texture->sharesPage());
    }
    EXPECT_EQ(KGTextureAtlas::sharedAtlas()->pageCount(), 0u);

    KGTexture* tiles = KGTexture::textureNamed("quadrants.png");
    ASSERT_TRUE(tiles->sharesPage());
    KCTexture* page = tiles->deviceTexture();
    setTextureWrap(page, true, true);
    EXPECT_FALSE(page->repeatsHorizontally() || page->repeatsVertically());
    tiles->setWrap(true, true);
    EXPECT_FALSE(tiles->sharesPage());
    EXPECT_NE(tiles->deviceTexture(), page);
    EXPECT_TRUE(tiles->deviceTexture()->repeatsHorizontally() && tiles->deviceTexture()->repeatsVertically());
    // Unloaded and loaded again, it stays alone and repeats.
    tiles->unload();
    tiles->bind();
    EXPECT_FALSE(tiles->sharesPage());
    EXPECT_TRUE(tiles->deviceTexture()->repeatsHorizontally());
}

// Pixels handed to a picture on a page go into a texture of its own: the page, and the other
// pictures on it, stay as they were.
TEST_F(KGTextureSharedPageTest, PixelsHandedToAPictureOnAPageLeaveThePageAsItWas) {
    KGTexture* changed = KGTexture::textureNamed("quadrants.png");
    KGTexture* neighbour = KGTexture::textureNamed("sprite@2x.png");
    ASSERT_TRUE(changed->sharesPage() && neighbour->sharesPage());
    std::vector<Rgba> neighbourBefore = drawnPixels(neighbour, 1.0f);
    KGTextureAtlas* atlas = KGTextureAtlas::sharedAtlas();
    size_t pageSize = size_t(atlas->pageSide()) * atlas->pageSide();
    std::vector<u32> pagePixels(atlas->pagePixels(0), atlas->pagePixels(0) + pageSize);
    std::vector<u32> green(4 * 4, 0xff00ff00u);
    changed->setPixels(green.data(), 4, 4, 8, KFMakeRect(0, 0, 0, 0));
    EXPECT_FALSE(changed->sharesPage());
    EXPECT_TRUE(changed->pixelSize().width == 4.0f && changed->region().origin.x == 0.0f);
    drawnPixels(changed, 1.0f);
    EXPECT_TRUE(rectIs(20, 20, 4, 4, Rgba{0, 255, 0, 255}));
    EXPECT_EQ(drawnPixels(neighbour, 1.0f), neighbourBefore);
    EXPECT_TRUE(std::equal(pagePixels.begin(), pagePixels.end(), atlas->pagePixels(0)));
}

// A picture unloaded alone and loaded again finds its place on the page again without reading
// its file: the page neither grows nor uploads anything, and the picture (whole, or a part of it)
// draws the same, as opaque as before.
TEST_F(KGTextureSharedPageTest, APictureLoadedAgainFindsItsPlaceOnThePage) {
    KGTexture* texture = KGTexture::textureNamed("sprite@2x.png");
    KGTexture* part = KGTexture::textureNamedWithRegion("quadrants.png", true, 1, 1, 2, 2);
    ASSERT_TRUE(texture->sharesPage() && part->sharesPage());
    bool opaque = part->isOpaque();
    std::vector<Rgba> before = drawnPixels(texture, 1.0f);
    std::vector<Rgba> partBefore = drawnPixels(part, 1.0f);
    KGTextureAtlas* atlas = KGTextureAtlas::sharedAtlas();
    u64 uploaded = atlas->uploadedBytes();
    DecodeCount decodes;
    for (int round = 0; round < 3; round++) {
        gNow += 2.0;
        texture->unload();
        part->unload();
        EXPECT_FALSE(texture->isLoaded());
        EXPECT_EQ(drawnPixels(texture, 1.0f), before);
        EXPECT_EQ(drawnPixels(part, 1.0f), partBefore);
        EXPECT_TRUE(texture->sharesPage() && part->sharesPage());
        EXPECT_EQ(part->isOpaque(), opaque);
    }
    EXPECT_EQ(decodes.count(), 0u);
    EXPECT_EQ(atlas->uploadedBytes(), uploaded);
    EXPECT_EQ(atlas->pageCount(), 1u);
}

// A page is resident memory, apart from the budget: a budget the size of a page is not filled by
// it, so loading the next picture purges nothing; and a picture drawn from a page holds no bytes
// of the budget, so the purge leaves it loaded.
TEST_F(KGTextureSharedPageTest, PagesStandApartFromTheBudgetAndThePurgeLeavesTheirPictures) {
    KGTextureAtlas* atlas = KGTextureAtlas::sharedAtlas();
    u64 page = u64(atlas->pageSide()) * atlas->pageSide() * 4;
    KGTexture::setMemoryLimit(u32(page));
    KGTexture* big = KGTexture::textureNamed("large_512.png");
    ASSERT_TRUE(big->isLoaded() && !big->sharesPage());
    gNow += 2.0;
    KGTexture* small = KGTexture::textureNamed("quadrants.png");
    ASSERT_TRUE(small->sharesPage());
    KGTexture* next = KGTexture::textureNamed("large_512_b.png");
    EXPECT_TRUE(big->isLoaded()) << "the page filled the budget";
    EXPECT_TRUE(next->isLoaded());
    EXPECT_EQ(KGTexture::memoryUsage(), 2 * kMiB);
    EXPECT_EQ(KGTexture::residentMemoryUsage(), page);

    gNow += 2.0;
    KGTexture::purgeUnusedTextures();
    EXPECT_FALSE(big->isLoaded());
    EXPECT_TRUE(small->isLoaded()) << "unloading it frees nothing";
    EXPECT_EQ(KGTexture::memoryUsage(), 0u);
    EXPECT_EQ(KGTexture::residentMemoryUsage(), page);
}

// Bundles mounted again may hold other pixels, of another size, under a picture's path; every
// texture is then unloaded. A picture loaded again after that shows its file as it is now, from a
// new place, whether it was loaded at the time or had been unloaded alone before.
TEST_F(KGTextureSharedPageTest, AfterEveryTextureIsUnloadedAPictureShowsItsFileAsItIsNow) {
    ScratchFolder folder;
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFArray paths = environment->searchPaths();
    environment->addSearchPath(KFString(folder.path("").c_str()));
    enum Before { kLoaded, kUnloaded };
    for (Before before : {kLoaded, kUnloaded}) {
        SCOPED_TRACE(before == kLoaded ? "loaded" : "unloaded first");
        std::string name = before == kLoaded ? "look.png" : "look_unloaded.png";
        folder.copy("quadrants.png", name);
        KGTexture* texture = KGTexture::textureNamed(name.c_str());
        ASSERT_TRUE(texture->sharesPage());
        ASSERT_EQ(texture->size().width, 4.0f);
        if (before == kUnloaded) {
            texture->unload();
            ASSERT_FALSE(texture->isLoaded());
        }
        folder.copy("palette_alpha.png", name);
        KGTexture::unloadAllTextures();
        EXPECT_FALSE(texture->isMeasured());
        EXPECT_EQ(texture->size().width, 3.0f);
        EXPECT_EQ(texture->size().height, 1.0f);
        KGTexture* now = KGTexture::textureNamed("palette_alpha.png");
        EXPECT_EQ(drawnPixels(texture, 2.0f), drawnPixels(now, 2.0f));
    }
    environment->removeAllSearchPaths();
    for (u32 i = 0; i < paths.count(); i++)
        environment->addSearchPath(*static_cast<KFString*>(paths.objectAtIndex(i)));
}

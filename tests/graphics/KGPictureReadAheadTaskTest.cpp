#include "graphics/KGPictureReadAheadTask.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/KFArray.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFString.h"
#include "graphics/KGDecodedImageCache.h"
#include "graphics/KGTexture.h"
#include "support/GLTestContext.h"

namespace {

std::string fixtureFolder() {
    return std::string(KVX_FIXTURE_DIR) + "/graphics/images";
}

class KGPictureReadAheadTaskTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        KGDecodedImageCache::sharedCache()->forgetAll();
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        mSavedPaths = environment->searchPaths();
        environment->addSearchPath(KFString(fixtureFolder().c_str()));
    }
    void TearDown() override {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        for (u32 i = 0; i < mSavedPaths.count(); i++) {
            environment->addSearchPath(*static_cast<KFString*>(mSavedPaths.objectAtIndex(i)));
        }
        KGDecodedImageCache::sharedCache()->forgetAll();
        KGTexture::unloadAllTextures();
        KGTexture::removeUnusedTexturesFromCache();
    }
    KFArray mSavedPaths;
};

// Pictures named as the views name them, or by path, are found where the texture's load will
// look and decoded there by the worker; a missing or broken one leaves nothing, and the texture
// made afterwards takes the decoded pixels instead of reading the file.
TEST_F(KGPictureReadAheadTaskTest, DecodesWhereTheTexturesLoadLooksAndTheLoadTakesIt) {
    std::string byPath = fixtureFolder() + "/large_256x512.png";
    KGPictureReadAheadTask* task = new KGPictureReadAheadTask(
        {"large_512.png", byPath, "no_such_picture.png", "broken_truncated.png"});
    // Let go before it is done, it makes no textures: the pixels wait for the textures' loads.
    task->releaseTextures();
    task->start();
    task->waitUntilFinished();
    EXPECT_EQ(task->heldTextureCount(), 0u);
    task->release();

    KFString named = KGTexture::pathOfPicture("large_512.png");
    ASSERT_FALSE(named.isNull());
    EXPECT_TRUE(named.isEqualToString(KFEnvironment::sharedEnvironment()->pathForResource("large_512.png")));
    EXPECT_TRUE(KGDecodedImageCache::sharedCache()->holdsImage(named));
    EXPECT_TRUE(KGDecodedImageCache::sharedCache()->holdsImage(byPath.c_str()));
    EXPECT_EQ(KGDecodedImageCache::sharedCache()->imageCount(), 2u);

    KGTexture* texture = KGTexture::textureNamed("large_512.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->isLoaded());
    EXPECT_EQ(texture->pixelSize().width, 512.0f);
    EXPECT_FALSE(KGDecodedImageCache::sharedCache()->holdsImage(named)) << "the load took it";
}

double gReadAheadNow = 100.0;
double readAheadClock() {
    return gReadAheadNow;
}

// The textures are made in the main thread's step that completes the task, and the budget's
// purge passes over them until they are let go; the letting go counts as a use. A read-ahead let
// go before it is done makes none (above).
TEST_F(KGPictureReadAheadTaskTest, MakesItsTexturesOnTheMainThreadAndHoldsThemUntilLetGo) {
    KGTexture::setClock(readAheadClock);
    KGTexture::removeUnusedTexturesFromCache();
    u32 cached = KGTexture::cachedTextureCount();
    KGPictureReadAheadTask* task = new KGPictureReadAheadTask(
        {"large_512.png", "no_such_picture.png", "broken_truncated.png", "large_512.png"});
    task->start();
    task->waitUntilFinished();
    EXPECT_EQ(KGTexture::cachedTextureCount(), cached + 1) << "none made, nor read again, for what did not decode";
    KGTexture* texture = KGTexture::textureNamed("large_512.png");
    EXPECT_TRUE(texture->isLoaded());
    EXPECT_TRUE(texture->isHeldLoaded());
    EXPECT_EQ(task->heldTextureCount(), 1u) << "once each";

    gReadAheadNow += 5.0;
    task->releaseTextures();
    EXPECT_FALSE(texture->isHeldLoaded());
    EXPECT_EQ(texture->lastUse(), gReadAheadNow);
    EXPECT_EQ(task->heldTextureCount(), 0u);
    task->release();
    KGTexture::setClock(nullptr);
}

// Every way to a named picture finds the one file a texture of that name loads: whether it is
// there, the file the loaded texture names as its own, and the read-ahead's decoding of it, for a
// resource, a path, a folder, a name found nowhere and none.
TEST_F(KGPictureReadAheadTaskTest, APictureNameIsAPathOrAResourceForEveryWayToIt) {
    struct Row {
        std::string name;
        std::string path;
        bool picture;
    };
    const Row rows[] = {
        {"/somewhere/else.png", "/somewhere/else.png", false},
        {"large_512.png", fixtureFolder() + "/large_512.png", true},
        {fixtureFolder() + "/large_256x512.png", fixtureFolder() + "/large_256x512.png", true},
        {fixtureFolder(), fixtureFolder(), false},
        {"no_such_picture.png", "no_such_picture.png", false},
        {"", "", false},
    };
    for (const Row& row : rows) {
        KFString name(row.name.c_str());
        KFString path = KGTexture::pathOfPicture(name);
        std::string text = path.isNull() ? "" : std::string(path.cString(), path.byteLength());
        EXPECT_EQ(text, row.path) << row.name;
        EXPECT_EQ(KGTexture::hasPicture(name), row.picture) << row.name;
        EXPECT_EQ(KGPictureReadAheadTask::readAheadPicture(name), row.picture) << row.name;
        EXPECT_EQ(KGDecodedImageCache::sharedCache()->holdsImage(path), row.picture) << row.name;
        KGTexture* texture = row.name.empty() ? nullptr : KGTexture::textureNamed(name);
        if (texture) {
            EXPECT_EQ(texture->isLoaded(), row.picture) << row.name;
            EXPECT_TRUE(texture->pictureFile().isEqualToString(path)) << row.name;
        }
    }
}

} // namespace

// The graphics layer's state keepers, through the listener every test program installs: a pair
// of tests that ask the font cache for one name, one with the fixture fonts' folder in its search
// paths and one without; a pair that ask for one picture font at the default font's size, one
// finding its files damaged (the default font stands in) and one finding them whole; and a pair
// that each find no picture decoded ahead under one path and leave one there. The programs run
// shuffled, so either may run second; it would be handed the font, or the pixels, the first one
// left had the listener not put the caches back.
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFEnvironment.h"
#include "graphics/KGDecodedImageCache.h"
#include "graphics/KGFont.h"
#include "support/FileTestSupport.h"
#include "support/FontTestSupport.h"

namespace {

const float kInkSize = 8.0f;

class GraphicsStateKeepersTest : public ::testing::Test {
protected:
    // The shipped resources, and the fixture fonts when asked, for this test alone: the
    // search-path keeper puts the earlier paths back.
    static void searchResources(bool withFixtureFonts) {
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        if (withFixtureFonts)
            environment->addSearchPath(KFString(fontFixturePath().c_str()));
        environment->addSearchPath(KFString((std::string(KVX_SOURCE_DIR) + "/resources").c_str()));
    }

    static bool inkIsCached() {
        return KGFont::cachedFontKeys()->containsObject(KGFont::cacheKey("Ink", kInkSize));
    }
};

TEST_F(GraphicsStateKeepersTest, OneTestOfThePairFindsTheFixturesPictureFont) {
    EXPECT_FALSE(inkIsCached());
    searchResources(true);
    EXPECT_FALSE(KGFont::fontNamed("Ink", kInkSize)->isVectorFont());
}

TEST_F(GraphicsStateKeepersTest, TheOtherWithoutTheFixturesFallsBackAndNeitherGetsTheOthers) {
    EXPECT_FALSE(inkIsCached());
    searchResources(false);
    EXPECT_TRUE(KGFont::fontNamed("Ink", kInkSize)->isVectorFont());
}

// A picture font at the default font's size, its files in a folder of the test's own. Damaged,
// the default font itself stands in for it and is cached under its name: that entry is the
// test's, and goes with the rest of what it cached, though the default font stays under its own.
class DefaultSizeFontKeeperTest : public ::testing::Test {
protected:
    static constexpr const char* kFamily = "Stamp";
    static constexpr float kSize = 16.0f;

    // Writes the font's metrics (those of the fixture "Ink", or bytes that are no metrics) and its
    // page, and searches that folder alone.
    void searchStamp(bool whole) {
        const std::string file = std::string(kFamily) + "-16";
        mFolder.write(file + ".kfi", whole ? readWholeFile(fontFixturePath("Ink-8.kfi")) : "no metrics here");
        mFolder.write(file + ".png", readWholeFile(fontFixturePath("Ink-8.png")));
        KFEnvironment* environment = KFEnvironment::sharedEnvironment();
        environment->removeAllSearchPaths();
        environment->addSearchPath(KFString(mFolder.path().c_str()));
    }

    static bool stampIsCached() {
        return KGFont::cachedFontKeys()->containsObject(KGFont::cacheKey(kFamily, kSize));
    }

    TemporaryFolder mFolder;
};

TEST_F(DefaultSizeFontKeeperTest, OneTestOfThePairFindsThePictureFontDamagedAndGetsTheDefaultFont) {
    EXPECT_FALSE(stampIsCached()) << "the other test's font";
    searchStamp(false);
    // Whichever test first asks for it, the default font is the shipped one, not one made from
    // that test's own search paths (here a folder without it), which could draw nothing.
    ASSERT_TRUE(KGFont::defaultFont()->canDraw());
    ASSERT_EQ(KGFont::defaultFont()->pointSize(), kSize) << "the pair's size is the default font's";
    EXPECT_EQ(KGFont::fontNamed(kFamily, kSize), KGFont::defaultFont());
}

TEST_F(DefaultSizeFontKeeperTest, TheOtherFindsItWholeAndNeitherGetsTheOthers) {
    EXPECT_FALSE(stampIsCached()) << "the other test's font";
    searchStamp(true);
    KGFont* font = KGFont::fontNamed(kFamily, kSize);
    EXPECT_NE(font, KGFont::defaultFont());
    EXPECT_FALSE(font->isVectorFont()) << "the picture font of this test's folder";
}

// A picture a read-ahead decoded and no texture took: the next test's texture of that path would
// take these pixels instead of its own file's.
void findNoDecodedPictureAndLeaveOne() {
    const std::string path = std::string(KVX_SOURCE_DIR) + "/tests/fixtures/graphics/images/rgb_red_blue.png";
    KGDecodedImageCache* cache = KGDecodedImageCache::sharedCache();
    EXPECT_FALSE(cache->holdsImage(KFString(path.c_str()))) << "the other test's pixels";
    ASSERT_TRUE(cache->decodeFileAtPath(KFString(path.c_str())));
}

TEST(DecodedImagesKeeperTest, OneTestOfThePairLeavesAPictureDecoded) {
    findNoDecodedPictureAndLeaveOne();
}

TEST(DecodedImagesKeeperTest, TheOtherLeavesItsOwnAndNeitherFindsTheOthers) {
    findNoDecodedPictureAndLeaveOne();
}

} // namespace

// The graphics layer's state keepers, through the listener every test program installs: a pair
// of tests that ask the font cache for one name, one with the fixture fonts' folder in its search
// paths and one without, and a pair that each find no picture decoded ahead under one path and
// leave one there. The programs run shuffled, so either may run second; it would be handed the
// font, or the pixels, the first one left had the listener not put the caches back.
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFEnvironment.h"
#include "graphics/KGDecodedImageCache.h"
#include "graphics/KGFont.h"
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
        return KGFont::cachedFontKeys().containsObject(KGFont::cacheKey("Ink", kInkSize));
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

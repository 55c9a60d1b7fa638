// The graphics layer's state keepers, through the listener every test program installs: a pair
// of tests that ask the font cache for one name, one with the fixture fonts' folder in its search
// paths and one without. The programs run shuffled, so either may run second; it would be handed
// the font the first one found had the listener not put the cache back.
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFEnvironment.h"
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

} // namespace

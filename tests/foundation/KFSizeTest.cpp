/*
 * Checks that a size survives the trip through a dictionary's float entries, with absent keys read
 * as zero, and that interpolation eases each component by itself.
 */
#include "foundation/KFSize.h"

#include "support/FloatDictionaryCheck.h"

TEST(KFSize, ReadsWidthAndHeightAndMissingKeysAsZero) {
    KFDictionary onlyHeight;
    onlyHeight.setFloatForKey(48.0f, KFString("height"));
    onlyHeight.setFloatForKey(99.0f, KFString("w")); // not a size key
    const KFSize size = sizeFromDictionary(&onlyHeight);
    EXPECT_EQ(size.width, 0.0f);
    EXPECT_EQ(size.height, 48.0f);
}

TEST(KFSize, WritesBothComponentsAsFloatNumbersAndReadsThemBack) {
    KFDictionary* dictionary = dictionaryWithSize(KFMakeSize(960.0f, 540.5f));
    expectFloatEntries(dictionary, {{"width", 960.0f}, {"height", 540.5f}});
    const KFSize size = sizeFromDictionary(dictionary);
    EXPECT_EQ(size.width, 960.0f);
    EXPECT_EQ(size.height, 540.5f);
    dictionary->release();
}

TEST(KFSize, InterpolationEasesWidthAndHeight) {
    const KFSize size =
        interpolateSize(easingEaseInOut, KFMakeSize(10.0f, 0.0f), KFMakeSize(0.0f, 100.0f), 0.25f);
    // At t = 0.25 the easing gives 0.15625, as 3t² - 2t³ does, so width is 10 - 10 * 0.15625 and
    // height 100 * 0.15625.
    EXPECT_FLOAT_EQ(size.width, 8.4375f);
    EXPECT_FLOAT_EQ(size.height, 15.625f);
}

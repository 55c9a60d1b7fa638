/*
 * Checks that a colour survives the trip through a dictionary keyed by channel letter, that a
 * missing alpha reads as 0, and that interpolation treats each channel on its own.
 */
#include "foundation/KFColor.h"

#include "support/FloatDictionaryCheck.h"

TEST(KFColor, AColourWithoutAlphaIsTransparent) {
    KFDictionary dictionary;
    dictionary.setFloatForKey(1.0f, KFString("r"));
    dictionary.setFloatForKey(0.5f, KFString("g"));
    dictionary.setFloatForKey(0.25f, KFString("b"));
    const KFColor color = colorFromDictionary(&dictionary);
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.g, 0.5f);
    EXPECT_EQ(color.b, 0.25f);
    EXPECT_EQ(color.a, 0.0f);
}

TEST(KFColor, WritesFourChannelsAndReadsThemBack) {
    // The test owns the returned dictionary and releases it at the end.
    KFDictionary* dictionary = dictionaryWithColor(KFMakeColor(0.1f, 0.2f, 0.3f, 0.4f));
    expectFloatEntries(dictionary, {{"r", 0.1f}, {"g", 0.2f}, {"b", 0.3f}, {"a", 0.4f}});
    const KFColor color = colorFromDictionary(dictionary);
    EXPECT_EQ(color.r, 0.1f);
    EXPECT_EQ(color.a, 0.4f);
    dictionary->release();
}

TEST(KFColor, InterpolationEasesEachChannel) {
    // Linear easing gives start + (end - start) * 0.25, so green from 1 to 0 is 0.75 and blue from
    // 0 to 0.5 is 0.125.
    const KFColor color =
        interpolateColor(easingLinear, KFMakeColor(0, 1, 0, 1), KFMakeColor(1, 0, 0.5f, 0), 0.25f);
    EXPECT_FLOAT_EQ(color.r, 0.25f);
    EXPECT_FLOAT_EQ(color.g, 0.75f);
    EXPECT_FLOAT_EQ(color.b, 0.125f);
    EXPECT_FLOAT_EQ(color.a, 0.75f);
}

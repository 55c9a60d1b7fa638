/*
 * Checks that points survive the trip to a dictionary and back, and that interpolation treats x
 * and y separately. Reading accepts numbers or text and takes missing keys, or a null dictionary,
 * as zero.
 */
#include "foundation/KFPoint.h"

#include "support/FloatDictionaryCheck.h"

TEST(KFPoint, ReadsEachKeyThroughItsFloatValueAndMissingKeysAsZero) {
    KFDictionary onlyX;
    onlyX.setIntForKey(3, KFString("x"));
    KFPoint point = pointFromDictionary(&onlyX);
    EXPECT_EQ(point.x, 3.0f);
    EXPECT_EQ(point.y, 0.0f);

    KFDictionary textual;
    textual.setStringForKey(KFString("-2.5"), KFString("y"));
    textual.setFloatForKey(7.25f, KFString("x"));
    point = pointFromDictionary(&textual);
    EXPECT_EQ(point.x, 7.25f);
    EXPECT_EQ(point.y, -2.5f);

    point = pointFromDictionary(nullptr);
    EXPECT_EQ(point.x, 0.0f);
    EXPECT_EQ(point.y, 0.0f);
}

TEST(KFPoint, WritesBothComponentsAsFloatNumbersAndReadsThemBack) {
    KFDictionary* dictionary = dictionaryWithPoint(KFMakePoint(1.5f, -4.0f));
    expectFloatEntries(dictionary, {{"x", 1.5f}, {"y", -4.0f}});
    const KFPoint point = pointFromDictionary(dictionary);
    EXPECT_EQ(point.x, 1.5f);
    EXPECT_EQ(point.y, -4.0f);
    // The dictionary is handed over with a reference that the caller must release.
    dictionary->release();
}

TEST(KFPoint, InterpolationEasesEachComponentSeparately) {
    const KFPoint from = KFMakePoint(0.0f, 10.0f);
    const KFPoint to = KFMakePoint(1.0f, 0.0f);
    KFPoint point = interpolatePoint(easingEaseIn, from, to, 0.5f);
    // At 0.5 this easing gives 0.32, so x is 0 + 0.32 * 1 = 0.32 and y is 10 + 0.32 * (0 - 10) =
    // 6.8.
    EXPECT_FLOAT_EQ(point.x, 0.32f);
    EXPECT_FLOAT_EQ(point.y, 6.8f);
    point = interpolatePoint(easingLinear, from, to, 0.25f);
    EXPECT_FLOAT_EQ(point.x, 0.25f);
    EXPECT_FLOAT_EQ(point.y, 7.5f);
}

/*
 * Checks how a rect is read from and written to a KFDictionary and how two rects are blended.
 * Reading is tried with full, partial and empty dictionaries, writing is checked key by key and
 * then read back as a point and a size, and blending is checked halfway along a linear easing.
 */
#include "foundation/KFRect.h"

#include "support/FloatDictionaryCheck.h"

TEST(KFRect, ReadsOriginAndSizeFromOneDictionary) {
    struct Case {
        const char* label;
        FloatEntry entries[4];
        int entryCount;
        KFRect expected;
    };
    const Case cases[] = {
        {"all four", {{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}, 4, KFMakeRect(1, 2, 3, 4)},
        {"size only", {{"width", 30}, {"height", 40}}, 2, KFMakeRect(0, 0, 30, 40)},
        {"origin only", {{"x", -5}, {"y", 6}}, 2, KFMakeRect(-5, 6, 0, 0)},
        {"empty", {}, 0, KFMakeRect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KFDictionary dictionary;
        for (int i = 0; i < c.entryCount; ++i) {
            // Entries past entryCount are only filler and must stay out of the dictionary, so that
            // an absent key is really absent and reads as 0.
            dictionary.setFloatForKey(c.entries[i].value, KFString(c.entries[i].key));
        }
        const KFRect rect = rectFromDictionary(&dictionary);
        EXPECT_EQ(rect.origin.x, c.expected.origin.x);
        EXPECT_EQ(rect.origin.y, c.expected.origin.y);
        EXPECT_EQ(rect.size.width, c.expected.size.width);
        EXPECT_EQ(rect.size.height, c.expected.size.height);
    }
}

TEST(KFRect, WritesFourKeysInOneDictionary) {
    KFDictionary* dictionary = dictionaryWithRect(KFMakeRect(10, 20, 300, 400));
    expectFloatEntries(dictionary, {{"x", 10}, {"y", 20}, {"width", 300}, {"height", 400}});
    // The same dictionary reads as the rect's point and size.
    EXPECT_EQ(pointFromDictionary(dictionary).y, 20.0f);
    EXPECT_EQ(sizeFromDictionary(dictionary).width, 300.0f);
    dictionary->release();
}

TEST(KFRect, InterpolationEasesAllFourNumbers) {
    // Halfway, 0 to 10 and 10 to 0 both give 5, 100 to 200 gives 150 and 50 to 0 gives 25, so
    // rising and falling numbers are both covered.
    const KFRect rect =
        interpolateRect(easingLinear, KFMakeRect(0, 10, 100, 50), KFMakeRect(10, 0, 200, 0), 0.5f);
    EXPECT_FLOAT_EQ(rect.origin.x, 5.0f);
    EXPECT_FLOAT_EQ(rect.origin.y, 5.0f);
    EXPECT_FLOAT_EQ(rect.size.width, 150.0f);
    EXPECT_FLOAT_EQ(rect.size.height, 25.0f);
}

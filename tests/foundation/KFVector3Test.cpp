/*
 * Checks that a KFVector3 read from a dictionary takes integers and floats alike, is written back
 * as float entries, and interpolates by component.
 */
#include "foundation/KFVector3.h"

#include "support/FloatDictionaryCheck.h"

TEST(KFVector3, ReadsThreeComponentsAndMissingKeysAsZero) {
    KFDictionary dictionary;
    dictionary.setFloatForKey(0.5f, KFString("z"));
    dictionary.setIntForKey(-2, KFString("x"));
    const KFVector3 vector = vector3FromDictionary(&dictionary);
    EXPECT_EQ(vector.x, -2.0f);
    EXPECT_EQ(vector.y, 0.0f);
    EXPECT_EQ(vector.z, 0.5f);
}

TEST(KFVector3, WritesThreeFloatNumbers) {
    KFDictionary* dictionary = dictionaryWithVector3(KFMakeVector3(1.0f, 2.0f, 3.0f));
    expectFloatEntries(dictionary, {{"x", 1.0f}, {"y", 2.0f}, {"z", 3.0f}});
    dictionary->release();
}

// Ease-out at 0.5 gives 0.68 of the way, so z runs from -1 to -1 + 2 * 0.68 = 0.36.
TEST(KFVector3, InterpolationEasesEachComponent) {
    const KFVector3 vector =
        interpolateVector3(easingEaseOut, KFMakeVector3(0, 0, -1), KFMakeVector3(1, 100, 1), 0.5f);
    EXPECT_FLOAT_EQ(vector.x, 0.68f);
    EXPECT_FLOAT_EQ(vector.y, 68.0f);
    EXPECT_FLOAT_EQ(vector.z, 0.36f);
}

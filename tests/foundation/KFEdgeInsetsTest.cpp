/*
 * Checks that edge insets are read from and written to a dictionary under the edges' names, with a
 * different number for each edge set so that a swap would show.
 */
#include "foundation/KFEdgeInsets.h"

#include "support/FloatDictionaryCheck.h"

TEST(KFEdgeInsets, ReadsEachEdgeUnderItsOwnKey) {
    KFDictionary dictionary;
    dictionary.setFloatForKey(1.0f, KFString("top"));
    dictionary.setFloatForKey(2.0f, KFString("left"));
    dictionary.setFloatForKey(4.0f, KFString("bottom"));
    const KFEdgeInsets insets = edgeInsetsFromDictionary(&dictionary);
    EXPECT_EQ(insets.top, 1.0f);
    EXPECT_EQ(insets.left, 2.0f);
    EXPECT_EQ(insets.right, 0.0f); // missing
    EXPECT_EQ(insets.bottom, 4.0f);
}

TEST(KFEdgeInsets, WritesTheFourEdgesAndReadsThemBack) {
    // The arguments run left, top, right, bottom, so 2 has to land under top.
    KFDictionary* dictionary = dictionaryWithEdgeInsets(KFMakeEdgeInsets(1.0f, 2.0f, 3.0f, 4.0f));
    expectFloatEntries(dictionary, {{"left", 1.0f}, {"top", 2.0f}, {"right", 3.0f}, {"bottom", 4.0f}});
    const KFEdgeInsets insets = edgeInsetsFromDictionary(dictionary);
    EXPECT_EQ(insets.left, 1.0f);
    EXPECT_EQ(insets.top, 2.0f);
    EXPECT_EQ(insets.right, 3.0f);
    EXPECT_EQ(insets.bottom, 4.0f);
    // The caller owns the dictionary it was given and releases it after the last read.
    dictionary->release();
}

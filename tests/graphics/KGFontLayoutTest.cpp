// Line breaking, alignment, truncation, queries and the cache of the font layout, over a font
// whose characters are 10 wide and 20 high ("." 4, "M" 25).
#include <gtest/gtest.h>

#include <string>

#include "foundation/KFCharacterClass.h"
#include "graphics/KGFontLayout.h"
#include "support/FontTestSupport.h"

namespace {

GridFont* grid() {
    static GridFont* font = permanentGridFont();
    return font;
}

KGFontLayout* layoutFor(const char* text, float width, float height, u32 alignment = 0,
                        bool truncates = false) {
    KFString string(text);
    KGFontLayout* layout = KGFontLayout::layoutForString(grid(), string);
    layout->setOrigin(KFMakePoint(0, 0));
    layout->setSize(KFMakeSize(width, height));
    layout->setAlignment(alignment);
    layout->setRange(KFMakeRange(0, string.length()));
    layout->setTruncates(truncates);
    return layout;
}

// The laid-out lines as their text joined by "|".
std::string linesOf(KGFontLayout* layout) {
    std::string text;
    for (u32 i = 0; i < layout->lineCount(); i++) {
        if (i > 0)
            text += "|";
        KFRange range = layout->rangeOfLine(i);
        for (u32 k = range.location; k < range.location + range.length; k++) {
            u16 unit = layout->characterAtIndex(k);
            text += utf8(KFString(&unit, 2, KFStringEncodingUTF16));
        }
    }
    return text;
}

struct BreakCase {
    const char* text;
    float width;
    const char* lines;
};

const BreakCase kBreakCases[] = {
    {"abcde", 100, "abcde"},
    {"ab cd", 45, "ab |cd"},            // the line keeps its space
    {"abcdefgh", 35, "abc|def|gh"},     // a word wider than the box breaks where it overflows
    {"abc", 5, "a|b|c"},                // a box narrower than one character
    {"ab\ncd", 100, "ab\n|cd"},         // the first line holds its line feed
    {"\nab", 100, "\n|ab"},             // a leading line feed is a line of its own
    {"well-known", 65, "well-|known"},  // after the hyphen
    {"abc   def", 45, "abc   |def"},    // a run of spaces stays on the line
    {"ab   ", 25, "ab   "},             // only white space left over: it overflows
    {"xy ab !c", 65, "xy |ab !c"},      // never at a space before "!"
    {"一二三四五", 35, "一二三|四五"},  // between ideographs
    {"一二。三四", 25, "一|二。|三四"}, // never before an ideographic full stop
    {"一二、三四", 25, "一|二、|三四"}, // nor before an ideographic comma
    {"一「二三四", 25, "一|「二|三四"}, // nor after an opening corner bracket
};

class LineBreakTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreakTest, BreaksLinesAsTheRulesAllow) {
    const BreakCase& c = GetParam();
    EXPECT_EQ(linesOf(layoutFor(c.text, c.width, 1000)), c.lines) << c.text << " in " << c.width;
}

INSTANTIATE_TEST_SUITE_P(Cases, LineBreakTest, ::testing::ValuesIn(kBreakCases));

struct CanBreakCase {
    const char* text;
    u32 index;
    bool expected;
};

TEST(KGFontLayoutTest, CanBreakBeforeFollowsTheCharacterClasses) {
    const CanBreakCase cases[] = {
        {"ab cd", 0, false},    // never at the start
        {"ab cd", 2, true},     // at a space
        {"ab cd", 3, false},    // not inside Latin text
        {"ab cd", 4, false},    // never before the last character
        {"ab !c", 2, false},    // a space before "!"
        {"a-bc", 2, true},      // after a hyphen
        {"一二三", 1, true},    // between ideographs
        {"一。三", 1, false},   // before an ideographic full stop
        {"「二三", 1, false},   // after an opening corner bracket
        {"一\" c", 1, false},   // before a closing straight quote
        {"a \"一二", 3, false}, // after an opening straight quote
        {"a b一二", 3, true},   // the same without the quote
    };
    for (const CanBreakCase& c : cases) {
        EXPECT_EQ(KGFontLayout::canBreakBefore(KFString(c.text), c.index), c.expected)
            << c.text << " @" << c.index;
    }
}

TEST(KGFontLayoutTest, SkipWhitespaceStopsAtTheFirstOtherCharacterInTheRange) {
    struct Case {
        const char* text;
        u32 index;
        s32 step;
        u32 expected;
    } cases[] = {
        {"ab  cd", 2, +1, 4},       {"ab  cd", 3, -1, 1},       {"a \nb", 1, +1, 3},
        {"   ", 0, +1, KFNotFound}, {"  a", 1, -1, KFNotFound}, {"abc", 1, +1, 1},
    };
    for (const Case& c : cases) {
        KFString string(c.text);
        EXPECT_EQ(KGFontLayout::skipWhitespace(string, KFMakeRange(0, string.length()), c.index, c.step),
                  c.expected)
            << c.text << " from " << c.index;
    }
}

TEST(KGFontLayoutTest, LineBreakIndexAnswersNotFoundWhenTheRestFits) {
    KFString string("ab cd");
    EXPECT_EQ(KGFontLayout::lineBreakIndex(grid(), string, KFMakeRange(0, 5), 100), KFNotFound);
    EXPECT_EQ(KGFontLayout::lineBreakIndex(grid(), string, KFMakeRange(4, 1), 1), KFNotFound);
    EXPECT_EQ(KGFontLayout::lineBreakIndex(grid(), string, KFMakeRange(0, 5), 45), 3u);
    EXPECT_EQ(KGFontLayout::lineBreakIndex(grid(), KFString("\nab"), KFMakeRange(0, 3), 100), 1u);
}

TEST(KGFontLayoutTest, AnEmptyStringHasNoLinesAndAnswersCharacterZero) {
    KGFontLayout* layout = layoutFor("", 100, 100);
    EXPECT_EQ(layout->lineCount(), 0u);
    EXPECT_EQ(layout->usedSize().width, 0.0f);
    EXPECT_EQ(layout->usedSize().height, 0.0f);
    EXPECT_EQ(layout->characterAtIndex(0), 0);
    KFRect rect = layout->rectForCharacterAtIndex(0);
    EXPECT_EQ(rect.size.width, 0.0f);
    EXPECT_EQ(rect.origin.x, 0.0f);
}

TEST(KGFontLayoutTest, GlyphsFollowTheKerningOfTheirPair) {
    KGFontLayout* layout = layoutFor("AVA", 100, 100);
    EXPECT_EQ(layout->rectForCharacterAtIndex(1).origin.x, 7.0f);
    EXPECT_EQ(layout->rectForCharacterAtIndex(2).origin.x, 17.0f);
    EXPECT_EQ(layout->usedSize().width, 27.0f);
}

TEST(KGFontLayoutTest, AlignmentPlacesLinesAndTheBlockInTheFreeSpace) {
    struct Case {
        u32 alignment;
        float x;
        float y;
    } cases[] = {
        {KGFontLayoutAlignLeft | KGFontLayoutAlignTop, 0, 0},
        {KGFontLayoutAlignCenter | KGFontLayoutAlignTop, 30, 0},
        {KGFontLayoutAlignRight | KGFontLayoutAlignTop, 60, 0},
        {KGFontLayoutAlignLeft | KGFontLayoutAlignMiddle, 0, 40},
        {KGFontLayoutAlignCenter | KGFontLayoutAlignBottom, 30, 80},
    };
    for (const Case& c : cases) {
        KGFontLayout* layout = layoutFor("abcd", 100, 100, c.alignment);
        KFRect first = layout->rectForCharacterAtIndex(0);
        EXPECT_EQ(first.origin.x, c.x) << "alignment " << c.alignment;
        EXPECT_EQ(first.origin.y, c.y) << "alignment " << c.alignment;
        EXPECT_EQ(first.size.height, 20.0f);
    }
}

TEST(KGFontLayoutTest, EachLineIsAlignedByItsOwnWidth) {
    KGFontLayout* layout = layoutFor("abcd ef", 50, 100, KGFontLayoutAlignCenter);
    ASSERT_EQ(linesOf(layout), "abcd |ef");
    EXPECT_EQ(layout->rectForCharacterAtIndex(0).origin.x, 0.0f);  // width 50 in 50
    EXPECT_EQ(layout->rectForCharacterAtIndex(5).origin.x, 15.0f); // width 20 in 50
    EXPECT_EQ(layout->rectForCharacterAtIndex(5).origin.y, 20.0f);
}

TEST(KGFontLayoutTest, TruncationKeepsTheLinesThatFitAndEndsTheLastInThreeDots) {
    KGFontLayout* layout = layoutFor("aaa bbb ccc", 35, 40, 0, true);
    EXPECT_EQ(linesOf(layout), "aaa |bb...");
    EXPECT_EQ(layout->usedSize().height, 40.0f);
    // The dots take the indices from the first glyph they replace, past the line's own end.
    EXPECT_EQ(layout->rangeOfLine(1).location, 4u);
    EXPECT_EQ(layout->rangeOfLine(1).length, 5u);
    const float dotX[3] = {20, 24, 28};
    for (u32 i = 0; i < 3; i++) {
        EXPECT_EQ(layout->characterAtIndex(6 + i), '.');
        EXPECT_EQ(layout->rectForCharacterAtIndex(6 + i).origin.x, dotX[i]);
        EXPECT_EQ(layout->rectForCharacterAtIndex(6 + i).size.width, 4.0f);
    }
    EXPECT_FALSE(layout->isCharacterLaidOut(9));
    EXPECT_EQ(layout->characterAtIndex(9), 0);
}

TEST(KGFontLayoutTest, EllipsisCases) {
    struct Case {
        const char* text;
        float width;
        float height;
        const char* lines;
    } cases[] = {
        {"ab", 100, 10, "..."},      // lower than one line: the first line stays and ends in dots
        {"aM", 100, 10, "a..."},     // one glyph wider than three dots is replaced alone
        {"...", 100, 10, "..."},     // three glyphs no wider than three dots stay
        {"ab cd", 100, 40, "ab cd"}, // a text that fits is not truncated
        {"ab cd", 25, 40, "ab |cd"}, // nor one whose lines all fit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linesOf(layoutFor(c.text, c.width, c.height, 0, true)), c.lines) << c.text;
    }
}

TEST(KGFontLayoutTest, TextWithoutTruncationOverflowsTheBox) {
    KGFontLayout* layout = layoutFor("aaa bbb ccc", 35, 40, 0, false);
    EXPECT_EQ(linesOf(layout), "aaa |bbb |ccc");
    EXPECT_EQ(layout->usedSize().height, 60.0f);
    EXPECT_EQ(layout->usedSize().width, 40.0f);
}

TEST(KGFontLayoutTest, CharacterIndexAtPointPutsTheCaretByGlyphHalves) {
    KGFontLayout* layout = layoutFor("abcdef", 100, 20);
    layout->setRange(KFMakeRange(1, 3));
    struct Case {
        float x;
        float y;
        u32 expected;
    } cases[] = {
        {27, 5, 3}, // right half of the third glyph
        {22, 5, 2}, // its left half
        {0, 5, 0},  // the first glyph's left edge
        {59, 5, 6}, // right half of the last glyph
        {75, 5, 6}, // right of the line: after its last character
        {5, -3, 1}, // above the text: the range's start
        {5, 25, 4}, // below it: the range's end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layout->characterIndexAtPoint(KFMakePoint(c.x, c.y)), c.expected) << c.x << "," << c.y;
    }
}

TEST(KGFontLayoutTest, PointQueriesFollowTheOriginAndTheAlignment) {
    KGFontLayout* layout = layoutFor("abcd", 100, 100, KGFontLayoutAlignCenter | KGFontLayoutAlignMiddle);
    layout->setOrigin(KFMakePoint(100, 50));
    // The line spans x 130..170 and y 90..110 in these coordinates.
    EXPECT_TRUE(layout->isPointInText(KFMakePoint(131, 91)));
    EXPECT_FALSE(layout->isPointInText(KFMakePoint(171, 91)));
    EXPECT_FALSE(layout->isPointInText(KFMakePoint(131, 89)));
    EXPECT_EQ(layout->characterIndexAtPoint(KFMakePoint(120, 95)), 0u); // left of the line
    EXPECT_EQ(layout->characterIndexAtPoint(KFMakePoint(146, 95)), 2u);
    EXPECT_EQ(layout->rectForCharacterAtIndex(1).origin.x, 140.0f);
    EXPECT_EQ(layout->rectForCharacterAtIndex(1).origin.y, 90.0f);
}

TEST(KGFontLayoutTest, RectForRangeCoversGlyphsOnEveryLine) {
    KGFontLayout* layout = layoutFor("ab cd", 45, 100);
    ASSERT_EQ(linesOf(layout), "ab |cd");
    KFRect rect = layout->rectForRange(KFMakeRange(1, 3));
    EXPECT_EQ(rect.origin.x, 0.0f);
    EXPECT_EQ(rect.origin.y, 0.0f);
    EXPECT_EQ(rect.size.width, 30.0f);
    EXPECT_EQ(rect.size.height, 40.0f);
    KFRect single = layout->rectForRange(KFMakeRange(4, 1));
    EXPECT_EQ(single.origin.x, 10.0f);
    EXPECT_EQ(single.origin.y, 20.0f);
    EXPECT_EQ(single.size.width, 10.0f);
    KFRect none = layout->rectForRange(KFMakeRange(9, 2));
    EXPECT_EQ(none.size.width, 0.0f);
    EXPECT_EQ(none.size.height, 0.0f);
}

// Selecting a whole long text measures it: each line is looked at once, not once per
// character, so twice the text costs twice the work.
TEST(KGFontLayoutTest, MeasuringARangeLooksAtEachLineOnce) {
    const u32 lengths[] = {1000, 4000};
    u64 work[2] = {0, 0};
    for (int i = 0; i < 2; i++) {
        std::string text(lengths[i], 'a');
        KGFontLayout* layout = layoutFor(text.c_str(), 100, 100000);
        u32 lines = layout->lineCount();
        ASSERT_EQ(lines, lengths[i] / 10) << "ten letters a line";
        u64 before = KGFontLayout::linesSearched();
        KFRect rect = layout->rectForRange(KFMakeRange(0, lengths[i]));
        work[i] = KGFontLayout::linesSearched() - before;
        EXPECT_EQ(rect.size.width, 100.0f);
        EXPECT_EQ(rect.size.height, 20.0f * lines);
        EXPECT_LE(work[i], 2u * lines) << lengths[i] << " letters";
    }
    EXPECT_LE(double(work[1]), 4.5 * double(work[0])) << "four times the text, about four times the work";
}

TEST(KGFontLayoutTest, ChangingTheBoxBreaksTheSharedLayoutAgain) {
    KGFontLayout* layout = layoutFor("ab cd", 100, 100);
    EXPECT_EQ(layout->lineCount(), 1u);
    layout->setSize(KFMakeSize(45, 100));
    EXPECT_EQ(layout->lineCount(), 2u);
}

TEST(KGFontLayoutTest, TheCacheAnswersTheSameLayoutForTheSameFontAndString) {
    KGFontLayout* first = KGFontLayout::layoutForString(grid(), KFString("cached text"));
    EXPECT_EQ(KGFontLayout::layoutForString(grid(), KFString("cached text")), first);
    GridFont* other = permanentGridFont();
    EXPECT_NE(KGFontLayout::layoutForString(other, KFString("cached text")), first);
}

TEST(KGFontLayoutTest, ATenthLayoutPushesTheOldestOut) {
    KGFontLayout* oldest = KGFontLayout::layoutForString(grid(), KFString("oldest"));
    oldest->retain(); // a user that keeps its layout, as labels do
    for (int i = 0; i < 9; i++) {
        KGFontLayout::layoutForString(grid(), KFString::stringWithFormat("newer %d", i));
    }
    EXPECT_EQ(KGFontLayout::cachedLayoutCount(), 9u);
    KGFontLayout* again = KGFontLayout::layoutForString(grid(), KFString("oldest"));
    EXPECT_NE(again, oldest);
    EXPECT_EQ(oldest->retainCount(), 1); // only the keeper's reference is left
    EXPECT_EQ(utf8(oldest->string()), "oldest");
    oldest->release();
}

TEST(KGFontLayoutTest, MemoryStaysFlatOverTenThousandDistinctStrings) {
    for (int i = 0; i < 9; i++) {
        grid()->sizeOfString(KFString::stringWithFormat("warm %05d", i), KFMakeSize(1000, 1000), false);
    }
    u32 before = KFObject::liveObjectCount();
    for (int i = 0; i < 10000; i++) {
        grid()->sizeOfString(KFString::stringWithFormat("line %05d", i), KFMakeSize(1000, 1000), false);
    }
    EXPECT_EQ(KFObject::liveObjectCount(), before);
    EXPECT_EQ(KGFontLayout::cachedLayoutCount(), 9u);
}

} // namespace

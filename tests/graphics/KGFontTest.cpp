// The font cache and the string operations that every font shares: measuring, drawing
// through the layout, the fallback family and the lock that makes the cache one per process.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "graphics/KGFont.h"
#include "graphics/KGFontLayout.h"
#include "graphics/KGFont_FreeTypeFont.h"
#include "graphics/KGFont_ImageFont.h"
#include "support/FontTestSupport.h"

namespace {

// Checks the lookup of fonts by name and size, then the measuring and drawing of strings. Lookup
// tests compare pointers, since equal requests must give the same object, from two threads as
// well. Measuring and layout tests mostly use a GridFont, whose widths are simple enough to work
// out by hand: 10 for a lower-case letter, 20 for a line. For drawing, draw() runs drawString on
// such a font and returns the glyph calls it recorded, and charactersOf() turns those into text to
// compare. The last tests draw a real image font and compare pixels.
class KGFontTest : public FontTest {};

TEST_F(KGFontTest, TheCacheHoldsOneFontPerNameAndSize) {
    KGFont* font = KGFont::fontNamed(KFString("Noto Sans"), 16);
    EXPECT_EQ(KGFont::fontNamed(KFString("Noto Sans"), 16.0f), font);
    EXPECT_EQ(KGFont::defaultFont(), font);
    // Half a point is enough for a separate font, so the size must reach the key unrounded: 16 and
    // 16.5 give "_16" and "_16.5".
    KGFont* larger = KGFont::fontNamed(KFString("Noto Sans"), 16.5f);
    EXPECT_NE(larger, font);
    EXPECT_EQ(font->fontWithSize(16.5f), larger);
    EXPECT_EQ(utf8(KGFont::cacheKey(KFString("Noto Sans"), 16.0f)), "Noto Sans_16");
    EXPECT_EQ(utf8(KGFont::cacheKey(KFString("Noto Sans"), 16.5f)), "Noto Sans_16.5");
    EXPECT_TRUE(font->isVectorFont());
    EXPECT_EQ(font->pointSize(), 16.0f);
}

// The fallback is stored under the name that was asked for. It therefore reports "Noto Sans" as
// its name yet is a different object from the default font of the same size, and a second request
// for the unknown name finds it again.
TEST_F(KGFontTest, AnUnknownNameFallsBackToNotoSansUnderItsOwnKey) {
    KGFont* font = KGFont::fontNamed(KFString("No Such Family"), 16);
    EXPECT_EQ(utf8(font->name()), "Noto Sans");
    EXPECT_NE(utf8(font->description()).find("'Noto Sans'-16"), std::string::npos);
    EXPECT_NE(font, KGFont::defaultFont());
    EXPECT_EQ(KGFont::fontNamed(KFString("No Such Family"), 16), font);
    EXPECT_EQ(utf8(font->className()), "KGFont");
}

TEST_F(KGFontTest, ImageFontsAreFoundBeforeVectorFontsInBothForms) {
    KGFont* small = KGFont::fontNamed(KFString("Pixel"), 8);
    KGFont* large = KGFont::fontNamed(KFString("Pixel"), 16);
    EXPECT_FALSE(small->isVectorFont());
    EXPECT_FALSE(large->isVectorFont());
    EXPECT_EQ(small->lineHeight(), 9.0f);  // the text metrics
    EXPECT_EQ(large->lineHeight(), 18.0f); // the XML table: 16-high "j" plus a pad of 2
    EXPECT_EQ(small->advanceForCharacter('H'), 6.0f);
    EXPECT_EQ(large->advanceForCharacter('H'), 12.0f);
    // Pixel has no vector file, so other sizes fall back to the vector family.
    EXPECT_TRUE(KGFont::fontNamed(KFString("Pixel"), 12)->isVectorFont());
}

// Text must show whatever files are damaged: a font whose files are there but did not load gives
// way to one that loaded, and an image font's does so already when asked for by name (every
// label and text box asks by name); the others are kept.
TEST_F(KGFontTest, AFontWhoseFilesDidNotLoadGivesWayToOneThatCanDraw) {
    struct Row {
        const char* name;
        float size;
        bool loads;
    };
    const Row rows[] = {
        {"Noto Sans", 16, true}, {"Pixel", 8, true},       {"Ink", 8, true},
        {"Broken", 16, false},   {"ArrayRoot", 8, false}, {"BadPage", 8, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KFString name(row.name);
        // The class is chosen by whether image files exist, not by whether they load, so a damaged
        // image font is still built as one. Calling new here bypasses fontNamed, which leaves the
        // test owning the reference it releases at the end of the loop.
        KGFont* font = KGFont_ImageFont::filesExist(name, row.size)
                           ? static_cast<KGFont*>(new KGFont_ImageFont(name, row.size))
                           : static_cast<KGFont*>(new KGFont_FreeTypeFont(name, row.size));
        EXPECT_EQ(font->canDraw(), row.loads);
        KGFont* drawn = KGFont::fontThatCanDraw(font);
        ASSERT_NE(drawn, nullptr);
        EXPECT_TRUE(drawn->canDraw());
        KGFont* named = KGFont::fontNamed(name, row.size);
        if (row.loads) {
            EXPECT_EQ(drawn, font);
            EXPECT_EQ(utf8(named->name()), row.name);
        } else {
            EXPECT_EQ(drawn, KGFont::fontNamed(KFString("Noto Sans"), row.size));
        }
        // Only image fonts must already be able to draw when asked for by name. A damaged vector
        // font such as "Broken" stays in place under its own name and is replaced only by
        // fontThatCanDraw.
        if (!font->isVectorFont()) {
            EXPECT_TRUE(named->canDraw());
            EXPECT_EQ(named, row.loads ? named : KGFont::fontNamed(KFString("Noto Sans"), row.size));
        }
        font->release();
    }
}

TEST_F(KGFontTest, TwoThreadsAskingForTheSameFontGetOneObject) {
    const int sizes = 12;
    // Each thread writes to its own vector, so the results need no lock and are read only after
    // both joins.
    std::vector<KGFont*> first(sizes), second(sizes);
    std::atomic<int> ready(0);
    auto ask = [&](std::vector<KGFont*>* out) {
        KFString name("Thread Test Family");
        // Each thread counts itself in and spins until the other has done so too. Both loops then
        // start close together, which makes it likely that the two threads ask for a size before
        // either has stored it.
        ready++;
        while (ready < 2) {
        }
        for (int i = 0; i < sizes; i++)
            (*out)[i] = KGFont::fontNamed(name, 30.0f + float(i));
    };
    std::thread a(ask, &first);
    std::thread b(ask, &second);
    a.join();
    b.join();
    for (int i = 0; i < sizes; i++) {
        EXPECT_EQ(first[i], second[i]) << "size " << 30 + i;
        // Asking once more from the main thread shows that the object both threads received is the
        // one the cache kept.
        EXPECT_EQ(KGFont::fontNamed(KFString("Thread Test Family"), 30.0f + float(i)), first[i]);
    }
}

TEST_F(KGFontTest, ThreadsMeasuringTheSameTextsShareLayoutsSafely) {
    KGFont* font = KGFont::fontNamed(KFString("Noto Sans"), 16);
    const char* texts[4] = {"Open the gate", "Close the gate", "A longer line that wraps in a narrow box",
                            "Open the gate"};
    // These heights are measured before the threads start, so they come from undisturbed layouts
    // and can serve as the reference.
    float expected[4];
    for (int i = 0; i < 4; i++)
        expected[i] = font->sizeOfString(KFString(texts[i]), KFMakeSize(120, 1000), false).height;
    std::atomic<int> mismatches(0);
    auto measure = [&](int offset) {
        for (int round = 0; round < 1000; round++) {
            // The offset keeps the threads one text apart in the same round. As the first and last
            // texts are equal, round 3 has one thread at index 3 and the other at index 0, both
            // measuring "Open the gate".
            int i = (round + offset) % 4;
            // Each thread asks for its own box width too, so the shared layouts keep changing.
            KFSize wide = font->sizeOfString(KFString(texts[i]), KFMakeSize(10000, 1000), false);
            KFSize narrow = font->sizeOfString(KFString(texts[i]), KFMakeSize(120, 1000), false);
            // 22 is the height of one line of this font, which every text needs in the 10000-wide
            // box. A height left over from the other width would show up here for a text that
            // wraps.
            if (narrow.height != expected[i] || wide.height != 22.0f)
                mismatches++;
        }
    };
    std::thread a(measure, 0), b(measure, 1);
    a.join();
    b.join();
    EXPECT_EQ(mismatches, 0);
    // Proves that the long text really wraps at 120. If it did not, its wide and narrow heights
    // would be equal and a mix-up between them would go unnoticed.
    EXPECT_GT(expected[2], 22.0f);
}

TEST_F(KGFontTest, WidthOfStringMeasuresLinesSeparatedByLineFeeds) {
    GridFont* font = permanentGridFont();
    struct Case {
        const char* text;
        KFRange range;
        bool firstLineOnly;
        float expected;
    } cases[] = {
        {"ab\ncde", KFMakeRange(0, 6), false, 30}, // the wider second line
        {"ab\ncde", KFMakeRange(0, 6), true, 20},  // the first line only
        {"abc\nd", KFMakeRange(0, 5), false, 30},  // the wider first line
        {"AV", KFMakeRange(0, 2), false, 17},      // kerning counts
        {"abc", KFMakeRange(1, 0), false, 0},      // an empty range
        {"abc", KFMakeRange(1, 100), false, 20},   // a range past the end stops at the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(font->widthOfString(KFString(c.text), c.range, c.firstLineOnly), c.expected) << c.text;
    }
}

TEST_F(KGFontTest, SizeOfStringIsTheLayoutsUsedSize) {
    GridFont* font = permanentGridFont();
    KFSize size = font->sizeOfString(KFString("aaa bbb ccc"), KFMakeSize(35, 1000), false);
    // Each word is 30 wide and takes a line of its own in the 35-wide box. The used width is 40
    // because the space ending a line counts, even though it passes the box's edge.
    EXPECT_EQ(size.width, 40.0f);
    EXPECT_EQ(size.height, 60.0f);
    KFSize truncated = font->sizeOfString(KFString("aaa bbb ccc"), KFMakeSize(35, 45), true);
    // A box 45 high has room for two whole lines of 20, so truncation leaves 40 rather than 60.
    EXPECT_EQ(truncated.height, 40.0f);
    KFSize character = font->sizeOfCharacter('M');
    EXPECT_EQ(character.width, 25.0f);
    EXPECT_EQ(character.height, 20.0f);
}

TEST_F(KGFontTest, MeasuredLineHeightIsMeasuredOnce) {
    GridFont* font = permanentGridFont();
    // Zero is the telling value here: a measured height of 0 must count as already measured. If 0
    // stood for "not measured yet", the second call would measure again and return 20.
    font->mLineHeight = 0.0f;
    EXPECT_EQ(font->measuredLineHeight(), 0.0f);
    font->mLineHeight = 20.0f;
    EXPECT_EQ(font->measuredLineHeight(), 0.0f);
    // The remembered height belongs to one font object, so another grid font still measures its
    // own 20.
    GridFont* other = permanentGridFont();
    EXPECT_EQ(other->measuredLineHeight(), 20.0f);
}

TEST_F(KGFontTest, PackingAColourTruncatesEachChannel) {
    // Red is in the lowest byte and alpha in the highest. Green 0.5 × 255 is 127.5, which is cut
    // to 127, or 7F; rounding would give 80.
    EXPECT_EQ(KGFont::packColor(KFMakeColor(1, 0.5f, 0, 1)), 0xFF007FFFu);
    EXPECT_EQ(KGFont::packColor(KFMakeColor(1, 1, 1, 1)), 0xFFFFFFFFu);
    EXPECT_EQ(KGFont::packColor(KFMakeColor(0.2f, 0, 0.999f, 0.5f)), 0x7FFE0033u);
    EXPECT_EQ(KGFont::packColor(KFMakeColor(2, -1, 0, 0)), 0x000000FFu); // out of range clamps
}

std::vector<GridFont::Call> draw(GridFont* font, const char* text, KFRect box, KFRange range, bool truncates,
                                 u32 alignment = 0) {
    u32 pixels[4] = {0, 0, 0, 0};
    // Clearing first keeps calls from an earlier draw on the same font out of the result. The 2 by
    // 2 buffer is smaller than the text, so the callers look at the recorded calls and not at
    // pixels.
    font->calls.clear();
    font->drawString(KFString(text), pixels, 2, 2, box, alignment, KFMakeColor(1, 0.5f, 0, 1), range,
                     truncates);
    return font->calls;
}

std::string charactersOf(const std::vector<GridFont::Call>& calls) {
    std::string text;
    for (const auto& call : calls)
        text += char(call.character);
    return text;
}

TEST_F(KGFontTest, DrawStringWithANotFoundRangeDrawsEveryCharacter) {
    GridFont* font = permanentGridFont();
    auto calls =
        draw(font, "abc", KFMakeRect(500, 500, 100, 100), KFMakeRange(KFNotFound, KFNotFound), false);
    ASSERT_EQ(charactersOf(calls), "abc");
    EXPECT_EQ(calls[2].x, 20);
    EXPECT_EQ(calls[2].y, 0); // the box's origin plays no part
    EXPECT_EQ(calls[0].color, 0xFF007FFFu);
    EXPECT_EQ(calls[0].lineHeight, 20.0f);
}

TEST_F(KGFontTest, DrawStringDrawsOnlyItsRangeAtTheLaidOutPlaces) {
    GridFont* font = permanentGridFont();
    auto calls =
        draw(font, "ab cd", KFMakeRect(0, 0, 45, 100), KFMakeRange(3, 2), false, KGFontLayoutAlignRight);
    ASSERT_EQ(charactersOf(calls), "cd");
    // The whole text is laid out before the range picks from it. "ab cd" is 50 wide and wraps at
    // 45, so "cd" sits on the second line at y 20, and aligned right its 20 units start at 45 - 20
    // = 25.
    EXPECT_EQ(calls[0].x, 25);
    EXPECT_EQ(calls[0].y, 20);
}

TEST_F(KGFontTest, LineFeedsAreNotDrawn) {
    GridFont* font = permanentGridFont();
    // The length is 0 here, yet everything is drawn: a location of KFNotFound alone selects the
    // whole text.
    auto calls = draw(font, "ab\ncd", KFMakeRect(0, 0, 100, 100), KFMakeRange(KFNotFound, 0), false);
    ASSERT_EQ(charactersOf(calls), "abcd");
    EXPECT_EQ(calls[2].y, 20);
}

TEST_F(KGFontTest, CharactersCutOffByTruncationAreNotDrawn) {
    GridFont* font = permanentGridFont();
    auto calls = draw(font, "aaa bbb ccc", KFMakeRect(0, 0, 35, 40), KFMakeRange(0, 11), true);
    // The 40-high box holds two lines of 20, so the third word is dropped and the last "b" of the
    // second line gives way to the dots.
    EXPECT_EQ(charactersOf(calls), "aaa bb...");
    for (const auto& call : calls)
        EXPECT_NE(call.character, 0);
}

TEST_F(KGFontTest, DrawingResetsTheOriginThatAnotherUserOfTheLayoutSet) {
    GridFont* font = permanentGridFont();
    KGFontLayout* shared = KGFontLayout::layoutForString(font, KFString("abc"));
    // Layouts are shared between users of the same font and text, so this origin would still be
    // set when draw() lays out "abc". Without a reset the first glyph would land at 50, 70.
    shared->setOrigin(KFMakePoint(50, 70));
    auto calls = draw(font, "abc", KFMakeRect(0, 0, 100, 100), KFMakeRange(KFNotFound, KFNotFound), false);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].x, 0);
    EXPECT_EQ(calls[0].y, 0);
}

// "Hi" in the shipped pixel font at 8 points, white on clear, "#" marking opaque pixels.
TEST_F(KGFontTest, AWordRendersAtItsLaidOutPlaceInTheBuffer) {
    KGFont* font = KGFont::fontNamed(KFString("Pixel"), 8);
    const s32 width = 14, height = 10;
    std::vector<u32> pixels(width * height, 0);
    // Right-aligned in a 14-wide box: "Hi" is 10 wide (advances 6 and 4), so it starts at x 4.
    font->drawString(KFString("Hi"), pixels.data(), width, height, KFMakeRect(0, 0, 14, 10),
                     KGFontLayoutAlignRight, KFMakeColor(1, 1, 1, 1), KFMakeRange(KFNotFound, KFNotFound),
                     false);
    // "H" fills columns 4 to 8, and its advance of 6 puts the "i" at column 10.
    const char* expected[height] = {
        "....#...#..#..", "....#...#.....", "....#...#.##..", "....#####..#..", "....#...#..#..",
        "....#...#..#..", "....#...#.###.", "..............", "..............", "..............",
    };
    for (s32 y = 0; y < height; y++) {
        std::string row;
        for (s32 x = 0; x < width; x++) {
            u32 pixel = pixels[y * width + x];
            // Every pixel is either clear or fully white: this font has no soft edges, and drawing
            // in white must not darken it, unlike the red tint in the next test, which turns 255
            // into 254.
            EXPECT_TRUE(pixel == 0 || pixel == 0xFFFFFFFFu) << x << "," << y;
            row += pixel ? '#' : '.';
        }
        EXPECT_EQ(row, expected[y]) << "row " << y;
    }
}

TEST_F(KGFontTest, ATintedWordMultipliesThePagePixelsByTheColour) {
    KGFont* font = KGFont::fontNamed(KFString("Pixel"), 8);
    std::vector<u32> pixels(8 * 8, 0);
    font->drawString(KFString("I"), pixels.data(), 8, 8, KFMakeRect(0, 0, 8, 8), 0, KFMakeColor(1, 0, 0, 1),
                     KFMakeRange(KFNotFound, KFNotFound), false);
    // "I" is ".###." on its first row: tight-cropped, its first column is x 0.
    EXPECT_EQ(pixels[0], 0xFE0000FEu); // 255 * 255 / 256 in red and alpha
    // The cropped "I" is three columns wide on this row, x 0 to 2, so x 3 is the first pixel that
    // must stay clear.
    EXPECT_EQ(pixels[3], 0u);
}

} // namespace

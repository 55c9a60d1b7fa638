// Image fonts: which file pair is read, the three metrics forms, quote folding and the copying
// of glyph pixels, over the small fixtures in tests/fixtures/graphics/fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "graphics/KGFont_ImageFont.h"
#include "support/FontTestSupport.h"

namespace {

class KGFont_ImageFontTest : public FontTest {
protected:
    // Fonts made here are not in the font cache, so each test owns and frees its own.
    KGFont_ImageFont* load(const char* name, float size) {
        KGFont_ImageFont* font = new KGFont_ImageFont(KFString(name), size);
        mFonts.push_back(font);
        return font;
    }
    void TearDown() override {
        for (KGFont_ImageFont* font : mFonts)
            font->release();
    }
    std::vector<KGFont_ImageFont*> mFonts;
};

struct GlyphCase {
    u16 character;
    s32 x1, y1, x2, y2, xOffset, yOffset, advance;
};

void expectGlyph(KGFont_ImageFont* font, const GlyphCase& c) {
    KGFont_ImageFont::GlyphMetrics* glyph = font->glyphForCharacter(c.character);
    ASSERT_NE(glyph, nullptr) << "code " << c.character;
    EXPECT_EQ(glyph->x1, c.x1) << "code " << c.character;
    EXPECT_EQ(glyph->y1, c.y1) << "code " << c.character;
    EXPECT_EQ(glyph->x2, c.x2) << "code " << c.character;
    EXPECT_EQ(glyph->y2, c.y2) << "code " << c.character;
    EXPECT_EQ(glyph->xOffset, c.xOffset) << "code " << c.character;
    EXPECT_EQ(glyph->yOffset, c.yOffset) << "code " << c.character;
    EXPECT_EQ(glyph->advance, c.advance) << "code " << c.character;
}

TEST_F(KGFont_ImageFontTest, FilesExistForEitherCompletePair) {
    struct Case {
        const char* name;
        float size;
        bool expected;
    } cases[] = {
        {"Order", 8, true},    {"Tall", 12, true},   {"Tall", 8, false},
        {"NoPage", 8, true}, // its ".kfi" lacks a page, but the ".xml" pair is complete
        {"Missing", 8, false}, {"BadPage", 8, true}, // a page that exists, whatever it holds
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KGFont_ImageFont::filesExist(KFString(c.name), c.size), c.expected)
            << c.name << " " << c.size;
    }
}

TEST_F(KGFont_ImageFontTest, TheMetricsPairIsReadBeforeTheGlyphTable) {
    KGFont_ImageFont* font = load("Order", 8);
    EXPECT_EQ(font->advanceForCharacter('A'), 5.0f);
    EXPECT_EQ(font->lineHeight(), 10.0f);
    EXPECT_TRUE(font->hasPage());
}

TEST_F(KGFont_ImageFontTest, AMetricsFileWithoutItsPageLoadsNothingEvenWithAGlyphTableBeside) {
    KGFont_ImageFont* font = load("NoPage", 8);
    EXPECT_EQ(font->glyphCount(), 0u);
    EXPECT_EQ(font->advanceForCharacter('A'), 0.0f);
    EXPECT_EQ(font->lineHeight(), 12.0f); // the size plus 4, as before loading
    EXPECT_FALSE(font->isVectorFont());
}

TEST_F(KGFont_ImageFontTest, MissingFilesLeaveAFontWithoutGlyphs) {
    KGFont_ImageFont* font = load("Missing", 10);
    EXPECT_EQ(font->glyphCount(), 0u);
    EXPECT_EQ(font->lineHeight(), 14.0f);
    EXPECT_EQ(font->scale(), 1.0f);
}

TEST_F(KGFont_ImageFontTest, TextMetricsReadSixNumbersPerCharacter) {
    KGFont_ImageFont* font = load("Short", 8);
    EXPECT_EQ(font->lineHeight(), 12.0f);
    EXPECT_EQ(font->whiteSpaceHeight(), 3);
    EXPECT_EQ(font->glyphCount(), 95u + 4u);        // codes 32 to 126, plus the four folded quotes
    expectGlyph(font, {'A', 1, 2, 9, 14, 0, 3, 8}); // five numbers: the advance is x2 - x1
    expectGlyph(font, {'~', 0, 0, 2, 2, 0, 0, 3});  // the last line, after the empty ones
    EXPECT_EQ(font->ascender(), 0.0f);
    EXPECT_EQ(font->descender(), 0.0f);
}

TEST_F(KGFont_ImageFontTest, PropertyListMetricsDefaultTheAdvanceByCode) {
    KGFont_ImageFont* font = load("Plist", 8);
    EXPECT_EQ(font->lineHeight(), 15.0f); // numbers truncate
    EXPECT_EQ(font->whiteSpaceHeight(), 4);
    EXPECT_EQ(font->letterSpacing(), 1);
    EXPECT_EQ(font->ascender(), 11.0f);
    EXPECT_EQ(font->descender(), 3.0f);
    expectGlyph(font, {'A', 10, 0, 17, 8, 0, 0, 8});   // x2 - x1 plus the letter spacing
    expectGlyph(font, {0x100, 10, 0, 17, 8, 0, 0, 7}); // code 256: no letter spacing
    expectGlyph(font, {' ', 0, 0, 0, 0, 0, 0, 4});     // the empty key
    expectGlyph(font, {'B', 0, 0, 5, 0, 0, 2, 3});
    EXPECT_EQ(font->glyphForCharacter('C'), nullptr); // not a dictionary
}

TEST_F(KGFont_ImageFontTest, MetricsInTheJSONFormAreAPropertyListToo) {
    KGFont_ImageFont* font = load("Json", 8);
    EXPECT_EQ(font->lineHeight(), 11.0f);
    expectGlyph(font, {'A', 1, 0, 4, 6, 0, 0, 5});
    EXPECT_EQ(font->glyphCount(), 1u);
}

TEST_F(KGFont_ImageFontTest, APropertyListWhoseRootIsNoDictionaryFailsToLoad) {
    KGFont_ImageFont* font = load("ArrayRoot", 8);
    EXPECT_EQ(font->glyphCount(), 0u);
    EXPECT_EQ(font->lineHeight(), 12.0f);
}

// The text form of the shipped pixel font, whole and damaged the ways a disk damages it: a cut
// anywhere leaves letters without their lines, which would silently vanish from every text.
TEST_F(KGFont_ImageFontTest, TextMetricsWithoutALineForEveryGlyphAreDamaged) {
    std::string whole = "9,8\n";
    for (int code = 32; code <= 126; code++)
        whole += "0,0,5,7,0,6\n";
    struct Row {
        const char* name;
        std::string text;
        bool loads;
    };
    const Row rows[] = {
        {"whole", whole, true},
        {"whole without the last line feed", whole.substr(0, whole.size() - 1), true},
        {"cut at nine tenths", whole.substr(0, whole.size() * 9 / 10), false},
        {"cut at a tenth", whole.substr(0, whole.size() / 10), false},
        {"cut inside the last line", whole.substr(0, whole.size() - 9), false},
        {"only the header", "9,8\n", false},
        {"noise", std::string("\x01\x7f\x13noise\n\x02\x03", 11), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KGFont_ImageFont* font = load("Missing", 8);
        KFData data(row.text.data(), u32(row.text.size()));
        EXPECT_EQ(font->loadTextMetrics(&data), row.loads);
    }
}

TEST_F(KGFont_ImageFontTest, APageThatDoesNotDecodeLoadsTheGlyphsButDrawsNothing) {
    KGFont_ImageFont* font = load("BadPage", 8);
    EXPECT_FALSE(font->hasPage());
    EXPECT_EQ(font->advanceForCharacter('A'), 3.0f);
    u32 pixels[16] = {};
    font->drawCharacter(pixels, 4, 4, 'A', 0, 0, 0xFFFFFFFFu, 10);
    for (u32 pixel : pixels)
        EXPECT_EQ(pixel, 0u);
}

TEST_F(KGFont_ImageFontTest, TheGlyphTableSetsTheLineByTheTallestLetter) {
    KGFont_ImageFont* font = load("Tall", 12);
    EXPECT_EQ(font->lineHeight(), 14.0f); // capitals 12 high, pad 2
    EXPECT_EQ(font->letterSpacing(), 2);
    EXPECT_EQ(font->descender(), 4.0f); // "g" reaches 4 below the baseline
    EXPECT_EQ(font->ascender(), 0.0f);
    const GlyphCase cases[] = {
        {'A', 0, 0, 8, 12, 0, 0, 9},  // offset_y -12 sits on the top of the line
        {'B', 8, 0, 16, 12, 0, 0, 9}, // a negative offset_x becomes 0
        {'g', 16, 0, 22, 10, 1, 6, 7},
        {'|', 22, 0, 24, 20, 0, -4, 3}, // taller than any letter, yet it sets nothing
        {'x', 24, 0, 29, 6, 0, 6, 5},   // the later "x" replaces the first; the width beats advance 3
    };
    for (const GlyphCase& c : cases)
        expectGlyph(font, c);
}

TEST_F(KGFont_ImageFontTest, CurlyQuotesBorrowTheStraightOnesUnlessTheFontHasThem) {
    KGFont_ImageFont* font = load("Tall", 12);
    EXPECT_EQ(font->glyphForCharacter(8216), font->glyphForCharacter(39));
    EXPECT_EQ(font->glyphForCharacter(8217), font->glyphForCharacter(39));
    EXPECT_EQ(font->glyphForCharacter(8220), font->glyphForCharacter(34));
    EXPECT_NE(font->glyphForCharacter(8221), font->glyphForCharacter(34));
    EXPECT_EQ(font->advanceForCharacter(8217), 2.0f);
    EXPECT_EQ(font->advanceForCharacter(8221), 6.0f);
}

TEST_F(KGFont_ImageFontTest, NumbersThatOverflowWhenAddedSaturate) {
    KGFont_ImageFont* font = load("Huge", 8);
    KGFont_ImageFont::GlyphMetrics* a = font->glyphForCharacter('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x2, INT32_MAX);
    EXPECT_EQ(font->lineHeight(), float(INT32_MAX));
    u32 pixels[16] = {};
    // "B" covers the whole 4 x 4 page, placed far below the buffer.
    font->drawCharacter(pixels, 4, 4, 'B', 0, 0, 0xFFFFFFFFu, 0);
    font->drawCharacter(pixels, 4, 4, 'A', 0, 0, 0xFFFFFFFFu, 0);
    for (u32 pixel : pixels)
        EXPECT_EQ(pixel, 0u);
    font->drawCharacter(pixels, 4, 4, 'B', 0, -2147483647, 0xFFFFFFFFu, 0); // lands at row 0
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
}

TEST_F(KGFont_ImageFontTest, MetricNumbersBeyondTheIntegersSaturate) {
    struct Case {
        double stored; // 1e300 reads as an infinite float
        s32 expected;
    } cases[] = {
        {15.7, 15},         {-3.9, -3},       {1e20, INT32_MAX}, {-1e20, INT32_MIN},
        {1e300, INT32_MAX}, {3e9, INT32_MAX}, {std::nan(""), 0},
    };
    KGFont_ImageFont* font = load("Missing", 8);
    for (const Case& c : cases) {
        KFDictionary metrics;
        metrics.setDoubleForKey(c.stored, "lineHeight");
        metrics.setDoubleForKey(c.stored, "letterSpacing");
        ASSERT_TRUE(font->loadMetricsDictionary(&metrics));
        EXPECT_EQ(font->lineHeight(), float(c.expected)) << c.stored;
        EXPECT_EQ(font->letterSpacing(), c.expected) << c.stored;
    }
}

TEST_F(KGFont_ImageFontTest, AGlyphFileWithoutAFontElementLoadsEmpty) {
    KGFont_ImageFont* font = load("NoFontElement", 8);
    EXPECT_EQ(font->glyphCount(), 0u);
    EXPECT_EQ(font->lineHeight(), 0.0f);
}

// The "Ink" page: "A" is the 2 x 2 block red, half-transparent green / blue, clear. The image
// decoder premultiplies, so the green of the half-transparent pixel reads 128.
const u32 kRed = 0xFF0000FFu, kHalfGreen = 0x80008000u, kBlue = 0xFFFF0000u;

TEST_F(KGFont_ImageFontTest, DrawingCopiesThePagePixelsAtThePenPlusTheOffsets) {
    KGFont_ImageFont* font = load("Ink", 8);
    u32 pixels[4 * 4] = {};
    font->drawCharacter(pixels, 4, 4, 'A', 1, 0, 0xFFFFFFFFu, 0);
    font->drawCharacter(pixels, 4, 4, 'B', 1, 1, 0xFFFFFFFFu, 0); // yOffset 1
    const u32 expected[4 * 4] = {
        0, kRed,  kHalfGreen, 0, //
        0, kBlue, 0,          0, // "B"'s red stays off this more opaque blue
        0, kRed,  kHalfGreen, 0, //
        0, kBlue, 0,          0,
    };
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(pixels[i], expected[i]) << "pixel " << i;
}

TEST_F(KGFont_ImageFontTest, ATintMultipliesEachChannelByTheColour) {
    KGFont_ImageFont* font = load("Ink", 8);
    u32 pixels[2 * 2] = {};
    font->drawCharacter(pixels, 2, 2, 'A', 0, 0, 0xFF808080u, 0); // half grey, opaque
    EXPECT_EQ(pixels[0], 0xFE00007Fu); // 255 * 128 / 256 = 127; alpha 255 * 255 / 256 = 254
    EXPECT_EQ(pixels[1], 0x7F004000u); // 128 * 128 / 256 = 64
    EXPECT_EQ(pixels[2], 0xFE7F0000u);
    EXPECT_EQ(pixels[3], 0u);
}

TEST_F(KGFont_ImageFontTest, AMoreOpaqueTargetPixelStays) {
    KGFont_ImageFont* font = load("Ink", 8);
    u32 pixels[2] = {0xC0123456u, 0xC0123456u};
    font->drawCharacter(pixels, 2, 1, 'A', 0, 0, 0xFFFFFFFFu, 0);
    EXPECT_EQ(pixels[0], kRed);        // alpha 255 over 192
    EXPECT_EQ(pixels[1], 0xC0123456u); // alpha 128 under 192
}

TEST_F(KGFont_ImageFontTest, DrawingTheSameGlyphTwiceChangesNothing) {
    KGFont_ImageFont* font = load("Ink", 8);
    u32 once[9] = {}, twice[9] = {};
    font->drawCharacter(once, 3, 3, 'A', 1, 1, 0xFFFFFFFFu, 0);
    font->drawCharacter(twice, 3, 3, 'A', 1, 1, 0xFFFFFFFFu, 0);
    font->drawCharacter(twice, 3, 3, 'A', 1, 1, 0xFFFFFFFFu, 0);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(once[i], twice[i]) << "pixel " << i;
}

TEST_F(KGFont_ImageFontTest, AGlyphOverTheLeftAndTopEdgesDrawsOnlyItsVisiblePart) {
    KGFont_ImageFont* font = load("Ink", 8);
    u32 pixels[4] = {};
    font->drawCharacter(pixels, 2, 2, 'A', -1, -1, 0xFFFFFFFFu, 0);
    EXPECT_EQ(pixels[0], 0u); // the page's clear pixel (1, 1)
    EXPECT_EQ(pixels[1], 0u);
    font->drawCharacter(pixels, 2, 2, 'A', 1, -1, 0xFFFFFFFFu, 0);
    EXPECT_EQ(pixels[1], kBlue); // the page's (0, 1)
    EXPECT_EQ(pixels[3], 0u);
}

TEST_F(KGFont_ImageFontTest, ACharacterWithoutAGlyphHasNoAdvanceAndDrawsNothing) {
    KGFont_ImageFont* font = load("Ink", 8);
    u32 pixels[4] = {};
    font->drawCharacter(pixels, 2, 2, 0x4E00, 0, 0, 0xFFFFFFFFu, 0);
    EXPECT_EQ(font->advanceForCharacter(0x4E00), 0.0f);
    for (u32 pixel : pixels)
        EXPECT_EQ(pixel, 0u);
}

TEST_F(KGFont_ImageFontTest, WrittenMetricsReadBackForSingleByteCodes) {
    KGFont_ImageFont* font = load("Tall", 12);
    std::string path = ::testing::TempDir() + "Written-12.kfi";
    ASSERT_TRUE(font->writeMetricsToFile(KFString(path.c_str())));
    KFData* data = KFData::dataWithContentsOfFile(KFString(path.c_str()), false);
    ASSERT_NE(data, nullptr);
    KFObject* root = propertyListWithData(data);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->objectType(), u32(KFObjectTypeDictionary));
    KFDictionary* metrics = static_cast<KFDictionary*>(root);
    EXPECT_EQ(metrics->floatForKey("lineHeight"), 14.0f);
    EXPECT_EQ(metrics->objectForKey("ascend"), nullptr); // not written
    KGFont_ImageFont* copy = load("Missing", 12);
    copy->loadMetricsDictionary(metrics);
    const GlyphCase cases[] = {
        {'A', 0, 0, 8, 12, 0, 0, 9},
        {'g', 16, 0, 22, 10, 1, 6, 7},
        {'x', 24, 0, 29, 6, 0, 6, 5},
    };
    for (const GlyphCase& c : cases)
        expectGlyph(copy, c);
    // Only codes below 128 are written; the curly quote that stood in the table is not.
    EXPECT_EQ(copy->glyphForCharacter(8221), nullptr);
    root->release();
    data->release();
    remove(path.c_str());
}

} // namespace

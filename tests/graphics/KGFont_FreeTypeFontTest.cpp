// Vector fonts: finding their files, metrics and kerning from FreeType, glyphs drawn from the
// shared caches, characters borrowed from "Noto Sans" and the box it draws for its own gaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "graphics/KGFont_FreeTypeFont.h"
#include "support/FileTestSupport.h"
#include "support/FontTestSupport.h"

namespace {

class KGFont_FreeTypeFontTest : public FontTest {
protected:
    KGFont* noto() { return KGFont::fontNamed(KFString("Noto Sans"), 16); }
};

struct Buffer {
    Buffer(s32 w, s32 h) : width(w), height(h), pixels(size_t(w * h), 0u) {}
    u32& at(s32 x, s32 y) { return pixels[size_t(y * width + x)]; }
    u32 alphaAt(s32 x, s32 y) { return at(x, y) >> 24; }
    bool isBlank() const {
        return std::all_of(pixels.begin(), pixels.end(), [](u32 p) { return p == 0; });
    }
    s32 width, height;
    std::vector<u32> pixels;
};

void drawInto(KGFont* font, Buffer& buffer, u16 character, s32 x, s32 y, u32 color = 0xFFFFFFFFu) {
    font->drawCharacter(buffer.pixels.data(), buffer.width, buffer.height, character, x, y, color,
                        font->lineHeight());
}

TEST_F(KGFont_FreeTypeFontTest, FontFilesAreFoundAsTtcThenTtfThenOtf) {
    struct Case {
        const char* name;
        const char* ending;
    } cases[] = {{"Both", "/Both.ttf"}, {"OnlyOtf", "/OnlyOtf.otf"}, {"Noto Sans", "/Noto Sans.ttf"}};
    for (const auto& c : cases) {
        std::string path = utf8(KGFont_FreeTypeFont::resolveFontFile(KFString(c.name)));
        ASSERT_GE(path.size(), strlen(c.ending)) << c.name;
        EXPECT_EQ(path.substr(path.size() - strlen(c.ending)), c.ending);
        EXPECT_TRUE(KGFont_FreeTypeFont::fileExists(KFString(c.name), 3));
    }
    EXPECT_EQ(utf8(KGFont_FreeTypeFont::resolveFontFile(KFString("Nowhere"))), "");
    EXPECT_FALSE(KGFont_FreeTypeFont::fileExists(KFString("Nowhere"), 16));
}

TEST_F(KGFont_FreeTypeFontTest, MetricsComeFromTheFaceAtOnePixelPerPoint) {
    KGFont* font = noto();
    EXPECT_EQ(font->lineHeight(), 22.0f); // (1069 + 293) / 1000 em, rounded by FreeType
    EXPECT_EQ(font->ascender(), 18.0f);
    EXPECT_EQ(font->descender(), 5.0f);
    EXPECT_GT(font->advanceForCharacter('W'), font->advanceForCharacter('i'));
    EXPECT_EQ(font->measuredLineHeight(), 22.0f);
}

TEST_F(KGFont_FreeTypeFontTest, KerningComesFromTheFaceKerningTable) {
    KFEnvironment::sharedEnvironment()->addSearchPath(KFString("/usr/share/fonts/truetype/dejavu"));
    KGFont* dejaVu = KGFont::fontNamed(KFString("DejaVuSans"), 16);
    ASSERT_TRUE(dejaVu->isVectorFont());
    ASSERT_TRUE(static_cast<KGFont_FreeTypeFont*>(dejaVu)->hasKerning());
    EXPECT_EQ(dejaVu->kerning('A', 'V'), -1.0f);
    EXPECT_EQ(dejaVu->kerning(0, 'V'), 0.0f); // the first character of a line
    EXPECT_EQ(dejaVu->kerning('A', 0), 0.0f);
    float apart = dejaVu->advanceForCharacter('A') + dejaVu->advanceForCharacter('V');
    EXPECT_EQ(dejaVu->widthOfString(KFString("AV"), KFMakeRange(0, 2), false), apart - 1.0f);
    // Noto Sans keeps its kerning in tables FreeType's kerning call does not read.
    EXPECT_FALSE(static_cast<KGFont_FreeTypeFont*>(noto())->hasKerning());
    EXPECT_EQ(noto()->kerning('A', 'V'), 0.0f);
}

// "I" at 16 points: one upright stroke standing on the baseline, 22 - 5 = 17 rows down.
TEST_F(KGFont_FreeTypeFontTest, AGlyphIsDrawnOnTheBaselineWithItsCoverageAsAlpha) {
    Buffer buffer(10, 24);
    drawInto(noto(), buffer, 'I', 0, 0);
    s32 top = buffer.height, bottom = -1, left = buffer.width, right = -1;
    for (s32 y = 0; y < buffer.height; y++) {
        for (s32 x = 0; x < buffer.width; x++) {
            if (!buffer.at(x, y))
                continue;
            top = std::min(top, y), bottom = std::max(bottom, y);
            left = std::min(left, x), right = std::max(right, x);
            u32 alpha = buffer.alphaAt(x, y);
            // White premultiplied by the coverage: each colour channel is alpha × 255 / 256.
            u32 channel = alpha * 255 / 256;
            EXPECT_EQ(buffer.at(x, y), channel | channel << 8 | channel << 16 | alpha << 24);
        }
    }
    EXPECT_EQ(bottom, 16); // the last row above the baseline
    EXPECT_GE(top, 4);     // cap height about 11.4 pixels
    EXPECT_LE(top, 6);
    EXPECT_LE(left, 2); // a narrow stroke near the pen
    EXPECT_LE(right, 5);
    EXPECT_GE(buffer.alphaAt((left + right) / 2, 10), 200u);
}

TEST_F(KGFont_FreeTypeFontTest, TheTextColourIsPremultipliedByTheCoverage) {
    Buffer white(10, 24), red(10, 24);
    drawInto(noto(), white, 'I', 0, 0);
    drawInto(noto(), red, 'I', 0, 0, 0x800000FFu); // red at half alpha
    for (size_t i = 0; i < white.pixels.size(); i++) {
        u32 coverage = white.pixels[i] >> 24; // coverage × 255 / 256
        if (!coverage)
            continue;
        u32 pixel = red.pixels[i];
        u32 a = pixel >> 24;
        EXPECT_EQ(pixel, (a * 255 / 256) | a << 24) << i;
    }
}

TEST_F(KGFont_FreeTypeFontTest, AGlyphAboveTheBufferDrawsOnlyItsRowsInside) {
    Buffer whole(10, 24), cut(10, 24);
    drawInto(noto(), whole, 'I', 0, 0);
    drawInto(noto(), cut, 'I', 0, -10);
    for (s32 y = 0; y < 24; y++) {
        for (s32 x = 0; x < 10; x++) {
            u32 expected = y + 10 < 24 ? whole.at(x, y + 10) : 0u;
            EXPECT_EQ(cut.at(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(KGFont_FreeTypeFontTest, WhereGlyphsOverlapTheGreaterCoverageWins) {
    Buffer first(16, 24), second(16, 24), both(16, 24);
    drawInto(noto(), first, 'O', 0, 0);
    drawInto(noto(), second, 'O', 3, 0);
    drawInto(noto(), both, 'O', 0, 0);
    drawInto(noto(), both, 'O', 3, 0);
    for (size_t i = 0; i < both.pixels.size(); i++) {
        u32 expected = std::max(first.pixels[i] >> 24, second.pixels[i] >> 24);
        EXPECT_EQ(both.pixels[i] >> 24, expected) << i;
    }
}

TEST_F(KGFont_FreeTypeFontTest, CharactersAFaceLacksComeFromTheDefaultFamily) {
    KGFont* ogham = KGFont::fontNamed(KFString("Ogham"), 16);
    ASSERT_TRUE(ogham->isVectorFont());
    ASSERT_EQ(utf8(ogham->name()), "Ogham");
    const u16 eAcute = 0xE9;
    EXPECT_EQ(ogham->advanceForCharacter(eAcute), noto()->advanceForCharacter(eAcute));
    Buffer borrowed(16, 24), original(16, 24);
    // Both fonts pass the same line height, so the glyphs land on the same baseline.
    noto()->drawCharacter(original.pixels.data(), 16, 24, eAcute, 2, 0, 0xFFFFFFFFu, 22);
    ogham->drawCharacter(borrowed.pixels.data(), 16, 24, eAcute, 2, 0, 0xFFFFFFFFu, 22);
    EXPECT_FALSE(original.isBlank());
    EXPECT_EQ(borrowed.pixels, original.pixels);
    KFString word("A\xC3\xA9"); // "Aé"
    EXPECT_EQ(ogham->widthOfString(word, KFMakeRange(0, 2), false),
              noto()->widthOfString(word, KFMakeRange(0, 2), false));
}

TEST_F(KGFont_FreeTypeFontTest, TheDefaultFamilyDrawsAnOutlineBoxForWhatItLacks) {
    const u16 ideograph = 0x4E00;
    EXPECT_EQ(noto()->advanceForCharacter(ideograph), 8.0f);
    Buffer buffer(16, 24);
    drawInto(noto(), buffer, ideograph, 3, 4, 0xFF00FF00u);
    // Line height 22: the box is 7 wide (0.75 × 8, both edges) and 12 high (0.5 × 22, both
    // edges), its top 5 rows (0.25 × 22) below y.
    for (s32 y = 0; y < buffer.height; y++) {
        for (s32 x = 0; x < buffer.width; x++) {
            bool inside = x >= 3 && x <= 9 && y >= 9 && y <= 20;
            bool outline = inside && (x == 3 || x == 9 || y == 9 || y == 20);
            EXPECT_EQ(buffer.at(x, y), outline ? 0xFF00FF00u : 0u) << x << "," << y;
        }
    }
}

TEST_F(KGFont_FreeTypeFontTest, AFileFreeTypeCannotReadBehavesAsNoFile) {
    KGFont* broken = KGFont::fontNamed(KFString("Broken"), 16);
    ASSERT_TRUE(broken->isVectorFont());
    EXPECT_FALSE(static_cast<KGFont_FreeTypeFont*>(broken)->hasFace());
    EXPECT_EQ(broken->lineHeight(), 8.0f);
    EXPECT_EQ(broken->ascender(), 0.0f);
    EXPECT_EQ(broken->advanceForCharacter('A'), noto()->advanceForCharacter('A'));
    Buffer drawn(16, 24), expected(16, 24);
    broken->drawCharacter(drawn.pixels.data(), 16, 24, 'A', 0, 0, 0xFFFFFFFFu, 22);
    noto()->drawCharacter(expected.pixels.data(), 16, 24, 'A', 0, 0, 0xFFFFFFFFu, 22);
    EXPECT_EQ(drawn.pixels, expected.pixels);
}

TEST_F(KGFont_FreeTypeFontTest, AnUnreadableFileAskedForWhenTheSizeCacheIsFullStillAnswers) {
    // Two sizes a font: twenty fonts fill the shared cache's 32 sizes.
    for (int size = 100; size < 120; size++)
        KGFont::fontNamed(KFString("Noto Sans"), float(size))->lineHeight();
    KGFont* broken = KGFont::fontNamed(KFString("Broken"), 17);
    EXPECT_EQ(broken->lineHeight(), 8.0f);
    EXPECT_EQ(broken->descender(), 0.0f);
    EXPECT_EQ(KGFont::fontNamed(KFString("Noto Sans"), 100)->lineHeight(), 136.0f);
}

TEST_F(KGFont_FreeTypeFontTest, AFontWithoutAFileTakesEveryCharacterFromTheDefaultFamily) {
    KGFont_FreeTypeFont* font = new KGFont_FreeTypeFont(KFString("Nowhere"), 16);
    EXPECT_FALSE(font->hasFace());
    EXPECT_FALSE(font->hasKerning());
    EXPECT_EQ(font->lineHeight(), 8.0f);
    EXPECT_EQ(font->advanceForCharacter('W'), noto()->advanceForCharacter('W'));
    font->release();
}

TEST_F(KGFont_FreeTypeFontTest, FacesPushedOutOfTheSharedCacheAreLoadedAgain) {
    KGFont* first = KGFont::fontNamed(KFString("Noto Sans"), 40);
    float advance = first->advanceForCharacter('W');
    float height = first->lineHeight();
    // More sizes than the cache keeps faces for.
    for (int size = 41; size < 80; size++)
        KGFont::fontNamed(KFString("Noto Sans"), float(size))->lineHeight();
    EXPECT_EQ(first->advanceForCharacter('W'), advance);
    EXPECT_EQ(first->lineHeight(), height);
    Buffer buffer(48, 60);
    drawInto(first, buffer, 'W', 0, 0);
    EXPECT_FALSE(buffer.isBlank());
}

// The face comes back from the file the font was made from, though the search paths no longer
// lead there (another resource folder, the graphics mode's bundles): the default font, pushed out
// while a screen measured many sizes, must not turn blank for the rest of the run.
TEST_F(KGFont_FreeTypeFontTest, AFacePushedOutComesBackThoughTheSearchPathsNoLongerFindItsFile) {
    KGFont* first = KGFont::fontNamed(KFString("Noto Sans"), 40);
    Buffer before(48, 60);
    drawInto(first, before, 'W', 0, 0);
    for (int size = 41; size < 80; size++)
        KGFont::fontNamed(KFString("Noto Sans"), float(size))->lineHeight();
    TemporaryFolder empty;
    KFEnvironment::sharedEnvironment()->removeAllSearchPaths();
    KFEnvironment::sharedEnvironment()->addSearchPath(KFString(empty.path().c_str()));
    EXPECT_TRUE(first->canDraw());
    Buffer after(48, 60);
    drawInto(first, after, 'W', 0, 0);
    EXPECT_FALSE(after.isBlank());
    EXPECT_EQ(after.pixels, before.pixels);
}

} // namespace

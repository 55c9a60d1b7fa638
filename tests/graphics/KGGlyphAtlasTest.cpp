#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/KGFont.h"
#include "graphics/KGFontLayout.h"
#include "graphics/KGGlyphAtlas.h"
#include "graphics/KGTexture.h"
#include "render/KCDrawingFunctions.h"
#include "render/KCRenderDevice.h"
#include "render/KCVertexBuffer.h"
#include "support/FontTestSupport.h"
#include "support/GLTestContext.h"
#include "support/TextureDrawingTestSupport.h"

namespace {

// Draws the texture's whole strip over (x, y, width, height), as a view draws its image frames:
// vertexCount() vertices, asked for as a nine-patch would be.
void drawTextureStrip(KGTexture* texture, float x, float y, float width, float height) {
    texture->bind();
    u32 count = texture->vertexCount();
    std::vector<float> positions(count * 3), coordinates(count * 2);
    KFSize size = texture->size();
    texture->fillVertexPositions(positions.data(), true, x, y, width, height);
    texture->fillTextureCoordinates(coordinates.data(), true, 0, 0, size.width, size.height);
    KCVertexBuffer* strip = createVertexBuffer(s32(count), KCVertexFormatPosition | KCVertexFormatTexCoord0);
    lockVertexBuffer(strip);
    setVertexBufferData(strip, 0, positions.data(), s32(count));
    setVertexBufferData(strip, 4, coordinates.data(), s32(count));
    unlockVertexBuffer(strip);
    drawVertexBuffer(strip, KCPrimitiveTriangleStrip, 0, s32(count));
    strip->release();
}

std::vector<Rgba> readRect(int x, int y, int width, int height) {
    std::vector<Rgba> pixels;
    for (int row = y; row < y + height; row++) {
        for (int column = x; column < x + width; column++) {
            pixels.push_back(readPixel(column, row));
        }
    }
    return pixels;
}

int inkIn(const std::vector<Rgba>& pixels) {
    int ink = 0;
    for (const Rgba& p : pixels) {
        ink += p.a != 0 ? 1 : 0;
    }
    return ink;
}

void clearScreen() {
    setClearColor(0, 0, 0, 0);
    clearBuffers(KCClearColor);
}

// Draws each character as a 6 × 6 white square while advancing 4: neighbours overlap, where a
// buffer keeps one pixel and blending would add two. `reach` moves the square that far down from
// the pen, to show a glyph reaching past the room it is drawn in (three line heights and two).
class OverlappingFont : public KGFont {
public:
    explicit OverlappingFont(s32 reach) : KGFont("Overlapping", 8.0f), mReach(reach) {}
    float advanceForCharacter(u16) override { return 4.0f; }
    float lineHeight() override { return 8.0f; }
    void drawCharacter(u32* pixels, s32 width, s32 height, u16, s32 x, s32 y, u32 color, float) override {
        for (s32 row = y + mReach; row < y + mReach + 6; row++) {
            for (s32 column = x; column < x + 6; column++) {
                if (row >= 0 && row < height && column >= 0 && column < width) {
                    pixels[size_t(row) * size_t(width) + size_t(column)] = color;
                }
            }
        }
    }
    bool drawsGlyphsApart() const override { return true; }
    bool isVectorFont() const override { return false; }
    float ascender() override { return 6.0f; }
    float descender() override { return 2.0f; }

private:
    s32 mReach;
};

class KGGlyphAtlasTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        useFontSearchPaths();
        // Nearest sampling, as the game draws text.
        KGTexture::setFilteringEnabled(false);
    }
    void TearDown() override { KGTexture::setFilteringEnabled(true); }
};

} // namespace

// The same text in the same box, drawn once from its own picture and once from the atlas, read
// back pixel for pixel: vector and image fonts, alignments, several lines, truncation, and text
// cut at the box's edges.
TEST_F(KGGlyphAtlasTest, TextFromTheAtlasIsThePixelsOfItsOwnPicture) {
    struct Case {
        const char* font;
        float size;
        const char* text;
        u32 alignment;
        bool truncates;
        float width, height;
    };
    const Case cases[] = {
        {"Noto Sans", 16, "Hello, world", 0, false, 300, 40},
        {"Noto Sans", 16, "AVAWAY Ag Te fj", 0, false, 300, 40},
        {"Noto Sans", 16, "jumping jays", 0, false, 300, 40},
        {"Noto Sans", 16, "Many words that cannot all fit in this box", 0, false, 60, 30},
        {"Noto Sans", 16, "Gold 1234\nHP 56/78", KGFontLayoutAlignRight, false, 200, 60},
        {"Noto Sans", 12, "A long line that is cut with three dots", 0, true, 90, 18},
        {"Noto Sans", 24, "Centre\nof it", KGFontLayoutAlignCenter | KGFontLayoutAlignMiddle, false, 160, 90},
        {"Pixel", 8, "Pixel text, 0123456789", 0, false, 200, 20},
        {"Pixel", 8, "Right\nand wrapped words here", KGFontLayoutAlignRight, false, 60, 40},
        {"PetMe64", 8, "Status: Lv 12", 0, false, 160, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + c.text);
        KGFont* font = KGFont::fontNamed(c.font, c.size);
        ASSERT_TRUE(font->canDraw());
        KGTexture* own = KGTexture::textureWithText(c.text, font, c.alignment, c.truncates, 1, 1, 1, 1, 0, 0,
                                                    c.width, c.height);
        KGTexture* atlas = KGTexture::textureWithTextFromGlyphAtlas(c.text, font, c.alignment, c.truncates,
                                                                    c.width, c.height);
        ASSERT_TRUE(atlas->drawsFromGlyphAtlas());
        ASSERT_FALSE(own->drawsFromGlyphAtlas());
        KFSize size = own->size();
        ASSERT_EQ(atlas->size().width, size.width);
        ASSERT_EQ(atlas->size().height, size.height);
        int w = int(size.width) + 4, h = int(size.height) + 4;
        clearScreen();
        drawTextureQuad(own, 3, 5, size.width, size.height);
        std::vector<Rgba> expected = readRect(0, 0, w + 3, h + 5);
        clearScreen();
        drawTextureStrip(atlas, 3, 5, size.width, size.height);
        std::vector<Rgba> drawn = readRect(0, 0, w + 3, h + 5);
        EXPECT_GT(inkIn(expected), 20);
        int differing = 0;
        for (size_t i = 0; i < expected.size(); i++) {
            differing += expected[i] != drawn[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0);
        own->release();
        atlas->release();
    }
}

// Tinted as a label tints its text: the primary colour multiplies both the same way.
TEST_F(KGGlyphAtlasTest, TintedTextFromTheAtlasIsThePixelsOfItsOwnPicture) {
    KGFont* font = KGFont::fontNamed("Noto Sans", 16);
    KGTexture* own = KGTexture::textureWithText("Tinted", font, 0, false, 1, 1, 1, 1, 0, 0, 200, 30);
    KGTexture* atlas = KGTexture::textureWithTextFromGlyphAtlas("Tinted", font, 0, false, 200, 30);
    ASSERT_TRUE(atlas->drawsFromGlyphAtlas());
    KFSize size = own->size();
    setPrimaryColor(0.5f, 0.25f, 0.0f, 0.5f);
    clearScreen();
    drawTextureQuad(own, 0, 0, size.width, size.height);
    std::vector<Rgba> expected = readRect(0, 0, int(size.width), int(size.height));
    clearScreen();
    drawTextureStrip(atlas, 0, 0, size.width, size.height);
    EXPECT_GT(inkIn(expected), 20);
    EXPECT_EQ(readRect(0, 0, int(size.width), int(size.height)), expected);
    own->release();
    atlas->release();
}

// Every label of a font binds one page; text drawn again from glyphs already there uploads
// nothing, as numbers that change every frame do.
TEST_F(KGGlyphAtlasTest, TextOfOneFontSharesAPageAndKnownGlyphsUploadNothing) {
    KGFont* font = KGFont::fontNamed("Pixel", 8);
    KGGlyphAtlas* atlas = KGGlyphAtlas::atlasForFont(font);
    ASSERT_NE(atlas, nullptr);
    KGTexture* digits = KGTexture::textureWithTextFromGlyphAtlas("0123456789", font, 0, false, 200, 20);
    u32 uploads = atlas->pages()->uploadCount();
    u32 glyphs = atlas->glyphCount();
    for (int frame = 0; frame < 50; frame++) {
        KGTexture* number = KGTexture::textureWithTextFromGlyphAtlas(std::to_string(frame * 37).c_str(), font,
                                                                     0, false, 200, 20);
        ASSERT_TRUE(number->drawsFromGlyphAtlas());
        EXPECT_EQ(number->deviceTexture(), digits->deviceTexture());
        number->release();
    }
    EXPECT_EQ(atlas->pages()->uploadCount(), uploads);
    EXPECT_EQ(atlas->glyphCount(), glyphs);
    digits->release();
}

// Two fonts, or one family at two sizes, each keep atlases and glyphs of their own; the pages
// are shared, so that text of several fonts binds one texture, and their glyphs never overlap
// there.
TEST_F(KGGlyphAtlasTest, GlyphsOfTwoFontsOrSizesNeverMix) {
    KGFont* fonts[] = {KGFont::fontNamed("Noto Sans", 16), KGFont::fontNamed("Noto Sans", 24),
                       KGFont::fontNamed("Pixel", 8)};
    std::vector<KGTexture*> texts;
    for (KGFont* font : fonts) {
        EXPECT_EQ(KGGlyphAtlas::atlasForFont(font), KGGlyphAtlas::atlasForFont(font));
        EXPECT_EQ(KGGlyphAtlas::atlasForFont(font)->font(), font);
        texts.push_back(KGTexture::textureWithTextFromGlyphAtlas("Ag", font, 0, false, 100, 40));
        ASSERT_TRUE(texts.back()->drawsFromGlyphAtlas());
    }
    for (size_t i = 0; i < texts.size(); i++) {
        for (size_t j = 0; j < i; j++) {
            EXPECT_NE(KGGlyphAtlas::atlasForFont(fonts[i]), KGGlyphAtlas::atlasForFont(fonts[j]));
            EXPECT_EQ(texts[i]->deviceTexture(), texts[j]->deviceTexture());
            const KGTextureAtlas::Region& a =
                KGGlyphAtlas::atlasForFont(fonts[i])->glyphForCharacter('A')->region;
            const KGTextureAtlas::Region& b =
                KGGlyphAtlas::atlasForFont(fonts[j])->glyphForCharacter('A')->region;
            bool apart = a.page != b.page || a.x + a.width <= b.x || b.x + b.width <= a.x ||
                         a.y + a.height <= b.y || b.y + b.height <= a.y;
            EXPECT_TRUE(apart);
        }
    }
    const KGGlyphAtlas::Glyph* small = KGGlyphAtlas::atlasForFont(fonts[0])->glyphForCharacter('A');
    const KGGlyphAtlas::Glyph* large = KGGlyphAtlas::atlasForFont(fonts[1])->glyphForCharacter('A');
    ASSERT_TRUE(small && large);
    EXPECT_LT(small->region.height, large->region.height);
    for (KGTexture* text : texts) {
        text->release();
    }
}

// Small pages fill with the alphabet: each full page opens another, and the glyphs placed
// earlier keep their pixels where they were.
TEST_F(KGGlyphAtlasTest, APageThatFillsUpOpensAnother) {
    KGGlyphAtlas* atlas = new KGGlyphAtlas(KGFont::fontNamed("Noto Sans", 24), 64);
    ASSERT_EQ(atlas->pages()->pageSide(), 64u);
    const KGGlyphAtlas::Glyph* first = atlas->glyphForCharacter('W');
    ASSERT_TRUE(first && first->hasPicture);
    KGGlyphAtlas::Glyph kept = *first;
    std::vector<u32> firstPixels;
    const u32* page = atlas->pages()->pagePixels(kept.region.page);
    for (u32 row = 0; row < kept.region.height; row++) {
        for (u32 column = 0; column < kept.region.width; column++) {
            firstPixels.push_back(page[(kept.region.y + row) * 64 + kept.region.x + column]);
        }
    }
    for (u16 c = 'A'; c <= 'Z'; c++) {
        const KGGlyphAtlas::Glyph* glyph = atlas->glyphForCharacter(c);
        ASSERT_TRUE(glyph && glyph->hasPicture);
        EXPECT_LE(glyph->region.x + glyph->region.width, 64u);
        EXPECT_LE(glyph->region.y + glyph->region.height, 64u);
    }
    EXPECT_GT(atlas->pages()->pageCount(), 1u);
    page = atlas->pages()->pagePixels(kept.region.page);
    size_t i = 0;
    for (u32 row = 0; row < kept.region.height; row++) {
        for (u32 column = 0; column < kept.region.width; column++) {
            EXPECT_EQ(page[(kept.region.y + row) * 64 + kept.region.x + column], firstPixels[i++]);
        }
    }
    // A text whose glyphs lie on two pages is no run of one texture.
    KGGlyphAtlas::Run* run = new KGGlyphAtlas::Run();
    KFString text("WAZ");
    EXPECT_FALSE(
        atlas->runForString(text, 200, 40, KFMakeRect(0, 0, 200, 40), 0, KFMakeRange(0, 3), false, run));
    EXPECT_TRUE(atlas->runForString(KFString("W"), 200, 40, KFMakeRect(0, 0, 200, 40), 0, KFMakeRange(0, 1),
                                    false, run));
    EXPECT_EQ(run->quads.size(), 1u);
    run->release();
    atlas->release();
}

// Text the atlas cannot draw the same — overlapping glyph pictures, a glyph larger than its room
// — keeps a picture of its own, and that picture is the font's own drawing.
TEST_F(KGGlyphAtlasTest, TextTheAtlasCannotDrawTheSameKeepsItsOwnPicture) {
    static OverlappingFont* overlapping = new OverlappingFont(0);
    static OverlappingFont* reaching = new OverlappingFont(21);
    KGTexture* apart = KGTexture::textureWithTextFromGlyphAtlas("a", overlapping, 0, false, 100, 20);
    EXPECT_TRUE(apart->drawsFromGlyphAtlas());
    KGTexture* together = KGTexture::textureWithTextFromGlyphAtlas("aaa", overlapping, 0, false, 100, 20);
    EXPECT_FALSE(together->drawsFromGlyphAtlas());
    KFSize size = together->size();
    clearScreen();
    drawTextureQuad(together, 0, 0, size.width, size.height);
    // Three squares 4 apart, cut at the text's 12 points: 12 × 6 of white, nothing added twice.
    EXPECT_TRUE(rectIs(0, 0, 12, 6, Rgba{255, 255, 255, 255}));
    EXPECT_EQ(KGGlyphAtlas::atlasForFont(reaching)->glyphForCharacter('a'), nullptr);
    KGTexture* far = KGTexture::textureWithTextFromGlyphAtlas("a", reaching, 0, false, 100, 20);
    EXPECT_FALSE(far->drawsFromGlyphAtlas());
    apart->release();
    together->release();
    far->release();
}

// Text textures unloaded (the application going to the background) draw from the atlas again at
// their next bind, with the same quads.
TEST_F(KGGlyphAtlasTest, UnloadedAtlasTextDrawsAgainAtItsNextBind) {
    KGFont* font = KGFont::fontNamed("Noto Sans", 16);
    KGTexture* text = KGTexture::textureWithTextFromGlyphAtlas("Again", font, 0, false, 200, 30);
    ASSERT_TRUE(text->drawsFromGlyphAtlas());
    KFSize size = text->size();
    clearScreen();
    drawTextureStrip(text, 0, 0, size.width, size.height);
    std::vector<Rgba> before = readRect(0, 0, int(size.width), int(size.height));
    KGTexture::unloadTextTextures();
    EXPECT_FALSE(text->isLoaded());
    text->bind();
    EXPECT_TRUE(text->isLoaded());
    EXPECT_TRUE(text->drawsFromGlyphAtlas());
    clearScreen();
    drawTextureStrip(text, 0, 0, size.width, size.height);
    EXPECT_GT(inkIn(before), 20);
    EXPECT_EQ(readRect(0, 0, int(size.width), int(size.height)), before);
    text->release();
}

#include <gtest/gtest.h>

#include "graphics/KGFont.h"

namespace {

// Every character advances 10 except "i" (4); "A" followed by "V" kerns by -3.
class FixedWidthFont : public KGFont {
public:
    FixedWidthFont() : KGFont("Fixed", 12.0f) {}
    float kerningForCharacters(u16 previous, u16 next) override {
        return (previous == 'A' && next == 'V') ? -3.0f : 0.0f;
    }
    float advanceForCharacter(u16 character) override { return character == 'i' ? 4.0f : 10.0f; }
    float lineHeight() override { return 14.0f; }
    void drawCharacter(u32*, s32, s32, u16, s32, s32, u32, float) override {}
    bool isVectorFont() const override { return false; }
    float ascender() override { return 11.0f; }
    float descender() override { return -3.0f; }
    KFSize sizeOfString(const KFString&, KFSize, bool) override { return KFMakeSize(0, 0); }
    void drawString(const KFString&, u32*, s32, s32, KFRect, u32, KFColor, KFRange, bool) override {}
};

}  // namespace

TEST(KGFont, WidthOfStringTakesTheWidestLineWithKerning) {
    struct Case {
        const char* text;
        KFRange range;
        bool firstLineOnly;
        float width;
    } cases[] = {
        {"ab\ncde", KFMakeRange(0, 6), false, 30.0f},
        {"ab\ncde", KFMakeRange(0, 6), true, 20.0f},
        {"abcd\ni", KFMakeRange(0, 6), false, 40.0f},
        {"AV", KFMakeRange(0, 2), false, 17.0f},
        {"iii", KFMakeRange(1, 2), false, 8.0f},
        {"abc", KFMakeRange(0, 0), false, 0.0f},
        // A range reaching past the end stops at the end.
        {"ab", KFMakeRange(0, 50), false, 20.0f},
    };
    FixedWidthFont* font = new FixedWidthFont();
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(font->widthOfString(c.text, c.range, c.firstLineOnly), c.width) << c.text;
    }
    font->release();
}

TEST(KGFont, CharacterSizeIsAdvanceByLineHeightAndKerningAsksThePair) {
    FixedWidthFont* font = new FixedWidthFont();
    KFSize size = font->sizeOfCharacter('i');
    EXPECT_FLOAT_EQ(size.width, 4.0f);
    EXPECT_FLOAT_EQ(size.height, 14.0f);
    EXPECT_FLOAT_EQ(font->kerning('A', 'V'), -3.0f);
    EXPECT_FLOAT_EQ(font->kerning('V', 'A'), 0.0f);
    EXPECT_TRUE(font->name().isEqualToCString("Fixed"));
    EXPECT_FLOAT_EQ(font->pointSize(), 12.0f);
    EXPECT_TRUE(font->description().hasSuffix("-'Fixed'-12"));
    EXPECT_TRUE(font->className().isEqualToCString("KGFont"));
    font->release();
}

#pragma once
// KGFont_ImageFont: a font drawn from a page image on which every glyph was pre-rendered,
// with a metrics file that places each glyph on the page. It reads the metrics pair
// "name-size.kfi" with "name-size.png" (property list or plain text), else the glyph-table
// pair "name_size.xml" with "name_size.png", and copies glyph pixels into RGBA buffers.
#include "foundation/KFDictionary.h"
#include "graphics/KGFont.h"

class KFData;

class KGFont_ImageFont : public KGFont {
public:
    // One glyph: its rectangle on the page (right and bottom exclusive), where that
    // rectangle's corner goes relative to the pen, and how far the pen moves.
    class GlyphMetrics : public KFObject {
    public:
        GlyphMetrics();

        s32 x1, y1, x2, y2;
        s32 xOffset, yOffset;
        s32 advance;
    };

    // Loads the font; with its files missing it still exists, with no glyphs.
    KGFont_ImageFont(const KFString& name, float pointSize);
    KGFont_ImageFont(const KGFont_ImageFont&) = delete;
    KGFont_ImageFont& operator=(const KGFont_ImageFont&) = delete;

    // Whether both files of one of the two pairs exist for the name and size.
    static bool filesExist(const KFString& name, float pointSize);

    float advanceForCharacter(u16 character) override;
    float lineHeight() override;
    void drawCharacter(u32* pixels, s32 width, s32 height, u16 character, s32 x, s32 y, u32 packedColor,
                       float lineHeight) override;
    bool isVectorFont() const override;
    bool drawsGlyphsApart() const override;
    float ascender() override;
    float descender() override;
    virtual bool writeMetricsToFile(const KFString& path);

    // The glyph for a character code, or null.
    GlyphMetrics* glyphForCharacter(u16 character) const;
    float scale() const;
    s32 whiteSpaceHeight() const;
    s32 letterSpacing() const;
    bool hasPage() const;
    u32 glyphCount() const;
    // Its metrics and its page both loaded.
    bool canDraw() override;

    // The three metrics forms, each replacing what the font held (for loading and tests).
    bool loadMetricsDictionary(const KFDictionary* metrics);
    // False when a line is missing or short of a glyph's rectangle (a damaged file); what it
    // did read is kept.
    bool loadTextMetrics(const KFData* data);
    void loadGlyphTable(const KFData* data);
    // The property-list form of the metrics, as written by writeMetricsToFile (caller owns).
    KFDictionary* metricsDictionary() const;

    ~KGFont_ImageFont() override;

private:
    bool loadAtSize(float size);
    bool readMetricsFile(const KFString& metricsPath, const KFString& pagePath);
    bool readGlyphFile(const KFString& glyphPath, const KFString& pagePath);
    void readPage(const KFString& pagePath);
    void setGlyph(u32 code, GlyphMetrics* glyph);
    // Curly quotes fall back to the straight ones when the font lacks them.
    void foldQuotes();
    // The glyph drawn for a code: its own, else for an accented Latin-1 letter its plain
    // letter's and for a tab the space's; null when none.
    GlyphMetrics* glyphToShow(u16 character) const;

    float mScale;
    bool mLoaded;
    u8* mPagePixels;
    s32 mPageWidth;
    s32 mPageHeight;
    s32 mLineHeight;
    s32 mWhiteSpaceHeight;
    s32 mLetterSpacing;
    s32 mAscend;
    s32 mDescend;
    KFDictionary mGlyphs;
};

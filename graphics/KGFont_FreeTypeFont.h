#pragma once
// KGFont_FreeTypeFont: a TrueType or OpenType font rendered through FreeType. All vector fonts
// share one FreeType library and one cache manager with a character-map cache and a
// small-bitmap cache; glyph bitmaps come from there, tinted into the caller's buffer.
// Characters a font lacks come from "Noto Sans", which draws a hollow box for its own gaps.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include "foundation/KFData.h"
#include "foundation/KFRef.h"
#include "graphics/KGFont.h"

class KGFont_FreeTypeFont : public KGFont {
public:
    // What every vector font shares, made by the first one and kept until the program ends.
    struct SharedCache {
        FT_Library library;
        FTC_Manager manager;
        FTC_CMapCache characterMaps;
        FTC_SBitCache bitmaps;
    };

    KGFont_FreeTypeFont(const KFString& name, float pointSize);
    KGFont_FreeTypeFont(const KGFont_FreeTypeFont&) = delete;
    KGFont_FreeTypeFont& operator=(const KGFont_FreeTypeFont&) = delete;

    // The first existing resource "name.ttc", "name.ttf" or "name.otf", else the empty string.
    static KFString resolveFontFile(const KFString& name);
    static bool fileExists(const KFString& name, float pointSize);
    static SharedCache* setupSharedFontCache();
    // The cache manager's face requester: the face identifier is the font itself.
    static FT_Error requestFace(FTC_FaceID faceID, FT_Library library, FT_Pointer requestData, FT_Face* face);

    float kerningForCharacters(u16 previous, u16 next) override;
    float advanceForCharacter(u16 character) override;
    float lineHeight() override;
    void drawCharacter(u32* pixels, s32 width, s32 height, u16 character, s32 x, s32 y, u32 packedColor,
                       float lineHeight) override;
    bool isVectorFont() const override;
    bool drawsGlyphsApart() const override;
    float ascender() override;
    float descender() override;

    bool hasFace();
    bool hasKerning() const;
    bool canDraw() override;

    ~KGFont_FreeTypeFont() override;

private:
    FT_UInt glyphIndex(u16 character);
    FT_Size lookupSize();
    // Fills the line height, ascender and descender from the face's size; false without a face.
    bool loadMetrics();
    bool isDefaultFamily() const;
    // The default family at this font's size, which supplies the characters this face lacks.
    KGFont* fallbackFont();
    void drawMissingBox(u32* pixels, s32 width, s32 height, u16 character, s32 x, s32 y, u32 packedColor,
                        float lineHeight);

    KFRef<KFData> mFontData;
    // Set when the face's file did not read or load: it is not asked for again, since every
    // attempt would read the file and report the failure once more.
    bool mFaceFailed;
    FT_Face mFace;
    float mResolution;
    bool mHasKerning;
    bool mHasMetrics;
    float mLineHeightValue;
    float mAscenderValue;
    float mDescenderValue;
};

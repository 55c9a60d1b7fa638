#pragma once
// KGGlyphAtlas: the glyphs of one font at its size, each drawn once in white onto shared atlas
// pages, and text as a run of quads cut from those pages. Text textures draw through it, so
// that every label of a font binds the same texture and many labels can go in one draw; the
// quads land on exactly the pixels the font's own drawing into a buffer would fill.
#include <unordered_map>
#include <vector>

#include "foundation/KFRect.h"
#include "foundation/KFRef.h"
#include "foundation/KFString.h"
#include "graphics/KGTextureAtlas.h"

class KGFont;

class KGGlyphAtlas : public KFObject {
public:
    // A character's picture: where it lies on the pages and where its first pixel goes from the
    // pen. A character that draws nothing (a space) has no region.
    struct Glyph {
        bool hasPicture;
        KGTextureAtlas::Region region;
        s32 left;
        s32 top;
    };

    // One glyph's share of a text: its rectangle in the text's pixels and the page coordinates
    // it shows.
    struct Quad {
        s32 x, y, width, height;
        float u0, v0, u1, v1;
    };

    // A text laid out for drawing: the page all its quads come from and the quads in drawing
    // order.
    class Run : public KFObject {
    public:
        Run();

        // Vertices of the quads as one triangle strip, each joined to the next by two repeated
        // vertices (which draw nothing): 6 a quad less 2, and 4 (an empty quad) without any.
        u32 stripVertexCount() const;
        // (x, y, 0) a vertex, the text's w × h pixels stretched over the given rectangle.
        void fillStripPositions(float* out, float w, float h, float x, float y, float width,
                                float height) const;
        // (u, v) a vertex.
        void fillStripCoordinates(float* out) const;

        u32 page;
        std::vector<Quad> quads;
    };

    // Glyph pages of `pageSide` pixels on a side (less when the device allows less), the
    // atlas's own.
    KGGlyphAtlas(KGFont* font, u32 pageSide);
    // Glyphs placed on the pages given, which other fonts and pictures share; the glyph atlas
    // keeps them.
    KGGlyphAtlas(KGFont* font, KGTextureAtlas* pages);
    KGGlyphAtlas(const KGGlyphAtlas&) = delete;
    KGGlyphAtlas& operator=(const KGGlyphAtlas&) = delete;

    // The shared atlas of the font, made on first request, its glyphs on the pages that every
    // font and the small pictures share (KGTextureAtlas::sharedAtlas), so that labels and the
    // pictures around them bind one texture; null for a font whose text is not drawn glyph by
    // glyph (KGFont::drawsGlyphsApart). The atlas keeps the font.
    static KGGlyphAtlas* atlasForFont(KGFont* font);
    // Lets every shared atlas go, with the shared pages (text drawn from one keeps its page
    // until it draws again).
    static void forgetSharedAtlases();
    // The side of a font's pages: room for a few hundred glyphs of its line height, a power of
    // two from 128 to 1024 (less when the device allows less).
    static u32 pageSideForLineHeight(float lineHeight);

    // The character's glyph, drawn onto a page on first request; null when it cannot be kept
    // (larger than a page, or reaching past the room it is drawn in).
    const Glyph* glyphForCharacter(u16 character);
    // The quads of the string as KGFont::drawString would draw it into a buffer of
    // width × height with the same box, alignment, range and truncation, each cut at the
    // buffer's edges. False when it cannot be drawn the same from the atlas: a glyph that cannot
    // be kept, glyphs on two pages, or two glyphs with colour on one pixel (the buffer keeps the
    // stronger pixel where blending would add them; glyph boxes that only touch clear pixels of
    // each other, as kerned pairs do, draw the same).
    bool runForString(const KFString& string, s32 width, s32 height, KFRect box, u32 alignment, KFRange range,
                      bool truncates, Run* run);

    KGFont* font() const { return mFont; }
    KGTextureAtlas* pages() { return mPages; }
    u32 glyphCount() const { return u32(mGlyphs.size()); }

    ~KGGlyphAtlas() override;

private:
    bool drawGlyph(u16 character, Glyph* glyph);
    void addQuad(const Glyph& glyph, s32 penX, s32 penY);

    KFRef<KGFont> mFont;
    KFRef<KGTextureAtlas> mPages;
    std::unordered_map<u16, Glyph> mGlyphs;
    // Characters that cannot be kept, so that they are not drawn again at every request.
    std::unordered_map<u16, bool> mRefused;
    // The room a glyph is drawn in, kept between glyphs.
    std::vector<u32> mScratch;
    // What runForString is building, for the placement visitor.
    Run* mRun;
    s32 mRunWidth;
    s32 mRunHeight;
    bool mRunFailed;
};

#pragma once
// KGFont: the abstract font, a family name at a point size that measures strings and draws
// them into 32-bit RGBA pixel buffers (red in the low byte, rows from the top). Text textures,
// labels, buttons and menus get their fonts by name and size from the one process-wide cache;
// image fonts and vector fonts derive from it and supply the glyph operations.
#include "foundation/KFArray.h"
#include "foundation/KFColor.h"
#include "foundation/KFRange.h"
#include "foundation/KFRect.h"
#include "foundation/KFString.h"

class KGFont : public KFObject {
public:
    // Holds the one lock that guards the font cache, the layout cache, the shared FreeType
    // caches and the layouts themselves. It is recursive: measuring lays text out, which asks
    // fonts for glyphs, which may ask the cache for the fallback family.
    class Lock {
    public:
        Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock();
    };

    KGFont(const KFString& name, float pointSize);

    // The cached font for the name and size, made on first request; never null, since names
    // without font files fall back to "Noto Sans", and image-font files that are there but do
    // not load (reported by the font as it read them) to the font fontThatCanDraw gives. The
    // cache owns the font.
    static KGFont* fontNamed(const KFString& name, float pointSize);
    // "Noto Sans" at 16, found on the first call.
    static KGFont* defaultFont();
    // The font itself when it can draw, else "Noto Sans" at its size, else the engine's pixel
    // font "Pixel" at 8: for text that must show whatever files are damaged (an alert telling
    // of that very damage). Never null; the cache owns the font.
    static KGFont* fontThatCanDraw(KGFont* preferred);
    // The cache's key for a name and size: "name_size" with the size in its shortest form.
    static KFString cacheKey(const KFString& name, float pointSize);
    // The keys of the fonts cached now, each a private copy.
    static KFRef<KFArray> cachedFontKeys();
    // Drops from the cache every font whose key is not listed, so that the next request for its
    // name looks for its files again, as after the search paths changed. The default font stays
    // under its own key (not under a name it stood in for).
    // The fonts dropped live until the program ends: labels and layouts keep fonts without a
    // reference, and layouts are cached by the font's address.
    static void uncacheFontsExcept(const KFArray& keys);
    // Each channel × 255, truncated, red in the low byte and alpha in the high byte.
    static u32 packColor(KFColor color);

    KGFont* fontWithSize(float pointSize);
    KFString name() const override;
    float pointSize() const;
    // The height of "W" laid out without limits, measured once.
    float measuredLineHeight();

    KFString description() const override;
    KFString className() const override;

    virtual float kerningForCharacters(u16 previous, u16 next);
    // Only line feeds break lines here; no wrapping is applied.
    virtual float widthOfString(const KFString& string, KFRange range, bool firstLineOnly);
    virtual float advanceForCharacter(u16 character) = 0;
    virtual float lineHeight() = 0;
    virtual void drawCharacter(u32* pixels, s32 width, s32 height, u16 character, s32 x, s32 y,
                               u32 packedColor, float lineHeight) = 0;
    virtual bool isVectorFont() const = 0;
    // False when the font's files are there but did not load (unreadable or damaged).
    virtual bool canDraw();
    virtual float ascender() = 0;
    virtual float descender() = 0;
    virtual float kerning(u16 previous, u16 next);
    virtual KFSize sizeOfCharacter(u16 character);
    virtual KFSize sizeOfString(const KFString& string, KFSize constraint, bool truncates);
    // Lays the string out in the box's size (its origin is not used) and draws the characters
    // of `range` (all of them when either field is KFNotFound) into the buffer.
    virtual void drawString(const KFString& string, u32* pixels, s32 width, s32 height, KFRect box,
                            u32 alignment, KFColor color, KFRange range, bool truncates);
    // Where drawString puts each character of `range` that has a picture: the visitor gets the
    // character and its pen position in whole pixels, in the order drawString draws them.
    typedef void (*CharacterVisitor)(void* context, u16 character, s32 x, s32 y);
    void placeCharacters(const KFString& string, KFRect box, u32 alignment, KFRange range, bool truncates,
                         void* context, CharacterVisitor visit);
    // True when drawString draws exactly what drawCharacter draws at each placed character, each
    // glyph the same wherever it stands, so that a glyph drawn once may be copied to every place.
    virtual bool drawsGlyphsApart() const;

    ~KGFont() override;

protected:
    static KGFont* standInFor(KGFont* font, const KFString& name);

    float mMeasuredLineHeight;
    KFString mName;
    float mPointSize;
};

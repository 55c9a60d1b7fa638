#pragma once
// KGFont: the abstract font, a family name at a point size that measures strings and draws
// them into 32-bit RGBA pixel buffers (red in the low byte, rows from the top). Text
// textures ask it for a string's size, allocate that buffer and have it draw the string.
// Image fonts and vector fonts derive from it and supply the glyph operations.
#include "foundation/KFColor.h"
#include "foundation/KFRange.h"
#include "foundation/KFRect.h"
#include "foundation/KFString.h"

class KGFont : public KFObject {
public:
    KGFont(const KFString& name, float pointSize);

    KFString name() const override;
    float pointSize() const;

    KFString description() const override;
    KFString className() const override;

    virtual float kerningForCharacters(u16 previous, u16 next);
    // Only line feeds break lines here; no wrapping is applied.
    virtual float widthOfString(const KFString& string, KFRange range, bool firstLineOnly);
    virtual float advanceForCharacter(u16 character) = 0;
    virtual float lineHeight() = 0;
    virtual void drawCharacter(u32* pixels, s32 width, s32 height, u16 character, s32 x, s32 y, u32 packedColor,
                               float lineHeight) = 0;
    virtual bool isVectorFont() const = 0;
    virtual float ascender() = 0;
    virtual float descender() = 0;
    virtual float kerning(u16 previous, u16 next);
    virtual KFSize sizeOfCharacter(u16 character);
    // Measuring and drawing whole strings lay the text out in lines; they belong to the
    // text layout and are supplied with it.
    virtual KFSize sizeOfString(const KFString& string, KFSize constraint, bool truncates) = 0;
    virtual void drawString(const KFString& string, u32* pixels, s32 width, s32 height, KFRect box, u32 alignment,
                            KFColor color, KFRange range, bool truncates) = 0;

    ~KGFont() override;

protected:
    float mMeasuredLineHeight;
    KFString mName;
    float mPointSize;
};

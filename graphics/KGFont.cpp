#include "graphics/KGFont.h"

KGFont::KGFont(const KFString& name, float pointSize)
    : mMeasuredLineHeight(-1.0f), mName(name), mPointSize(pointSize) {}

KFString KGFont::name() const {
    return KFString(mName);
}

float KGFont::pointSize() const {
    return mPointSize;
}

KFString KGFont::description() const {
    return KFString::stringWithFormat("KGFont(%p)-'%s'-%g", static_cast<const void*>(this), mName.cString(),
                                      double(mPointSize));
}

KFString KGFont::className() const {
    return KFString("KGFont");
}

float KGFont::kerningForCharacters(u16, u16) {
    return 0.0f;
}

float KGFont::widthOfString(const KFString& string, KFRange range, bool firstLineOnly) {
    float current = 0.0f;
    float widest = 0.0f;
    u16 previous = 0;
    u32 end = range.location + range.length;
    if (end > string.length() || end < range.location) end = string.length();
    for (u32 i = range.location; i < end; i++) {
        u16 character = string.characterAtIndex(i);
        if (character == 10) {
            if (firstLineOnly) break;
            if (current > widest) widest = current;
            current = 0.0f;
        } else {
            current += kerningForCharacters(previous, character) + advanceForCharacter(character);
        }
        previous = character;
    }
    return current > widest ? current : widest;
}

float KGFont::kerning(u16 previous, u16 next) {
    return kerningForCharacters(previous, next);
}

KFSize KGFont::sizeOfCharacter(u16 character) {
    return KFMakeSize(advanceForCharacter(character), lineHeight());
}

KGFont::~KGFont() {}

#include "graphics/KGFont.h"

#include "foundation/KFDictionary.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFMutex.h"
#include "foundation/KFStringCopy.h"
#include "graphics/KGFontLayout.h"
#include "graphics/KGFont_FreeTypeFont.h"
#include "graphics/KGFont_ImageFont.h"

namespace {

KFMutex& fontMutex() {
    static KFMutex* mutex = new KFMutex(KFString("KGFontLock"), true);
    return *mutex;
}

// Created on first use and never emptied: a font lives until the program ends, so callers may
// keep the pointers that the cache hands out without a reference of their own.
KFDictionary* fontCache() {
    static KFDictionary* cache = new KFDictionary(8);
    return cache;
}

KGFont* gDefaultFont = nullptr;

// The fonts uncacheFontsExcept dropped, kept alive for whoever still holds them.
KFArray* uncachedFonts() {
    static KFArray* fonts = new KFArray();
    return fonts;
}

const char* const KGFallbackFamily = "Noto Sans";
const float KGFallbackSize = 16.0f;

u32 packChannel(float value) {
    float scaled = value * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255u : u32(scaled);
}

bool isPixelCoordinate(float value) {
    return value > -2147483520.0f && value < 2147483520.0f;
}

KGFont* makeFont(const KFString& name, float pointSize) {
    if (KGFont_ImageFont::filesExist(name, pointSize))
        return new KGFont_ImageFont(name, pointSize);
    if (KGFont_FreeTypeFont::fileExists(name, pointSize))
        return new KGFont_FreeTypeFont(name, pointSize);
    KFString fallback(KGFallbackFamily);
    float imageSize = KGFallbackSize * float(KFEnvironment::sharedEnvironment()->contentScale());
    if (KGFont_ImageFont::filesExist(fallback, imageSize))
        return new KGFont_ImageFont(fallback, imageSize);
    return new KGFont_FreeTypeFont(fallback, pointSize);
}

// The engine's own pixel font, the last resort when the fallback family does not load either.
const char* const KGLastResortFamily = "Pixel";
const float KGLastResortSize = 8.0f;

bool isFamily(const KFString& name, const char* family) {
    return !name.isNull() && name.isEqualToString(family);
}

} // namespace

// For a font whose files are there but did not load: the fallback family at its size, else the
// last resort, else the font itself. Never asks for the family it stands in for, so a damaged
// fallback family does not ask for itself again.
KGFont* KGFont::standInFor(KGFont* font, const KFString& name) {
    if (!isFamily(name, KGFallbackFamily) && !isFamily(font->name(), KGFallbackFamily)) {
        KGFont* fallback = fontNamed(KFString(KGFallbackFamily), font->pointSize());
        if (fallback->canDraw())
            return fallback;
    }
    if (!isFamily(name, KGLastResortFamily)) {
        KGFont* lastResort = fontNamed(KFString(KGLastResortFamily), KGLastResortSize);
        if (lastResort->canDraw())
            return lastResort;
    }
    return font;
}

KGFont::Lock::Lock() {
    fontMutex().lock();
}

KGFont::Lock::~Lock() {
    fontMutex().unlock();
}

KGFont::KGFont(const KFString& name, float pointSize)
    : mMeasuredLineHeight(-1.0f), mName(KFStringCopy::privateCopy(name)), mPointSize(pointSize) {}

KGFont* KGFont::fontNamed(const KFString& name, float pointSize) {
    Lock lock;
    KFString key = cacheKey(name, pointSize);
    KGFont* font = static_cast<KGFont*>(fontCache()->objectForKey(key));
    if (font)
        return font;
    auto made = KFRef<KGFont>::adopt(makeFont(name, pointSize));
    // A failed read reported while the font was made may have drawn text in this very font
    // (an alert telling of the failure) and cached it: that one stays, since its users keep
    // it without a reference.
    if (KGFont* madeMeanwhile = static_cast<KGFont*>(fontCache()->objectForKey(key))) {
        return madeMeanwhile;
    }
    // Image-font files that are there but did not load (the font reported them) would leave
    // every text in this font blank: all of it is drawn in the font an alert takes instead. A
    // vector font whose file does not load still draws each character from the default family.
    if (!made->isVectorFont() && !made->canDraw()) {
        made = standInFor(made, name);
        if (KGFont* madeMeanwhile = static_cast<KGFont*>(fontCache()->objectForKey(key))) {
            return madeMeanwhile;
        }
    }
    // Stored under the name asked for, so the next request for it skips the file tests even
    // when it fell back to another family. The cache keeps it; the caller borrows it.
    fontCache()->setObjectForKey(made, key);
    return made;
}

KGFont* KGFont::defaultFont() {
    Lock lock;
    if (!gDefaultFont)
        gDefaultFont = fontNamed(KFString(KGFallbackFamily), KGFallbackSize);
    return gDefaultFont;
}

KFString KGFont::cacheKey(const KFString& name, float pointSize) {
    return KFString::stringWithFormat("%s_%g", name.isNull() ? "" : name.cString(), double(pointSize));
}

KFRef<KFArray> KGFont::cachedFontKeys() {
    Lock lock;
    KFArray keys = fontCache()->allKeys();
    auto copies = KFRef<KFArray>::adopt(new KFArray());
    for (u32 i = 0; i < keys.count(); i++)
        copies->addObject(KFStringCopy::privateCopy(*static_cast<KFString*>(keys.objectAtIndex(i))));
    return copies;
}

void KGFont::uncacheFontsExcept(const KFArray& keys) {
    Lock lock;
    // The default font stays under its own name only: under the name of a picture font whose
    // files did not load, it stood in for that font, and the name is looked up again like any.
    KFString defaultKey = cacheKey(KFString(KGFallbackFamily), KGFallbackSize);
    KFArray cached = fontCache()->allKeys();
    for (u32 i = 0; i < cached.count(); i++) {
        KFObject* key = cached.objectAtIndex(i);
        KFObject* font = fontCache()->objectForKey(key);
        if ((font == gDefaultFont && key->isEqual(&defaultKey)) || keys.containsObject(key))
            continue;
        uncachedFonts()->addObject(font);
        fontCache()->removeObjectForKey(key);
    }
}

u32 KGFont::packColor(KFColor color) {
    return packChannel(color.r) | packChannel(color.g) << 8 | packChannel(color.b) << 16 |
           packChannel(color.a) << 24;
}

bool KGFont::canDraw() {
    return true;
}

KGFont* KGFont::fontThatCanDraw(KGFont* preferred) {
    if (preferred && preferred->canDraw())
        return preferred;
    float size = preferred ? preferred->pointSize() : KGFallbackSize;
    KGFont* fallback = fontNamed(KFString(KGFallbackFamily), size);
    if (fallback->canDraw())
        return fallback;
    KGFont* lastResort = fontNamed(KFString(KGLastResortFamily), KGLastResortSize);
    return lastResort->canDraw() ? lastResort : (preferred ? preferred : fallback);
}

KGFont* KGFont::fontWithSize(float pointSize) {
    return fontNamed(mName, pointSize);
}

KFString KGFont::name() const {
    // A copy that shares nothing: fonts are used from several threads.
    return KFStringCopy::privateCopy(mName);
}

float KGFont::pointSize() const {
    return mPointSize;
}

float KGFont::measuredLineHeight() {
    Lock lock;
    if (mMeasuredLineHeight == -1.0f) {
        const float unlimited = 4294967296.0f;
        mMeasuredLineHeight = sizeOfString(KFString("W"), KFMakeSize(unlimited, unlimited), false).height;
    }
    return mMeasuredLineHeight;
}

KFString KGFont::description() const {
    return KFString::stringWithFormat("KGFont(%p)-'%s'-%g", static_cast<const void*>(this),
                                      mName.isNull() ? "" : mName.cString(), double(mPointSize));
}

KFString KGFont::className() const {
    return KFString("KGFont");
}

float KGFont::kerningForCharacters(u16, u16) {
    return 0.0f;
}

float KGFont::widthOfString(const KFString& string, KFRange range, bool firstLineOnly) {
    Lock lock;
    u32 length = string.length();
    u32 end = range.location + range.length;
    if (range.location > length)
        return 0.0f;
    if (end > length || end < range.location)
        end = length;
    float current = 0.0f;
    float widest = 0.0f;
    u16 previous = 0;
    for (u32 i = range.location; i < end; i++) {
        u16 character = string.characterAtIndex(i);
        if (character == 10) {
            if (firstLineOnly)
                break;
            if (current > widest)
                widest = current;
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

KFSize KGFont::sizeOfString(const KFString& string, KFSize constraint, bool truncates) {
    Lock lock;
    KFRef<KGFontLayout> layout(KGFontLayout::layoutForString(this, string));
    layout->setSize(constraint);
    layout->setAlignment(0);
    layout->setRange(KFMakeRange(0, string.length()));
    layout->setTruncates(truncates);
    return layout->usedSize();
}

void KGFont::drawString(const KFString& string, u32* pixels, s32 width, s32 height, KFRect box, u32 alignment,
                        KFColor color, KFRange range, bool truncates) {
    if (!pixels || width <= 0 || height <= 0)
        return;
    struct Target {
        KGFont* font;
        u32* pixels;
        s32 width, height;
        u32 packed;
        float lineHeight;
    } target = {this, pixels, width, height, packColor(color), 0.0f};
    Lock lock;
    target.lineHeight = lineHeight();
    placeCharacters(
        string, box, alignment, range, truncates, &target, [](void* context, u16 character, s32 x, s32 y) {
            Target* t = static_cast<Target*>(context);
            t->font->drawCharacter(t->pixels, t->width, t->height, character, x, y, t->packed, t->lineHeight);
        });
}

void KGFont::placeCharacters(const KFString& string, KFRect box, u32 alignment, KFRange range, bool truncates,
                             void* context, CharacterVisitor visit) {
    Lock lock;
    u32 length = string.length();
    if (range.location == KFNotFound || range.length == KFNotFound)
        range = KFMakeRange(0, length);
    KFRef<KGFontLayout> layout(KGFontLayout::layoutForString(this, string));
    // The layout is shared with every other user of this font and string; one that moved it
    // must not shift this picture, nor the next one.
    layout->setOrigin(KFMakePoint(0.0f, 0.0f));
    layout->setSize(box.size);
    layout->setAlignment(alignment);
    layout->setRange(KFMakeRange(0, length));
    layout->setTruncates(truncates);
    u32 end = range.location + range.length;
    if (end > length || end < range.location)
        end = length;
    for (u32 index = range.location; index < end; index++) {
        // Characters that truncation cut off have no place, and a line feed has no picture.
        if (!layout->isCharacterLaidOut(index))
            continue;
        u16 character = layout->characterAtIndex(index);
        if (character == 10)
            continue;
        KFRect rect = layout->rectForCharacterAtIndex(index);
        // A place beyond the integers lies far outside any buffer.
        if (!isPixelCoordinate(rect.origin.x) || !isPixelCoordinate(rect.origin.y))
            continue;
        visit(context, character, s32(rect.origin.x), s32(rect.origin.y));
    }
}

bool KGFont::drawsGlyphsApart() const {
    return false;
}

KGFont::~KGFont() {}

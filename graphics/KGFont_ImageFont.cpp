#include "graphics/KGFont_ImageFont.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFFileSystem.h"
#include "foundation/KFPropertyList.h"
#include "graphics/KGImageDecoder.h"
#include "render/KCTexture.h"

namespace {

// Glyphs stand in the table under their code in decimal; a stack buffer keeps lookups free of
// allocation.
struct CodeKey {
    explicit CodeKey(u32 code) { snprintf(text, sizeof(text), "%u", code); }
    char text[12];
};

// The resolved path of the resource "<name><separator><size>.<extension>".
KFString resourceFile(const KFString& name, char separator, float size, const char* extension) {
    KFString file = KFString::stringWithFormat("%s%c%g.%s", name.isNull() ? "" : name.cString(), separator,
                                               double(size), extension);
    return KFEnvironment::sharedEnvironment()->pathForResource(file);
}

// Read, but no font: told like any file that failed to read.
void reportDamaged(const KFString& path) {
    KFFileSystem::sharedFileSystem()->reportFailure(path, KFFileSystemErrorCorruptFile, false, 0, nullptr, false);
}

// There, or found by the resource lookup (a link that leads nowhere, a file gone since): a font
// file that is meant to be there is read, so that its failure is reported, never passed over.
bool isThere(const KFString& path) {
    return KFFileSystem::isThereToRead(path);
}

// Metrics files are data: sums of their numbers saturate instead of overflowing.
s32 saturated(s64 value) {
    if (value > INT32_MAX)
        return INT32_MAX;
    return value < INT32_MIN ? INT32_MIN : s32(value);
}

// Each byte of the page pixel times the same byte of the colour, over 256.
u32 tint(u32 source, u32 color) {
    u32 tinted = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        tinted |= ((((source >> shift) & 0xff) * ((color >> shift) & 0xff)) >> 8) << shift;
    }
    return tinted;
}

bool isLetterOrDigit(u32 code) {
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

// A float beyond the integers (or not a number) saturates rather than being converted with
// undefined behaviour, which gave a huge line height from a metrics file as a negative one.
s32 truncatedNumber(const KFDictionary* dictionary, const char* key) {
    KFObject* value = dictionary->objectForKey(key);
    float number = value ? value->floatValue() : 0.0f;
    if (!(number == number))
        return 0;
    if (number >= 2147483648.0f)
        return INT32_MAX;
    if (number <= -2147483648.0f)
        return INT32_MIN;
    return s32(number);
}

s32 intAttribute(const TiXmlElement* element, const char* name) {
    int value = 0;
    element->Attribute(name, &value);
    return value;
}

// The first bytes of the three property-list forms: XML, JSON array or object, binary.
bool looksLikePropertyList(const KFData* data) {
    if (data->length() == 0)
        return false;
    u8 first = static_cast<const u8*>(data->bytes())[0];
    return first == '<' || first == '[' || first == '{' || first == 'b';
}

} // namespace

KGFont_ImageFont::GlyphMetrics::GlyphMetrics()
    : x1(0), y1(0), x2(0), y2(0), xOffset(0), yOffset(0), advance(0) {}

KGFont_ImageFont::KGFont_ImageFont(const KFString& name, float pointSize)
    : KGFont(name, pointSize), mScale(1.0f), mLoaded(false), mPagePixels(nullptr), mPageWidth(0), mPageHeight(0),
      mLineHeight(s32(pointSize) + 4), mWhiteSpaceHeight(0), mLetterSpacing(0), mAscend(0), mDescend(0) {
    float scale = float(KFEnvironment::sharedEnvironment()->contentScale());
    if (scale < 1.0f)
        scale = 1.0f;
    bool loaded = loadAtSize(scale * pointSize);
    // A display with no pages at its own scale takes the next smaller scale that has them.
    while (!loaded && scale > 1.0f) {
        scale = std::round(scale - 1.0f);
        if (scale < 1.0f)
            scale = 1.0f;
        loaded = loadAtSize(scale * pointSize);
    }
    mScale = scale;
    mLoaded = loaded;
}

bool KGFont_ImageFont::filesExist(const KFString& name, float pointSize) {
    static const char separators[2] = {'-', '_'};
    static const char* const extensions[2] = {"kfi", "xml"};
    for (int pair = 0; pair < 2; pair++) {
        KFString metrics = resourceFile(name, separators[pair], pointSize, extensions[pair]);
        KFString page = resourceFile(name, separators[pair], pointSize, "png");
        if (isThere(metrics) && isThere(page))
            return true;
    }
    return false;
}

bool KGFont_ImageFont::loadAtSize(float size) {
    bool loaded = false;
    KFString metrics = resourceFile(mName, '-', size, "kfi");
    if (isThere(metrics)) {
        // A metrics file decides the form even when its page is missing.
        loaded = readMetricsFile(metrics, resourceFile(mName, '-', size, "png"));
    } else {
        KFString glyphs = resourceFile(mName, '_', size, "xml");
        if (isThere(glyphs)) {
            loaded = readGlyphFile(glyphs, resourceFile(mName, '_', size, "png"));
        }
    }
    foldQuotes();
    return loaded;
}

void KGFont_ImageFont::readPage(const KFString& pagePath) {
    free(mPagePixels);
    mPagePixels = nullptr;
    mPageWidth = 0;
    mPageHeight = 0;
    KGImageDecoder::Image image;
    u32 format = KGImageDecoder::loadImageFile(pagePath, &image);
    // Glyphs are copied as 32-bit RGBA pixels; a page stored in any other pixel format (a
    // container's 16-bit page) has none to copy.
    if (format != KCPixelFormatRGBA8888 || image.bufferWidth > 0x7fffffff ||
        image.bufferHeight > 0x7fffffff) {
        // A page that is there but gives no picture leaves the font without glyphs; the image
        // decoder has named it already.
        free(image.pixels);
        return;
    }
    mPagePixels = image.pixels;
    mPageWidth = s32(image.bufferWidth);
    mPageHeight = s32(image.bufferHeight);
}

bool KGFont_ImageFont::readMetricsFile(const KFString& metricsPath, const KFString& pagePath) {
    if (!isThere(metricsPath) || !isThere(pagePath))
        return false;
    readPage(pagePath);
    auto data = KFRef<KFData>::adopt(KFData::dataWithContentsOfFile(metricsPath, false));
    if (!data)
        return false;
    bool loaded = true;
    if (looksLikePropertyList(data)) {
        auto root = KFRef<KFObject>::adopt(propertyListWithData(data));
        if (root && root->objectType() == KFObjectTypeDictionary) {
            // A property list of another kind (a dictionary without glyphs) is no font either.
            loadMetricsDictionary(static_cast<KFDictionary*>(root.get()));
            loaded = mGlyphs.count() > 0;
        } else {
            loaded = false;
        }
    } else {
        // A text form without a line for every glyph (cut short, or noise) would draw what it
        // has and silently leave out the rest of the letters.
        loaded = loadTextMetrics(data) && mGlyphs.count() > 0;
    }
    data.reset();
    if (!loaded)
        reportDamaged(metricsPath);
    return loaded;
}

bool KGFont_ImageFont::readGlyphFile(const KFString& glyphPath, const KFString& pagePath) {
    if (!isThere(glyphPath) || !isThere(pagePath))
        return false;
    readPage(pagePath);
    auto data = KFRef<KFData>::adopt(KFData::dataWithContentsOfFile(glyphPath, false));
    if (!data)
        return false;
    loadGlyphTable(data);
    data.reset();
    bool loaded = mGlyphs.count() > 0;
    if (!loaded)
        reportDamaged(glyphPath);
    return loaded;
}

void KGFont_ImageFont::setGlyph(u32 code, GlyphMetrics* glyph) {
    CodeKey key(code);
    mGlyphs.setObjectForKey(glyph, KFString(key.text));
}

bool KGFont_ImageFont::loadMetricsDictionary(const KFDictionary* metrics) {
    if (!metrics)
        return false;
    mGlyphs.removeAllObjects();
    mLineHeight = truncatedNumber(metrics, "lineHeight");
    mWhiteSpaceHeight = truncatedNumber(metrics, "whiteSpaceHeight");
    mLetterSpacing = truncatedNumber(metrics, "letterSpacing");
    mAscend = truncatedNumber(metrics, "ascend");
    mDescend = truncatedNumber(metrics, "descend");
    KFObject* glyphs = metrics->objectForKey("glyphs");
    if (!glyphs || glyphs->objectType() != KFObjectTypeDictionary)
        return true;
    KFDictionary* table = static_cast<KFDictionary*>(glyphs);
    KFArray keys = table->allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* key = keys.objectAtIndex(i);
        KFObject* value = table->objectForKey(key);
        if (!value || value->objectType() != KFObjectTypeDictionary)
            continue;
        KFDictionary* entry = static_cast<KFDictionary*>(value);
        KFString text = key->description();
        u32 code = text.length() > 0 ? text.characterAtIndex(0) : 32;
        auto glyph = KFRef<GlyphMetrics>::adopt(new GlyphMetrics());
        glyph->x1 = entry->intForKey("x1");
        glyph->y1 = entry->intForKey("y1");
        glyph->x2 = entry->intForKey("x2");
        glyph->y2 = entry->intForKey("y2");
        glyph->xOffset = entry->intForKey("xOffset");
        glyph->yOffset = entry->intForKey("yOffset");
        if (entry->objectForKey("advance")) {
            glyph->advance = entry->intForKey("advance");
        } else {
            glyph->advance = saturated(s64(glyph->x2) - glyph->x1 + (code < 256 ? mLetterSpacing : 0));
        }
        setGlyph(code, glyph);
    }
    return true;
}

bool KGFont_ImageFont::loadTextMetrics(const KFData* data) {
    mGlyphs.removeAllObjects();
    std::string text(static_cast<const char*>(data->bytes()), data->length());
    // Lines split at line feeds; a run of them separates like one.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    int lineHeight = 0, whiteSpaceHeight = 0;
    bool whole = !lines.empty() && sscanf(lines[0].c_str(), "%d,%d", &lineHeight, &whiteSpaceHeight) == 2;
    mLineHeight = lineHeight;
    mWhiteSpaceHeight = whiteSpaceHeight;
    for (u32 code = 32; code <= 126; code++) {
        size_t line = code - 32 + 1;
        int numbers[6] = {0, 0, 0, 0, 0, 0};
        int count = 0;
        if (line < lines.size()) {
            count = sscanf(lines[line].c_str(), "%d,%d,%d,%d,%d,%d", &numbers[0], &numbers[1], &numbers[2],
                           &numbers[3], &numbers[4], &numbers[5]);
        }
        auto glyph = KFRef<GlyphMetrics>::adopt(new GlyphMetrics());
        glyph->x1 = numbers[0];
        glyph->y1 = numbers[1];
        glyph->x2 = numbers[2];
        glyph->y2 = numbers[3];
        glyph->yOffset = numbers[4];
        glyph->advance = count >= 6 ? numbers[5] : saturated(s64(glyph->x2) - glyph->x1);
        setGlyph(code, glyph);
        // Every glyph line gives at least its rectangle.
        whole = whole && count >= 4;
    }
    return whole;
}

void KGFont_ImageFont::loadGlyphTable(const KFData* data) {
    mGlyphs.removeAllObjects();
    mLineHeight = 0;
    mWhiteSpaceHeight = 0;
    mAscend = 0;
    mDescend = 0;
    std::string text(static_cast<const char*>(data->bytes()), data->length());
    TiXmlDocument document;
    document.Parse(text.c_str());
    const TiXmlElement* font = document.FirstChildElement("font");
    // A table cut short parses as far as it goes: the letters after the cut would be missing.
    if (!font || document.Error())
        return;
    mLetterSpacing = intAttribute(font, "pad");
    for (const TiXmlElement* character = font->FirstChildElement("character"); character;
         character = character->NextSiblingElement("character")) {
        u32 code = u32(intAttribute(character, "unicode")) & 0xffff;
        s32 x = intAttribute(character, "x"), y = intAttribute(character, "y");
        s32 width = intAttribute(character, "width"), height = intAttribute(character, "height");
        s32 offsetX = intAttribute(character, "offset_x"), advance = intAttribute(character, "advance");
        auto glyph = KFRef<GlyphMetrics>::adopt(new GlyphMetrics());
        glyph->x1 = x;
        glyph->y1 = y;
        glyph->x2 = saturated(s64(x) + width);
        glyph->y2 = saturated(s64(y) + height);
        glyph->xOffset = offsetX > 0 ? offsetX : 0;
        glyph->yOffset = intAttribute(character, "offset_y");
        glyph->advance = width > advance ? width : advance;
        // The tallest letter or digit sets the line, which places every glyph on one baseline.
        if (isLetterOrDigit(code) && height > mLineHeight)
            mLineHeight = height;
        setGlyph(code, glyph);
    }
    KFArray keys = mGlyphs.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        GlyphMetrics* glyph = static_cast<GlyphMetrics*>(mGlyphs.objectForKey(keys.objectAtIndex(i)));
        s32 bottom = saturated(s64(glyph->y2) - glyph->y1 + glyph->yOffset);
        if (bottom > mDescend)
            mDescend = bottom;
        glyph->yOffset = saturated(s64(glyph->yOffset) + mLineHeight);
    }
    mLineHeight = saturated(s64(mLineHeight) + mLetterSpacing);
}

void KGFont_ImageFont::foldQuotes() {
    static const u32 folds[4][2] = {{8216, 39}, {8217, 39}, {8220, 34}, {8221, 34}};
    for (const auto& fold : folds) {
        if (glyphForCharacter(u16(fold[0])))
            continue;
        GlyphMetrics* straight = glyphForCharacter(u16(fold[1]));
        if (straight)
            setGlyph(fold[0], straight);
    }
}

// Pixel fonts drawn for ASCII alone would drop every accented letter ("Caf" for "Café") and
// every tab: those borrow the plain letter's glyph and the space's when drawn, while the glyph
// table keeps only what the files hold.
KGFont_ImageFont::GlyphMetrics* KGFont_ImageFont::glyphToShow(u16 character) const {
    if (GlyphMetrics* own = glyphForCharacter(character))
        return own;
    // The plain letter of each code from 192 to 255; a space where there is none.
    static const char kPlainLetters[] = "AAAAAA CEEEEIIIIDNOOOOO OUUUUY  aaaaaa ceeeeiiiidnooooo ouuuuy y";
    static_assert(sizeof(kPlainLetters) == 65, "one letter for each code from 192 to 255");
    if (character == '\t')
        return glyphForCharacter(u16(' '));
    if (character >= 192 && character < 256 && kPlainLetters[character - 192] != ' ')
        return glyphForCharacter(u16(kPlainLetters[character - 192]));
    return nullptr;
}

KGFont_ImageFont::GlyphMetrics* KGFont_ImageFont::glyphForCharacter(u16 character) const {
    CodeKey key(character);
    return static_cast<GlyphMetrics*>(mGlyphs.objectForKey(key.text));
}

float KGFont_ImageFont::advanceForCharacter(u16 character) {
    GlyphMetrics* glyph = glyphToShow(character);
    return glyph ? float(glyph->advance) : 0.0f;
}

float KGFont_ImageFont::lineHeight() {
    return float(mLineHeight);
}

void KGFont_ImageFont::drawCharacter(u32* pixels, s32 width, s32 height, u16 character, s32 x, s32 y,
                                     u32 packedColor, float) {
    GlyphMetrics* glyph = glyphToShow(character);
    if (!mPagePixels || !pixels || !glyph || glyph->y1 >= glyph->y2)
        return;
    const u32* page = reinterpret_cast<const u32*>(mPagePixels);
    // Only the part of the glyph's rectangle that lies on the page has pixels to copy.
    s32 firstRow = glyph->y1 > 0 ? glyph->y1 : 0, endRow = glyph->y2 < mPageHeight ? glyph->y2 : mPageHeight;
    s32 firstColumn = glyph->x1 > 0 ? glyph->x1 : 0,
        endColumn = glyph->x2 < mPageWidth ? glyph->x2 : mPageWidth;
    for (s32 row = firstRow; row < endRow; row++) {
        s64 targetY = s64(y) + (s64(row) - glyph->y1) + glyph->yOffset;
        if (targetY < 0 || targetY >= height)
            continue;
        for (s32 column = firstColumn; column < endColumn; column++) {
            s64 targetX = s64(x) + (s64(column) - glyph->x1) + glyph->xOffset;
            if (targetX < 0 || targetX >= width)
                continue;
            u32 source = page[size_t(row) * size_t(mPageWidth) + size_t(column)];
            u32& target = pixels[size_t(targetY) * size_t(width) + size_t(targetX)];
            // A more opaque pixel already there (an earlier glyph's) stays.
            if ((source >> 24) < (target >> 24))
                continue;
            target = packedColor == 0xFFFFFFFFu ? source : tint(source, packedColor);
        }
    }
}

bool KGFont_ImageFont::drawsGlyphsApart() const {
    return true;
}

bool KGFont_ImageFont::isVectorFont() const {
    return false;
}

float KGFont_ImageFont::ascender() {
    return float(mAscend);
}

float KGFont_ImageFont::descender() {
    return float(mDescend);
}

KFDictionary* KGFont_ImageFont::metricsDictionary() const {
    KFDictionary* metrics = new KFDictionary();
    metrics->setFloatForKey(float(mLineHeight), "lineHeight");
    metrics->setFloatForKey(float(mWhiteSpaceHeight), "whiteSpaceHeight");
    metrics->setFloatForKey(float(mLetterSpacing), "letterSpacing");
    auto glyphs = KFRef<KFDictionary>::adopt(new KFDictionary());
    KFArray keys = mGlyphs.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        KFObject* key = keys.objectAtIndex(i);
        s32 code = key->intValue();
        // Keys are written as one byte: a larger code would make a byte that is not text.
        if (code < 0 || code >= 128)
            continue;
        GlyphMetrics* glyph = static_cast<GlyphMetrics*>(mGlyphs.objectForKey(key));
        auto entry = KFRef<KFDictionary>::adopt(new KFDictionary());
        entry->setIntForKey(glyph->x1, "x1");
        entry->setIntForKey(glyph->x2, "x2");
        entry->setIntForKey(glyph->y1, "y1");
        entry->setIntForKey(glyph->y2, "y2");
        if (glyph->xOffset != 0)
            entry->setIntForKey(glyph->xOffset, "xOffset");
        if (glyph->yOffset != 0)
            entry->setIntForKey(glyph->yOffset, "yOffset");
        if (s64(glyph->advance) != s64(glyph->x2) - glyph->x1 + mLetterSpacing)
            entry->setIntForKey(glyph->advance, "advance");
        glyphs->setObjectForKey(entry, KFString::stringWithFormat("%c", char(code)));
    }
    metrics->setObjectForKey(glyphs, "glyphs");
    return metrics;
}

bool KGFont_ImageFont::writeMetricsToFile(const KFString& path) {
    auto metrics = KFRef<KFDictionary>::adopt(metricsDictionary());
    return writePropertyList(metrics, path, KFPropertyListFormatDefault, false, nullptr);
}

float KGFont_ImageFont::scale() const {
    return mScale;
}

s32 KGFont_ImageFont::whiteSpaceHeight() const {
    return mWhiteSpaceHeight;
}

s32 KGFont_ImageFont::letterSpacing() const {
    return mLetterSpacing;
}

bool KGFont_ImageFont::hasPage() const {
    return mPagePixels != nullptr;
}

bool KGFont_ImageFont::canDraw() {
    return mLoaded && hasPage() && glyphCount() > 0;
}

u32 KGFont_ImageFont::glyphCount() const {
    return mGlyphs.count();
}

KGFont_ImageFont::~KGFont_ImageFont() {
    free(mPagePixels);
}

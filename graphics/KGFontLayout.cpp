/*
 * Lays one string out for one font as a block of lines and answers questions about where its
 * characters lie. Setters only store a value and set mDirty; the next query calls update, which
 * finds each line's end with lineBreakIndex, has a Line measure its glyphs, then aligns the lines
 * and the block. Glyph positions are relative to their line, lines to the block, and the origin
 * and vertical offset are added only when a query answers. Layouts are shared through a small
 * cache guarded by the font lock, so a caller must set all the properties it depends on.
 */
#include "graphics/KGFontLayout.h"

#include <atomic>
#include <cstdlib>

#include "foundation/KFCharacterClass.h"
#include "foundation/KFStringCopy.h"
#include "graphics/KGFont.h"

namespace {

// Oldest first; guarded by the font lock like everything the fonts share.
KFArray* layoutCache() {
    static KFArray* cache = new KFArray(KGFontLayout::cacheCapacity + 1);
    return cache;
}

bool isWhitespace(u64 characterClassBits) {
    return (characterClassBits & KFCharacterClassWhiteSpace) != 0;
}

bool isWhitespaceOrLineFeed(u16 character) {
    return (characterClass(character) & (KFCharacterClassWhiteSpace | KFCharacterClassLineFeed)) != 0;
}

// Atomic because queries add to it without holding the font lock once update has returned; relaxed
// order is enough, as no other data depends on the count.
std::atomic<u64> gLinesSearched{0};

// A glyph's rectangle in the coordinates of the layout whose origin and vertical offset are given.
KFRect glyphRect(KFPoint origin, float verticalOffset, const KGFontLayout::Line* line,
                 const KGFontLayout::Line::Glyph* glyph) {
    // The height is the line's rather than the glyph's, so rectangles of neighbours on one line
    // share top and bottom.
    return KFMakeRect(origin.x + line->x + glyph->x, origin.y + verticalOffset + line->y, glyph->advance,
                      line->height);
}

// Maps 0, 1 and 2 to 0, 0.5 and 1, the share of the free space placed before the content. Higher
// bits are masked off, so the whole alignment word can be passed for the horizontal field.
float alignmentFactor(u32 field) {
    return float(field & 3) * 0.5f;
}

bool hasArea(const KFRect& rect) {
    return rect.size.width * rect.size.height != 0.0f;
}

KFRect unionRect(const KFRect& a, const KFRect& b) {
    float left = a.origin.x < b.origin.x ? a.origin.x : b.origin.x;
    float top = a.origin.y < b.origin.y ? a.origin.y : b.origin.y;
    float aRight = a.origin.x + a.size.width, bRight = b.origin.x + b.size.width;
    float aBottom = a.origin.y + a.size.height, bBottom = b.origin.y + b.size.height;
    float right = aRight > bRight ? aRight : bRight;
    float bottom = aBottom > bBottom ? aBottom : bBottom;
    return KFMakeRect(left, top, right - left, bottom - top);
}

} // namespace

// ---- Line

KGFontLayout::Line::Line(KGFont* font, const KFString& string, KFRange lineRange, float top)
    : range(lineRange), x(0.0f), y(top), width(0.0f), height(0.0f), glyphs(nullptr) {
    // An empty line keeps null glyphs and zero size; glyphForIndex then matches nothing.
    if (range.length == 0)
        return;
    glyphs = static_cast<Glyph*>(malloc(sizeof(Glyph) * range.length));
    u16 previous = 0;
    for (u32 i = 0; i < range.length; i++) {
        u16 character = string.characterAtIndex(range.location + i);
        KFSize size = font->sizeOfCharacter(character);
        // Kerning and advance are added just as lineBreakIndex adds them, starting from previous
        // 0, so a line measures here what it measured when it was broken. With advances 10 and 8
        // and a kerning of -1 between them, the glyphs start at 0 and 9 and the width is 17.
        float kerning = font->kerning(previous, character);
        glyphs[i].x = width + kerning;
        glyphs[i].advance = size.width;
        glyphs[i].character = character;
        width = glyphs[i].x + size.width;
        if (size.height > height)
            height = size.height;
        previous = character;
    }
}

// The subtraction comes after the lower-bound test and so cannot wrap, and it avoids adding
// location and length, which could overflow.
const KGFontLayout::Line::Glyph* KGFontLayout::Line::glyphForIndex(u32 index) const {
    if (index < range.location || index - range.location >= range.length)
        return nullptr;
    return &glyphs[index - range.location];
}

// `first` must be a glyph this line already has, since the dots start at its pen position. The
// range then covers the dots: cutting a 20-glyph line at 19 gives length 22, so its indices may
// run past the characters the line was made from.
void KGFontLayout::Line::endWithEllipsis(u32 first, float dotWidth) {
    // A failed realloc leaves the old block valid, so the line simply stays without dots.
    Glyph* grown = static_cast<Glyph*>(realloc(glyphs, sizeof(Glyph) * (first + 3)));
    if (!grown)
        return;
    glyphs = grown;
    float pen = glyphs[first].x;
    for (u32 i = first; i < first + 3; i++) {
        glyphs[i].x = pen;
        glyphs[i].advance = dotWidth;
        glyphs[i].character = 46;
        pen += dotWidth;
    }
    range.length = first + 3;
}

KGFontLayout::Line::~Line() {
    free(glyphs);
}

// ---- Layout

KGFontLayout::KGFontLayout(KGFont* font, const KFString& string)
    : mDirty(true), mFont(font), mString(KFStringCopy::privateCopy(string)),
      mRange(KFMakeRange(0, string.length())), mAlignment(0), mTruncates(false), mVerticalOffset(0.0f) {}

// A hit is not moved within the array, so layouts are pushed out by age, not by last use. Fonts
// are compared by address and strings by content.
KGFontLayout* KGFontLayout::layoutForString(KGFont* font, const KFString& string) {
    KGFont::Lock lock;
    KFArray* cache = layoutCache();
    for (u32 i = 0; i < cache->count(); i++) {
        KGFontLayout* layout = static_cast<KGFontLayout*>(cache->objectAtIndex(i));
        if (layout->mFont == font && layout->mString.isEqualToString(string))
            return layout;
    }
    // Room is made before the new layout goes in, so the cache never holds more than cacheCapacity
    // entries.
    if (cache->count() >= cacheCapacity)
        cache->removeObjectAtIndex(0);
    auto layout = KFRef<KGFontLayout>::adopt(new KGFontLayout(font, string));
    cache->addObject(layout);
    // The cache holds the only reference, so a layout pushed out is freed unless a user
    // (a label) retained it: text revealed letter by letter makes a new layout per letter.
    return layout;
}

u64 KGFontLayout::linesSearched() {
    return gLinesSearched.load(std::memory_order_relaxed);
}

u32 KGFontLayout::cachedLayoutCount() {
    KGFont::Lock lock;
    return layoutCache()->count();
}

// The position is signed and 64 bits wide so that stepping back from index 0 gives -1 and ends the
// loop instead of wrapping. An index already outside the range gives KFNotFound without reading
// the string.
u32 KGFontLayout::skipWhitespace(const KFString& string, KFRange range, u32 index, s32 step) {
    s64 position = index;
    s64 start = range.location;
    s64 end = s64(range.location) + range.length;
    while (position >= start && position < end &&
           isWhitespaceOrLineFeed(string.characterAtIndex(u32(position)))) {
        position += step;
    }
    return position >= start && position < end ? u32(position) : KFNotFound;
}

bool KGFontLayout::canBreakBefore(const KFString& string, u32 j) {
    u32 length = string.length();
    // Never at the start, and never before the last character.
    if (j == 0 || j + 1 >= length)
        return false;
    // p, c and n are the classes of the units before, at and after the possible break; the tests
    // above guarantee that all three exist.
    u16 previousUnit = string.characterAtIndex(j - 1);
    u16 unit = string.characterAtIndex(j);
    u64 p = characterClass(previousUnit);
    u64 c = characterClass(unit);
    u64 n = characterClass(string.characterAtIndex(j + 1));
    // A space before "!" and the like stays with the word before it.
    if (isWhitespace(c) && (n & KFCharacterClassNoLineStart))
        return false;
    // A straight quote between a word and a space closes the word.
    if (!isWhitespace(p) && unit == 34 && isWhitespace(n))
        return false;
    // A break is possible next to an ideograph, before white space or after a hyphen (45), so
    // "well-known" may break before the "k". The tests that follow can only withdraw this
    // permission.
    bool possible = (p & KFCharacterClassIdeographic) || (c & KFCharacterClassIdeographic) ||
                    isWhitespace(c) || previousUnit == 45;
    if ((c & KFCharacterClassNoLineStart) || (p & KFCharacterClassNoLineEnd))
        possible = false;
    // A straight quote after a space opens the word that follows it.
    if (possible && previousUnit == 34 && j >= 2 && !isWhitespace(c) &&
        isWhitespace(characterClass(string.characterAtIndex(j - 2)))) {
        possible = false;
    }
    return possible;
}

// Works in two steps: measure forward to the first character that overflows, then walk back to a
// permitted break. With equal advances and room for 8 characters, "hello world foo" overflows at
// 8, walks back to the space at 5 and returns 6, where "world" starts.
u32 KGFontLayout::lineBreakIndex(KGFont* font, const KFString& string, KFRange range, float maximumWidth) {
    // A single remaining character has to be taken whatever its width, so there is nothing to
    // split.
    if (range.length < 2)
        return KFNotFound;
    u32 start = range.location;
    u32 end = range.location + range.length;
    // Step 1: the first character that does not fit, or the line feed that ends the line.
    float sum = 0.0f;
    u16 previous = 0;
    u32 i = start;
    bool atLineFeed = false;
    for (; i < end; i++) {
        u16 character = string.characterAtIndex(i);
        if (character == 10) {
            atLineFeed = true;
            break;
        }
        sum += font->kerning(previous, character) + font->sizeOfCharacter(character).width;
        if (sum > maximumWidth)
            break;
        previous = character;
    }
    // Every line holds at least one character.
    if (i == start)
        return start + 1;
    // The line feed belongs to the line it ends: "ab\ncd" gives 3. A feed at the very end of the
    // string therefore opens no further empty line.
    if (atLineFeed)
        return i + 1;
    if (i == end)
        return KFNotFound;
    // Step 2: back from the character that did not fit to a place where a line may break.
    u32 j = i;
    // A run of white space is treated as one place to break: j moves to the run's first character
    // before canBreakBefore is asked. If the run reaches back to the line's start, there is no
    // word before it, so the break goes after the run and the blanks form a line of their own.
    for (;;) {
        if (isWhitespace(characterClass(string.characterAtIndex(j)))) {
            u32 before = skipWhitespace(string, range, j, -1);
            if (before == KFNotFound) {
                j = skipWhitespace(string, range, j + 1, +1);
                break;
            }
            j = before + 1;
        }
        if (canBreakBefore(string, j))
            break;
        j--;
        if (j <= start)
            break;
    }
    // With no break found, as in one word wider than the box, the word is cut at the character
    // that did not fit. That is past `start`, so the caller still advances.
    if (j == KFNotFound || j <= start)
        return i;
    // The line keeps its trailing white space; the next one starts after it.
    return skipWhitespace(string, range, j, +1);
}

void KGFontLayout::setOrigin(KFPoint origin) {
    if (origin.x == mOrigin.x && origin.y == mOrigin.y)
        return;
    mOrigin = origin;
    mDirty = true;
}

void KGFontLayout::setSize(KFSize size) {
    if (size.width == mSize.width && size.height == mSize.height)
        return;
    mSize = size;
    mDirty = true;
}

void KGFontLayout::setAlignment(u32 alignment) {
    if (alignment == mAlignment)
        return;
    mAlignment = alignment;
    mDirty = true;
}

// The range does not limit what update lays out, which is always the whole string; it supplies the
// answers characterIndexAtPoint gives above and below the text.
void KGFontLayout::setRange(KFRange range) {
    if (range.location == mRange.location && range.length == mRange.length)
        return;
    mRange = range;
    mDirty = true;
}

void KGFontLayout::setTruncates(bool truncates) {
    if (truncates == mTruncates)
        return;
    mTruncates = truncates;
    mDirty = true;
}

KFPoint KGFontLayout::origin() const {
    return mOrigin;
}

KFSize KGFontLayout::size() const {
    return mSize;
}

u32 KGFontLayout::alignment() const {
    return mAlignment;
}

KFRange KGFontLayout::range() const {
    return mRange;
}

bool KGFontLayout::truncates() const {
    return mTruncates;
}

KGFont* KGFontLayout::font() const {
    return mFont;
}

KFString KGFontLayout::string() const {
    return mString;
}

// The top of the line is the height used so far, so this must run before update adds the line's
// own height. The caller takes over the new object's reference.
KGFontLayout::Line* KGFontLayout::placeLine(u32 start, u32 end) {
    return new Line(mFont, mString, KFMakeRange(start, end - start), mUsedSize.height);
}

void KGFontLayout::update() {
    if (!mDirty)
        return;
    // Held for the whole pass because breaking and measuring ask the font for glyphs; the lock is
    // recursive, so callers may already hold it.
    KGFont::Lock lock;
    mUsedSize = KFMakeSize(0.0f, 0.0f);
    mLines.removeAllObjects();
    u32 length = mString.length();
    u32 position = 0;
    bool truncated = false;
    while (position < length) {
        u32 next = lineBreakIndex(mFont, mString, KFMakeRange(position, length - position), mSize.width);
        u32 end = next == KFNotFound ? length : next;
        auto line = KFRef<Line>::adopt(placeLine(position, end));
        position = end;
        if (mTruncates && mUsedSize.height + line->height > mSize.height) {
            truncated = true;
            // The first line stays even when it does not fit, so something is always shown.
            if (mLines.count() > 0) {
                break;
            }
        }
        // Possible only now that the line's width is known, trailing white space included. A line
        // of 60 in a box of 100 starts at 20 when centred and at 40 when right-aligned.
        line->x = alignmentFactor(mAlignment) * (mSize.width - line->width);
        mLines.addObject(line);
        mUsedSize.height += line->height;
        if (line->width > mUsedSize.width)
            mUsedSize.width = line->width;
        if (truncated)
            break;
    }
    if (truncated)
        applyEllipsis();
    // Needs the final used height. A block of 40 in a box of 100 moves down 30 for middle and 60
    // for bottom; text taller than the box gets a negative offset and begins above it.
    mVerticalOffset = alignmentFactor(mAlignment >> 4) * (mSize.height - mUsedSize.height);
    mDirty = false;
}

// Walks back over at most three glyphs until their advances together exceed three dots, then
// replaces them, so the dots need no more room than the glyphs gave up. With dots of 3 and last
// glyphs of 7 and 8, 8 is not above 9 but 15 is, so two glyphs go.
void KGFontLayout::applyEllipsis() {
    Line* line = static_cast<Line*>(mLines.lastObject());
    if (!line || line->range.length == 0)
        return;
    float dotWidth = mFont->sizeOfCharacter(46).width;
    float sum = 0.0f;
    u32 walked = 0;
    for (u32 k = line->range.length; k > 0 && walked < 3; k--, walked++) {
        sum += mFont->sizeOfCharacter(line->glyphs[k - 1].character).width;
        if (sum > 3.0f * dotWidth) {
            line->endWithEllipsis(k - 1, dotWidth);
            return;
        }
    }
}

KFSize KGFontLayout::usedSize() {
    update();
    return mUsedSize;
}

float KGFontLayout::verticalOffset() {
    update();
    return mVerticalOffset;
}

u32 KGFontLayout::lineCount() {
    update();
    return mLines.count();
}

// On a line shortened by truncation the length counts the three dots, not the characters they
// replaced.
KFRange KGFontLayout::rangeOfLine(u32 lineIndex) {
    update();
    if (lineIndex >= mLines.count())
        return KFNotFoundRange();
    return static_cast<Line*>(mLines.objectAtIndex(lineIndex))->range;
}

// Searches from the first line, so the cost grows with the index's line number. The result belongs
// to mLines and is gone once a changed property makes update lay the text out again.
KGFontLayout::Line* KGFontLayout::lineForIndex(u32 index) {
    update();
    for (u32 i = 0; i < mLines.count(); i++) {
        Line* line = static_cast<Line*>(mLines.objectAtIndex(i));
        if (line->glyphForIndex(index)) {
            gLinesSearched.fetch_add(i + 1, std::memory_order_relaxed);
            return line;
        }
    }
    gLinesSearched.fetch_add(mLines.count(), std::memory_order_relaxed);
    return nullptr;
}

bool KGFontLayout::isCharacterLaidOut(u32 index) {
    return lineForIndex(index) != nullptr;
}

// Reads the glyph rather than the string, so an index covered by an ellipsis gives 46, and one
// that no line holds gives 0.
u16 KGFontLayout::characterAtIndex(u32 index) {
    Line* line = lineForIndex(index);
    return line ? line->glyphForIndex(index)->character : 0;
}

KFRect KGFontLayout::rectForCharacterAtIndex(u32 index) {
    Line* line = lineForIndex(index);
    if (!line)
        return KFMakeRect(0.0f, 0.0f, 0.0f, 0.0f);
    return glyphRect(mOrigin, mVerticalOffset, line, line->glyphForIndex(index));
}

// Each line is tested with its own x and width, so the space beside a short line is not text.
// Lower bounds are inclusive and upper ones exclusive: a point on the border of two lines belongs
// to the lower one.
bool KGFontLayout::isPointInText(KFPoint point) {
    update();
    float yRel = point.y - mOrigin.y - mVerticalOffset;
    float xRel = point.x - mOrigin.x;
    if (yRel < 0.0f || yRel >= mUsedSize.height)
        return false;
    for (u32 i = 0; i < mLines.count(); i++) {
        Line* line = static_cast<Line*>(mLines.objectAtIndex(i));
        if (yRel >= line->y && yRel < line->y + line->height && xRel >= line->x &&
            xRel < line->x + line->width) {
            return true;
        }
    }
    return false;
}

// Returns a caret position, so the result may be one past the last character. Points above or
// below the text give the ends of mRange, and points beside a line give that line's ends.
u32 KGFontLayout::characterIndexAtPoint(KFPoint point) {
    update();
    float yRel = point.y - mOrigin.y - mVerticalOffset;
    float xRel = point.x - mOrigin.x;
    if (yRel < 0.0f)
        return mRange.location;
    if (yRel >= mUsedSize.height)
        return mRange.location + mRange.length;
    Line* line = nullptr;
    for (u32 i = 0; i < mLines.count() && !line; i++) {
        Line* candidate = static_cast<Line*>(mLines.objectAtIndex(i));
        if (yRel >= candidate->y && yRel < candidate->y + candidate->height)
            line = candidate;
    }
    if (!line)
        return KFNotFound;
    if (xRel < line->x)
        return line->range.location;
    if (xRel >= line->x + line->width)
        return line->range.location + line->range.length;
    for (u32 k = 0; k < line->range.length; k++) {
        const Line::Glyph& glyph = line->glyphs[k];
        float start = line->x + glyph.x;
        // For a glyph from 10 to 18 the middle is 14: a point at 13 gives its own index, one at 15
        // the next. Both edges count, so on a shared edge the earlier glyph answers.
        if (xRel >= start && xRel <= start + glyph.advance) {
            // A touch on the right half of a glyph puts the caret after it.
            return line->range.location + k + (xRel > start + glyph.advance * 0.5f ? 1 : 0);
        }
    }
    // Reached when the point falls in a gap that positive kerning leaves between two glyphs.
    return KFNotFound;
}

KFRect KGFontLayout::rectForRange(KFRange range) {
    update();
    KFRect result = KFMakeRect(0.0f, 0.0f, 0.0f, 0.0f);
    // A range whose end would wrap past 32 bits is taken to run to the end of the text.
    u32 end = range.location + range.length;
    if (end < range.location)
        end = 0xffffffffu;
    // Each line once, its glyphs straight from the line: asking rectForCharacterAtIndex would
    // search the lines again for every character, and a selected long text would take time
    // growing with the square of its length.
    gLinesSearched.fetch_add(mLines.count(), std::memory_order_relaxed);
    for (u32 i = 0; i < mLines.count(); i++) {
        Line* line = static_cast<Line*>(mLines.objectAtIndex(i));
        // Intersects the request with the line: for characters 15 to 24, a line holding 10 to 19
        // gives 15 to 19. Without overlap, `first` is not below `last` and the loop does not run.
        u32 first = line->range.location > range.location ? line->range.location : range.location;
        u32 lineEnd = line->range.location + line->range.length;
        u32 last = lineEnd < end ? lineEnd : end;
        for (u32 index = first; index < last; index++) {
            KFRect rect = glyphRect(mOrigin, mVerticalOffset, line, line->glyphForIndex(index));
            // Until a glyph with area is found the result is just overwritten, so the initial zero
            // rectangle never pulls the union to 0,0. Later glyphs without area are ignored.
            if (!hasArea(result)) {
                result = rect;
            } else if (hasArea(rect)) {
                result = unionRect(result, rect);
            }
        }
    }
    return result;
}

KGFontLayout::~KGFontLayout() {}

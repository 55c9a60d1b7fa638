#pragma once
// KGFontLayout: one string broken into lines that fit a box for one font — each character
// placed, the lines aligned horizontally and the block vertically, optionally cut at the box's
// height with the last line ending in three dots. Fonts measure and draw through it, labels
// keep one for their text, and text fields ask it which character lies under a touch.
#include "foundation/KFArray.h"
#include "foundation/KFPoint.h"
#include "foundation/KFRect.h"
#include "foundation/KFString.h"

class KGFont;

// Alignment: bits 0-1 horizontal, bits 4-5 vertical; each field multiplies half the free space.
enum KGFontLayoutAlignment : u32 {
    KGFontLayoutAlignLeft = 0,
    KGFontLayoutAlignCenter = 1,
    KGFontLayoutAlignRight = 2,
    KGFontLayoutAlignTop = 0 << 4,
    KGFontLayoutAlignMiddle = 1 << 4,
    KGFontLayoutAlignBottom = 2 << 4,
};

class KGFontLayout : public KFObject {
public:
    // One laid-out line: its characters' range in the string, its place in the text block and
    // a pen position, advance and character for each of its glyphs.
    class Line : public KFObject {
    public:
        struct Glyph {
            float x;
            float advance;
            u16 character;
        };

        Line(KGFont* font, const KFString& string, KFRange range, float top);
        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;

        // Index `index` of the string when this line holds it, else null.
        const Glyph* glyphForIndex(u32 index) const;
        // Replaces the glyphs from `first` on by three dots of `dotWidth` each.
        void endWithEllipsis(u32 first, float dotWidth);

        ~Line() override;

        KFRange range;
        float x;
        float y;
        float width;
        float height;
        Glyph* glyphs;
    };

    KGFontLayout(KGFont* font, const KFString& string);
    KGFontLayout(const KGFontLayout&) = delete;
    KGFontLayout& operator=(const KGFontLayout&) = delete;

    // The cached layout for this font object and an equal string, else a new one that pushes
    // the oldest of 9 out. The cache owns it: the pointer stays valid until 9 newer layouts
    // have been asked for, so a caller that keeps it retains it. While other threads may
    // measure text they can ask for those 9 in between, so such a caller holds KGFont::Lock
    // from this call until it has retained the layout (as the fonts themselves do). It keeps
    // whatever size, alignment, range, truncation and origin its last user set.
    static KGFontLayout* layoutForString(KGFont* font, const KFString& string);
    static const u32 cacheCapacity = 9;
    // Layouts in the cache now (for tests and memory checks).
    static u32 cachedLayoutCount();
    // Lines looked at by the queries so far, over every layout and thread: what measuring
    // costs, for tests and profiling.
    static u64 linesSearched();

    // Where the line that starts at `range.location` ends: the index the next line starts at,
    // or KFNotFound when the rest of the range fits in `maximumWidth`.
    static u32 lineBreakIndex(KGFont* font, const KFString& string, KFRange range, float maximumWidth);
    // From `index`, moving by `step` (+1 or -1) over white space and line feeds: the first
    // index in the range that is neither, or KFNotFound.
    static u32 skipWhitespace(const KFString& string, KFRange range, u32 index, s32 step);
    static bool canBreakBefore(const KFString& string, u32 index);

    void setOrigin(KFPoint origin);
    void setSize(KFSize size);
    void setAlignment(u32 alignment);
    void setRange(KFRange range);
    void setTruncates(bool truncates);
    KFPoint origin() const;
    KFSize size() const;
    u32 alignment() const;
    KFRange range() const;
    bool truncates() const;
    KGFont* font() const;
    KFString string() const;

    // Re-lays the text out when a setter changed something; every query calls it.
    void update();
    KFSize usedSize();
    float verticalOffset();
    u32 lineCount();
    KFRange rangeOfLine(u32 lineIndex);
    // Whether a laid-out line holds the index (false for characters that truncation cut off).
    bool isCharacterLaidOut(u32 index);
    u16 characterAtIndex(u32 index);
    KFRect rectForCharacterAtIndex(u32 index);
    bool isPointInText(KFPoint point);
    u32 characterIndexAtPoint(KFPoint point);
    KFRect rectForRange(KFRange range);

    ~KGFontLayout() override;

private:
    Line* lineForIndex(u32 index);
    Line* placeLine(u32 start, u32 end);
    void applyEllipsis();

    bool mDirty;
    KGFont* mFont;
    KFString mString;
    KFRange mRange;
    KFSize mSize;
    u32 mAlignment;
    bool mTruncates;
    KFPoint mOrigin;
    KFArray mLines;
    float mVerticalOffset;
    KFSize mUsedSize;
};

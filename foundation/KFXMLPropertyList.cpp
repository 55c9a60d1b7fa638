#include "foundation/KFXMLPropertyList.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFInlineString.h"
#include "foundation/KFRealText.h"
#include "foundation/KFNull.h"
#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFString.h"
#include "foundation/KFUnicode.h"

namespace {

const size_t kTextPadding = 8;

// --- Reading -----------------------------------------------------------------------

// Documents longer than this, less the white space between elements, are parsed a piece
// at a time (see XMLSkeleton): tinyxml's document tree takes about ten times the bytes of
// the text it keeps, which for a large file would dwarf the tree of objects read from it.
const u32 kPieceLimit = 64 * 1024;
// The elements a document may nest: the "plist" element, then one per level of the tree from
// its root at level 0 to its deepest value at KFPropertyListMaximumDepth, as the binary form
// counts them, so that a tree one form holds the other holds too.
const u32 kDocumentDepthLimit = KFPropertyListMaximumDepth + 2;
// tinyxml climbs from every element it parses to its document, so a piece nested n levels
// deep costs it about n squared: inside the pieces, the containers every this many levels
// are parsed as pieces of their own (see XMLTextScan::deepContainers).
const u32 kPieceDepth = 16;
// tinyxml reads element text a character at a time into a string it grows as it goes; a
// "string" element whose text it would keep byte for byte and that is at least this long is
// taken from the document's bytes instead (see XMLTextScan::plainTexts). Tests and fuzzers
// read with small piece limits, which make the least length smaller, so that their short
// documents take this path too.
const u32 kPlainTextLength = 64;

u32 plainTextLengthFor(u32 pieceLimit) {
    u32 scaled = pieceLimit / 16;
    return scaled < 1 ? 1 : scaled < kPlainTextLength ? scaled : kPlainTextLength;
}

bool isBlankCharacter(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A character reference to a white-space character ("&#x0A;", "&#9;", the form tinyxml
// writes control characters in) at p, before end: its length, with the character it
// stands for; else 0.
size_t blankReference(const char* p, const char* end, char* character) {
    if (end - p < 4 || p[0] != '&' || p[1] != '#') {
        return 0;
    }
    bool hex = p[2] == 'x';
    const char* q = p + (hex ? 3 : 2);
    const char* digits = q;
    unsigned value = 0;
    while (q < end && value < 256 && (hex ? isxdigit((unsigned char)*q) : isdigit((unsigned char)*q))) {
        value = value * (hex ? 16 : 10) + unsigned(isdigit((unsigned char)*q) ? *q - '0' : (*q | 0x20) - 'a' + 10);
        q++;
    }
    if (q == digits || q == end || *q != ';' || value >= 256 || !isBlankCharacter(char(value))) {
        return 0;
    }
    *character = char(value);
    return size_t(q + 1 - p);
}

// Whether each of the eight bytes in the word is a blank character: a deeply nested
// document is mostly indentation, which every scan of the text steps over.
bool isBlankWord(u64 word) {
    const u64 low7 = 0x7F7F7F7F7F7F7F7FULL;
    const u64 high = 0x8080808080808080ULL;
    if (word & high) {
        return false;
    }
    // Every byte is below 0x80, so adding under 0x80 to each carries into no other byte.
    u64 atLeastTab = word + 0x7777777777777777ULL;    // the byte is 9 or more
    u64 pastReturn = word + 0x7272727272727272ULL;    // the byte is 14 or more
    u64 space = word ^ 0x2020202020202020ULL;         // zero where the byte is a space
    u64 spaces = ~(((space & low7) + low7) | space);  // the top bit set where it is zero
    return ((atLeastTab & ~pastReturn) | spaces | ~high) == ~0ULL;
}

// The end of the whole words of blank characters from p on.
const char* skipBlankWords(const char* p, const char* end) {
    for (u64 word = 0; end - p >= 8 && (memcpy(&word, p, 8), isBlankWord(word));) {
        p += 8;
    }
    return p;
}

inline bool isBlankText(const char* p, const char* end) {
    if (end - p >= 16) {
        p = skipBlankWords(p, end);
    }
    while (p < end && isBlankCharacter(*p)) {
        p++;
    }
    return p == end;
}

// The end of the white space and white-space references from p on.
const char* skipBlankText(const char* p, const char* end) {
    char character = 0;
    while (p < end) {
        if (isBlankCharacter(*p)) {
            p++;
        } else if (size_t length = blankReference(p, end, &character)) {
            p += length;
        } else {
            break;
        }
    }
    return p;
}

bool startsWith(const char* p, const char* end, const char* literal) {
    size_t length = strlen(literal);
    return size_t(end - p) >= length && memcmp(p, literal, length) == 0;
}

// True when the start tag at p, whose '>' is at close, has that name and no attributes.
bool startTagNamed(const char* p, const char* close, const char* name) {
    if (!startsWith(p + 1, close, name)) {
        return false;
    }
    for (const char* q = p + 1 + strlen(name); q < close; q++) {
        if (!isBlankCharacter(*q)) {
            return false;
        }
    }
    return true;
}

bool isContainerTag(const char* p, const char* end) {
    // Most tags are leaves: their first letter tells them apart at once.
    if (end - p < 2 || (p[1] != 'p' && p[1] != 'd' && p[1] != 'a')) {
        return false;
    }
    for (const char* name : {"plist", "dict", "array"}) {
        const char* after = p + 1 + strlen(name);
        if (startsWith(p + 1, end, name) && after < end &&
            (*after == '>' || *after == '/' || isBlankCharacter(*after))) {
            return true;
        }
    }
    return false;
}

// One piece of markup as the scans see it: the kinds tinyxml tells apart at a '<'.
struct Markup {
    enum Kind : u8 { kStartTag, kEmptyTag, kEndTag, kOther };
    Kind kind;
    const char* end; // one past the markup, or null when the text ends inside it
};

// The markup that begins at the '<' at p, in a text that ends at end. Quoted attribute
// values may hold '>' and '/'.
Markup markupAt(const char* p, const char* end) {
    const void* close = nullptr;
    if (end - p > 1 && p[1] == '!' && startsWith(p, end, "<!--")) {
        close = memmem(p + 4, size_t(end - p - 4), "-->", 3);
        return {Markup::kOther, close ? static_cast<const char*>(close) + 3 : nullptr};
    }
    if (end - p > 1 && p[1] == '!' && startsWith(p, end, "<![CDATA[")) {
        close = memmem(p + 9, size_t(end - p - 9), "]]>", 3);
        return {Markup::kOther, close ? static_cast<const char*>(close) + 3 : nullptr};
    }
    if (end - p < 2) {
        return {Markup::kOther, nullptr};
    }
    // tinyxml starts an element only at a letter, an underscore or a byte above ASCII;
    // anything else after '<' is markup it reads up to the next '>'.
    u8 next = u8(p[1]);
    if (p[1] == '/' || !(next == '_' || next >= 127 || isalpha(next))) {
        close = memchr(p + 1, '>', size_t(end - p - 1));
        return {p[1] == '/' ? Markup::kEndTag : Markup::kOther,
                close ? static_cast<const char*>(close) + 1 : nullptr};
    }
    const char* q = p + 1;
    char quote = 0;
    while (q < end && (quote || *q != '>')) {
        if (quote) {
            quote = *q == quote ? 0 : quote;
        } else if (*q == '"' || *q == '\'') {
            quote = *q;
        }
        q++;
    }
    if (q == end) {
        return {Markup::kStartTag, nullptr};
    }
    return {q[-1] == '/' ? Markup::kEmptyTag : Markup::kStartTag, q + 1};
}

// One pass over the text before tinyxml parses it.
// - tinyxml recurses once per nesting level while it parses, so a document nested deeper
//   than the readers accept is refused before tinyxml sees it; the count over-counts
//   rather than under-counts: anything that could open an element counts as one.
// - tinyxml drops text that is only white space, even with condensing off, so a "string"
//   or "key" of spaces or line breaks would read as the null string; the scan finds such
//   text, and the text tinyxml parses carries it as a CDATA section instead, which tinyxml
//   keeps as it is.
// - It notes the "plist", "dict" and "array" elements longer than the piece limit, which
//   the skeleton keeps while everything else in them is parsed piece by piece. The white
//   space between elements does not count: tinyxml keeps none of it, and in a deeply
//   nested document the indentation is most of the bytes, which would make every level a
//   container of the skeleton and the skeleton as large as a parse of the whole.
// - It notes the containers that are not long at every pieceDepth-th level of nesting,
//   which the pieces hold as placeholders and which are parsed as pieces of their own, so
//   that tinyxml never parses a piece more than pieceDepth levels deep.
// - It notes the "string" elements whose text tinyxml would keep byte for byte, which the
//   pieces hold as placeholders "_tN" and which are read from the document's bytes.
class XMLTextScan {
public:
    struct Range {
        size_t start;
        size_t end;
    };
    struct PlainText {
        size_t start;     // the '<' of its start tag
        size_t textStart;
        size_t textEnd;   // the '<' of its end tag
        size_t end;
    };
    struct Container {
        size_t start;
        size_t closeStart; // the '<' of its end tag
        size_t end;
    };

    // A pieceDepth of 0 notes no deep containers, a plainTextLength of 0 no plain texts.
    XMLTextScan(const char* text, size_t length, u32 depthLimit, u32 pieceLimit, u32 pieceDepth,
                u32 plainTextLength)
        : mText(text), mEnd(text + length), mDepthLimit(depthLimit), mPieceLimit(pieceLimit),
          mPieceDepth(pieceDepth), mPlainTextLength(plainTextLength) {
        scan();
        std::sort(mContainers.begin(), mContainers.end(),
                  [](const Container& a, const Container& b) { return a.start < b.start; });
        std::sort(mDeep.begin(), mDeep.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
        if (mPlaceholderNames) {
            mDeep.clear();
        }
        if (mPlainTextNames) {
            mPlainTexts.clear();
        }
    }

    u32 deepest() const { return mDeepest; }
    u32 pieceLimit() const { return mPieceLimit; }
    const std::vector<Range>& blankTexts() const { return mBlankTexts; }
    // By start; an element inside another comes after it.
    const std::vector<Container>& longContainers() const { return mContainers; }
    size_t firstTopLevelElement() const { return mFirstTopLevel; }
    // By start; a container inside another comes after it. None when the document has
    // elements named like the placeholders standing for them ("_" and a digit), which the
    // reader could not tell from those.
    const std::vector<Range>& deepContainers() const { return mDeep; }
    // In document order (elements in them are never noted). None when the document has
    // elements named like the placeholders standing for them ("_t").
    const std::vector<PlainText>& plainTexts() const { return mPlainTexts; }

private:
    struct Open {
        size_t start;
        size_t blankBefore; // the blank bytes between elements before its start
        bool container;
    };

    void scan() {
        const char* p = mText;
        const char* text = mText; // the text since the last markup
        while ((p = static_cast<const char*>(memchr(p, '<', size_t(mEnd - p))))) {
            if (isBlankText(text, p)) {
                mBlankBytes += size_t(p - text);
            }
            Markup markup = markupAt(p, mEnd);
            if (markup.kind == Markup::kEndTag) {
                closeElement(p, markup.end);
            } else if (markup.kind != Markup::kOther) {
                if (!openElement(p, markup)) {
                    return;
                }
            }
            if (!markup.end) {
                return;
            }
            p = markup.end;
            text = p;
        }
    }

    bool openElement(const char* p, const Markup& markup) {
        if (mOpen.empty() && mFirstTopLevel == std::string::npos) {
            mFirstTopLevel = size_t(p - mText);
        }
        if (p[1] == '_' && mEnd - p > 2 && isdigit((unsigned char)p[2])) {
            mPlaceholderNames = true;
        }
        if (p[1] == '_' && mEnd - p > 2 && p[2] == 't') {
            mPlainTextNames = true;
        }
        if (markup.kind == Markup::kEmptyTag) {
            return true;
        }
        mOpen.push_back({size_t(p - mText), mBlankBytes, isContainerTag(p, mEnd)});
        if (mOpen.size() > mDeepest) {
            mDeepest = u32(mOpen.size());
            if (mDeepest > mDepthLimit) {
                return false;
            }
        }
        if (markup.end) {
            noteBlankText(p, markup.end - 1);
            notePlainText(p, markup.end - 1);
        }
        return true;
    }

    void closeElement(const char* p, const char* end) {
        if (mOpen.empty()) {
            return;
        }
        Open open = mOpen.back();
        u32 depth = u32(mOpen.size());
        mOpen.pop_back();
        if (!end || !open.container) {
            return;
        }
        size_t closeStart = size_t(p - mText);
        size_t blankInside = mBlankBytes - open.blankBefore;
        if (size_t(end - mText) - open.start - blankInside > mPieceLimit) {
            mContainers.push_back({open.start, closeStart, size_t(end - mText)});
        } else if (mPieceDepth && depth % mPieceDepth == 0) {
            mDeep.push_back({open.start, size_t(end - mText)});
        }
    }

    void noteBlankText(const char* tag, const char* close) {
        if ((tag[1] != 's' && tag[1] != 'k') ||
            (!startTagNamed(tag, close, "string") && !startTagNamed(tag, close, "key"))) {
            return;
        }
        const char* end = skipBlankText(close + 1, mEnd);
        if (end > close + 1 && startsWith(end, mEnd, "</")) {
            mBlankTexts.push_back({size_t(close + 1 - mText), size_t(end - mText)});
        }
    }

    // A "string" start tag without attributes, then text tinyxml keeps as it is and at least
    // the least length long, then the end tag: no reference (tinyxml decodes them), UTF-8
    // throughout (tinyxml steps over a sequence by the length its lead byte announces), and
    // its first byte that is no white space in ASCII (before the text tinyxml skips white
    // space and the byte-order marks of UTF-8, and keeps no text that is only those).
    void notePlainText(const char* tag, const char* close) {
        const char* text = close + 1;
        if (!mPlainTextLength || tag[1] != 's' || size_t(mEnd - text) < mPlainTextLength ||
            !startTagNamed(tag, close, "string")) {
            return;
        }
        const char* textEnd = static_cast<const char*>(memchr(text, '<', size_t(mEnd - text)));
        static const char kEndTag[] = "</string>";
        if (!textEnd || size_t(textEnd - text) < mPlainTextLength || !startsWith(textEnd, mEnd, kEndTag)) {
            return;
        }
        const char* first = text;
        while (first < textEnd && isBlankCharacter(*first)) {
            first++;
        }
        if (first == textEnd || u8(*first) >= 0x80 || memchr(text, '&', size_t(textEnd - text)) ||
            !isWellFormedUTF8(reinterpret_cast<const u8*>(text), u32(textEnd - text))) {
            return;
        }
        mPlainTexts.push_back({size_t(tag - mText), size_t(text - mText), size_t(textEnd - mText),
                               size_t(textEnd - mText) + sizeof kEndTag - 1});
    }

    const char* mText;
    const char* mEnd;
    u32 mDepthLimit;
    u32 mPieceLimit;
    u32 mPieceDepth;
    u32 mPlainTextLength;
    size_t mBlankBytes = 0;
    u32 mDeepest = 0;
    size_t mFirstTopLevel = std::string::npos;
    bool mPlaceholderNames = false;
    bool mPlainTextNames = false;
    std::vector<Open> mOpen;
    std::vector<Range> mBlankTexts;
    std::vector<Container> mContainers;
    std::vector<Range> mDeep;
    std::vector<PlainText> mPlainTexts;
};

// The text with each blank element text replaced by a CDATA section of the characters it
// stands for, and zeros behind it (see paddedText). White space holds no "]]>", so the
// section always ends where it should.
std::string textKeepingBlankTexts(const char* text, size_t length, const std::vector<XMLTextScan::Range>& blanks) {
    std::string kept;
    kept.reserve(length + blanks.size() * 12 + kTextPadding);
    size_t copied = 0;
    for (const XMLTextScan::Range& blank : blanks) {
        kept.append(text + copied, blank.start - copied);
        kept += "<![CDATA[";
        for (size_t i = blank.start; i < blank.end;) {
            char character = text[i];
            size_t used = blankReference(text + i, text + blank.end, &character);
            kept += character;
            i += used ? used : 1;
        }
        kept += "]]>";
        copied = blank.end;
    }
    kept.append(text + copied, length - copied);
    kept.append(kTextPadding, '\0');
    return kept;
}

// A large document parsed a piece at a time. The skeleton is the document's text with
// the children of every long "plist", "dict" or "array" gathered into runs of about the
// piece limit, each run replaced by a placeholder element "_N", N the number of the run,
// except the children that are long containers themselves, whose children are gathered in
// turn. tinyxml parses the skeleton, and each run on its own when the tree reader reaches
// its placeholder, so only one run's elements exist at a time: a placeholder a child would
// cost tinyxml as much as the child itself in a flat list of short values. Each run must
// end where the scan says and hold the children it counted; the reader falls back to
// parsing the whole document at once whenever the runs and tinyxml disagree, so the result
// is always what a parse of the whole document gives. Inside the runs, the deep containers
// the scan noted are placeholders in turn, numbered after the runs (see XMLTreeReader).
class XMLSkeleton {
public:
    struct Piece {
        size_t start;    // the '<' of the run's first child
        size_t end;      // one past its last child
        u32 childCount;  // the elements in it
    };
    // The outline of the long containers: opened, a run's number, closed.
    enum : s32 { kOpen = -1, kClose = -2 };

    // False when the document has no long "plist" as its first element; it is then parsed
    // whole.
    bool build(const char* source, size_t length, const XMLTextScan& scan) {
        mSource = source;
        mEnd = source + length;
        mContainers = &scan.longContainers();
        mDeep = &scan.deepContainers();
        mPlainTexts = &scan.plainTexts();
        mPieceLimit = scan.pieceLimit();
        if (mContainers->empty() || (*mContainers)[0].start != scan.firstTopLevelElement() ||
            !startsWith(mSource + (*mContainers)[0].start, mEnd, "<plist")) {
            return false;
        }
        const XMLTextScan::Container& plist = (*mContainers)[0];
        mText.reserve(plist.start + (length - plist.end) + 4096);
        mText.append(mSource, plist.start);
        if (!appendContainer(0)) {
            return false;
        }
        mText.append(mSource + plist.end, length - plist.end);
        mText.append(kTextPadding, '\0');
        return true;
    }

    const char* source() const { return mSource; }
    const std::string& text() const { return mText; }
    const std::vector<Piece>& pieces() const { return mPieces; }
    const std::vector<s32>& outline() const { return mOutline; }
    const std::vector<XMLTextScan::Range>& deepContainers() const { return *mDeep; }
    const std::vector<XMLTextScan::PlainText>& plainTexts() const { return *mPlainTexts; }

private:
    size_t containerAt(size_t start) const {
        auto found = std::lower_bound(mContainers->begin(), mContainers->end(), start,
                                      [](const XMLTextScan::Container& c, size_t s) { return c.start < s; });
        return found != mContainers->end() && found->start == start ? size_t(found - mContainers->begin())
                                                                     : std::string::npos;
    }

    // One past the end tag that closes the start tag at p, or null.
    const char* elementEnd(const char* afterTag) const {
        u32 depth = 1;
        const char* p = afterTag;
        while ((p = static_cast<const char*>(memchr(p, '<', size_t(mEnd - p))))) {
            Markup markup = markupAt(p, mEnd);
            if (!markup.end) {
                return nullptr;
            }
            depth += markup.kind == Markup::kStartTag ? 1 : 0;
            depth -= markup.kind == Markup::kEndTag ? 1 : 0;
            if (depth == 0) {
                return markup.end;
            }
            p = markup.end;
        }
        return nullptr;
    }

    // Where a container's content stands: the run being gathered, and where the content
    // not yet in the skeleton or in a run starts.
    struct Gathering {
        Piece run;
        bool open;
        const char* from;
    };

    bool appendContainer(size_t index) {
        const XMLTextScan::Container& container = (*mContainers)[index];
        const char* p = mSource + container.start;
        const char* close = mSource + container.closeStart;
        Markup tag = markupAt(p, mEnd);
        if (tag.kind != Markup::kStartTag || !tag.end || tag.end > close) {
            return false;
        }
        mText.append(p, tag.end);
        mOutline.push_back(kOpen);
        Gathering gathering = {{0, 0, 0}, false, tag.end};
        for (p = tag.end; p < close;) {
            if (*p != '<') {
                const char* next = static_cast<const char*>(memchr(p, '<', size_t(close - p)));
                p = next ? next : close;
                continue;
            }
            Markup markup = markupAt(p, mEnd);
            if (!markup.end || markup.end > close || markup.kind == Markup::kEndTag) {
                return false;
            }
            if (markup.kind == Markup::kOther) {
                p = markup.end;
            } else if (!appendChild(&p, markup, close, &gathering)) {
                return false;
            }
        }
        closeRun(&gathering, close);
        mText.append(close, mSource + container.end);
        mOutline.push_back(kClose);
        return true;
    }

    // A child must end before its parent's end tag at close.
    bool appendChild(const char** p, const Markup& markup, const char* close, Gathering* gathering) {
        size_t start = size_t(*p - mSource);
        size_t container = markup.kind == Markup::kStartTag ? containerAt(start) : std::string::npos;
        if (container != std::string::npos) {
            closeRun(gathering, *p);
            *p = mSource + (*mContainers)[container].end;
            gathering->from = *p;
            return *p <= close && appendContainer(container);
        }
        const char* end = markup.kind == Markup::kEmptyTag ? markup.end : elementEnd(markup.end);
        if (!end || end > close) {
            return false;
        }
        if (gathering->open && size_t(end - mSource) - gathering->run.start > mPieceLimit) {
            closeRun(gathering, *p);
        }
        if (!gathering->open) {
            closeRun(gathering, *p);
            gathering->run = {start, 0, 0};
            gathering->open = true;
        }
        gathering->run.end = size_t(end - mSource);
        gathering->run.childCount++;
        gathering->from = end;
        *p = end;
        return true;
    }

    // Ends the open run, if any, with its placeholder, then writes what lies between it
    // (or the last thing written) and `to`: text and markup other than elements, left out
    // when it is only white space, which tinyxml would not keep anyway.
    void closeRun(Gathering* gathering, const char* to) {
        if (gathering->open) {
            mOutline.push_back(s32(mPieces.size()));
            mText += "<_" + std::to_string(mPieces.size()) + "/>";
            mPieces.push_back(gathering->run);
            gathering->open = false;
        }
        if (gathering->from < to && !isBlankText(gathering->from, to)) {
            mText.append(gathering->from, to);
        }
        gathering->from = to;
    }

    const char* mSource = nullptr;
    const char* mEnd = nullptr;
    const std::vector<XMLTextScan::Container>* mContainers = nullptr;
    const std::vector<XMLTextScan::Range>* mDeep = nullptr;
    const std::vector<XMLTextScan::PlainText>* mPlainTexts = nullptr;
    u32 mPieceLimit = 0;
    std::string mText;
    std::vector<Piece> mPieces;
    std::vector<s32> mOutline;
};

// Element text keeps its spaces and line breaks: condensing them would change strings
// (dialogue lines, file names) between writing and reading. tinyxml keeps this setting
// process-wide, so it is made once.
void keepWhiteSpace() {
    static const bool kept = [] {
        TiXmlBase::SetCondenseWhiteSpace(false);
        return true;
    }();
    (void)kept;
}

KFNumber* integerWithText(const char* text) {
    if (!text) {
        return new KFNumber(0LL);
    }
    errno = 0;
    long long value = strtoll(text, nullptr, 10);
    if (errno == ERANGE && value > 0) {
        // Unsigned 64-bit values above the signed range keep their value.
        errno = 0;
        unsigned long long unsignedValue = strtoull(text, nullptr, 10);
        return new KFNumber(unsignedValue);
    }
    return new KFNumber(value);
}

enum ElementKind { kUnknownElement, kDictElement, kArrayElement, kStringElement, kDataElement, kRealElement,
                   kIntegerElement, kTrueElement, kFalseElement, kNullElement };

// The element names by their first letter, which tells all but two pairs apart.
ElementKind elementKind(const char* name) {
    struct Name {
        const char* text;
        ElementKind kind;
    };
    static const Name kNames[] = {
        {"dict", kDictElement},     {"data", kDataElement},       {"array", kArrayElement},
        {"string", kStringElement}, {"real", kRealElement},       {"integer", kIntegerElement},
        {"true", kTrueElement},     {"false", kFalseElement},     {"null", kNullElement},
    };
    for (const Name& candidate : kNames) {
        if (candidate.text[0] == name[0] && strcmp(candidate.text, name) == 0) {
            return candidate.kind;
        }
    }
    return kUnknownElement;
}

// The number of the piece a placeholder element "_N" stands for, or -1.
s32 placeholderNumber(const TiXmlElement* element) {
    const char* name = element->Value();
    if (name[0] != '_' || !isdigit((unsigned char)name[1])) {
        return -1;
    }
    char* end = nullptr;
    unsigned long number = strtoul(name + 1, &end, 10);
    return *end == 0 && number < 0x7fffffff ? s32(number) : -1;
}

// The number of the plain text a placeholder element "_tN" stands for, or -1.
s32 plainTextNumber(const char* name) {
    if (name[0] != '_' || name[1] != 't' || !isdigit((unsigned char)name[2])) {
        return -1;
    }
    char* end = nullptr;
    unsigned long number = strtoul(name + 2, &end, 10);
    return *end == 0 && number < 0x7fffffff ? s32(number) : -1;
}

class XMLTreeReader;

// The child elements of a container in order. A long container of the skeleton ("hollow")
// holds placeholders, each standing for a run of children that is parsed when the walk
// reaches it and dropped when the walk leaves it, so one run is alive at a time; its other
// children are long containers of the skeleton, hollow in turn. Inside the runs, a deep
// container is a placeholder for a piece holding that container alone, parsed and dropped
// the same way.
class XMLChildWalk {
public:
    XMLChildWalk(XMLTreeReader* reader, const TiXmlElement* container, bool hollow);
    ~XMLChildWalk();
    XMLChildWalk(const XMLChildWalk&) = delete;
    XMLChildWalk& operator=(const XMLChildWalk&) = delete;

    // Null once the children are done, or when a piece did not parse.
    const TiXmlElement* current() const { return mCurrent; }
    // Whether the current child is a long container of the skeleton.
    bool currentIsHollow() const { return mHollow && mLevel == 0; }
    void next();

private:
    void settle();
    void dropPiece();

    // The container's own children, the children of the run parsed for one of them, and
    // the deep container parsed for one of the run's children: runs hold no runs, and a
    // deep container's piece holds no placeholder as its element.
    static const u32 kLevels = 3;

    XMLTreeReader* mReader;
    bool mHollow;
    u32 mLevel = 0;
    const TiXmlElement* mChild[kLevels] = {};  // the current child at each level
    TiXmlElement* mPiece[kLevels] = {};        // the piece parsed for the child a level up
    const TiXmlElement* mCurrent = nullptr;
};

// Maps elements to objects. With a skeleton, the children of its long containers are
// placeholders whose runs it parses as it meets them ("hollow" marks such containers), and
// the runs hold placeholders for the deep containers in them, numbered after the runs;
// without one, every element is the document's own.
class XMLTreeReader {
public:
    XMLTreeReader(const XMLSkeleton* skeleton, TiXmlEncoding encoding) : mSkeleton(skeleton), mEncoding(encoding) {
        // A deep container's piece is to be parsed once a piece holds its placeholder.
        mRunCount = skeleton ? skeleton->pieces().size() : 0;
        mParsed.assign(mRunCount, false);
        mParsed.resize(mRunCount + (skeleton ? skeleton->deepContainers().size() : 0), true);
    }

    // An owned object, or null for an element that stands for none.
    KFObject* objectWithElement(const TiXmlElement* element, u32 depth, bool hollow) {
        if (depth > KFPropertyListMaximumDepth || stopped()) {
            return nullptr;
        }
        return objectWithOwnElement(element, depth, hollow);
    }

    // The runs the tree did not need (values without keys, elements after the root) must
    // parse too, as they would in the whole document.
    void parseRemainingPieces() {
        for (size_t i = 0; i < mParsed.size() && !mDisagrees; i++) {
            if (!mParsed[i]) {
                releasePiece(parsePiece(s32(i)));
            }
        }
    }

    // Whether the element is a placeholder: for a run, in a hollow container, or for a deep
    // container, in a piece.
    bool standsForPiece(const TiXmlElement* element, bool runs) const {
        return mSkeleton && (runs || mParsed.size() > mRunCount) && placeholderNumber(element) >= 0;
    }

    // The piece a placeholder stands for, its children those of the document; null when the
    // element is no placeholder, or when the piece did not parse, ended elsewhere than the
    // scan said or holds other children than it counted.
    TiXmlElement* parsePiece(const TiXmlElement* placeholder) {
        s32 number = placeholderNumber(placeholder);
        return number >= 0 ? parsePiece(number) : nullptr;
    }

    void releasePiece(TiXmlElement* piece) {
        if (piece) {
            mPieceDocument.RemoveChild(piece);
        }
    }

    // True when a run did not parse, or did not end where the scan said.
    bool disagrees() const { return mDisagrees; }
    void disagree() { mDisagrees = true; }
    // True when an element's text is damaged (data that is no base64): the whole read fails,
    // since the tree would otherwise hold other bytes than were stored, or lack a value.
    bool refused() const { return mRefused; }
    u32 piecesParsed() const { return mPiecesParsed; }
    u32 deepPiecesParsed() const { return mDeepPiecesParsed; }
    // The children a placeholder stands for; 1 for any other element.
    u32 childrenStoodFor(const TiXmlElement* element) const {
        s32 number = mSkeleton ? placeholderNumber(element) : -1;
        return number >= 0 && size_t(number) < mSkeleton->pieces().size()
                   ? mSkeleton->pieces()[size_t(number)].childCount
                   : 1;
    }

private:
    TiXmlElement* parsePiece(s32 number) {
        if (number < 0 || size_t(number) >= mParsed.size()) {
            mDisagrees = true;
            return nullptr;
        }
        size_t start = 0;
        size_t end = 0;
        u32 childCount = 1;
        const std::vector<XMLTextScan::Range>& deep = mSkeleton->deepContainers();
        size_t firstDeep = 0;
        if (size_t(number) < mRunCount) {
            const XMLSkeleton::Piece& piece = mSkeleton->pieces()[size_t(number)];
            start = piece.start;
            end = piece.end;
            childCount = piece.childCount;
            firstDeep = size_t(std::lower_bound(deep.begin(), deep.end(), start,
                                                [](const XMLTextScan::Range& r, size_t s) { return r.start < s; }) -
                               deep.begin());
            mPiecesParsed += childCount;
        } else {
            const XMLTextScan::Range& container = deep[size_t(number) - mRunCount];
            start = container.start;
            end = container.end;
            firstDeep = size_t(number) - mRunCount + 1;
            mDeepPiecesParsed++;
        }
        mParsed[size_t(number)] = true;
        // The piece is parsed inside an element of its own from a copy with zeros behind it
        // (see paddedText), in one buffer that every piece reuses.
        static const char kOpenRun[] = "<_>";
        static const char kCloseRun[] = "</_>";
        mPiece.assign(kOpenRun);
        if (!appendPieceText(start, end, firstDeep, size_t(number) >= mRunCount)) {
            mDisagrees = true;
            return nullptr;
        }
        mPiece.append(kCloseRun);
        size_t length = mPiece.size();
        mPiece.append(kTextPadding, '\0');
        // Linked into a document of its own so that tinyxml has somewhere to report errors.
        TiXmlElement* element = new TiXmlElement("");
        mPieceDocument.LinkEndChild(element);
        const char* parsedEnd = element->Parse(mPiece.c_str(), nullptr, mEncoding);
        u32 children = 0;
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            children++;
        }
        if (!parsedEnd || parsedEnd != mPiece.c_str() + length || mPieceDocument.Error() || children != childCount) {
            mDisagrees = true;
            releasePiece(element);
            return nullptr;
        }
        return element;
    }

    // The source from start to end, with the deep containers in it from the one numbered
    // first on each replaced by its placeholder; false when one does not end inside. A deep
    // container's text leaves out the white space between its markup: at that depth the
    // indentation is most of the bytes, which tinyxml would step over a byte at a time to
    // drop it, where in a shallow run finding it costs more than it saves.
    bool appendPieceText(size_t start, size_t end, size_t first, bool deepText) {
        const std::vector<XMLTextScan::Range>& deep = mSkeleton->deepContainers();
        const char* source = mSkeleton->source();
        size_t copied = start;
        for (size_t i = first; i < deep.size() && deep[i].start < end; i++) {
            if (deep[i].start < copied) {
                // Inside a deep container replaced already: its own piece places it.
                continue;
            }
            if (deep[i].end > end) {
                return false;
            }
            appendText(source + copied, source + deep[i].start, deepText);
            char placeholder[32] = "<_";
            char* digits = std::to_chars(placeholder + 2, placeholder + sizeof placeholder - 3, mRunCount + i).ptr;
            memcpy(digits, "/>", 2);
            mPiece.append(placeholder, size_t(digits + 2 - placeholder));
            mParsed[mRunCount + i] = false;
            copied = deep[i].end;
        }
        appendText(source + copied, source + end, deepText);
        return true;
    }

    // The text from `from` to `to` with each plain text's element in it replaced by its
    // placeholder, which tinyxml parses as an element without text.
    void appendText(const char* from, const char* to, bool withoutBlankText) {
        const std::vector<XMLTextScan::PlainText>& plain = mSkeleton->plainTexts();
        const char* source = mSkeleton->source();
        size_t start = size_t(from - source);
        size_t end = size_t(to - source);
        auto next = std::lower_bound(plain.begin(), plain.end(), start,
                                     [](const XMLTextScan::PlainText& t, size_t s) { return t.start < s; });
        for (; next != plain.end() && next->end <= end; ++next) {
            appendMarkupAndText(from, source + next->start, withoutBlankText);
            char placeholder[32] = "<_t";
            char* digits = std::to_chars(placeholder + 3, placeholder + sizeof placeholder - 3,
                                         size_t(next - plain.begin())).ptr;
            memcpy(digits, "/>", 2);
            mPiece.append(placeholder, size_t(digits + 2 - placeholder));
            from = source + next->end;
        }
        appendMarkupAndText(from, to, withoutBlankText);
    }

    // The text from `from` to `to`, without the white space between markup when asked:
    // tinyxml keeps no text that is only white space, and text that is not keeps all of it.
    void appendMarkupAndText(const char* from, const char* to, bool withoutBlankText) {
        if (!withoutBlankText) {
            mPiece.append(from, size_t(to - from));
            return;
        }
        const char* p = from;
        while (p < to) {
            const char* open = static_cast<const char*>(memchr(p, '<', size_t(to - p)));
            const char* textEnd = open ? open : to;
            if (!isBlankText(p, textEnd)) {
                mPiece.append(p, size_t(textEnd - p));
            }
            if (!open) {
                return;
            }
            Markup markup = markupAt(open, to);
            if (!markup.end) {
                mPiece.append(open, size_t(to - open));
                return;
            }
            mPiece.append(open, size_t(markup.end - open));
            p = markup.end;
        }
    }

    // A document's strings are many and short: each is made in one allocation with its
    // buffer and bytes rather than three.
    static KFString* newStringWithText(const char* text) {
        KFString* string = KFInlineString::newString(text, u32(strnlen(text, 0xFFFFFFFEu)), KFStringEncodingDetect);
        return string ? string : new KFString(text);
    }

    // The string a plain text's placeholder stands for: the bytes tinyxml would have kept.
    KFObject* plainTextString(s32 number) {
        const XMLTextScan::PlainText& plain = mSkeleton->plainTexts()[size_t(number)];
        const char* text = mSkeleton->source() + plain.textStart;
        u32 length = u32(plain.textEnd - plain.textStart);
        KFString* string = KFInlineString::newString(text, length, KFStringEncodingDetect);
        return string ? string : new KFString(text, length, KFStringEncodingDetect);
    }

    KFObject* objectWithOwnElement(const TiXmlElement* element, u32 depth, bool hollow) {
        const char* name = element->Value();
        s32 plainText = mSkeleton && name[0] == '_' ? plainTextNumber(name) : -1;
        if (plainText >= 0 && size_t(plainText) < mSkeleton->plainTexts().size()) {
            return plainTextString(plainText);
        }
        const char* text = element->GetText();
        switch (elementKind(name)) {
        case kDictElement:
            return dictionaryWithElement(element, depth, hollow);
        case kArrayElement:
            return arrayWithElement(element, depth, hollow);
        case kStringElement:
            return text ? newStringWithText(text) : new KFString();
        case kDataElement:
            return dataWithText(text);
        case kRealElement:
            // Always a real: a whole-valued real or an exponent form is still a real.
            return new KFNumber(text ? strtod(text, nullptr) : 0.0);
        case kIntegerElement:
            return integerWithText(text);
        case kTrueElement:
            return new KFNumber(true);
        case kFalseElement:
            return new KFNumber(false);
        case kNullElement:
            // The shared null, with the reference every made object carries for its caller.
            return KFRef<KFObject>(KFNull::null()).take();
        default:
            return nullptr;
        }
    }

    KFData* dataWithText(const char* text) {
        KFData* data = KFData::dataWithStrictBase64String(KFString(text));
        mRefused = mRefused || !data;
        return data;
    }

    bool stopped() const { return mDisagrees || mRefused; }

    // Whether the child is a "key" element, with its text when it is.
    static bool readKey(const TiXmlElement* child, std::string* key) {
        if (strcmp(child->Value(), "key") != 0) {
            return false;
        }
        const char* text = child->GetText();
        key->assign(text ? text : "");
        return true;
    }

    KFObject* dictionaryWithElement(const TiXmlElement* element, u32 depth, bool hollow) {
        // Room for 16 entries, or for every pair without growing on the way.
        u32 children = 0;
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            children += hollow ? childrenStoodFor(child) : 1;
        }
        KFDictionary* dictionary = new KFDictionary(children > 16 ? children : 16);
        std::string key;
        XMLChildWalk walk(this, element, hollow);
        while (walk.current() && !stopped()) {
            if (!readKey(walk.current(), &key)) {
                // A value without a key before it is ignored.
                walk.next();
                continue;
            }
            walk.next();
            if (!walk.current()) {
                break;
            }
            auto value = KFRef<KFObject>::adopt(objectWithElement(walk.current(), depth + 1, walk.currentIsHollow()));
            if (value) {
                dictionary->setObjectForKey(value, keyWithText(key));
            }
            walk.next();
        }
        return dictionary;
    }

    KFObject* arrayWithElement(const TiXmlElement* element, u32 depth, bool hollow) {
        KFArray* array = new KFArray(16);
        for (XMLChildWalk walk(this, element, hollow); walk.current() && !stopped(); walk.next()) {
            auto value = KFRef<KFObject>::adopt(objectWithElement(walk.current(), depth + 1, walk.currentIsHollow()));
            if (value) {
                array->addObject(value);
            }
        }
        return array;
    }

    // A key string held for the caller. Records of one kind repeat the same
    // keys thousands of times, so the first few thousand distinct keys are made once and
    // shared by every dictionary that uses them (strings never change, and dictionaries
    // only retain their keys).
    KFRef<KFString> keyWithText(const std::string& text) {
        auto found = mKeys.find(text);
        if (found != mKeys.end()) {
            return found->second;
        }
        auto key = KFRef<KFString>::adopt(newStringWithText(text.c_str()));
        if (mKeys.size() < kSharedKeyLimit) {
            mKeys.emplace(text, key);
        }
        return key;
    }

    static const size_t kSharedKeyLimit = 4096;

    const XMLSkeleton* mSkeleton;
    std::string mPiece;
    TiXmlEncoding mEncoding;
    std::unordered_map<std::string, KFRef<KFString>> mKeys;
    TiXmlDocument mPieceDocument;
    size_t mRunCount;
    // For each run, then each deep container: whether it is parsed or not to be parsed.
    std::vector<bool> mParsed;
    u32 mPiecesParsed = 0;
    u32 mDeepPiecesParsed = 0;
    bool mDisagrees = false;
    bool mRefused = false;
};

XMLChildWalk::XMLChildWalk(XMLTreeReader* reader, const TiXmlElement* container, bool hollow)
    : mReader(reader), mHollow(hollow) {
    mChild[0] = container->FirstChildElement();
    settle();
}

XMLChildWalk::~XMLChildWalk() {
    while (mLevel > 0) {
        dropPiece();
    }
}

void XMLChildWalk::next() {
    if (mChild[mLevel]) {
        mChild[mLevel] = mChild[mLevel]->NextSiblingElement();
    }
    settle();
}

// Makes the current child the next element that is no placeholder: the first child of the
// piece a placeholder stands for, or the next child after a piece that is done.
void XMLChildWalk::settle() {
    for (;;) {
        const TiXmlElement* child = mChild[mLevel];
        if (!child) {
            if (mLevel == 0) {
                mCurrent = nullptr;
                return;
            }
            dropPiece();
            mChild[mLevel] = mChild[mLevel]->NextSiblingElement();
            continue;
        }
        if (mLevel + 1 < kLevels && mReader->standsForPiece(child, mHollow && mLevel == 0)) {
            TiXmlElement* piece = mReader->parsePiece(child);
            if (!piece) {
                mReader->disagree();
                mCurrent = nullptr;
                return;
            }
            mLevel++;
            mPiece[mLevel] = piece;
            mChild[mLevel] = piece->FirstChildElement();
            continue;
        }
        mCurrent = child;
        return;
    }
}

void XMLChildWalk::dropPiece() {
    mReader->releasePiece(mPiece[mLevel]);
    mPiece[mLevel] = nullptr;
    mChild[mLevel] = nullptr;
    mLevel--;
}

// True when the skeleton tinyxml built has the long containers and placeholders where the
// scan put them.
bool matchesOutline(const TiXmlElement* container, const std::vector<s32>& outline, size_t* next) {
    if (*next >= outline.size() || outline[(*next)++] != XMLSkeleton::kOpen) {
        return false;
    }
    for (const TiXmlElement* child = container->FirstChildElement(); child; child = child->NextSiblingElement()) {
        s32 number = placeholderNumber(child);
        if (number >= 0) {
            if (*next >= outline.size() || outline[(*next)++] != number) {
                return false;
            }
        } else if (!matchesOutline(child, outline, next)) {
            return false;
        }
    }
    return *next < outline.size() && outline[(*next)++] == XMLSkeleton::kClose;
}

// The encoding tinyxml settles on for the elements of a document: UTF-8 after a byte-order
// mark or a declaration naming UTF-8 or none, the legacy single-byte form after any other;
// false when no declaration comes before the first element.
bool documentEncoding(const TiXmlDocument& document, const char* text, size_t length, TiXmlEncoding* encoding) {
    if (length >= 3 && (u8)text[0] == 0xEF && (u8)text[1] == 0xBB && (u8)text[2] == 0xBF) {
        *encoding = TIXML_ENCODING_UTF8;
        return true;
    }
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        if (node->ToElement()) {
            return false;
        }
        if (const TiXmlDeclaration* declaration = node->ToDeclaration()) {
            const char* name = declaration->Encoding();
            // tinyxml compares only the start of the name.
            bool utf8 = !*name || strncasecmp(name, "UTF-8", 5) == 0 || strncasecmp(name, "UTF8", 4) == 0;
            *encoding = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
            return true;
        }
    }
    return false;
}

KFObject* rootOfDocument(const TiXmlDocument& document, XMLTreeReader* reader, bool hollow) {
    const TiXmlElement* plist = document.FirstChildElement("plist");
    if (!plist) {
        return nullptr;
    }
    XMLChildWalk walk(reader, plist, hollow);
    auto tree = KFRef<KFObject>::adopt(
        walk.current() ? reader->objectWithElement(walk.current(), 0, walk.currentIsHollow()) : nullptr);
    if (reader->refused()) {
        tree.reset();
    }
    return tree.take();
}

// The tree of a document parsed in pieces; *whole is set when it must be parsed whole
// instead.
KFObject* readInPieces(const char* text, size_t length, const XMLSkeleton& skeleton, u32* pieceCount,
                       u32* deepPieceCount, bool* whole) {
    *whole = true;
    TiXmlDocument document;
    // Locations are only for error messages, which nothing reads, and cost a pass over
    // every byte.
    document.SetTabSize(0);
    document.Parse(skeleton.text().c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN;
    const TiXmlElement* plist = document.FirstChildElement("plist");
    size_t next = 0;
    if (document.Error() || !documentEncoding(document, text, length, &encoding) || !plist ||
        !matchesOutline(plist, skeleton.outline(), &next) || next != skeleton.outline().size()) {
        return nullptr;
    }
    XMLTreeReader reader(&skeleton, encoding);
    auto tree = KFRef<KFObject>::adopt(rootOfDocument(document, &reader, true));
    if (reader.refused()) {
        // Read whole, the same text is refused the same way.
        *whole = false;
        return nullptr;
    }
    reader.parseRemainingPieces();
    *pieceCount = reader.piecesParsed();
    *deepPieceCount = reader.deepPiecesParsed();
    if (reader.disagrees()) {
        return nullptr;
    }
    *whole = false;
    return tree.take();
}

// The text tinyxml parses, with zeros behind it: tinyxml steps over multi-byte UTF-8
// sequences by the length their lead byte announces, which can carry it past the
// terminating zero of a text cut short inside a sequence; the zeros stop it there instead
// of outside the buffer.
std::string paddedText(const char* text, size_t length) {
    std::string padded;
    padded.reserve(length + kTextPadding);
    padded.append(text, length);
    padded.append(kTextPadding, '\0');
    return padded;
}

KFObject* readWhole(const char* source, size_t length) {
    std::string text = paddedText(source, length);
    TiXmlDocument document;
    document.SetTabSize(0);
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    // A document that does not parse is refused whole rather than read in part.
    if (document.Error()) {
        return nullptr;
    }
    XMLTreeReader reader(nullptr, TIXML_ENCODING_UNKNOWN);
    return rootOfDocument(document, &reader, false);
}

// A large document is read in pieces straight from its bytes, each piece copied with the
// zeros behind it; a small one, or one the pieces do not fit, from one padded copy.
KFObject* readText(const char* source, size_t length, const XMLTextScan& scan, u32* pieceCount,
                   u32* deepPieceCount) {
    XMLSkeleton skeleton;
    if (skeleton.build(source, length, scan)) {
        bool whole = false;
        u32 pieces = 0;
        u32 deepPieces = 0;
        KFObject* tree = readInPieces(source, length, skeleton, &pieces, &deepPieces, &whole);
        if (!whole) {
            if (pieceCount) {
                *pieceCount = pieces;
            }
            if (deepPieceCount) {
                *deepPieceCount = deepPieces;
            }
            return tree;
        }
    }
    return readWhole(source, length);
}

// --- Writing -----------------------------------------------------------------------

void appendUTF8(std::string* out, u32 codePoint) {
    if (codePoint < 0x80) {
        *out += char(codePoint);
    } else if (codePoint < 0x800) {
        *out += char(0xC0 | (codePoint >> 6));
        *out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out += char(0xE0 | (codePoint >> 12));
        *out += char(0x80 | ((codePoint >> 6) & 0x3F));
        *out += char(0x80 | (codePoint & 0x3F));
    } else {
        *out += char(0xF0 | (codePoint >> 18));
        *out += char(0x80 | ((codePoint >> 12) & 0x3F));
        *out += char(0x80 | ((codePoint >> 6) & 0x3F));
        *out += char(0x80 | (codePoint & 0x3F));
    }
}

// The document declares no encoding, which XML readers take as UTF-8; bytes that are not
// UTF-8 (a string read from a legacy-encoded file) become U+FFFD so the document we write
// always reads back.
// The result goes into a string the caller reuses.
void utf8Text(const char* text, size_t length, std::string* result) {
    result->clear();
    if (!text) {
        return;
    }
    const u8* bytes = reinterpret_cast<const u8*>(text);
    const u8* end = bytes + length;
    bool ascii = true;
    for (const u8* p = bytes; p < end && ascii; p++) {
        ascii = *p < 0x80;
    }
    if (ascii) {
        result->assign(text, length);
        return;
    }
    while (bytes < end) {
        u32 used = 0;
        u32 codePoint = decodeUTF8Character(bytes, end, &used);
        if (used == 0) {
            break;
        }
        appendUTF8(result, codePoint);
        bytes += used;
    }
}

std::string realText(const KFNumber* number) {
    if (number->typeEncoding()[0] == 'f') {
        return KFShortestRealText(number->floatValue(), 6, 9);
    }
    return KFShortestRealText(number->doubleValue(), 15, 17);
}

// The element name of a number, with its text (none for "true" and "false").
const char* numberElement(const KFNumber* number, std::string* text) {
    char buffer[32];
    std::to_chars_result printed{buffer, std::errc()};
    switch (number->typeEncoding()[0]) {
    case 'b':
        return number->boolValue() ? "true" : "false";
    case 'f':
    case 'd':
        *text = realText(number);
        return "real";
    case 'C':
    case 'S':
    case 'I':
    case 'L':
    case 'Q':
        printed = std::to_chars(buffer, buffer + sizeof buffer, (unsigned long long)number->unsignedLongLongValue());
        break;
    default:
        printed = std::to_chars(buffer, buffer + sizeof buffer, (long long)number->longLongValue());
        break;
    }
    text->assign(buffer, printed.ptr);
    return "integer";
}

bool isWritable(const KFObject* object) {
    return propertyListKindOf(object) != KFObjectTypeObject;
}

// The escapes of the bytes the document's text may not hold as they are: the five markup
// characters by their entity names and every control character as a hexadecimal reference,
// which is how every document we have written spells them.
struct Escapes {
    u8 length[256];
    u8 extra[256]; // the bytes the escape adds to the one it stands for
    char text[256][8];

    Escapes() {
        for (int c = 0; c < 256; c++) {
            const char* named = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;"
                                : c == '"' ? "&quot;" : c == '\'' ? "&apos;" : nullptr;
            if (named) {
                snprintf(text[c], sizeof text[c], "%s", named);
            } else if (c < 32) {
                snprintf(text[c], sizeof text[c], "&#x%02X;", unsigned(c));
            } else {
                text[c][0] = 0;
            }
            length[c] = u8(strlen(text[c]));
            extra[c] = length[c] ? u8(length[c] - 1) : 0;
        }
    }
};

const Escapes& escapes() {
    static const Escapes shared;
    return shared;
}

// Prints a document straight into its bytes, one element a line: a tab a level before it,
// a leaf's text on the element's own line, an element without text as "<name />". This is
// the layout tinyxml's printer gave, which every stored file has, so a file re-saved
// unchanged keeps its bytes. With a sink, the bytes go to it every few kilobytes instead of
// into one block, so that a large document is never whole in memory.
class XMLWriter {
public:
    XMLWriter(KFPropertyListSink sink, void* context) : mSink(sink), mContext(context) {}

    ~XMLWriter() { free(mBytes); }

    // False when memory ran out or the sink refused bytes.
    bool print(const KFObject* root) {
        appendLiteral("<?xml version=\"1.0\" ?>\n");
        if (!root || !isWritable(root)) {
            appendLiteral("<plist version=\"1.0\" />\n");
        } else {
            appendLiteral("<plist version=\"1.0\">\n");
            mDepth = 1;
            writeObject(root);
            mDepth = 0;
            appendLiteral("</plist>\n");
        }
        if (mSink) {
            pour();
        }
        return !mFailed;
    }

    // The printed bytes, adopted by the data object; empty when printing failed.
    KFData* takeData() {
        if (mFailed || mLength > 0xFFFFFFF0u) {
            return new KFData();
        }
        char* bytes = mBytes;
        mBytes = nullptr;
        return new KFData(bytes, u32(mLength), true);
    }

private:
    void writeObject(const KFObject* object) { writeObjectOfKind(object, propertyListKindOf(object)); }

    void writeObjectOfKind(const KFObject* object, u32 kind) {
        switch (kind) {
        case KFObjectTypeDictionary:
            writeDictionary(static_cast<const KFDictionary*>(object));
            break;
        case KFObjectTypeArray:
            writeArray(static_cast<const KFArray*>(object));
            break;
        case KFObjectTypeData: {
            // Encoded into one buffer the writer keeps, not into a string of its own each.
            const KFData* data = static_cast<const KFData*>(object);
            mBase64.resize(std::max(mBase64.size(), KFData::base64Capacity(data->length())));
            size_t length = data->writeBase64(mBase64.data());
            // Base64 is the alphabet and line feeds only, so nothing in it needs escaping; a line
            // feed written as a character reference is taken for data by some readers (plistutil).
            writeLeaf("data", mBase64.data(), length, false);
            break;
        }
        case KFObjectTypeString: {
            const KFString* string = static_cast<const KFString*>(object);
            writeLeaf("string", string->cString(), string->byteLength());
            break;
        }
        case KFObjectTypeNumber: {
            mNumberText.clear();
            const char* name = numberElement(static_cast<const KFNumber*>(object), &mNumberText);
            if (mNumberText.empty()) {
                writeEmpty(name);
            } else {
                writeLeaf(name, mNumberText.c_str(), mNumberText.size());
            }
            break;
        }
        case KFObjectTypeNull:
            writeEmpty("null");
            break;
        default:
            break;
        }
    }

    // A dictionary entry to write: its key's first sixteen bytes as two big-endian numbers
    // (zeros past its end), its key and its value. Kept to 32 bytes, for a wide
    // dictionary's entries are many and all sorted.
    struct Entry {
        u64 head[2];
        const KFString* key;
        const KFObject* value;
    };

    static u64 bigEndianHead(const char* bytes, u32 length) {
        u64 head = 0;
        for (u32 i = 0; i < 8; i++) {
            head = (head << 8) | (i < length ? u8(bytes[i]) : 0);
        }
        return head;
    }

    static void gatherEntry(KFObject* key, KFObject* value, void* context) {
        if (propertyListKindOf(key) != KFObjectTypeString || propertyListKindOf(value) == KFObjectTypeObject) {
            return;
        }
        Entry entry;
        entry.key = static_cast<const KFString*>(key);
        const char* bytes = entry.key->cString();
        u32 length = entry.key->byteLength();
        entry.head[0] = bigEndianHead(bytes, length);
        entry.head[1] = length > 8 ? bigEndianHead(bytes + 8, length - 8) : 0;
        entry.value = value;
        static_cast<std::vector<Entry>*>(context)->push_back(entry);
    }

    // The order of KFString::compare: bytes, then length. The heads decide all but keys
    // that share their first sixteen bytes (or differ there only by zeros against the end).
    static bool keyBefore(const Entry& a, const Entry& b) {
        if (a.head[0] != b.head[0]) {
            return a.head[0] < b.head[0];
        }
        if (a.head[1] != b.head[1]) {
            return a.head[1] < b.head[1];
        }
        u32 aLength = a.key->byteLength();
        u32 bLength = b.key->byteLength();
        u32 shorter = aLength < bLength ? aLength : bLength;
        int order = shorter > 16 ? memcmp(a.key->cString() + 16, b.key->cString() + 16, shorter - 16) : 0;
        return order != 0 ? order < 0 : aLength < bLength;
    }

    // Asks for an entry's key and value ahead of writing them: the objects, and the line
    // after each, where the bytes of a string read from a document lie.
    static void prefetchEntry(const Entry& entry) {
        const char* key = reinterpret_cast<const char*>(entry.key);
        const char* value = reinterpret_cast<const char*>(entry.value);
        __builtin_prefetch(key);
        __builtin_prefetch(key + 64);
        __builtin_prefetch(value);
        __builtin_prefetch(value + 64);
    }

    void writeDictionary(const KFDictionary* dictionary) {
        // Only string keys are written, and a string's description is itself, so sorting
        // them by their bytes gives the order of their descriptions without making any.
        // The entries are gathered in the order they lie in memory, with every key's head,
        // then sorted, and written in the keys' order with the next ones asked for ahead.
        std::vector<Entry> entries;
        entries.reserve(dictionary->count());
        dictionary->visitEntriesInMemoryOrder(gatherEntry, &entries);
        if (entries.empty()) {
            writeEmpty("dict");
            return;
        }
        // A dictionary read from XML has its entries in order already: checking costs one
        // comparison an entry, sorting far more. Otherwise `order` gives the entries' order,
        // or, left empty, the entries are sorted where they are.
        std::vector<u32> order;
        if (!std::is_sorted(entries.begin(), entries.end(), keyBefore) && !radixOrder(entries, &order)) {
            std::sort(entries.begin(), entries.end(), keyBefore);
        }
        openContainer("dict");
        for (size_t i = 0; i < entries.size(); i++) {
            // Taken out of order, the entry itself is asked for twice as far ahead as its
            // objects, so that reading its pointers does not wait.
            if (!order.empty() && i + 2 * kLookAhead < entries.size()) {
                __builtin_prefetch(&entries[order[i + 2 * kLookAhead]]);
            }
            if (i + kLookAhead < entries.size()) {
                prefetchEntry(entries[order.empty() ? i + kLookAhead : order[i + kLookAhead]]);
            }
            const Entry& entry = entries[order.empty() ? i : order[i]];
            writeLeaf("key", entry.key->cString(), entry.key->byteLength());
            writeObject(entry.value);
        }
        closeContainer("dict");
    }

    // Byte `position` (0 to 15) of an entry's key.
    static u32 headByte(const Entry& entry, u32 position) {
        return u32(entry.head[position / 8] >> (56 - 8 * (position % 8))) & 0xFF;
    }

    // The order of a large dictionary's entries, found by a radix sort: a wide dictionary's
    // keys share most of their first sixteen bytes ("key0000017"), and the few bytes that
    // differ, packed with each entry's index into one number, sort in a pass a byte instead
    // of two million comparisons. Keys whose first sixteen bytes are equal then go in order
    // by the full comparison. False, `order` left empty, when the dictionary is small or the
    // bytes that differ and the index do not fit one number.
    static bool radixOrder(const std::vector<Entry>& entries, std::vector<u32>* order) {
        size_t count = entries.size();
        if (count < kRadixLeast || count > 0xFFFFFFFFu) {
            return false;
        }
        u64 differ[2] = {0, 0};
        for (const Entry& entry : entries) {
            differ[0] |= entry.head[0] ^ entries[0].head[0];
            differ[1] |= entry.head[1] ^ entries[0].head[1];
        }
        u32 positions[16];
        u32 digits = 0;
        for (u32 position = 0; position < 16; position++) {
            if ((differ[position / 8] >> (56 - 8 * (position % 8))) & 0xFF) {
                positions[digits++] = position;
            }
        }
        u32 indexBits = 1;
        while (indexBits < 32 && (u64(1) << indexBits) < count) {
            indexBits++;
        }
        if (digits * 8 + indexBits > 64) {
            return false;
        }
        std::vector<u64> keys(count);
        for (size_t i = 0; i < count; i++) {
            u64 packed = 0;
            for (u32 d = 0; d < digits; d++) {
                packed = (packed << 8) | headByte(entries[i], positions[d]);
            }
            keys[i] = (packed << indexBits) | i;
        }
        radixSort(&keys, indexBits, digits);
        order->resize(count);
        u64 indexMask = (u64(1) << indexBits) - 1;
        for (size_t i = 0; i < count; i++) {
            (*order)[i] = u32(keys[i] & indexMask);
        }
        for (size_t first = 0; first < count;) {
            size_t end = first + 1;
            while (end < count && (keys[end] >> indexBits) == (keys[first] >> indexBits)) {
                end++;
            }
            if (end - first > 1) {
                orderTies(entries, order->data() + first, end - first);
            }
            first = end;
        }
        return true;
    }

    // An entry among keys that share their first sixteen bytes: its next sixteen, read once.
    struct Tie {
        u64 tail[2];
        u32 index;
    };

    // Orders entries whose keys share their first sixteen bytes. Translated keys share long
    // starts ("предмет 0000017"): comparing their tails, read once an entry, spares the
    // comparisons a reach into every key's string; equal tails fall back on the full order.
    static void orderTies(const std::vector<Entry>& entries, u32* order, size_t count) {
        if (count < kTiesByTail) {
            std::sort(order, order + count, [&entries](u32 a, u32 b) { return keyBefore(entries[a], entries[b]); });
            return;
        }
        std::vector<Tie> ties(count);
        for (size_t i = 0; i < count; i++) {
            const KFString* key = entries[order[i]].key;
            u32 length = key->byteLength();
            const char* bytes = key->cString();
            ties[i].tail[0] = length > 16 ? bigEndianHead(bytes + 16, length - 16) : 0;
            ties[i].tail[1] = length > 24 ? bigEndianHead(bytes + 24, length - 24) : 0;
            ties[i].index = order[i];
        }
        std::sort(ties.begin(), ties.end(), [&entries](const Tie& a, const Tie& b) {
            if (a.tail[0] != b.tail[0]) {
                return a.tail[0] < b.tail[0];
            }
            if (a.tail[1] != b.tail[1]) {
                return a.tail[1] < b.tail[1];
            }
            return keyBefore(entries[a.index], entries[b.index]);
        });
        for (size_t i = 0; i < count; i++) {
            order[i] = ties[i].index;
        }
    }

    // Sorts the numbers by their `digits` bytes above the lowest `lowBits` bits, least
    // significant byte first; each pass keeps the order of equal bytes, and the numbers
    // start in the order of their low bits.
    static void radixSort(std::vector<u64>* keys, u32 lowBits, u32 digits) {
        std::vector<u64> spare(keys->size());
        for (u32 d = 0; d < digits; d++) {
            u32 shift = lowBits + 8 * d;
            size_t starts[256] = {};
            for (u64 key : *keys) {
                starts[(key >> shift) & 0xFF]++;
            }
            size_t total = 0;
            for (size_t& start : starts) {
                size_t size = start;
                start = total;
                total += size;
            }
            for (u64 key : *keys) {
                spare[starts[(key >> shift) & 0xFF]++] = key;
            }
            keys->swap(spare);
        }
    }

    // Below this many entries a comparison sort is as quick.
    static const size_t kRadixLeast = 512;
    // Below this many keys alike in their first sixteen bytes, reading their tails first costs
    // more than it spares.
    static const size_t kTiesByTail = 32;

    // How many entries ahead a value's bytes are asked for.
    static const size_t kLookAhead = 8;

    void writeArray(const KFArray* array) {
        u32 count = array->count();
        bool any = false;
        for (u32 i = 0; i < count && !any; i++) {
            any = isWritable(array->objectAtIndex(i));
        }
        if (!any) {
            writeEmpty("array");
            return;
        }
        openContainer("array");
        for (u32 i = 0; i < count; i++) {
            writeObject(array->objectAtIndex(i));
        }
        closeContainer("array");
    }

    // "<name>text</name>", the text in UTF-8 and escaped.
    // Text that needs no escapes (`escaped` false) is copied as it stands.
    void writeLeaf(const char* name, const char* text, size_t length, bool escaped = true) {
        bool ascii = true;
        size_t escapedLength = 0;
        if (!text) {
            text = "";
            length = 0;
        } else {
            escapedLength = escaped ? escapedTextLength(text, length, &ascii) : length;
        }
        // Text that is UTF-8 already is printed as it is; only damaged text is mended first.
        if (!ascii && !isWellFormedUTF8(reinterpret_cast<const u8*>(text), u32(length))) {
            utf8Text(text, length, &mText);
            text = mText.data();
            length = mText.size();
            escapedLength = escapedTextLength(text, length, &ascii);
        }
        size_t nameLength = strlen(name);
        char* out = room(mDepth + 2 * nameLength + 6 + escapedLength);
        if (!out) {
            return;
        }
        out = indent(out);
        *out++ = '<';
        out = copy(out, name, nameLength);
        *out++ = '>';
        out = escapedLength == length ? copy(out, text, length) : escapeText(out, text, length);
        *out++ = '<';
        *out++ = '/';
        out = copy(out, name, nameLength);
        *out++ = '>';
        *out++ = '\n';
        mLength = size_t(out - mBytes);
    }

    void writeEmpty(const char* name) { writeTag("<", name, " />\n"); }

    void openContainer(const char* name) {
        writeTag("<", name, ">\n");
        mDepth++;
    }

    void closeContainer(const char* name) {
        mDepth--;
        writeTag("</", name, ">\n");
    }

    // An indented tag line: the opening, the element's name, the closing.
    void writeTag(const char* opening, const char* name, const char* closing) {
        size_t openingLength = strlen(opening);
        size_t nameLength = strlen(name);
        size_t closingLength = strlen(closing);
        char* out = room(mDepth + openingLength + nameLength + closingLength);
        if (!out) {
            return;
        }
        out = indent(out);
        out = copy(out, opening, openingLength);
        out = copy(out, name, nameLength);
        out = copy(out, closing, closingLength);
        mLength = size_t(out - mBytes);
    }

    void appendLiteral(const char* literal) {
        size_t length = strlen(literal);
        char* out = room(length);
        if (out) {
            mLength = size_t(copy(out, literal, length) - mBytes);
        }
    }

    // The length of the text once escaped, and whether its bytes are all ASCII: one pass
    // over the bytes decides both.
    static size_t escapedTextLength(const char* text, size_t length, bool* ascii) {
        const Escapes& table = escapes();
        size_t escaped = length;
        u8 seen = 0;
        for (size_t i = 0; i < length; i++) {
            u8 c = u8(text[i]);
            seen |= c;
            escaped += table.extra[c];
        }
        *ascii = seen < 0x80;
        return escaped;
    }

    static char* escapeText(char* out, const char* text, size_t length) {
        const Escapes& table = escapes();
        for (size_t i = 0; i < length; i++) {
            u8 c = u8(text[i]);
            if (table.length[c]) {
                out = copy(out, table.text[c], table.length[c]);
            } else {
                *out++ = char(c);
            }
        }
        return out;
    }

    char* indent(char* out) const {
        memset(out, '\t', mDepth);
        return out + mDepth;
    }

    static char* copy(char* out, const char* bytes, size_t length) {
        memcpy(out, bytes, length);
        return out + length;
    }

    // Where the next `length` bytes go, or null once printing has failed. With a sink, what
    // is printed so far is poured into it first whenever a chunk is full.
    char* room(size_t length) {
        if (mFailed) {
            return nullptr;
        }
        if (mSink && mLength >= kChunkSize) {
            pour();
        }
        if (mLength + length > mCapacity && !grow(mLength + length)) {
            mFailed = true;
            return nullptr;
        }
        return mBytes + mLength;
    }

    bool grow(size_t needed) {
        size_t capacity = std::max({mCapacity * 2, needed, size_t(kChunkSize + 4096)});
        char* grown = static_cast<char*>(realloc(mBytes, capacity));
        if (!grown) {
            return false;
        }
        mBytes = grown;
        mCapacity = capacity;
        return true;
    }

    void pour() {
        if (mLength > 0 && !mFailed && !mSink(mBytes, mLength, mContext)) {
            mFailed = true;
        }
        mLength = 0;
    }

    static const size_t kChunkSize = 64 * 1024;

    KFPropertyListSink mSink;
    void* mContext;
    size_t mDepth = 0;
    std::string mText;
    std::string mNumberText;
    std::vector<char> mBase64;
    char* mBytes = nullptr;
    size_t mLength = 0;
    size_t mCapacity = 0;
    bool mFailed = false;
};

} // namespace

KFObject* xmlPropertyListWithData(const KFData* data) {
    return xmlPropertyListWithDataInPieces(data, kPieceLimit, nullptr);
}

KFObject* xmlPropertyListWithDataInPieces(const KFData* data, u32 pieceLimit, u32* pieceCount) {
    return xmlPropertyListWithDataInShallowPieces(data, pieceLimit, kPieceDepth, pieceCount, nullptr);
}

KFObject* xmlPropertyListWithDataInShallowPieces(const KFData* data, u32 pieceLimit, u32 pieceDepth, u32* pieceCount,
                                                 u32* deepPieceCount) {
    for (u32* count : {pieceCount, deepPieceCount}) {
        if (count) {
            *count = 0;
        }
    }
    if (!data || !data->bytes()) {
        return nullptr;
    }
    keepWhiteSpace();
    const char* bytes = static_cast<const char*>(data->bytes());
    // tinyxml stops at the first zero byte, and so does everything here.
    const void* zero = memchr(bytes, 0, data->length());
    size_t length = zero ? size_t(static_cast<const char*>(zero) - bytes) : data->length();
    u32 plainTextLength = plainTextLengthFor(pieceLimit);
    XMLTextScan scan(bytes, length, kDocumentDepthLimit, pieceLimit, pieceDepth, plainTextLength);
    if (scan.deepest() > kDocumentDepthLimit) {
        return nullptr;
    }
    if (scan.blankTexts().empty()) {
        return readText(bytes, length, scan, pieceCount, deepPieceCount);
    }
    // The CDATA sections move everything after them, so the new text is scanned again.
    std::string kept = textKeepingBlankTexts(bytes, length, scan.blankTexts());
    size_t keptLength = kept.size() - kTextPadding;
    XMLTextScan keptScan(kept.c_str(), keptLength, kDocumentDepthLimit, pieceLimit, pieceDepth, plainTextLength);
    return readText(kept.c_str(), keptLength, keptScan, pieceCount, deepPieceCount);
}

KFData* xmlDataWithPropertyList(const KFObject* root) {
    XMLWriter writer(nullptr, nullptr);
    writer.print(root);
    return writer.takeData();
}

bool printXMLPropertyList(const KFObject* root, KFPropertyListSink sink, void* context) {
    if (!sink) {
        return false;
    }
    XMLWriter writer(sink, context);
    return writer.print(root);
}

bool parseXMLDocument(const KFData* data, TiXmlDocument* document) {
    if (!data || !data->bytes() || !document) {
        return false;
    }
    keepWhiteSpace();
    const char* bytes = static_cast<const char*>(data->bytes());
    // tinyxml recurses once per level, so the nesting is counted before it parses.
    XMLTextScan scan(bytes, data->length(), KFPropertyListMaximumDepth, kPieceLimit, 0, 0);
    if (scan.deepest() > KFPropertyListMaximumDepth) {
        return false;
    }
    std::string text = paddedText(bytes, data->length());
    document->Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    return !document->Error();
}

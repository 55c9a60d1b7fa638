// Strings: null versus empty, encodings and UTF-16 indexing, formatting, searching,
// comparing, hashing, replacing, splitting, trimming, case mapping, the path helpers and
// the appending of mutable strings.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFMutableString.h"
#include "foundation/KFNumber.h"
#include "foundation/KFString.h"
#include "support/ContainerTestSupport.h"

namespace {

class KFStringTest : public LeakCheckedTest {};

// Reads the text through characterAtIndex() up to length(), so one comparison checks both, and a
// surrogate pair shows up as two entries.
std::vector<u16> unitsOf(const KFString& string) {
    std::vector<u16> units;
    for (u32 i = 0; i < string.length(); ++i) {
        units.push_back(string.characterAtIndex(i));
    }
    return units;
}

// Computes the expected hash independently of the string class: h = h * 31 + byte, modulo 2^32,
// with bytes taken as unsigned, then one more multiplication for the terminator. For "a" this is
// 97, then 97 * 31 = 3007.
u32 referenceHash(const std::string& bytes) {
    u32 h = 0;
    for (unsigned char byte : bytes) {
        h = h * 31u + byte;
    }
    return h * 31u; // the terminating zero byte
}

// A null string has no buffer, while an empty one has a buffer holding just the terminator.
// length() is 0 for both, so only isNull(), cString() or a comparison tells them apart.
TEST_F(KFStringTest, NullAndEmptyStringsAreDifferent) {
    KFString null;
    KFString nullFromPointer(static_cast<const char*>(nullptr));
    KFString empty("");
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(nullFromPointer.isNull());
    EXPECT_EQ(nullFromPointer.cString(), nullptr);
    EXPECT_FALSE(empty.isNull());
    ASSERT_NE(empty.cString(), nullptr);
    EXPECT_STREQ(empty.cString(), "");
    EXPECT_EQ(null.length(), 0u);
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_FALSE(empty.isEqualToString(null));
    EXPECT_FALSE(null.isEqualToString(empty));
    EXPECT_TRUE(null.isEqualToString(nullFromPointer));
    EXPECT_EQ(null.hash(), 0u);
    EXPECT_EQ(null.characterAtIndex(0), 0);
}

// The é takes two bytes but one UTF-16 unit, so six bytes give five units and index 1 reads 0xE9.
// Code that needs the buffer size must use byteLength(), not length().
TEST_F(KFStringTest, UTF8TextIsIndexedInUTF16Units) {
    KFString text("h\xC3\xA9llo");
    EXPECT_EQ(text.encoding(), KFStringEncodingUTF8);
    EXPECT_EQ(text.length(), 5u);
    EXPECT_EQ(text.characterAtIndex(1), 0xE9);
    EXPECT_EQ(text.byteLength(), 6u);
    // copy() returns an object that belongs to the caller, so it is released below once its text
    // has been checked.
    KFObject* copy = text.copy();
    KFString* copied = static_cast<KFString*>(copy);
    EXPECT_EQ(copied->byteLength(), 6u);
    EXPECT_EQ(std::string(copied->cString()), "h\xC3\xA9llo");
    EXPECT_EQ(copied->encoding(), KFStringEncodingUTF8);
    copy->release();
    EXPECT_EQ(KFString("hello").encoding(), KFStringEncodingASCII);
}

// U+1F600 is stored in four bytes and indexed as the pair 0xD83D, 0xDE00. The text therefore has
// four units, the b sits at index 3, and a range of two units from index 1 takes out the whole
// character.
TEST_F(KFStringTest, CharactersAboveTheBasicPlaneCountAsTwoUnits) {
    // The literal is split because b is also a hex digit and would otherwise be read as part of
    // the preceding escape.
    KFString text("a\xF0\x9F\x98\x80"
                  "b");
    EXPECT_EQ(text.length(), 4u);
    EXPECT_EQ(unitsOf(text), (std::vector<u16>{0x61, 0xD83D, 0xDE00, 0x62}));
    KFString middle = text.substringWithRange(KFMakeRange(1, 2));
    EXPECT_EQ(std::string(middle.cString()), "\xF0\x9F\x98\x80");
    EXPECT_EQ(text.rangeOfString("b").location, 3u);
}

TEST_F(KFStringTest, InvalidBytesBecomeReplacementsWithoutCuttingTheText) {
    KFString text("a\x80"
                  "b\xE2\x82");
    // The stray continuation byte 0x80 becomes one U+FFFD, and the cut-off sequence E2 82 at the
    // end becomes one as well, not one per byte. The b between them survives, so decoding resumes
    // right after a bad byte.
    EXPECT_EQ(unitsOf(text), (std::vector<u16>{0x61, 0xFFFD, 0x62, 0xFFFD}));
}

TEST_F(KFStringTest, WideTextKeepsCharactersAboveTheBasicPlane) {
    // The literal holds a surrogate pair where wchar_t has 16 bits and a single element where it
    // has 32. The expected bytes are the same for both.
    KFString wide(L"a\U0001F600\u00E9");
    EXPECT_EQ(wide.encoding(), KFStringEncodingUTF8);
    EXPECT_EQ(wide.length(), 4u);
    EXPECT_EQ(std::string(wide.cString()), "a\xF0\x9F\x98\x80\xC3\xA9");
    // An empty wide literal gives the null string, unlike the empty narrow literal, which gives an
    // empty string that is not null.
    EXPECT_TRUE(KFString(L"").isNull());
}

TEST_F(KFStringTest, UTF16InputBecomesUTF8AndALoneSurrogateAReplacement) {
    const u16 units[] = {0x48, 0xD83D, 0xDE00, 0xD800, 0x21};
    // The second argument is a size in bytes, here 10, not a number of units. The pair 0xD83D,
    // 0xDE00 joins into one four-byte character, while 0xD800 has no partner and becomes U+FFFD,
    // so the length stays at five units.
    KFString text(units, sizeof(units), KFStringEncodingUTF16);
    EXPECT_EQ(text.encoding(), KFStringEncodingUTF8);
    EXPECT_EQ(text.length(), 5u);
    EXPECT_EQ(std::string(text.cString()), "H\xF0\x9F\x98\x80\xEF\xBF\xBD!");
}

TEST_F(KFStringTest, AdoptedBuffersAreTerminatedAndFreed) {
    // The buffer comes from malloc because the string takes it over when the last argument is
    // true, so the test must not free it. The string keeps this very pointer and writes its
    // terminator over the X at index 3, which means an adopted buffer needs room for one byte more
    // than the given length.
    char* buffer = static_cast<char*>(malloc(4));
    memcpy(buffer, "abcX", 4);
    KFString adopted(buffer, 3, KFStringEncodingDetect, true);
    EXPECT_EQ(adopted.cString(), buffer);
    EXPECT_STREQ(adopted.cString(), "abc");
    EXPECT_EQ(adopted.encoding(), KFStringEncodingASCII);

    // With false as the last argument the buffer stays the caller's, which a stack array requires.
    char local[8] = "h\xC3\xA9!";
    KFString borrowed(local, 4, KFStringEncodingASCII, false);
    EXPECT_EQ(borrowed.encoding(), KFStringEncodingUTF8); // the bytes decide, not the claim
    EXPECT_EQ(borrowed.length(), 3u);
}

TEST_F(KFStringTest, IndexesPastTheEndReadZero) {
    KFString ascii("abc");
    // This text has five bytes but three units, so index 3 is already past the end although bytes
    // remain. The largest u32 is tried below because an index that high would wrap in careless
    // arithmetic.
    KFString utf8("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(ascii.characterAtIndex(3), 0);
    EXPECT_EQ(ascii.characterAtIndex(100), 0);
    EXPECT_EQ(utf8.characterAtIndex(3), 0);
    EXPECT_EQ(utf8.characterAtIndex(0xFFFFFFFFu), 0);
}

TEST_F(KFStringTest, SubstringsAreClippedToTheText) {
    struct Row {
        const char* text;
        KFRange range;
        const char* expected; // null: the null string
        u32 encoding;
    };
    // Ranges count UTF-16 units. One that runs past the end is shortened, so {3, 10} on "hello"
    // gives "lo", while an empty range or one starting at or behind the end gives the null string.
    // The length 0x80000000 is not clipped but gives null too. A piece keeps the encoding of its
    // source: "llo" cut from the UTF-8 text still reports UTF-8.
    const Row rows[] = {
        {"hello", {1, 3}, "ell", KFStringEncodingASCII},
        {"hello", {3, 10}, "lo", KFStringEncodingASCII},
        {"hello", {5, 1}, nullptr, 0},
        {"hello", {9, 2}, nullptr, 0},
        {"hello", {0, 0}, nullptr, 0},
        {"hello", {0, 0x80000000u}, nullptr, 0},
        {"h\xC3\xA9llo", {2, 3}, "llo", KFStringEncodingUTF8},
        {"h\xC3\xA9llo", {0, 2}, "h\xC3\xA9", KFStringEncodingUTF8},
        {"h\xC3\xA9llo", {4, 9}, "o", KFStringEncodingUTF8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " " + std::to_string(row.range.location));
        KFString part = KFString(row.text).substringWithRange(row.range);
        // A null result has no text to compare, and the 0 in the encoding column of these rows is
        // never looked at.
        if (!row.expected) {
            EXPECT_TRUE(part.isNull());
            continue;
        }
        EXPECT_EQ(textOf(part), row.expected);
        EXPECT_EQ(part.encoding(), row.encoding);
    }
    EXPECT_EQ(textOf(KFString("hello").substringFromIndex(2)), "llo");
    EXPECT_TRUE(KFString("hello").substringFromIndex(7).isNull());
    EXPECT_EQ(textOf(KFString("hello").substringToIndex(2)), "he");
    EXPECT_EQ(textOf(KFString("hello").substringToIndex(20)), "hello");
}

TEST_F(KFStringTest, FormattingFollowsPrintfAndDetectsTheEncoding) {
    KFString formatted = KFString::stringWithFormat("%d-%s-%.2f", 42, "x", 1.5);
    EXPECT_EQ(textOf(formatted), "42-x-1.50");
    EXPECT_EQ(formatted.encoding(), KFStringEncodingASCII);
    EXPECT_EQ(KFString::stringWithFormat("%s", "\xC3\xA9").encoding(), KFStringEncodingUTF8);
    // The 5000 characters and the two angle brackets make 5002, enough to show any truncation by a
    // smaller fixed buffer.
    std::string longText(5000, 'q');
    EXPECT_EQ(KFString::stringWithFormat("<%s>", longText.c_str()).length(), 5002u);
    EXPECT_TRUE(KFString::stringWithFormat("%s", "").length() == 0);
}

TEST_F(KFStringTest, CompareOrdersBytesWithPrefixesFirst) {
    struct Row {
        const char* a;
        const char* b;
        s32 expected;
    };
    // Results are exactly -1, 0 or 1. Bytes compare as unsigned, so é, whose first byte is 0xC3,
    // sorts after z at 0x7A; signed chars would reverse that. Null and empty compare as 0 here,
    // although isEqualToString() tells them apart.
    const Row rows[] = {
        {"abc", "abd", -1}, {"ab", "abc", -1},  {"b", "abc", 1},      {"abc", "abc", 0},
        {nullptr, "", 0},   {nullptr, "a", -1}, {"\xC3\xA9", "z", 1}, {"a", nullptr, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a ? row.a : "(null)") + " vs " + (row.b ? row.b : "(null)"));
        EXPECT_EQ(KFString(row.a).compare(KFString(row.b)), row.expected);
    }
}

TEST_F(KFStringTest, HashRunsOverTheBytesAndTheTerminatingZero) {
    const char* texts[] = {"", "a", "ab", "\xC3\xA9", "hello world", "h\xC3\xA9llo"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(KFString(text).hash(), referenceHash(text));
        // The C string function and the string object must agree, or the same text would have two
        // hashes.
        EXPECT_EQ(hashCString(text), KFString(text).hash());
    }
    // Null hashes to 0, and so does the empty text, since 0 * 31 is 0. An equal hash therefore
    // does not mean equal strings.
    EXPECT_EQ(hashCString(nullptr), 0u);
    EXPECT_EQ(KFString("a").hash(), 97u * 31u);
}

// Copy construction, assignment and description() all hand on the same buffer, which the equal
// pointers prove. A change made in place would therefore show in each of these strings.
TEST_F(KFStringTest, ValueCopiesShareTheirBytes) {
    KFString original = KFString::stringWithFormat("shared %d", 1);
    KFString copy(original);
    KFString assigned;
    assigned = original;
    EXPECT_EQ(copy.cString(), original.cString());
    EXPECT_EQ(assigned.cString(), original.cString());
    // The alias makes the next line a self-assignment. An assignment that let go of its old buffer
    // before taking hold of the new one could free the text here.
    KFString& alias = assigned;
    assigned = alias; // self-assignment keeps the text alive
    EXPECT_STREQ(assigned.cString(), "shared 1");
    KFString described = original.description();
    EXPECT_EQ(described.cString(), original.cString());
}

TEST_F(KFStringTest, ReplacementIsLeftToRightAndNeverRescansInsertedText) {
    struct Row {
        const char* text;
        const char* target;
        const char* replacement;
        const char* expected;
    };
    // Each search continues behind the text just inserted, so replacing "a" by "aa" ends after two
    // steps instead of looping forever. Matches do not overlap: "aaa" with "aa" uses up the first
    // two letters and leaves one, giving "ba". An empty target leaves the text as it is, and an
    // empty replacement deletes the matches.
    const Row rows[] = {
        {"aaaa", "a", "b", "bbbb"},
        {"a\\\\b", "\\", "/", "a//b"},
        {"one\ntwo\nthree", "\n", "\n\t", "one\n\ttwo\n\tthree"},
        {"aaa", "aa", "b", "ba"},
        {"aa", "a", "aa", "aaaa"},
        {"abc", "", "x", "abc"},
        {"ab", "abc", "x", "ab"},
        {"xyx", "x", "", "y"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(
            textOf(KFString(row.text).stringByReplacingOccurrencesOfString(row.target, row.replacement)),
            row.expected);
    }
    // Both texts decide the encoding of the result: an ASCII source becomes UTF-8 once a non-ASCII
    // replacement goes in. The one unit counted here takes two bytes.
    KFString raised = KFString("x").stringByReplacingOccurrencesOfString("x", "\xC3\xA9");
    EXPECT_EQ(raised.encoding(), KFStringEncodingUTF8);
    EXPECT_EQ(raised.length(), 1u);
    // A null receiver gives an empty string that is not null, unlike trimming and case mapping,
    // which keep null as null.
    KFString fromNull = KFString().stringByReplacingOccurrencesOfString("a", "b");
    EXPECT_FALSE(fromNull.isNull());
    EXPECT_EQ(fromNull.length(), 0u);
}

TEST_F(KFStringTest, SplittingKeepsInnerEmptyComponentsAndDropsATrailingOne) {
    struct Row {
        const char* text;
        const char* separator;
        const char* expected; // components joined by "|", null ones shown as "<null string>"
        u32 count;
    };
    // "/a//b/" gives four components: the empty ones before a and between the double slash stay in
    // place as null strings, while the one behind the last slash is dropped. An empty separator
    // returns the whole text as a single component, and an empty text gives no components at all.
    const Row rows[] = {
        {"/a//b/", "/", "<null string>|a|<null string>|b", 4},
        {"abc", "/", "abc", 1},
        {"a, b, c", ", ", "a|b|c", 3},
        {"\xC3\xA9/\xC3\xBC", "/", "\xC3\xA9|\xC3\xBC", 2},
        {"a\xE2\x82\xAC"
         "b",
         "\xE2\x82\xAC", "a|b", 2},
        {"", "/", "", 0},
        {"abc", "", "abc", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        KFArray parts = KFString(row.text).componentsSeparatedByString(row.separator);
        ASSERT_EQ(parts.count(), row.count);
        std::string text;
        for (u32 i = 0; i < parts.count(); ++i) {
            text += (i ? "|" : "") + textOf(*static_cast<KFString*>(parts.objectAtIndex(i)));
            EXPECT_EQ(parts.objectAtIndex(i)->retainCount(), 1); // held only by the array
        }
        EXPECT_EQ(text, row.expected);
    }
    EXPECT_EQ(KFString().componentsSeparatedByString("/").count(), 0u);
}

// Space, tab, carriage return and line feed go from both ends, while blanks inside the text stay.
// If nothing is left the result is the null string, not an empty one, and an empty input gives
// null as well, so callers must be ready for null.
TEST_F(KFStringTest, TrimmingRemovesBlanksAtBothEnds) {
    EXPECT_EQ(textOf(KFString(" \tx \r\n").stringByTrimmingWhitespace()), "x");
    EXPECT_EQ(textOf(KFString("a b").stringByTrimmingWhitespace()), "a b");
    EXPECT_EQ(textOf(KFString("\n\xC3\xA9 ").stringByTrimmingWhitespace()), "\xC3\xA9");
    EXPECT_TRUE(KFString("").stringByTrimmingWhitespace().isNull());
    EXPECT_TRUE(KFString("   ").stringByTrimmingWhitespace().isNull());
    EXPECT_TRUE(KFString().stringByTrimmingWhitespace().isNull());
}

TEST_F(KFStringTest, CaseMappingCoversLatinAndLeavesTheSignsAlone) {
    struct Row {
        const char* text;
        const char* lower;
        const char* upper;
    };
    // × (U+00D7) and ÷ (U+00F7) lie 0x20 apart, just like the letter pairs around them, so a plain
    // offset would turn one into the other. ÿ needs its own case, because 0xFF - 0x20 is ß, while
    // its capital is U+0178. From U+0100 on, case pairs are neighbours, but capitals are even at Ā
    // (U+0100) and odd at Ĺ (U+0139) and Ź (U+0179). ß stays one character instead of becoming SS.
    const Row rows[] = {
        {"Hello, World 9", "hello, world 9", "HELLO, WORLD 9"},
        {"\xC3\x97\xC3\xB7", "\xC3\x97\xC3\xB7", "\xC3\x97\xC3\xB7"}, // × ÷
        {"\xC3\xA0\xC3\x89", "\xC3\xA0\xC3\xA9", "\xC3\x80\xC3\x89"}, // àÉ
        {"\xC3\xBF", "\xC3\xBF", "\xC5\xB8"},                         // ÿ Ÿ
        {"\xC5\xB8", "\xC3\xBF", "\xC5\xB8"},                         // Ÿ
        {"\xC4\x80\xC4\x81", "\xC4\x81\xC4\x81", "\xC4\x80\xC4\x80"}, // Āā
        {"\xC4\xB9\xC4\xBA", "\xC4\xBA\xC4\xBA", "\xC4\xB9\xC4\xB9"}, // Ĺĺ
        {"\xC5\xB9\xC5\xBE", "\xC5\xBA\xC5\xBE", "\xC5\xB9\xC5\xBD"}, // Źž
        {"\xC5\x89", "\xC5\x89", "\xC5\x89"},                         // ŉ has no case
        {"\xC3\x9F", "\xC3\x9F", "\xC3\x9F"},                         // ß
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        KFString text(row.text);
        EXPECT_EQ(textOf(text.lowercaseString()), row.lower);
        EXPECT_EQ(textOf(text.uppercaseString()), row.upper);
    }
    EXPECT_EQ(KFString("ABC").lowercaseString().encoding(), KFStringEncodingASCII);
    EXPECT_TRUE(KFString().uppercaseString().isNull());
}

TEST_F(KFStringTest, SearchesHonourTheWindowDirectionAndEscapes) {
    struct Row {
        const char* text;
        const char* other;
        u32 options;
        KFRange range;
        u32 location;
    };
    const u32 back = KFStringSearchBackwards;
    const u32 skip = KFStringSearchSkipEscaped;
    // A match must lie wholly inside the window: "bc" starts at 1 in "abcabc", but {0, 2} ends
    // before its c, so nothing is found. An overlong window is clipped, one starting past the end
    // finds nothing, and an empty needle matches at the window's start. With the skip option a
    // quote behind a backslash is passed over, so the search in a\"b" goes past index 2 and
    // returns 4, from either direction. Locations are unit indexes in the whole text, not offsets
    // into the window.
    const Row rows[] = {
        {"abcabc", "bc", 0, {0, 6}, 1},
        {"abcabc", "bc", back, {0, 6}, 4},
        {"abcabc", "bc", 0, {2, 4}, 4},
        {"abcabc", "bc", 0, {0, 2}, KFNotFound},
        {"abcabc", "bc", 0, {0, 100}, 1},
        {"abcabc", "bc", 0, {7, 1}, KFNotFound},
        {"abc", "", 0, {1, 2}, 1},
        {"a\\\"b\"", "\"", skip, {0, 5}, 4},
        {"a\\\"b\"", "\"", 0, {0, 5}, 2},
        {"a\\\"b\"", "\"", skip | back, {0, 5}, 4},
        {"\\\"x\"", "\"", skip | back, {1, 3}, 3},
        {"\\\"x", "\"", skip, {1, 2}, 1}, // the window's first position is not checked
        {"h\xC3\xA9llo", "llo", 0, {0, 5}, 2},
        {"h\xC3\xA9llo", "\xC3\xA9", back, {0, 5}, 1},
        {"hello", "\xC3\xA9", 0, {0, 5}, KFNotFound},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " / " + row.other);
        KFRange found = KFString(row.text).rangeOfStringWithOptions(row.other, row.options, row.range);
        EXPECT_EQ(found.location, row.location);
        // The length counts UTF-16 units, so é gives 1 although it has two bytes. A miss always
        // comes with length 0.
        EXPECT_EQ(found.length, row.location == KFNotFound ? 0u : KFString(row.other).length());
    }
    // The null string contains nothing, not even the empty string, which any row above with real
    // text would find at the window's start.
    EXPECT_EQ(KFString().rangeOfString("").location, KFNotFound);
    EXPECT_TRUE(KFString("abc").containsString("bc"));
    EXPECT_FALSE(KFString("abc").containsString("cb"));
}

TEST_F(KFStringTest, EmbeddedZeroBytesNeverLeadASearchPastTheUnits) {
    // The length is passed explicitly because a zero byte would end the literal early if it were
    // measured. The eight bytes are a, b, zero, the two of é, then x, y and z. A byte position
    // behind the zero must not be turned into a unit index beyond the text, so this search reports
    // nothing.
    KFString text("ab\0\xC3\xA9xyz", 8, KFStringEncodingASCII); // UTF-8 after a zero byte
    EXPECT_EQ(text.byteLength(), 8u);
    EXPECT_EQ(text.rangeOfString("\xC3\xA9").location, KFNotFound);
    KFString ascii("a\0bcdef", 7, KFStringEncodingDetect);
    EXPECT_EQ(ascii.rangeOfString("\xC3\xA9").location, KFNotFound);
    EXPECT_EQ(ascii.rangeOfString("b").location, 2u); // byte search sees the whole text
}

TEST_F(KFStringTest, PrefixesAndSuffixes) {
    struct Row {
        const char* text;
        const char* other;
        bool prefix;
        bool suffix;
    };
    // "a.png.png" holds the suffix twice, so a check that stopped at the first occurrence would
    // wrongly miss the one at the end. An empty string is both prefix and suffix, even of an empty
    // text, and a string longer than the text is neither.
    const Row rows[] = {
        {"a.png.png", ".png", false, true},
        {"ab", "abc", false, false},
        {"abc", "ab", true, false},
        {"abc", "", true, true},
        {"", "", true, true},
        {"h\xC3\xA9", "\xC3\xA9", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " / " + row.other);
        EXPECT_EQ(KFString(row.text).hasPrefix(row.other), row.prefix);
        EXPECT_EQ(KFString(row.text).hasSuffix(row.other), row.suffix);
    }
}

// The first argument is a set of single characters, not a string to find as a whole. In "a,b;c"
// the comma is at 1 and the semicolon at 3, so the direction decides which one is returned. The
// window {2, 100} is clipped and starts behind the comma, which leaves the semicolon.
TEST_F(KFStringTest, CharacterSetSearchFindsBytesFromEitherEnd) {
    KFString text("a,b;c");
    EXPECT_EQ(text.rangeOfCharacterFromString(",;", 0, KFMakeRange(0, 5)).location, 1u);
    EXPECT_EQ(text.rangeOfCharacterFromString(",;", KFStringSearchBackwards, KFMakeRange(0, 5)).location, 3u);
    EXPECT_EQ(text.rangeOfCharacterFromString(",;", 0, KFMakeRange(2, 100)).location, 3u);
    EXPECT_EQ(text.rangeOfCharacterFromString(",;", 0, KFMakeRange(4, 1)).location, KFNotFound);
    EXPECT_EQ(text.rangeOfCharacterFromString("", 0, KFMakeRange(0, 5)).location, KFNotFound);
    EXPECT_EQ(text.rangeOfCharacterFromString(",", 0, KFMakeRange(9, 1)).location, KFNotFound);
    // The length is 0 even for a hit, unlike in rangeOfStringWithOptions(), so callers must test
    // the location against KFNotFound.
    EXPECT_EQ(text.rangeOfCharacterFromString(",", 0, KFMakeRange(0, 5)).length, 0u);
}

TEST_F(KFStringTest, TextConvertsToBooleansAndNumbers) {
    struct Row {
        const char* text;
        bool boolValue;
        s32 intValue;
        s8 charValue;
        double doubleValue;
    };
    // Numbers are read from the front and the rest is ignored, so "12abc" gives 12 and "2.5" gives
    // the integer 2. The boolean does not follow the number: "YES" is true with the value 0, and
    // "-1" is false although it is not zero. charValue() keeps the low eight bits, so 300 becomes
    // 300 - 256 = 44.
    const Row rows[] = {
        {"YES", true, 0, 0, 0.0},    {"true", true, 0, 0, 0.0},     {"7", true, 7, 7, 7.0},
        {"0", false, 0, 0, 0.0},     {"no", false, 0, 0, 0.0},      {"", false, 0, 0, 0.0},
        {"-1", false, -1, -1, -1.0}, {"12abc", true, 12, 12, 12.0}, {"300", true, 300, 44, 300.0},
        {"2.5", true, 2, 2, 2.5},    {nullptr, false, 0, 0, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "(null)");
        KFString text(row.text);
        EXPECT_EQ(text.boolValue(), row.boolValue);
        EXPECT_EQ(text.intValue(), row.intValue);
        EXPECT_EQ(text.charValue(), row.charValue);
        EXPECT_EQ(text.doubleValue(), row.doubleValue);
    }
    // This is the largest 64-bit unsigned value, beyond what a signed parse can hold. The next one
    // does not fit into 32 bits.
    EXPECT_EQ(KFString("18446744073709551615").unsignedLongLongValue(), 18446744073709551615ull);
    EXPECT_EQ(KFString("-9000000000").longLongValue(), -9000000000ll);
    // Values too large for the type keep their low bits: 65537 - 65536 and 4294967297 - 4294967296
    // both leave 1.
    EXPECT_EQ(KFString("65537").unsignedShortValue(), 1);
    EXPECT_EQ(KFString("4294967297").unsignedIntValue(), 1u);
    EXPECT_FLOAT_EQ(KFString("0.25").floatValue(), 0.25f);
}

TEST_F(KFStringTest, EqualityComparesTextWithAnyObjectsDescription) {
    KFNumber five(5);
    KFString text("5");
    // The number is compared through its description, "5", so "5.0" differs from it although the
    // values are equal.
    EXPECT_TRUE(text.isEqual(&five));
    EXPECT_FALSE(KFString("5.0").isEqual(&five));
    EXPECT_FALSE(text.isEqual(nullptr));
    EXPECT_TRUE(text.isEqual(&text));
    KFMutableString mutableText("5");
    EXPECT_TRUE(text.isEqual(&mutableText));
    EXPECT_EQ(text.objectType(), KFObjectTypeString);
    EXPECT_EQ(textOf(text.className()), "KFString");
    EXPECT_EQ(textOf(mutableText.className()), "KFMutableString");
}

TEST_F(KFStringTest, EqualityToCStrings) {
    struct Row {
        const char* text;
        const char* other;
        bool equal;
    };
    // A null string equals a null pointer and nothing else, not even the empty text. "ab" and
    // "abc" are tried both ways round, which catches a comparison that stops at the end of the
    // shorter one.
    const Row rows[] = {
        {nullptr, nullptr, true}, {nullptr, "", false}, {"", nullptr, false}, {"", "", true},
        {"ab", "ab", true},       {"ab", "abc", false}, {"abc", "ab", false}, {"\xC3\xA9", "\xC3\xA9", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(KFString(row.text).isEqualToCString(row.other), row.equal);
    }
}

// copy() does not preserve null: the new object is an empty string, so isNull() differs between
// the original and its copy.
TEST_F(KFStringTest, CopyOfTheNullStringIsEmpty) {
    KFObject* copy = KFString().copy();
    KFString* text = static_cast<KFString*>(copy);
    EXPECT_FALSE(text->isNull());
    EXPECT_EQ(text->length(), 0u);
    copy->release();
}

TEST_F(KFStringTest, AppendingJoinsTextAndRedetectsTheEncoding) {
    // The encoding is worked out from the joined bytes, not taken from the receiver: "ab" alone is
    // ASCII, but with é it becomes UTF-8 of four bytes and three units.
    KFString joined = KFString("ab").stringByAppendingString("\xC3\xA9");
    EXPECT_EQ(textOf(joined), "ab\xC3\xA9");
    EXPECT_EQ(joined.encoding(), KFStringEncodingUTF8);
    EXPECT_EQ(joined.length(), 3u);
    // Null joined with null stays null, but one empty operand is enough to make the result an
    // empty string.
    EXPECT_TRUE(KFString().stringByAppendingString(KFString()).isNull());
    EXPECT_FALSE(KFString().stringByAppendingString("").isNull());
    EXPECT_EQ(textOf(KFString("x").stringByAppendingString(KFString())), "x");
}

TEST_F(KFStringTest, MutableStringsAppendWithoutChangingTheirCopies) {
    KFMutableString text("ab");
    // The snapshot is taken before the append and must keep the old text, so appending may not
    // write into a buffer that a copy still reads.
    KFString snapshot = text;
    text.appendString("c");
    EXPECT_EQ(textOf(text), "abc");
    EXPECT_EQ(textOf(snapshot), "ab");

    // Here the argument is the receiver itself, so its old bytes must stay readable until they
    // have been copied into the grown text.
    text.appendString(text);
    EXPECT_EQ(textOf(text), "abcabc");
    text.appendFormat("-%d", 7);
    EXPECT_EQ(textOf(text), "abcabc-7");
    EXPECT_EQ(text.length(), 8u);
    text.appendString("\xC3\xA9");
    EXPECT_EQ(text.encoding(), KFStringEncodingUTF8);
    EXPECT_EQ(text.length(), 9u);
    EXPECT_EQ(text.characterAtIndex(8), 0xE9);

    // A null mutable string needs no preparation: the first append turns it into ordinary text.
    KFMutableString fromNothing;
    EXPECT_TRUE(fromNothing.isNull());
    fromNothing.appendString("x");
    EXPECT_EQ(textOf(fromNothing), "x");

    // A number makes an empty string that is not null. The 16 does not count towards length().
    KFMutableString reserved(16);
    EXPECT_FALSE(reserved.isNull());
    EXPECT_EQ(reserved.length(), 0u);

    KFString source("own");
    // Building a mutable string from another one gives it a buffer of its own at once, where a
    // plain KFString copy would share. The twin below shows the same independence between two
    // mutable strings.
    KFMutableString separate(source);
    EXPECT_NE(separate.cString(), source.cString());
    KFMutableString twin(separate);
    twin.appendString("!");
    EXPECT_EQ(textOf(separate), "own");
    EXPECT_EQ(textOf(twin), "own!");
}

// One call of a path helper. The argument is the separator for most operations, but the part to be
// added for the two append operations.
struct PathRow {
    const char* operation;
    const char* text;
    const char* argument;
    const char* expected; // null: the null string
};

// Picks the method by the row's operation name. Any name without a branch, "deleteExtension" among
// them, ends at the last return, so a new operation needs its branch before that line.
KFString applyPath(const PathRow& row) {
    KFString text(row.text);
    std::string operation = row.operation;
    if (operation == "first") {
        return text.firstComponentSeparatedByString(row.argument);
    }
    if (operation == "last") {
        return text.lastComponentSeparatedByString(row.argument);
    }
    if (operation == "extension") {
        return text.pathExtension(row.argument);
    }
    if (operation == "appendComponent") {
        return text.stringByAppendingPathComponent(row.argument);
    }
    if (operation == "appendExtension") {
        return text.stringByAppendingPathExtension(row.argument);
    }
    if (operation == "deleteFirst") {
        return text.stringByDeletingFirstComponent(row.argument);
    }
    if (operation == "deleteLast") {
        return text.stringByDeletingLastPathComponent(row.argument);
    }
    return text.stringByDeletingPathExtension("/", row.argument);
}

TEST_F(KFStringTest, PathHelpers) {
    // Where "/" is the separator a backslash counts as one too, and the receiver comes back with
    // slashes: "a\c" plus "b" gives "a/c/b". An appended part keeps its own backslashes. Joining
    // leaves exactly one separator or dot, whichever side brought one, and none when the receiver
    // is empty. For extensions the last dot counts, and only in the last component, so
    // "dir.d/file" has none.
    const PathRow rows[] = {
        {"first", "a/b/c", "/", "a"},
        {"first", "a\\b", "/", "a"},
        {"first", "", "/", ""},
        {"last", "a/b/c", "/", "c"},
        {"last", "a/b/", "/", "b"},
        {"last", "a\\b\\c.png", "/", "c.png"},
        {"last", "plain", "/", "plain"},
        {"extension", "dir/file.png", ".", "png"},
        {"extension", "file.", ".", ""},
        {"extension", "dir.d/file", ".", ""},
        {"extension", "archive.tar.gz", ".", "gz"},
        {"extension", "dir\\file.txt", ".", "txt"},
        {"appendComponent", "a/", "/b", "a/b"},
        {"appendComponent", "a", "b", "a/b"},
        {"appendComponent", "a", "/b", "a/b"},
        {"appendComponent", "a/", "b", "a/b"},
        {"appendComponent", "", "b", "b"},
        {"appendComponent", "a\\c", "b", "a/c/b"},
        {"appendComponent", "a", "b\\c", "a/b\\c"},
        {"appendExtension", "file", "png", "file.png"},
        {"appendExtension", "file.", "png", "file.png"},
        {"appendExtension", "file", ".png", "file.png"},
        {"appendExtension", "file.", ".png", "file.png"},
        {"appendExtension", "", "png", "png"},
        {"deleteFirst", "a/b/c", "/", "b/c"},
        {"deleteFirst", "abc", "/", ""},
        {"deleteFirst", "a/", "/", ""},
        {"deleteFirst", "a\\b", "/", "b"},
        {"deleteLast", "a/b/c", "/", "a/b"},
        {"deleteLast", "abc", "/", ""},
        {"deleteLast", "/abc", "/", ""},
        {"deleteLast", "a\\b", "/", "a"},
        {"deleteExtension", "dir.x/file", ".", "dir.x/file"},
        {"deleteExtension", "dir/file.tar.gz", ".", "dir/file.tar"},
        {"deleteExtension", "file.png", ".", "file"},
        {"deleteExtension", "file", ".", "file"},
        {"deleteExtension", "dir\\file.png", ".", "dir/file"},
    };
    for (const PathRow& row : rows) {
        SCOPED_TRACE(std::string(row.operation) + " " + row.text + " " + row.argument);
        KFString result = applyPath(row);
        // Every row expects a real string, even where its text is empty, so a null result is a
        // failure and ends the test.
        ASSERT_FALSE(result.isNull());
        EXPECT_EQ(textOf(result), row.expected);
    }
    // With an empty receiver the result consists of the argument alone, and its encoding must
    // still come out as UTF-8.
    KFString component = KFString("").stringByAppendingPathComponent("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(textOf(component), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(component.encoding(), KFStringEncodingUTF8);
    EXPECT_TRUE(KFString("/a").firstComponentSeparatedByString("/").isNull()); // the empty first component
}

// Hands out the two roots through its pointers. Once it is installed, a path starting with "res:"
// counts as absolute.
void testRoots(KFString* resourcePath, KFString* libraryPath) {
    *resourcePath = "res:";
    *libraryPath = "";
}

TEST_F(KFStringTest, AbsolutePathsStartWithTheSeparatorOrAKnownRoot) {
    struct Row {
        const char* text;
        const char* separator;
        bool absolute;
    };
    // A leading backslash stands for "/" but for no other separator, so "\a" is absolute with "/"
    // and relative with ":". "res:/a" is relative here because testRoots is not installed yet.
    const Row rows[] = {
        {"/a", "/", true}, {"\\a", "/", true},  {"a/b", "/", false},    {"", "/", false},
        {":x", ":", true}, {"\\a", ":", false}, {"res:/a", "/", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(KFString(row.text).isAbsolutePath(row.separator), row.absolute);
    }
    // Installing a provider returns the previous one, which is kept so that it can be put back at
    // the end. The roots are process-wide, so leaving testRoots in place would change the results
    // of later tests.
    KFAbsolutePathRootsFunction installed = setAbsolutePathRootsFunction(testRoots);
    EXPECT_TRUE(KFString("res:/a").isAbsolutePath());
    EXPECT_FALSE(KFString("lib/a").isAbsolutePath());
    setAbsolutePathRootsFunction(nullptr);
    EXPECT_FALSE(KFString("res:/a").isAbsolutePath());
    // The environment's provider goes back, for the tests that run after this one.
    EXPECT_EQ(setAbsolutePathRootsFunction(installed), nullptr);
}

TEST_F(KFStringTest, RangesTravelAsDictionaries) {
    // The dictionary belongs to the caller, who releases it after reading the range back.
    KFDictionary* dictionary = dictionaryFromRange(KFMakeRange(3, 9));
    EXPECT_EQ(dictionary->intForKey("location"), 3);
    EXPECT_EQ(dictionary->intForKey("length"), 9);
    KFRange range = rangeFromDictionary(dictionary);
    EXPECT_EQ(range.location, 3u);
    EXPECT_EQ(range.length, 9u);
    dictionary->release();

    // A missing key reads as 0, just as a null dictionary does, so a partial range is usable
    // without any checks by the caller.
    KFDictionary partial;
    partial.setIntForKey(4, "location");
    EXPECT_EQ(rangeFromDictionary(&partial).location, 4u);
    EXPECT_EQ(rangeFromDictionary(&partial).length, 0u);
    // Converted straight to u32, -3 would turn into a length of 4294967293.
    partial.setIntForKey(-3, "length");
    EXPECT_EQ(rangeFromDictionary(&partial).length, 0u); // negative numbers read as 0
    EXPECT_EQ(rangeFromDictionary(nullptr).location, 0u);
}

// Objects of different classes are ordered by the text of their descriptions, which puts digits
// before letters. Apart from the equal case only the sign is checked, so callers should not rely
// on a particular value.
TEST_F(KFStringTest, ObjectsOrderByTheirDescriptions) {
    KFString a("apple");
    KFNumber ten(10);
    KFNumber two(2);
    EXPECT_LT(compareObjectDescriptions(&ten, &two), 0); // text order, "10" before "2"
    EXPECT_GT(compareObjectDescriptions(&a, &ten), 0);
    EXPECT_EQ(compareObjectDescriptions(&a, &a), 0);
}

} // namespace

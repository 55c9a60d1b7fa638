// UTF-8 and UTF-16 conversion: valid text both ways, one U+FFFD per maximal invalid
// subpart, characters above U+FFFF as surrogate pairs, and buffers that are too small.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/KFUnicode.h"

namespace {

std::vector<u16> toUTF16(const std::string& bytes) {
    const u8* data = reinterpret_cast<const u8*>(bytes.data());
    u32 count = countUTF16UnitsInUTF8(data, static_cast<u32>(bytes.size()));
    std::vector<u16> units(count + 1, 0xAAAA);
    u32 written = convertUTF8ToUTF16(data, static_cast<u32>(bytes.size()), units.data(), count + 1);
    EXPECT_EQ(written, count) << "count and conversion disagree";
    EXPECT_EQ(units[written], 0) << "missing terminator";
    units.resize(written);
    return units;
}

std::string toUTF8(const std::vector<u16>& units) {
    u32 count = countUTF8BytesOfUTF16(units.data(), static_cast<u32>(units.size()));
    std::vector<u8> bytes(count + 1, 0xAA);
    u32 written = convertUTF16ToUTF8(units.data(), static_cast<u32>(units.size()), bytes.data(), count + 1);
    EXPECT_EQ(written, count) << "count and conversion disagree";
    EXPECT_EQ(bytes[written], 0) << "missing terminator";
    std::string text(reinterpret_cast<const char*>(bytes.data()), written);
    // The one-pass conversion of the same units stored big-endian gives the same text.
    std::vector<u8> stored;
    for (u16 unit : units) {
        stored.push_back(u8(unit >> 8));
        stored.push_back(u8(unit));
    }
    std::vector<u8> direct(units.size() * 3 + 1, 0xAA);
    u32 directLength = convertBigEndianUTF16ToUTF8(stored.data(), u32(units.size()), direct.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(direct.data()), directLength), text) << "big-endian";
    return text;
}

// Whether decoding the bytes a character at a time and encoding them again gives them back:
// what a writer that mends damaged text would change.
bool survivesDecoding(const std::string& bytes) {
    const u8* at = reinterpret_cast<const u8*>(bytes.data());
    const u8* end = at + bytes.size();
    while (at < end) {
        u32 used = 0;
        u32 codePoint = decodeUTF8Character(at, end, &used);
        if (codePoint == 0xFFFD && !(used == 3 && memcmp(at, "\xEF\xBF\xBD", 3) == 0)) {
            return false;
        }
        at += used;
    }
    return true;
}

TEST(KFUnicode, DecodesUTF8WithOneReplacementPerMaximalInvalidSubpart) {
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<u16> units;
    };
    const Row rows[] = {
        {"ascii", "Az", {0x41, 0x7A}},
        {"two-byte", "\xC3\xA9", {0xE9}},
        {"three-byte", "\xE2\x82\xAC", {0x20AC}},
        {"four-byte becomes a pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"highest character", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"overlong lead C0", "\xC0\x80", {0xFFFD, 0xFFFD}},
        {"truncated three-byte before ascii",
         "\xE2\x82"
         "A",
         {0xFFFD, 0x41}},
        {"encoded surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"overlong three-byte", "\xE0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"stray continuation keeps the rest",
         "a\x80"
         "b",
         {0x61, 0xFFFD, 0x62}},
        {"never a lead byte",
         "\xF8"
         "A\xFF",
         {0xFFFD, 0x41, 0xFFFD}},
        {"four-byte cut at the end", "x\xF0\x9F\x98", {0x78, 0xFFFD}},
        {"bad third byte",
         "\xE2\x82"
         "\xC3\xA9",
         {0xFFFD, 0xE9}},
        {"zero byte ends the text", std::string("ab\0c", 4), {0x61, 0x62}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(toUTF16(row.bytes), row.units);
    }
}

TEST(KFUnicode, EncodesUTF16WithPairsJoinedAndLoneSurrogatesReplaced) {
    struct Row {
        const char* name;
        std::vector<u16> units;
        std::string bytes;
    };
    const Row rows[] = {
        {"ascii", {0x41}, "A"},
        {"two-byte", {0xE9}, "\xC3\xA9"},
        {"three-byte", {0x20AC}, "\xE2\x82\xAC"},
        {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"lone high", {0xD83D}, "\xEF\xBF\xBD"},
        {"lone low", {0xDE00}, "\xEF\xBF\xBD"},
        {"high then ascii",
         {0xD83D, 0x41},
         "\xEF\xBF\xBD"
         "A"},
        {"reversed pair", {0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"zero unit ends", {0x61, 0, 0x62}, "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(toUTF8(row.units), row.bytes);
    }
}

TEST(KFUnicode, RoundTripKeepsEveryPlane) {
    std::string text = "k\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF3\xA0\x80\x81";
    EXPECT_EQ(toUTF8(toUTF16(text)), text);
}

TEST(KFUnicode, DecoderNeverReadsPastTheGivenEnd) {
    // Exactly sized heap copies: a read past the end would be caught by the address checker.
    const char* leads[] = {"\xC3", "\xE2\x82", "\xF0\x9F\x98"};
    for (const char* lead : leads) {
        size_t size = strlen(lead);
        u8* bytes = static_cast<u8*>(malloc(size));
        memcpy(bytes, lead, size);
        u32 consumed = 0;
        EXPECT_EQ(decodeUTF8Character(bytes, bytes + size, &consumed), 0xFFFDu);
        EXPECT_EQ(consumed, size);
        free(bytes);
    }
    u32 consumed = 7;
    const u8 empty[1] = {0x41};
    EXPECT_EQ(decodeUTF8Character(empty, empty, &consumed), 0u);
    EXPECT_EQ(consumed, 0u);
}

TEST(KFUnicode, ShortBuffersStopAtWholeCharactersAndStayTerminated) {
    const u8* pair = reinterpret_cast<const u8*>("\xF0\x9F\x98\x80");
    u16 units[2] = {0xAAAA, 0xAAAA};
    EXPECT_EQ(convertUTF8ToUTF16(pair, 4, units, 2), 0u); // a pair never splits
    EXPECT_EQ(units[0], 0);
    EXPECT_EQ(convertUTF8ToUTF16(pair, 4, units, 1), 0u);
    EXPECT_EQ(units[0], 0);

    const u16 text[] = {0xE9, 0x61};
    u8 bytes[3] = {0xAA, 0xAA, 0xAA};
    EXPECT_EQ(convertUTF16ToUTF8(text, 2, bytes, 3), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes)), "\xC3\xA9");
    u8 tiny[2] = {0xAA, 0xAA};
    EXPECT_EQ(convertUTF16ToUTF8(text, 2, tiny, 2), 0u); // é does not fit, nothing after it may
    EXPECT_EQ(tiny[0], 0);
}

// Well-formed is exactly what decoding and encoding again gives back unchanged: checked on the
// edge cases of each sequence length and on random bytes, at every length and alignment of the
// eight-byte ASCII runs.
TEST(KFUnicode, WellFormedTextIsWhatDecodingLeavesUnchanged) {
    const std::string edges[] = {
        "", "plain ascii text, longer than eight bytes", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD", "\xC0\x80", "\xC1\xBF", "\xC2", "\xE0\x9F\xBF", "\xE0\xA0\x80",
        "\xED\x9F\xBF", "\xED\xA0\x80", "\xF0\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80",
        "\xBF", "\xFE", "\xFF", "\xE2\x82", "\xF0\x9F\x98", "abcdefg\xC3\xA9", "abcdefgh\xC3", "\xC3\xA9" "abcdefgh",
    };
    for (const std::string& edge : edges) {
        for (const std::string& around : {std::string(), std::string("12345678"), std::string("1234567")}) {
            std::string text = around + edge + around;
            EXPECT_EQ(isWellFormedUTF8(reinterpret_cast<const u8*>(text.data()), u32(text.size())),
                      survivesDecoding(text))
                << "\"" << text << "\"";
        }
    }
    u32 state = 12345;
    int disagreements = 0;
    for (int round = 0; round < 20000; round++) {
        std::string text;
        for (u32 length = round % 40; length > 0; length--) {
            state = state * 1103515245u + 12345u;
            u32 pick = (state >> 16) % 8;
            // Mostly ASCII and the bytes around the lead and continuation ranges.
            u8 byte = pick < 4 ? u8(0x20 + (state >> 8) % 0x5F) : u8(0x80 + (state >> 8) % 0x80);
            text += char(byte);
        }
        disagreements += isWellFormedUTF8(reinterpret_cast<const u8*>(text.data()), u32(text.size())) !=
                         survivesDecoding(text);
    }
    EXPECT_EQ(disagreements, 0);
}

// Random units, surrogates of both halves among them, give the same text through the one-pass
// conversion of their stored bytes as through the units (toUTF8 compares the two).
TEST(KFUnicode, StoredBigEndianUnitsConvertAsTheUnitsDo) {
    u32 state = 777;
    for (int round = 0; round < 2000; round++) {
        std::vector<u16> units;
        for (u32 length = round % 30; length > 0; length--) {
            state = state * 1103515245u + 12345u;
            u32 pick = (state >> 16) % 5;
            u16 unit = pick == 0   ? u16(0xD800 + (state >> 4) % 0x400)
                       : pick == 1 ? u16(0xDC00 + (state >> 4) % 0x400)
                       : pick == 2 ? u16(0x20 + (state >> 4) % 0x60)
                                   : u16(1 + (state >> 4) % 0xFFFF);
            units.push_back(unit);
        }
        SCOPED_TRACE(round);
        toUTF8(units);
    }
}

} // namespace

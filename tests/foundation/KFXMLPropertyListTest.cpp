// The XML form: the exact layout written, every element kind read, reals that keep their
// value, documents refused whole, and files written by Python's plistlib.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/KFBinaryPropertyList.h"
#include "foundation/KFPropertyList.h"
#include "foundation/KFPointer.h"
#include "foundation/KFXMLPropertyList.h"
#include "support/FileTestSupport.h"
#include "support/PropertyListTestSupport.h"

using namespace plisttest;

namespace {

// The Ref owns the data the writer returns, and the returned string is built before that Ref lets
// go. Tests can therefore compare or cut the text freely without holding on to the data.
std::string xmlText(const KFObject* root) {
    Ref<KFData> data(xmlDataWithPropertyList(root));
    return content(data.get());
}

// Hands the caller an owned tree, or null when the document is refused, so call sites wrap the
// result in a Ref. The Ref on the source data is gone by the time the caller looks at the tree, so
// a test does not keep the document alive for it.
KFObject* readXML(const std::string& text) {
    Ref<KFData> data(dataWithText(text));
    return xmlPropertyListWithData(data.get());
}

// Gives the exact frame the writer puts around a root, down to the blank before "?>". When the
// result is compared with written text, the body must bring its own tabs and its final line break;
// when it is only read, the layout of the body is free.
std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" ?>\n<plist version=\"1.0\">\n" + body + "</plist>\n";
}

} // namespace

TEST(KFXMLPropertyList, WritesTabIndentedSortedDocumentWithEveryElementKind) {
    // A KFValue has no XML form, so the writer must leave out its key as well. It lives on the
    // stack, which is why it is retained before going into the dictionary: the tree gives up that
    // extra reference and never the last one. It is declared before the tree so that it outlives
    // it.
    KFValue point("\x01\x02", 2, "S");
    // The keys are given out of order, "b" before "a" and "ab", so the expected text also shows
    // the sorting. The number 4000000000 is above the signed 32-bit range and must not turn
    // negative.
    Ref<KFObject> tree(dict({
        {"b", integer(1)},
        {"a", str("x & <y>")},
        {"ab", arr({boolean(true), boolean(false), null(), bytes("abc"), real(0.5)})},
        {"skipped", (point.retain(), &point)},
        {"u", new KFNumber(4000000000u)},
    }));
    EXPECT_EQ(xmlText(tree.get()), document("\t<dict>\n"
                                            "\t\t<key>a</key>\n"
                                            "\t\t<string>x &amp; &lt;y&gt;</string>\n"
                                            "\t\t<key>ab</key>\n"
                                            "\t\t<array>\n"
                                            "\t\t\t<true />\n"
                                            "\t\t\t<false />\n"
                                            "\t\t\t<null />\n"
                                            "\t\t\t<data>YWJj</data>\n"
                                            "\t\t\t<real>0.5</real>\n"
                                            "\t\t</array>\n"
                                            "\t\t<key>b</key>\n"
                                            "\t\t<integer>1</integer>\n"
                                            "\t\t<key>u</key>\n"
                                            "\t\t<integer>4000000000</integer>\n"
                                            "\t</dict>\n"));
}

// Keys are written in the order of their bytes, a key that is the start of another first,
// however long the part they share and whatever bytes they hold.
TEST(KFXMLPropertyList, KeysAreWrittenInTheOrderOfTheirBytes) {
    const std::string shared = "a key that shares its first twenty";
    // The set mixes the empty key, zero bytes inside and at the end of a key, bytes above 0x7F,
    // and starts of the shared text that are 15, 16 and 17 bytes long, so that keys part just
    // before, at and just after their sixteenth byte.
    std::vector<std::string> keys = {
        "b", "a", "", "ab", std::string("ab\0", 3), std::string("ab\0c", 4), "ab\x01", "abc",
        "\xC3\xA9t\xC3\xA9", "\xC3\xA9", "key0000123", "key0000023", "key00001234", shared, shared + "!",
        shared + " and more", shared.substr(0, 16), shared.substr(0, 17), shared.substr(0, 15) + "\xC3\xBF",
    };
    KFDictionary* dictionary = new KFDictionary();
    for (const std::string& key : keys) {
        // The length is passed along because some keys hold zero bytes, at which a C string would
        // end: "ab\0" and "ab\0c" would both become "ab".
        KFString keyString(key.data(), u32(key.size()), KFStringEncodingDetect);
        // The value is the key's own length, so the search below also shows that each value stayed
        // with its key.
        dictionary->setObjectForKey(Ref<KFObject>(integer(long(key.size()))).get(), keyString);
    }
    Ref<KFObject> tree(dictionary);
    std::vector<std::string> sorted = keys;
    // std::string compares characters as unsigned bytes, so a key starting with 0xC3 comes after
    // those starting with a letter, and a key comes before a longer one that starts with it. That
    // is the order asked of the writer.
    std::sort(sorted.begin(), sorted.end());
    std::string written = xmlText(tree.get());
    size_t at = 0;
    // Each search begins behind the previous match, so a key written too early is not found and
    // the assertion fails. The closing tag is part of the searched text, which keeps "ab" from
    // matching inside "abc".
    for (const std::string& key : sorted) {
        SCOPED_TRACE(key);
        std::string escaped;
        for (char c : key) {
            char reference[8];
            // Bytes below 32 are written as references with two hexadecimal digits: a zero byte
            // becomes "&#x00;", six characters, which fit in the buffer with their terminator.
            snprintf(reference, sizeof reference, "&#x%02X;", unsigned(u8(c)));
            escaped += u8(c) < 32 ? std::string(reference) : std::string(1, c);
        }
        size_t found = written.find("<key>" + escaped + "</key>\n\t\t<integer>" + std::to_string(key.size()), at);
        ASSERT_NE(found, std::string::npos);
        at = found + 1;
    }
}

namespace {

// The keys of every "key" element of a written document, unescaped, in their order.
std::vector<std::string> writtenKeys(const std::string& written) {
    // Scans the text instead of using the XML reader, so a mistake shared by the writer and the
    // reader cannot hide. It needs each "<key>" to have its end tag, because the inner loop stops
    // only there.
    std::vector<std::string> keys;
    for (size_t at = written.find("<key>"); at != std::string::npos; at = written.find("<key>", at)) {
        // Steps over the five characters of "<key>".
        at += 5;
        std::string key;
        while (written.compare(at, 6, "</key>") != 0) {
            unsigned code = 0;
            // Turns references such as "&#x01;" back into their byte. Named references such as
            // "&amp;" stay as they are written, so this suits only keys without markup characters,
            // as in the families below.
            if (written.compare(at, 3, "&#x") == 0 && sscanf(written.c_str() + at, "&#x%X;", &code) == 1) {
                key += char(code);
                at = written.find(';', at) + 1;
            } else {
                key += written[at++];
            }
        }
        keys.push_back(key);
    }
    return keys;
}

} // namespace

// A large dictionary is put in order by the few bytes its keys differ in; keys alike in
// their first sixteen bytes, keys that differ in many, and keys that are the start of
// others must come out in the same byte order as a small dictionary's.
TEST(KFXMLPropertyList, LargeDictionariesAreWrittenInTheOrderOfTheirBytes) {
    const std::string shared = "a key that shares its first twenty";
    // One way of making keys. The function must give a different key for each i from 0 to 2999,
    // since the test counts the entries of the dictionary; the name shows up in failure messages.
    struct Family {
        const char* name;
        std::string (*key)(u32 i, const std::string& shared);
    } families[] = {
        {"numbered", [](u32 i, const std::string&) { return std::string(KFString::stringWithFormat("key%07u", i).cString()); }},
        {"alike in the first sixteen bytes",
         [](u32 i, const std::string& prefix) { return prefix + KFString::stringWithFormat("%u", i).cString(); }},
        {"starts of one another",
         [](u32 i, const std::string&) { return std::string(KFString::stringWithFormat("k%u", i).cString()); }},
        {"alike in the first sixteen bytes, a zero byte against the end after them",
         [](u32 i, const std::string& prefix) {
             // Keys come in pairs: i = 4 gives eighteen shared bytes and "2", and i = 5 gives the
             // same followed by a zero byte and "z". An order that took the end of a key for a
             // zero byte would see the pair as equal at that place.
             std::string key = prefix.substr(0, 18) + KFString::stringWithFormat("%u", i / 2).cString();
             return i % 2 ? key + std::string(1, '\0') + "z" : key;
         }},
        {"translated, alike in their first sixteen bytes",
         [](u32 i, const std::string&) {
             // Seven two-byte letters and a blank make fifteen shared bytes before the number.
             // Since 7919 and 3000 have no common factor, the multiplication visits each number
             // below 3000 once but out of order: i = 1 gives 1919.
             return std::string(KFString::stringWithFormat("\xd0\xbf\xd1\x80\xd0\xb5\xd0\xb4\xd0\xbc\xd0\xb5\xd1\x82 %u",
                                                           (i * 7919u) % 3000u).cString());
         }},
        {"a zero byte against the end",
         [](u32 i, const std::string&) {
             // Here the two keys of a pair differ in nothing but a zero byte at the end: i = 6
             // gives "x0003" and i = 7 the same five characters and a zero byte. The shorter one
             // must come first.
             std::string key = KFString::stringWithFormat("x%04u", i / 2).cString();
             return i % 2 ? key + std::string(1, '\0') : key;
         }},
        {"different in every byte",
         [](u32 i, const std::string&) {
             std::string key;
             // The arithmetic wraps around in 32 bits, which is well defined for unsigned numbers,
             // so the keys look random but are the same on each run and a failure can be repeated.
             u32 state = i * 2654435761u + 12345u;
             // Lengths run from 1 to 23 bytes, so this family has keys on both sides of sixteen
             // bytes.
             for (u32 length = 1 + i % 23; length > 0; length--) {
                 state = state * 1103515245u + 12345u;
                 key += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_ ."[(state >> 16) % 66];
             }
             // Two scrambled texts could turn out alike, so the number is added to keep the keys
             // distinct. The "|" is not in the alphabet above and marks where the number starts.
             return key + "|" + KFString::stringWithFormat("%u", i).cString();
         }},
    };
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        std::vector<std::string> keys;
        for (u32 i = 0; i < 3000; i++) {
            keys.push_back(family.key(i, shared));
        }
        // Inserted out of order, so that nothing arrives sorted.
        std::vector<std::string> shuffled = keys;
        // Swaps each place with one at or below it, the index being taken modulo i + 1. The choice
        // is computed rather than random, so the order of insertion is the same on each run.
        for (size_t i = shuffled.size() - 1; i > 0; i--) {
            std::swap(shuffled[i], shuffled[(i * 7919u + 17u) % (i + 1)]);
        }
        KFDictionary* dictionary = new KFDictionary();
        for (const std::string& key : shuffled) {
            KFString keyString(key.data(), u32(key.size()), KFStringEncodingDetect);
            dictionary->setObjectForKey(Ref<KFObject>(integer(1)).get(), keyString);
        }
        // The Ref takes over the reference from new. The plain pointer stays usable below because
        // the tree lives to the end of the loop body.
        Ref<KFObject> tree(dictionary);
        // Fails early if two keys fell together, for example by losing what follows a zero byte,
        // before the long comparison of lists.
        ASSERT_EQ(dictionary->count(), keys.size());
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(writtenKeys(xmlText(tree.get())), keys);
    }
}

// The writer still produces a document when the root has no XML form, but one whose plist element
// is closed at once. The reader refuses an empty plist element, as a later test shows, so such a
// document does not come back as a tree.
TEST(KFXMLPropertyList, UnsupportedRootLeavesThePlistElementEmpty) {
    KFPointer pointer(nullptr);
    EXPECT_EQ(xmlText(&pointer), "<?xml version=\"1.0\" ?>\n<plist version=\"1.0\" />\n");
}

// A string made without text is written with both tags rather than as "<string />". On reading,
// the short form must give an empty KFString and not a null object, hence the cast before the text
// is compared.
TEST(KFXMLPropertyList, NullStringIsWrittenAsEmptyStringAndReadsBackEmpty) {
    KFString nullString;
    EXPECT_EQ(xmlText(&nullString), document("\t<string></string>\n"));
    Ref<KFObject> read(readXML(document("<string/>")));
    ASSERT_TRUE(read);
    EXPECT_TRUE(dynamic_cast<KFString*>(read.get()));
    EXPECT_EQ(text(read.get()), "");
}

TEST(KFXMLPropertyList, RealsAreWrittenWithTheShortestTextThatKeepsTheirValue) {
    // The text is the shortest one that gives back the same value in the number's own type. The
    // float 0.1f needs only "0.1", while the double 0.1 + 0.2 needs seventeen digits to differ
    // from 0.3.
    struct Case {
        KFNumber number;
        const char* text;
    } cases[] = {
        {KFNumber(0.1f), "0.1"},
        {KFNumber(1e20), "1e+20"},
        {KFNumber(1234567.0), "1234567"},
        {KFNumber(0.1 + 0.2), "0.30000000000000004"},
        {KFNumber(1.0), "1"},
        {KFNumber(-2.5e-8), "-2.5e-08"},
        {KFNumber(3.4028234663852886e38f), "3.4028235e+38"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(xmlText(&row.number), document(std::string("\t<real>") + row.text + "</real>\n"))
            << row.text;
        Ref<KFObject> read(readXML(xmlText(&row.number)));
        ASSERT_TRUE(read) << row.text;
        // The element does not say how wide the number was, so each real comes back as a double.
        EXPECT_EQ(typeCode(read.get()), 'd') << row.text;
        // A float row is compared after narrowing: "0.1" read as a double is not equal to 0.1f,
        // but it rounds to the same float.
        if (typeCode(&row.number) == 'f') {
            EXPECT_EQ(float(read->doubleValue()), row.number.floatValue()) << row.text;
        } else {
            EXPECT_EQ(read->doubleValue(), row.number.doubleValue()) << row.text;
        }
    }
}

TEST(KFXMLPropertyList, ReadsEachScalarElementAsItsNumberType) {
    // The element's name decides the type and not the look of its text: "<real>3</real>" is a
    // double although it has no fraction. An integer stops at the first character that is not a
    // digit, so "42abc" gives 42, and an element without text counts as zero.
    struct Case {
        const char* element;
        char type;
        double value;
    } cases[] = {
        {"<real>3</real>", 'd', 3.0},
        {"<real>3.5</real>", 'd', 3.5},
        {"<real>1e+20</real>", 'd', 1e20},
        {"<real>1e5</real>", 'd', 1e5},
        {"<real> -0.25</real>", 'd', -0.25},
        {"<real/>", 'd', 0.0},
        {"<integer>-5</integer>", 'q', -5},
        {"<integer>42abc</integer>", 'q', 42},
        {"<integer/>", 'q', 0},
        {"<true/>", 'b', 1},
        {"<false/>", 'b', 0},
    };
    for (const Case& row : cases) {
        Ref<KFObject> read(readXML(document(row.element)));
        ASSERT_TRUE(read) << row.element;
        EXPECT_EQ(typeCode(read.get()), row.type) << row.element;
        EXPECT_EQ(read->doubleValue(), row.value) << row.element;
    }
}

// The value is 2^64 - 1, twice the largest signed 64-bit number plus one. Reading it as signed
// would clamp it or make it negative.
TEST(KFXMLPropertyList, IntegersBeyondTheSignedRangeKeepTheirUnsignedValue) {
    Ref<KFObject> read(readXML(document("<integer>18446744073709551615</integer>")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->unsignedLongLongValue(), 18446744073709551615ULL);
}

TEST(KFXMLPropertyList, ReadsNullDataAndNestedContainers) {
    // White space inside base64 is skipped, so "YW", a line break, a blank and "Jj" decode as
    // "YWJj", which is "abc". The empty data element must give data without bytes, not a null, and
    // empty containers must stay in their places.
    Ref<KFObject> read(readXML(document("<array><null/><data>YW\n Jj</data><data/><dict/><array/></array>")));
    Ref<KFObject> expected(arr({null(), bytes("abc"), bytes(""), dict({}), arr({})}));
    EXPECT_TRUE(sameTree(expected.get(), read.get()));
}

TEST(KFXMLPropertyList, DictionaryReadingRules) {
    // A key waits for the next element and is used up by it, whether or not that element can be
    // kept. In the last row the date takes "d" with it, so "v" goes to "k" and not to "d".
    struct Case {
        const char* name;
        const char* body;
        const char* expectedKey;
        const char* expectedValue;
        u32 count;
    } cases[] = {
        {"later duplicate wins", "<key>k</key><string>1</string><key>k</key><string>2</string>", "k", "2", 1},
        {"value without key ignored", "<string>lost</string><key>k</key><string>v</string>", "k", "v", 1},
        {"comment between key and value", "<key>k</key><!-- note --><string>v</string>", "k", "v", 1},
        {"key as last child", "<key>k</key><string>v</string><key>dangling</key>", "k", "v", 1},
        {"unknown value element left out",
         "<key>d</key><date>2020-01-01T00:00:00Z</date><key>k</key><string>v</string>", "k", "v", 1},
    };
    for (const Case& row : cases) {
        Ref<KFObject> read(readXML(document(std::string("<dict>") + row.body + "</dict>")));
        KFDictionary* dictionary = dynamic_cast<KFDictionary*>(read.get());
        ASSERT_TRUE(dictionary) << row.name;
        // The count shows that ignored parts left no entry behind, such as a "dangling" key with a
        // null value, which looking up the one expected key would not reveal.
        EXPECT_EQ(dictionary->count(), row.count) << row.name;
        EXPECT_EQ(text(dictionary->objectForKey(KFString(row.expectedKey))), row.expectedValue) << row.name;
    }
}

TEST(KFXMLPropertyList, UnsupportedValuesAreLeftOutWithTheirKeys) {
    KFPointer pointer(nullptr);
    // The pointer object is on the stack and is retained for the tree, which later gives that
    // reference up again.
    Ref<KFObject> tree(dict({{"keep", str("v")}, {"drop", (pointer.retain(), &pointer)}}));
    std::string written = xmlText(tree.get());
    // Searches the whole text, so neither the key nor a stray element made from it may be left in
    // the document.
    EXPECT_EQ(written.find("drop"), std::string::npos);
    Ref<KFObject> read(readXML(written));
    Ref<KFObject> expected(dict({{"keep", str("v")}}));
    EXPECT_TRUE(sameTree(expected.get(), read.get()));
}

TEST(KFXMLPropertyList, TextKeepsSpacesLineBreaksAndReservedCharacters) {
    // The third text looks like a reference but is plain text: its "&" has to be escaped when
    // written, or the reader would turn "&#x41;" into "A". The first would lose its outer blanks
    // if the reader trimmed or condensed white space.
    const char* texts[] = {"  two  spaces ", "line\nbreak\ttab", "&#x41; is not A", "<&>\"'",
                           u8"\u00e9\U0001F3AE"};
    for (const char* value : texts) {
        KFString string(value);
        Ref<KFObject> read(readXML(xmlText(&string)));
        EXPECT_EQ(text(read.get()), value);
    }
}

TEST(KFXMLPropertyList, DocumentsThatDoNotParseOrHaveNoPlistAreRefused) {
    // Two rows are well formed and fail for what they hold: one has no plist element, the other
    // has nothing in it. The rows with a missing end tag must give null too, and not the part of
    // the tree that was read before the error.
    const char* documents[] = {
        "<?xml version=\"1.0\"?><plist><dict><key>a</key><string>b</string></plist>",
        "<?xml version=\"1.0\"?><dict><key>a</key><string>b</string></dict>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>a</string>",
        "<?xml version=\"1.0\"?>",
        "",
    };
    for (const char* text : documents) {
        Ref<KFObject> read(readXML(text));
        EXPECT_FALSE(read) << text;
    }
    // Null data is answered like a document that cannot be read.
    EXPECT_EQ(xmlPropertyListWithData(nullptr), nullptr);
}

TEST(KFXMLPropertyList, AnyPlistVersionIsAccepted) {
    Ref<KFObject> read(readXML("<?xml version=\"1.0\"?><plist version=\"9\"><string>a</string></plist>"));
    EXPECT_EQ(text(read.get()), "a");
}

TEST(KFXMLPropertyList, DeepNestingIsRefusedInsteadOfExhaustingTheStack) {
    std::string deep;
    // The arrays are never closed, so null is the right answer in any case; what matters is that
    // the call returns at all, where a reader that went one call deeper for each level could run
    // out of stack.
    for (int i = 0; i < 100000; i++) {
        deep += "<array>";
    }
    EXPECT_EQ(Ref<KFObject>(readXML(document(deep))).get(), nullptr);

    // A hundred levels, properly closed, are well within bounds, so the limit must not catch
    // ordinary nesting.
    std::string fine;
    for (int i = 0; i < 100; i++) {
        fine += "<array>";
    }
    for (int i = 0; i < 100; i++) {
        fine += "</array>";
    }
    EXPECT_TRUE(Ref<KFObject>(readXML(document(fine))).get());
}

// A tree one property-list form holds must come back from the other: a converter from binary
// to XML would otherwise write a file that it then refuses to read.
TEST(KFXMLPropertyList, HoldsTreesAsDeepAsTheBinaryFormAndNoDeeper) {
    const struct {
        u32 levels; // nested arrays around one string
        bool holds;
    } cases[] = {{1, true}, {KFPropertyListMaximumDepth - 1, true}, {KFPropertyListMaximumDepth, true},
                 {KFPropertyListMaximumDepth + 1, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.levels);
        KFObject* nested = str("x");
        for (u32 i = 0; i < row.levels; i++) {
            // Wraps from the inside out. The array takes over the reference to what it wraps, so
            // the outermost array ends up as the only thing to release.
            nested = arr({nested});
        }
        Ref<KFObject> tree(nested);
        Ref<KFData> binary(binaryDataWithPropertyList(tree.get()));
        // The binary writer may return null for a tree it does not hold, and then there is nothing
        // to read. A refusal by the writer and one by the reader both count as not holding the
        // tree, while the XML text is handed to the reader at any depth.
        Ref<KFObject> fromBinary(binary ? binaryPropertyListWithData(binary.get()) : nullptr);
        Ref<KFObject> fromXML(readXML(xmlText(tree.get())));
        EXPECT_EQ(bool(fromBinary), row.holds);
        EXPECT_EQ(bool(fromXML), row.holds);
        if (row.holds) {
            EXPECT_TRUE(sameTree(tree.get(), fromXML.get()));
        }
    }
}

TEST(KFXMLPropertyList, BrokenFixturesReadAsNull) {
    // The files on disk go through the same rules as the texts above: one has an element left
    // open, the other lacks the plist element.
    for (const char* name : {"broken_unclosed.xml.plist", "broken_no_plist.xml.plist"}) {
        Ref<KFData> data(fixtureData(name));
        EXPECT_EQ(Ref<KFObject>(xmlPropertyListWithData(data.get())).get(), nullptr) << name;
    }
}

TEST(KFXMLPropertyList, ReadsFilesWrittenByPlistlib) {
    Ref<KFData> data(fixtureData("interop.xml.plist"));
    Ref<KFObject> read(xmlPropertyListWithData(data.get()));
    // The expected tree is built in code, apart from the file. The tests below write that same
    // tree, so both directions are measured against one description.
    Ref<KFObject> expected(interopTree());
    EXPECT_TRUE(sameTree(expected.get(), read.get()));

    Ref<KFData> big(fixtureData("max_unsigned.xml.plist"));
    Ref<KFObject> readBig(xmlPropertyListWithData(big.get()));
    ASSERT_TRUE(readBig);
    // The unsigned accessor is needed here, since the value does not fit a signed 64-bit number.
    EXPECT_EQ(static_cast<KFDictionary*>(readBig.get())->objectForKey("max")->unsignedLongLongValue(),
              18446744073709551615ULL);
}

// This shows only that our writer and reader agree with each other. The next test brings in
// plistlib, which would notice a mistake made alike on both sides.
TEST(KFXMLPropertyList, WrittenTreeReadsBackEqual) {
    Ref<KFObject> tree(interopTree());
    Ref<KFData> data(xmlDataWithPropertyList(tree.get()));
    Ref<KFObject> read(xmlPropertyListWithData(data.get()));
    EXPECT_TRUE(sameTree(tree.get(), read.get()));
}

TEST(KFXMLPropertyList, WrittenDocumentLoadsInPlistlibEqualToTheTree) {
    Ref<KFObject> tree(interopTree());
    Ref<KFData> data(xmlDataWithPropertyList(tree.get()));
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the X
    // characters.
    char folder[] = "/tmp/kvx-plist-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::string path = std::string(folder) + "/written.plist";
    {
        // The inner block closes the stream, so the bytes are on disk before the command below
        // opens the file.
        std::ofstream file(path, std::ios::binary);
        file << content(data.get());
    }
    std::string command = pythonCommand() + " '" + fixturePath("check_plist.py") + "' '" + path + "'";
    // The script reports through its exit status, where zero stands for an equal tree. On failure
    // the document itself is printed, because the file is removed right after.
    EXPECT_EQ(std::system(command.c_str()), 0) << content(data.get());
    // rmdir removes only an empty folder, so the file has to go first.
    std::remove(path.c_str());
    rmdir(folder);
}

// Every length from 0 to 200 bytes, so each way the base64 text ends and breaks into lines is
// written: plistutil and plistlib (each converting to the binary form, which our binary reader
// then reads) and our own reader must all give the bytes back.
TEST(KFXMLPropertyList, DataOfEveryLengthReadsBackInPlistutilPlistlibAndOurReader) {
    Ref<KFArray> values(new KFArray());
    for (u32 length = 0; length <= 200; length++) {
        std::string content;
        for (u32 i = 0; i < length; i++) {
            // The bytes change with both the place and the length: the first byte equals the
            // length, and at length 200 the byte at place 10 is 570 & 0xFF = 58. Values whose
            // bytes were mixed up or shifted would therefore not compare equal by chance.
            content.push_back(char((i * 37 + length) & 0xFF));
        }
        Ref<KFObject> value(bytes(content));
        values->addObject(value.get());
    }
    Ref<KFData> written(xmlDataWithPropertyList(values.get()));
    Ref<KFObject> ours(xmlPropertyListWithData(written.get()));
    EXPECT_TRUE(sameTree(values.get(), ours.get())) << "our reader";

    char folder[] = "/tmp/kvx-plist-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::string xml = std::string(folder) + "/data.plist";
    {
        std::ofstream file(xml, std::ios::binary);
        file << content(written.get());
    }
    // Describes another program that reads our XML and writes what it understood in the binary
    // form to a file of its own, so that a leftover of one cannot pass for the result of the
    // other.
    struct Reader {
        const char* name;
        std::string output;
        std::string command;
    };
    std::string toPlistutil = std::string(folder) + "/plistutil.bplist";
    std::string toPlistlib = std::string(folder) + "/plistlib.bplist";
    const Reader readers[] = {
        {"plistutil", toPlistutil, "plistutil -i '" + xml + "' -o '" + toPlistutil + "' -f bin"},
        {"plistlib", toPlistlib,
         pythonCommand() + " -c \"import plistlib,sys; plistlib.dump(plistlib.load(open(sys.argv[1],'rb')), "
                           "open(sys.argv[2],'wb'), fmt=plistlib.FMT_BINARY)\" '" +
             xml + "' '" + toPlistlib + "'"},
    };
    for (const Reader& reader : readers) {
        // Stops the test if the program cannot be run or fails, since there would be no output to
        // read.
        ASSERT_EQ(std::system(reader.command.c_str()), 0) << reader.name;
        Ref<KFData> converted(dataWithText(readFileBytes(reader.output)));
        Ref<KFObject> read(binaryPropertyListWithData(converted.get()));
        EXPECT_TRUE(sameTree(values.get(), read.get())) << reader.name;
        // Removed inside the loop so that only the XML file is left when the folder is cleared.
        std::remove(reader.output.c_str());
    }
    std::remove(xml.c_str());
    rmdir(folder);
}

TEST(KFXMLPropertyList, BytesThatAreNotUTF8AreWrittenAsReplacementCharacters) {
    // The bytes 0xE9 and 0xF4 are letters in single-byte encodings but are not complete UTF-8
    // characters here. Written unchanged they would make the document invalid, so each becomes
    // U+FFFD, in keys as well as in values. The original bytes cannot be recovered from the file.
    KFString legacy("caf\xE9 \xF4", 6, KFStringEncodingASCII);
    Ref<KFObject> tree(dict({{"k\xFF", (legacy.retain(), &legacy)}}));
    Ref<KFObject> read(readXML(xmlText(tree.get())));
    KFDictionary* dictionary = dynamic_cast<KFDictionary*>(read.get());
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(text(dictionary->objectForKey(KFString(u8"k\uFFFD"))), u8"caf\uFFFD \uFFFD");
}

namespace {

// JSON text of a string of control and plain characters.
std::string jsonString(const std::string& value) {
    // Escapes quotes, backslashes and control characters, the ones JSON does not allow bare in a
    // string. Other bytes are copied, so the value must already be UTF-8.
    std::string out = "\"";
    for (char c : value) {
        char escaped[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if ((unsigned char)c < 0x20) {
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The stream is closed when the function returns, so the file is complete before a command started
// afterwards reads it.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

} // namespace

// tinyxml drops element text that is only white space; such strings and keys must still
// come back as themselves, and agree with plistlib both ways.
TEST(KFXMLPropertyList, BlankStringsAndKeysSurviveBothWaysWithPlistlib) {
    struct Row {
        const char* text;
        const char* plistlibReads; // plistlib writes every line ending as "\n"
    } rows[] = {
        {" ", " "}, {"   ", "   "}, {"\n", "\n"}, {"\t", "\t"}, {"\r\n", "\n"},
        {"\r", "\n"}, {" \t\n ", " \t\n "}, {"", ""},
    };
    // Each text is a key mapped to itself and an element of "values".
    KFDictionary* written = new KFDictionary();
    // A second tree is needed because plistlib changes line endings. The rows "\n", "\r\n" and
    // "\r" all become the key "\n", so this dictionary ends with six blank keys where the written
    // one has eight, while both arrays keep eight elements.
    KFDictionary* plistlibTree = new KFDictionary();
    KFArray* values = new KFArray();
    KFArray* plistlibValues = new KFArray();
    std::string json = "{";
    for (const Row& row : rows) {
        Ref<KFString> text(new KFString(row.text));
        Ref<KFString> read(new KFString(row.plistlibReads));
        written->setObjectForKey(text.get(), *text.get());
        plistlibTree->setObjectForKey(read.get(), *read.get());
        values->addObject(text.get());
        plistlibValues->addObject(read.get());
        // The comma can follow each row because "values" comes after the last one.
        json += jsonString(row.text) + ": " + jsonString(row.text) + ", ";
    }
    json += "\"values\": [";
    for (const Row& row : rows) {
        // The row is told apart by its address, as its text alone would not say that it is the
        // last; that one closes both the array and the object.
        json += jsonString(row.text) + (&row == &rows[std::size(rows) - 1] ? "]}" : ", ");
    }
    written->setObjectForKey(values, KFString("values"));
    plistlibTree->setObjectForKey(plistlibValues, KFString("values"));
    // The dictionaries hold the arrays by now, so the references from new are given back.
    values->release();
    plistlibValues->release();
    Ref<KFObject> tree(written);
    Ref<KFObject> expectedFromPlistlib(plistlibTree);

    // This variable hides the helper of the same name for the rest of the test.
    std::string document = xmlText(tree.get());
    EXPECT_TRUE(sameTree(tree.get(), Ref<KFObject>(readXML(document)).get()));

    char folder[] = "/tmp/kvx-plist-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::string base = folder;
    writeFile(base + "/expected.json", json);
    writeFile(base + "/engine.plist", document);
    // The script gets three paths: the expected content as JSON, the document written here, and
    // the place where it leaves a document written by plistlib. The first two are compared on the
    // Python side through the exit status, the third is read back below.
    std::string command = pythonCommand() + " '" + fixturePath("plistlib_both_ways.py") + "' '" + base + "/expected.json' '" +
                          base + "/engine.plist' '" + base + "/plistlib.plist'";
    EXPECT_EQ(std::system(command.c_str()), 0) << document;
    Ref<KFObject> fromPlistlib(readXML(readFileBytes(base + "/plistlib.plist")));
    EXPECT_TRUE(sameTree(expectedFromPlistlib.get(), fromPlistlib.get()));
    for (const char* name : {"/expected.json", "/engine.plist", "/plistlib.plist"}) {
        std::remove((base + name).c_str());
    }
    rmdir(folder);
}

TEST(KFXMLPropertyList, BlankTextIsKeptOnlyInStringAndKeyElements) {
    // Blank text counts however it is spelt: as references, as CDATA, or in a tag with a blank
    // before its ">". The last row has a blank string inside a comment, which must not be taken
    // for the value of the real element after it.
    struct Case {
        const char* body;
        const char* expected;
    } cases[] = {
        {"<string>&#x20;&#x09;&#10;</string>", " \t\n"},
        {"<string >  </string>", "  "},
        {"<string><![CDATA[ ]]></string>", " "},
        {"<string>&#x41; </string>", "A "},
        {"<string/>", ""},
        {"<string></string>", ""},
        {"<!-- <string> </string> --><string>x</string>", "x"},
    };
    for (const Case& row : cases) {
        Ref<KFObject> read(readXML(document(row.body)));
        ASSERT_TRUE(read) << row.body;
        EXPECT_EQ(text(read.get()), row.expected) << row.body;
    }
    // A key of one blank and an empty key are two different keys, so both entries must survive.
    // Blank text in an integer is still no number and reads as zero.
    Ref<KFObject> read(readXML(document("<dict><key> </key><integer>1</integer><key></key><integer>2</integer>"
                                        "<key>n</key><integer> </integer></dict>")));
    Ref<KFObject> expected(dict({{" ", integer(1)}, {"", integer(2)}, {"n", integer(0)}}));
    EXPECT_TRUE(sameTree(expected.get(), read.get()));
}

namespace {

// A piece limit no document here comes near, so the document is parsed in one go. The results made
// with it are what the split readings are compared to.
const u32 kWholeDocument = 0xFFFFFFFFu;

// The count may be null when the caller has no use for it. A limit of a few bytes makes even the
// short documents below take the path meant for large ones.
KFObject* readXMLInPieces(const std::string& text, u32 pieceLimit, u32* pieceCount) {
    Ref<KFData> data(dataWithText(text));
    return xmlPropertyListWithDataInPieces(data.get(), pieceLimit, pieceCount);
}

} // namespace

// Large documents are parsed a child at a time; whatever the pieces, the tree (or the
// refusal) must be the one a parse of the whole document gives.
TEST(KFXMLPropertyList, ReadingInPiecesGivesWhatTheWholeDocumentGives) {
    const std::string prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
                               "\"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    // Each row holds something that could mislead a search for where a child ends: tags inside
    // comments or CDATA, ">" inside attributes, names shaped like the reader's placeholders,
    // errors in different places. The last document is cut at 80 bytes, which leaves "<k" of the
    // key's start tag.
    struct Case {
        const char* name;
        std::string text;
        bool reads;
    } cases[] = {
        {"nested containers", document("<dict><key>a</key><array><integer>1</integer><string>x</string></array>"
                                       "<key>b</key><dict><key>c</key><true/></dict><key>e</key><array/></dict>"),
         true},
        {"comments, text and CDATA between children",
         document("<array> text <!-- <dict> --> <integer>1</integer><![CDATA[<zz>]]>\n<string>y</string> </array>"),
         true},
        {"stray values, unknown elements, a dangling key",
         document("<dict><string>lost</string><key>k</key><foo><dict><key>x</key><string>y</string></dict></foo>"
                  "<key>v</key><array><real>2.5</real></array><key>d</key></dict>"),
         true},
        {"blank texts", document("<array><string> </string><dict><key>\t</key><string>&#x0A;</string></dict></array>"),
         true},
        {"doctype and attributes holding '>'",
         prolog + "<plist version=\"1.0\"><array><string a=\"x>y\" b='/>'>v</string><dict/></array></plist>\n",
         true},
        {"elements after the root", prolog + "<plist version=\"1.0\"><array><integer>1</integer></array>"
                                             "<string>extra</string><dict><key>z</key></dict></plist>",
         true},
        {"an element named like a placeholder", document("<array><_0/><integer>2</integer><_1>x</_1></array>"), true},
        {"a single-byte encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><array><string>caf\xE9</string><key>k\xE9</key>"
         "</array></plist>",
         true},
        {"an encoding name that only starts with UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-8x\"?><plist><array><string>\xE2\x9C&amp;</string></array></plist>",
         true},
        // Strings read from the document's bytes instead of through tinyxml where it keeps them
        // as they are, and through it wherever it would not.
        {"strings tinyxml keeps byte for byte",
         document("<dict><key>a</key><string>plain text\r\n with \xC3\xA9 and \xF0\x9F\x98\x80 > ]]></string>"
                  "<key>b</key><string>  leading blanks</string><key>c</key><string x=\"1\">with an attribute</string>"
                  "<key>d</key><string >a blank in the tag</string></dict>"),
         true},
        {"strings tinyxml changes",
         document("<array><string>an &amp; entity</string><string>\xEF\xBB\xBF\xEF\xBB\xBF</string>"
                  "<string>\xEF\xBB\xBF" "after a mark</string><string>\xC3\xA9 first</string>"
                  "<string>not \xC3 UTF-8</string><string>end tag with a blank</string >"
                  "<string><![CDATA[<string>inside a section</string>]]></string><!-- <string>in a comment</string> -->"
                  "<key><string>inside a key</string></key><string><string>inside a string</string></string></array>"),
         true},
        {"an element named like a string's placeholder", document("<array><string>long enough</string><_t0/></array>"),
         true},
        {"a string cut inside a character", document("<array><string>cut \xE2\x9C</string></array>"), false},
        {"a string whose end tag is misspelt", document("<array><string>long enough</strinG></array>"), false},
        {"an error inside a child", document("<array><integer>1</integer><string>x</strin></array>"), false},
        {"an error after the root", prolog + "<plist><array><true/></array><dict><key>a</key><string>b</str></dict>"
                                             "</plist>",
         false},
        {"a mismatched end tag", document("<array><integer>1</integer></dict>"), false},
        {"markup that is not an element before a name", document("<dict>\n\t<\nkey>a</key></dict>"), false},
        {"a document cut short", document("<array><integer>1</integer><dict><key>a</key>").substr(0, 80), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The whole parse sets the expected result, and the row's flag is checked against it
        // first, so that a row cannot pass merely because both ways fail.
        Ref<KFObject> whole(readXMLInPieces(row.text, kWholeDocument, nullptr));
        EXPECT_EQ(bool(whole), row.reads);
        for (u32 limit : {1u, 24u, 60u}) {
            u32 pieces = 0;
            Ref<KFObject> inPieces(readXMLInPieces(row.text, limit, &pieces));
            // For a refused document both sides are null and must compare as the same.
            EXPECT_TRUE(sameTree(whole.get(), inPieces.get())) << "limit " << limit;
            // Only with a limit of one byte is a split certain; the larger limits may leave a
            // short document whole. Without this check the comparison could pass with no piece
            // ever made.
            if (row.reads && limit == 1) {
                EXPECT_GT(pieces, 0u);
            }
        }
    }
}

// Stored data is our own base64: a character outside its alphabet is damage, and a tree
// that silently lost or changed bytes must not pass for the stored one.
TEST(KFXMLPropertyList, DataThatIsNotBase64RefusesTheWholeDocument) {
    // The check is on the text after references are resolved: "&#x4A;" is "J" and belongs to the
    // alphabet, "&#x21;" is "!" and does not. Padding may stand only at the end and only as much
    // as needed, and "QUJDR" is refused because its fifth character carries six bits, too few for
    // a byte.
    struct Case {
        const char* text;
        const char* bytes; // null: the document is refused
    } cases[] = {
        {"YWJj", "abc"},
        {"\n\tYW Jj\r\n", "abc"},
        {"YWI=\n", "ab"},
        {"YQ==", "a"},
        {"YW!Jj", nullptr},
        {"!!!!@@@@", nullptr},
        {"YW-Jj", nullptr},
        {"YW=Jj", nullptr},
        {"YQ===", nullptr},
        {"YW&#x4A;j", "abc"},
        {"YWJj&#x21;", nullptr},
        {"QUJDR", nullptr},
        {"QUJD\nR\n", nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        // The data lies two dictionaries deep with a good entry after it, so the test can tell a
        // refused document from one that merely lost the bad entry.
        std::string text = document(std::string("<dict><key>save</key><dict><key>data</key><data>") + row.text +
                                    "</data></dict><key>other</key><string>kept</string></dict>");
        Ref<KFObject> expected(row.bytes ? dict({{"save", dict({{"data", bytes(row.bytes)}})}, {"other", str("kept")}})
                                         : nullptr);
        // Damage must be noticed both when the document is parsed whole and when the data element
        // is parsed in a piece of its own.
        for (u32 limit : {kWholeDocument, 1u}) {
            Ref<KFObject> read(readXMLInPieces(text, limit, nullptr));
            EXPECT_TRUE(sameTree(expected.get(), read.get())) << "limit " << limit;
        }
    }
}

TEST(KFXMLPropertyList, LargeDocumentsReadBackEqualAndInPieces) {
    KFArray* records = new KFArray();
    for (int i = 0; i < 1500; i++) {
        Ref<KFObject> record(dict({{"name", str("A record of the large document")},
                                   {"id", integer(i)},
                                   {"tags", arr({str("one"), str(" "), real(i * 0.5)})},
                                   {"flags", dict({{"on", boolean(i % 2 == 0)}, {"none", null()}})}}));
        records->addObject(record.get());
    }
    Ref<KFObject> tree(records);
    Ref<KFData> data(xmlDataWithPropertyList(tree.get()));
    // The document must be longer than the limit used below, or it would not be read in pieces at
    // all.
    ASSERT_GT(data->length(), 64u * 1024);
    u32 pieces = 0;
    Ref<KFObject> read(xmlPropertyListWithDataInPieces(data.get(), 64 * 1024, &pieces));
    EXPECT_TRUE(sameTree(tree.get(), read.get()));
    // The count is of the root's children that were parsed in pieces, one for each record, and not
    // of the runs: many records share a run of 64 KiB.
    EXPECT_EQ(pieces, 1500u);
    // The plain reading function must give the same tree without being told a limit.
    EXPECT_TRUE(sameTree(tree.get(), Ref<KFObject>(xmlPropertyListWithData(data.get())).get()));
}

// A long list is parsed a run of children at a time: besides the tree it returns, the
// reader holds little more than one run, never something for every child at once.
TEST(KFXMLPropertyList, ReadingAFlatListInPiecesHoldsLittleBesidesTheTree) {
    u32 children = 0;
    expectFlatShapesReadHoldingLittle(
        xmlDataWithPropertyList,
        [&children](const KFData* data) {
            // The helper calls this once for each list, so the counts are added up outside the
            // function and checked together at the end.
            u32 pieces = 0;
            KFObject* read = xmlPropertyListWithDataInPieces(data, 4096, &pieces);
            children += pieces;
            return read;
        },
        4);
    // A skip raised inside the helper ends only the helper. The test has to return by itself, as
    // the count below would not have been reached.
    if (IsSkipped()) {
        return;
    }
    // Every child of the three lists was parsed in a run: 20,000 numbers, 20,000 strings,
    // 20,000 keys and their 20,000 values.
    EXPECT_EQ(children, 80000u);
}

namespace {

// Collects what a printer pours into it, and refuses bytes once it has taken `refuseAfter`
// chunks.
struct XMLCollectingSink {
    std::string bytes;
    u32 chunks = 0;
    u32 refuseAfter = 0xFFFFFFFFu;

    static bool take(const void* bytes, size_t length, void* context) {
        XMLCollectingSink* sink = static_cast<XMLCollectingSink*>(context);
        // Asked before anything is taken, so a refused chunk is neither counted nor kept, and the
        // counter stands at exactly `refuseAfter` afterwards. The default is a number of chunks no
        // test comes near, so such a sink takes everything.
        if (sink->chunks == sink->refuseAfter) {
            return false;
        }
        sink->chunks++;
        sink->bytes.append(static_cast<const char*>(bytes), length);
        return true;
    }
};

// An array nested `levels` deep around a string, with the text it is written as.
KFObject* nestedArrayTree(u32 levels, std::string* body) {
    KFObject* tree = str("bottom");
    std::string opening;
    std::string closing;
    for (u32 level = 1; level <= levels; level++) {
        opening += std::string(level, '\t') + "<array>\n";
        // The closing tags are put in front so that the deepest comes first, while the opening
        // tags are added at the end. For two levels this gives arrays at one and two tabs, the
        // string at three, and the end tags at two and one.
        closing = std::string(level, '\t') + "</array>\n" + closing;
        tree = arr({tree});
    }
    *body = opening + std::string(levels + 1, '\t') + "<string>bottom</string>\n" + closing;
    return tree;
}

} // namespace

// Each shape is written in the layout every stored file has (a tab a level, leaf text on
// its element's line, "<name />" for an element without text), the same whether printed
// into one block or poured into a sink, and reads back as the same tree.
TEST(KFXMLPropertyList, EveryShapeIsWrittenInTheStoredLayoutAndReadsBackEqual) {
    std::string deepBody;
    // Has to run before the table is built, because the row copies the text filled in here.
    KFObject* deep = nestedArrayTree(400, &deepBody);
    // The tree is an owned pointer that the loop below takes over. Containers without children are
    // written as one tag, but empty strings and data with two. Control characters below 0x20
    // become references, tabs and line breaks included, whereas 0x7F is written as it is.
    struct Case {
        const char* name;
        KFObject* tree;
        std::string body;
    } cases[] = {
        {"empty containers", arr({arr({}), dict({}), str("")}),
         "\t<array>\n\t\t<array />\n\t\t<dict />\n\t\t<string></string>\n\t</array>\n"},
        {"deep nesting", deep, deepBody},
        {"markup characters", dict({{"<k&\"'>", str("a<b>&c\"d'e")}}),
         "\t<dict>\n\t\t<key>&lt;k&amp;&quot;&apos;&gt;</key>\n"
         "\t\t<string>a&lt;b&gt;&amp;c&quot;d&apos;e</string>\n\t</dict>\n"},
        {"control characters", str("\x01\t\n\r\x1f\x7f end"), "\t<string>&#x01;&#x09;&#x0A;&#x0D;&#x1F;\x7f end</string>\n"},
        {"references are text", str("&#x41;&amp;"), "\t<string>&amp;#x41;&amp;amp;</string>\n"},
        {"data", arr({bytes(std::string("\0\xff<&", 4)), bytes("")}),
         "\t<array>\n\t\t<data>AP88Jg==</data>\n\t\t<data></data>\n\t</array>\n"},
        {"reals", arr({real(0.1), real(-1e300), real(1.5), real(3.0)}),
         "\t<array>\n\t\t<real>0.1</real>\n\t\t<real>-1e+300</real>\n\t\t<real>1.5</real>\n"
         "\t\t<real>3</real>\n\t</array>\n"},
        {"large integers", arr({integer(-9223372036854775807LL - 1), new KFNumber(18446744073709551615ULL)}),
         "\t<array>\n\t\t<integer>-9223372036854775808</integer>\n"
         "\t\t<integer>18446744073709551615</integer>\n\t</array>\n"},
        {"unicode", dict({{u8"\u00e9t\u00e9", str(u8"\u65e5\u672c \U0001F3AE")}}),
         u8"\t<dict>\n\t\t<key>\u00e9t\u00e9</key>\n\t\t<string>\u65e5\u672c \U0001F3AE</string>\n\t</dict>\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Ref<KFObject> tree(row.tree);
        std::string expected = document(row.body);
        EXPECT_EQ(xmlText(tree.get()), expected);
        XMLCollectingSink sink;
        // Runs the same printer without collecting the document in one block first; both ways must
        // give the same bytes.
        EXPECT_TRUE(printXMLPropertyList(tree.get(), XMLCollectingSink::take, &sink));
        EXPECT_EQ(sink.bytes, expected);
        // Reads the expected text rather than the written one, so files already stored in this
        // layout are known to load even if the writer should change.
        Ref<KFObject> read(readXML(expected));
        EXPECT_TRUE(sameTree(tree.get(), read.get()));
    }
}

// A large document reaches the sink in chunks of a few kilobytes, never whole; a sink that
// refuses bytes stops the printing and fails it.
TEST(KFXMLPropertyList, PrintingIntoASinkPoursTheDocumentInChunks) {
    KFArray* records = new KFArray();
    for (int i = 0; i < 20000; i++) {
        Ref<KFObject> record(dict({{"name", str("A record & its <name>")}, {"id", integer(i)}}));
        records->addObject(record.get());
    }
    Ref<KFObject> tree(records);
    std::string whole = xmlText(tree.get());
    // Makes sure that the document is large enough for the chunk count below to mean something.
    ASSERT_GT(whole.size(), 1000000u);

    XMLCollectingSink sink;
    EXPECT_TRUE(printXMLPropertyList(tree.get(), XMLCollectingSink::take, &sink));
    EXPECT_EQ(sink.bytes, whole);
    // Asks for an average chunk of no more than about 128 KiB: a document of 1,000,000 bytes must
    // arrive in at least seven chunks.
    EXPECT_GE(sink.chunks, u32(whole.size() / (128 * 1024)));

    XMLCollectingSink refusing;
    // The sink takes two chunks and refuses the third.
    refusing.refuseAfter = 2;
    EXPECT_FALSE(printXMLPropertyList(tree.get(), XMLCollectingSink::take, &refusing));
    EXPECT_EQ(refusing.chunks, 2u);
    // What was taken before the refusal must be the beginning of the document, without a gap or
    // bytes out of order.
    EXPECT_EQ(refusing.bytes, whole.substr(0, refusing.bytes.size()));
    // Without a function to pour into, the printing fails instead of calling through null.
    EXPECT_FALSE(printXMLPropertyList(tree.get(), nullptr, nullptr));
}

namespace {

// A chain of dictionaries `levels` deep, each holding its level and the next.
KFObject* chainOfDictionaries(int levels) {
    KFObject* link = dict({{"level", integer(levels)}});
    // Builds from the inside out, each new dictionary taking over the link made before it. With
    // three levels, level 1 ends up holding level 2, which holds level 3 without a "next".
    for (int level = levels - 1; level >= 1; level--) {
        link = dict({{"level", integer(level)}, {"next", link}});
    }
    return link;
}

// A list of `count` chains `levels` deep.
KFObject* listOfChains(int count, int levels) {
    KFArray* chains = new KFArray();
    for (int i = 0; i < count; i++) {
        // The array keeps its own reference to the chain, so the Ref can let go at the end of each
        // round.
        Ref<KFObject> chain(chainOfDictionaries(levels));
        chains->addObject(chain.get());
    }
    return chains;
}

} // namespace

// In a deeply nested document the indentation is most of the bytes; it does not make a
// container long, so each chain below is one piece rather than every level a container
// of its own with its leaves as pieces, and the tree is the one a whole parse gives.
TEST(KFXMLPropertyList, IndentationDoesNotCountTowardsAPiece) {
    const u32 limit = 8000;
    Ref<KFObject> tree(listOfChains(4, 60));
    Ref<KFData> data(xmlDataWithPropertyList(tree.get()));
    // With the tabs counted, the average chain is longer than the limit. The lines of the
    // dictionary at level 60 alone start with 61 or 62 tabs each.
    ASSERT_GT(data->length(), 4 * limit);
    u32 pieces = 0;
    Ref<KFObject> read(xmlPropertyListWithDataInPieces(data.get(), limit, &pieces));
    EXPECT_TRUE(sameTree(tree.get(), read.get()));
    // One piece for each chain shows that the tabs were left out of the length; otherwise the
    // chains would have been opened up and counted in smaller parts.
    EXPECT_EQ(pieces, 4u);
}

namespace {

// Text `levels` dictionaries deep, each holding the next under "next", around `inner`.
std::string chainText(u32 levels, const std::string& inner) {
    std::string text;
    // The indentation stays the same at each level, so the length of this text grows evenly with
    // the depth, unlike that of a document from the writer.
    for (u32 i = 0; i < levels; i++) {
        text += "<dict>\n\t<key>next</key>\n\t";
    }
    text += inner;
    for (u32 i = 0; i < levels; i++) {
        text += "</dict>\n";
    }
    return text;
}

} // namespace

// Inside the pieces, the containers at every few levels of nesting are parsed as pieces of
// their own, so that no piece tinyxml parses is deeper than that; whatever that depth, the
// tree (or the refusal) is the one a parse of the whole document gives.
TEST(KFXMLPropertyList, DeepContainersReadAsPiecesOfTheirOwnGiveWhatTheWholeDocumentGives) {
    const std::string chain40 = chainText(40, "<string>end</string>");
    // The number of deep pieces follows from the depth. In the row with an array in the chain,
    // dictionaries lie 3 to 22 elements deep, the array at 23 and the inner chain from 24 to 43,
    // so 16 and 32 are hit. The row with names like placeholders expects none, although its chain
    // is forty deep.
    struct Case {
        const char* name;
        std::string items; // the list's items
        bool reads;
        u32 deepPieces; // read in pieces of 2,000 bytes and 16 levels
    } cases[] = {
        {"shallow", "<dict><key>a</key><integer>1</integer></dict><string>x</string>", true, 0},
        // The chain's dictionaries lie 3 to 42 elements deep: those at 16 and 32 are pieces.
        {"a chain past the piece depth", chain40 + "<integer>2</integer>", true, 2},
        {"chains side by side", chain40 + chain40 + chain40, true, 6},
        {"arrays and empty containers in a chain",
         chainText(20, "<array><array/><dict/>" + chainText(20, "<true/>") + "</array>"), true, 2},
        {"comments, CDATA and blank text in a chain",
         chainText(30, "<!-- <dict> --><string> </string><![CDATA[<dict>]]>"), true, 2},
        {"text around and among white space in a chain",
         chainText(20, "<array><string>\n  padded  \n</string><string a=\"1\">\t\t\t\x0E\t\t\t\t\t</string>"
                       "<string a=\"1\">\x08\t\t\t\t\t\t\t\t</string><string a=\"1\">\t\t\x1F\t\t\t\t\t\t</string>"
                       "<string a=\"1\">\t\t\t\t\t\t\t\t\t</string></array>"),
         true, 1},
        {"a chain deeper than the maximum depth", chainText(KFPropertyListMaximumDepth + 1, "<true/>"), false, 0},
        {"an error deep in a chain", chainText(40, "<string>x</strin>"), false, 0},
        {"a mismatched end tag deep in a chain", chainText(40, "<array></dict>"), false, 0},
        {"a deep value the tree leaves out", "<dict><key>a</key><integer>1</integer>" + chain40 + "</dict>", true, 2},
        {"an error in a deep value the tree leaves out",
         "<dict>" + chainText(40, "<string>x</strin>") + "<key>a</key><true/></dict>", false, 0},
        {"elements named like placeholders in a chain",
         chainText(40, "<array><_0/><_2>x</_2><integer>3</integer></array>"), true, 0},
    };
    // Makes the list long enough to be read in runs at every limit below.
    const std::string padding = "<string>" + std::string(4000, 'x') + "</string>";
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Ref<KFData> data(dataWithText(document("<array>" + row.items + padding + "</array>")));
        // The padding alone is over 4,000 bytes, more than the largest limit tried, so the outer
        // array is always too long to be a single piece. The call below sets the reference: no
        // limit that matters and a piece depth of zero.
        Ref<KFObject> whole(xmlPropertyListWithDataInShallowPieces(data.get(), kWholeDocument, 0, nullptr, nullptr));
        EXPECT_EQ(bool(whole), row.reads);
        for (u32 limit : {1u, 60u, 2000u}) {
            // The small depths cut a chain at nearly each level, so pieces lie within pieces many
            // times over; 16 is the depth the expected counts are given for.
            for (u32 depth : {1u, 2u, 3u, 16u}) {
                u32 pieces = 0;
                u32 deepPieces = 0;
                Ref<KFObject> read(xmlPropertyListWithDataInShallowPieces(data.get(), limit, depth, &pieces, &deepPieces));
                EXPECT_TRUE(sameTree(whole.get(), read.get())) << "limit " << limit << ", depth " << depth;
                // The counts hold for this pair only, as other limits and depths cut elsewhere.
                // Refused documents are left out, because how far the reader got before it gave up
                // is not laid down.
                if (row.reads && limit == 2000 && depth == 16) {
                    EXPECT_GT(pieces, 0u);
                    EXPECT_EQ(deepPieces, row.deepPieces);
                }
            }
        }
    }
}

// The benchmark's shape, a list of chains, read as the reader reads large files: each chain
// is one run, and inside it the dictionaries every 16 levels are pieces of their own.
TEST(KFXMLPropertyList, ChainsReadInRunsOfShallowPieces) {
    Ref<KFObject> tree(listOfChains(4, 100));
    Ref<KFData> data(xmlDataWithPropertyList(tree.get()));
    u32 pieces = 0;
    u32 deepPieces = 0;
    Ref<KFObject> read(xmlPropertyListWithDataInShallowPieces(data.get(), 8000, 16, &pieces, &deepPieces));
    EXPECT_TRUE(sameTree(tree.get(), read.get()));
    // The outer count is not raised by the deep pieces, which have a counter of their own: four
    // chains stay four pieces however often they are cut inside.
    EXPECT_EQ(pieces, 4u);
    // Levels 1 to 100 lie 3 to 102 elements deep: 16, 32 ... 96 are pieces, six a chain.
    EXPECT_EQ(deepPieces, 4u * 6u);
}

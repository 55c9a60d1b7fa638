// The JSON form through cJSON: its conversions both ways and what it refuses.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFPointer.h"
#include "foundation/KFPropertyList.h"
#include "support/PropertyListTestSupport.h"

using namespace plisttest;

namespace {

// Sends property list trees through the JSON writer and reader and compares the results with trees
// built by hand. readJSON starts from text, while roundTrip writes a tree and reads it back; both
// return an owned object or null, which the tests hold in a Ref. Later tests hold the forecasts of
// isKeptByJSONPropertyList and jsonPrintedBytesBound against what the writer and reader really
// produce.
KFObject* readJSON(const std::string& text) {
    Ref<KFData> data(dataWithText(text));
    return jsonPropertyListWithData(data.get());
}

// Null can mean that the writer gave no data or that the reader refused it; callers cannot tell
// the two apart.
KFObject* roundTrip(const KFObject* tree) {
    Ref<KFData> data(jsonDataWithPropertyList(tree));
    return data ? jsonPropertyListWithData(data.get()) : nullptr;
}

} // namespace

TEST(KFJSONPropertyList, ValuesComeBackAsTheirJSONKinds) {
    // Declared before the tree so that it outlives the list holding it. The list takes over one
    // reference for each item, hence the retain where the pointer is put in; without it, releasing
    // the list would use up the reference of this stack object.
    KFPointer pointer(nullptr);
    Ref<KFObject> tree(dict({
        {"int", new KFNumber(3)},
        {"bool", boolean(true)},
        {"real", real(0.25)},
        {"data", bytes("abc")},
        {"null", null()},
        {"list", arr({str("x"), (pointer.retain(), &pointer), boolean(false)})},
    }));
    Ref<KFObject> read(roundTrip(tree.get()));
    // The integer 3 comes back as the real 3.0 and the data "abc" as its Base64 text "YWJj". The
    // pointer has no JSON form and is dropped, so the list of three returns with two items.
    Ref<KFObject> expected(dict({
        {"int", real(3.0)},
        {"bool", boolean(true)},
        {"real", real(0.25)},
        {"data", str("YWJj")},
        {"null", null()},
        {"list", arr({str("x"), boolean(false)})},
    }));
    EXPECT_TRUE(sameTree(expected.get(), read.get()));
}

TEST(KFJSONPropertyList, OnlyStringKeysAreWritten) {
    KFDictionary* tree = new KFDictionary();
    KFNumber numberKey(7);
    KFString value("v");
    tree->setObjectForKey(&value, &numberKey);
    tree->setObjectForKey(&value, KFString("name"));
    // Made after the key and value on the stack, so the dictionary is released before they are
    // destroyed.
    Ref<KFObject> owner(tree);
    Ref<KFObject> read(roundTrip(tree));
    Ref<KFObject> expected(dict({{"name", str("v")}}));
    EXPECT_TRUE(sameTree(expected.get(), read.get()));
}

TEST(KFJSONPropertyList, DataEndsInAZeroByteAndHoldsSortedKeysInCJSONLayout) {
    Ref<KFObject> tree(dict({{"b", integer(2)}, {"a", str("x")}, {"ab", arr({})}}));
    Ref<KFData> data(jsonDataWithPropertyList(tree.get()));
    ASSERT_TRUE(data);
    std::string bytes = content(data.get());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\0');
    // The keys went in as b, a, ab and must print as a, ab, b. The zero byte after the closing
    // brace is part of the data's length.
    EXPECT_EQ(bytes, std::string("{\n\t\"a\":\t\"x\",\n\t\"ab\":\t[],\n\t\"b\":\t2\n}") + '\0');
    Ref<KFObject> read(jsonPropertyListWithData(data.get()));
    Ref<KFObject> expected(dict({{"b", real(2)}, {"a", str("x")}, {"ab", arr({})}}));
    EXPECT_TRUE(sameTree(expected.get(), read.get()));
}

TEST(KFJSONPropertyList, RootWithoutAJSONFormGivesNoData) {
    // Inside a list such a pointer is merely left out, but as the root it leaves nothing to print,
    // so the result is null and not empty data.
    KFPointer pointer(nullptr);
    EXPECT_EQ(jsonDataWithPropertyList(&pointer), nullptr);
    EXPECT_EQ(jsonDataWithPropertyList(nullptr), nullptr);
}

TEST(KFJSONPropertyList, TextCJSONRejectsGivesNull) {
    const char* texts[] = {"{", "[1,]", "{\"a\" 1}", "[\"unterminated]", "{} trailing"};
    for (const char* text : texts) {
        Ref<KFObject> read(readJSON(text));
        if (std::string(text) == "{} trailing") {
            // cJSON stops after the first value; what follows is ignored.
            EXPECT_TRUE(read) << text;
        } else {
            EXPECT_FALSE(read) << text;
        }
    }
    EXPECT_EQ(jsonPropertyListWithData(nullptr), nullptr);
}

TEST(KFJSONPropertyList, LaterDuplicateMembersReplaceEarlierOnes) {
    // The two values differ in kind, so the result shows which member won and that only one is
    // left.
    Ref<KFObject> read(readJSON("{\"k\": 1, \"k\": \"two\"}"));
    Ref<KFObject> expected(dict({{"k", str("two")}}));
    EXPECT_TRUE(sameTree(expected.get(), read.get()));
}

TEST(KFJSONPropertyList, NestingBeyondTheParserLimitIsRefused) {
    // The brackets balance, so depth is the only reason to refuse this text; 5000 levels is far
    // beyond cJSON's default nesting limit of 1000.
    std::string deep(5000, '[');
    deep += std::string(5000, ']');
    EXPECT_EQ(Ref<KFObject>(readJSON(deep)).get(), nullptr);
}

// A space, newline or byte order mark in front makes the answer false even though a brace or
// bracket follows. Empty data has no first byte and also gives false.
TEST(KFJSONPropertyList, RecognisesOnlyABraceOrBracketAsFirstByte) {
    struct Case {
        const char* text;
        bool recognised;
    } cases[] = {{"{}", true}, {"[]", true}, {" {}", false}, {"\n[]", false}, {"\xEF\xBB\xBF{}", false},
                 {"", false}};
    for (const Case& row : cases) {
        Ref<KFData> data(dataWithText(row.text));
        EXPECT_EQ(isJSONPropertyListData(data.get()), row.recognised) << row.text;
    }
}

TEST(KFJSONPropertyList, ItemConversionsAreUsableOnTheirOwn) {
    cJSON* item = cJSON_Parse("[1.5, \"s\", {\"k\": null}]");
    Ref<KFObject> object(objectWithJSONItem(item));
    // Deleted before the object is compared, so the converted tree must own its text and not point
    // into the cJSON item.
    cJSON_Delete(item);
    Ref<KFObject> expected(arr({real(1.5), str("s"), dict({{"k", null()}})}));
    EXPECT_TRUE(sameTree(expected.get(), object.get()));

    // The caller owns the returned item and must free it with cJSON_Delete.
    cJSON* back = jsonItemWithObject(object.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(cJSON_GetArraySize(back), 3);
    // cJSON_IsNull is false for a missing item, so this tells a member kept as null from one that
    // was dropped.
    EXPECT_TRUE(cJSON_IsNull(cJSON_GetObjectItem(cJSON_GetArrayItem(back, 2), "k")));
    cJSON_Delete(back);
}

namespace {

// What the JSON form keeps of a tree: numbers as reals, booleans as booleans, no data.
KFObject* asJSONSees(const KFObject* object) {
    // The result is an owned tree, or null for a value to leave out. A null from a nested call
    // drops that entry from its container, so a list of data and the integer 3 becomes a list
    // holding only 3.0.
    if (auto dictionary = dynamic_cast<const KFDictionary*>(object)) {
        KFDictionary* result = new KFDictionary();
        KFArray keys = dictionary->allKeys();
        for (u32 i = 0; i < keys.count(); i++) {
            if (KFObject* value = asJSONSees(dictionary->objectForKey(keys.objectAtIndex(i)))) {
                result->setObjectForKey(value, keys.objectAtIndex(i));
                // The dictionary keeps its own reference, so the one returned by the nested call
                // is given up here.
                value->release();
            }
        }
        return result;
    }
    if (auto array = dynamic_cast<const KFArray*>(object)) {
        KFArray* result = new KFArray();
        for (u32 i = 0; i < array->count(); i++) {
            if (KFObject* value = asJSONSees(array->objectAtIndex(i))) {
                result->addObject(value);
                value->release();
            }
        }
        return result;
    }
    if (dynamic_cast<const KFData*>(object)) {
        return nullptr;
    }
    // Booleans have the type code 'b' and must not turn into reals. They go on to the copy below,
    // as do objects whose type code is zero.
    if (typeCode(object) && typeCode(object) != 'b') {
        return real(object->doubleValue());
    }
    return object->copy();
}

} // namespace

TEST(KFJSONPropertyList, ReadsWhatPythonsJSONModuleWrote) {
    Ref<KFData> data(fixtureData("interop.json"));
    Ref<KFObject> read(jsonPropertyListWithData(data.get()));
    Ref<KFObject> tree(interopTree());
    // Reduced first so that integers in the tree are compared as the reals the reader gives.
    Ref<KFObject> expected(asJSONSees(tree.get()));
    EXPECT_TRUE(sameTree(expected.get(), read.get()));
}

// Within cJSON's own limit but deeper than the readers allow: refused whole, not cut short.
TEST(KFJSONPropertyList, TreesDeeperThanTheLimitAreRefusedWholeNotCut) {
    const struct {
        // The first two rows lie on either side of the reader's limit: a string at the maximum
        // depth is read, and one level more gives null. At 900 levels cJSON would still parse the
        // text by default, so the refusal is the reader's own.
        u32 levels;
        bool read;
    } cases[] = {{KFPropertyListMaximumDepth, true}, {KFPropertyListMaximumDepth + 1, false}, {900, false}};
    for (const auto& row : cases) {
        // levels arrays around one string: the string lies at depth `levels`.
        std::string deep = std::string(row.levels, '[') + "\"x\"" + std::string(row.levels, ']');
        Ref<KFObject> read(readJSON(deep));
        EXPECT_EQ(read.get() != nullptr, row.read) << row.levels;
    }
}

// What the JSON form keeps is what it gives back equal, and nothing else: each shape the
// printer would drop, cut or change is told beforehand.
TEST(KFJSONPropertyList, KeepsExactlyWhatComesBackEqual) {
    // The length is passed as 3 so that the zero byte and the "b" after it belong to the text.
    auto zeroByteText = []() { return new KFString("a\0b", 3, KFStringEncodingUTF8); };
    // Takes over the caller's reference to the key: the dictionary holds its own, so both key and
    // value are released here.
    auto numberKeyed = [](KFObject* key) {
        KFDictionary* tree = new KFDictionary();
        KFObject* value = str("v");
        tree->setObjectForKey(value, key);
        value->release();
        key->release();
        return static_cast<KFObject*>(tree);
    };
    // cJSON handles keys as C strings, so this one would be cut to "a" when printed.
    auto zeroKeyed = [&]() {
        KFDictionary* tree = new KFDictionary();
        KFString* key = zeroByteText();
        KFObject* value = real(1);
        tree->setObjectForKey(value, key);
        value->release();
        key->release();
        return static_cast<KFObject*>(tree);
    };
    // cJSON prints infinities and NaN as null, so such a number would come back as another kind of
    // value.
    const double infinity = std::numeric_limits<double>::infinity();
    struct Row {
        const char* shape;
        KFObject* tree;
        bool kept;
    } rows[] = {
        {"text", str("grid"), true},
        {"empty text", str(""), true},
        {"number", real(-0.125), true},
        {"large number", real(1e300), true},
        {"boolean", boolean(false), true},
        {"null", null(), true},
        {"list of lists", arr({arr({real(1), real(2)}), arr({}), arr({arr({str("x")})})}), true},
        {"dictionary of lists", dict({{"a", arr({real(3)})}, {"b", dict({})}}), true},
        {"number key", numberKeyed(real(2)), false},
        {"boolean key", numberKeyed(boolean(true)), false},
        {"text key with a zero byte", zeroKeyed(), false},
        {"text with a zero byte", arr({zeroByteText()}), false},
        {"list holding NaN", arr({real(1), real(std::nan(""))}), false},
        {"infinity", dict({{"t", real(infinity)}}), false},
        {"minus infinity", arr({real(-infinity)}), false},
        {"data", bytes("abc"), false},
    };
    for (const Row& row : rows) {
        Ref<KFObject> tree(row.tree);
        // Wrapping puts every shape, bare texts and numbers included, inside a list. The extra
        // retain supplies the reference the list takes over, while the Ref above keeps its own.
        Ref<KFObject> root(arr({(tree.get()->retain(), tree.get())}));
        Ref<KFObject> read(roundTrip(root.get()));
        EXPECT_EQ(isKeptByJSONPropertyList(root.get()), row.kept) << row.shape;
        // The real round trip is held to the same flag as the forecast, so a forecast that is too
        // strict fails just like one that is too generous.
        EXPECT_EQ(bool(read.get() && sameTree(root.get(), read.get())), row.kept) << row.shape;
    }
}

// The bound of the printed bytes is never below what is printed, escapes and indentation
// included, so that parts measured apart bound the whole they are printed into.
TEST(KFJSONPropertyList, ThePrintedBytesBoundIsNeverBelowThePrintedText) {
    const std::string controls(300, '\x01');
    KFObject* trees[] = {
        str("plain"),
        str(controls.c_str()),
        str("quote \" backslash \\ tab \t newline \n"),
        real(-1.2345678901234567e-300),
        boolean(true),
        null(),
        bytes("abcd"),
        arr({real(1), arr({arr({str(controls.c_str())})}), dict({})}),
        dict({{"\x01\x02", dict({{"deep", arr({real(0.1), str("\x1f")})}})}, {"b", arr({})}}),
    };
    for (KFObject* tree : trees) {
        // The dictionary and list around each tree add nesting, so indentation and a key count
        // towards the bound too.
        Ref<KFObject> root(arr({dict({{"held", tree}})}));
        Ref<KFData> data(jsonDataWithPropertyList(root.get()));
        ASSERT_NE(data.get(), nullptr);
        // One is taken off because the data ends in a zero byte that is not printed text.
        EXPECT_LE(u64(data.get()->length() - 1), jsonPrintedBytesBound(root.get(), 0));
        // Keeps the bound useful as well as sufficient: a huge constant would pass the check above
        // but fail here.
        EXPECT_LE(jsonPrintedBytesBound(root.get(), 0), u64(data.get()->length()) * 3 + 64);
    }
}

// A text's bound is what is printed for it, at every length and wherever the one byte that
// needs an escape lies (the texts are measured eight bytes at a time), and bytes beside those
// that need one (a space, "!", "[", "]", DEL, UTF-8) need none.
TEST(KFJSONPropertyList, ATextsBoundIsItsPrintedTextWhereverItsEscapeLies) {
    // The first four print as two bytes and the next two as six; the rest print unchanged.
    const char* const odd[] = {"\"", "\\", "\n", "\t", "\x01", "\x1f", " ", "!", "[", "]", "\x7f", "\xc3\xa9", "\xef\xbf\xbf"};
    Ref<KFObject> empty(arr({str("")}));
    Ref<KFData> emptyPrinted(jsonDataWithPropertyList(empty.get()));
    ASSERT_NE(emptyPrinted.get(), nullptr);
    // Trying every position, both ends included, puts the inserted bytes at each offset within an
    // eight-byte step and in the shorter remainder at the end.
    for (u32 length = 0; length <= 40; length++) {
        for (u32 at = 0; at <= length; at++) {
            for (const char* inserted : odd) {
                std::string text(length, 'a');
                text.insert(at, inserted);
                Ref<KFObject> root(arr({new KFString(text.data(), u32(text.size()), KFStringEncodingUTF8)}));
                Ref<KFData> printed(jsonDataWithPropertyList(root.get()));
                ASSERT_NE(printed.get(), nullptr);
                // Both prints share the brackets and the zero byte, so the difference is the
                // escaped text alone, and 2 adds its quotes back. For "aaa" with a newline at the
                // end, the data is 10 bytes against 5 for the empty text, giving 10 - 5 + 2 = 7.
                u64 textPrinted = u64(printed.get()->length()) - emptyPrinted.get()->length() + 2;
                KFObject* held = static_cast<KFArray*>(root.get())->objectAtIndex(0);
                // The text lies one level down in the list, hence the depth of 1. Equality is
                // asked here, where the test before allows slack.
                ASSERT_EQ(jsonPrintedBytesBound(held, 1), textPrinted)
                    << "length " << length << ", byte " << int((unsigned char)inserted[0]) << " at " << at;
            }
        }
    }
}

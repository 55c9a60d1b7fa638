// The bridge between property-list trees and the platform value stand-in: each kind's
// counterpart, and objects without one left out of their containers.
#include <gtest/gtest.h>

#include "foundation/KFPointer.h"
#include "foundation/platform/KFObjectBridge.h"
#include "support/PropertyListTestSupport.h"

using namespace plisttest;

// Booleans and integers both turn into real numbers, so true gives 1.0 and 7 gives 7.0, and the
// original kind is lost. A null string still becomes an empty string, while a null object and a
// pointer become nil. The data row passes the length 3 because a string built from the literal
// alone would end at the zero byte.
TEST(KFObjectBridge, EachEngineKindBecomesItsPlatformCounterpart) {
    struct Case {
        const char* name;
        KFObject* object;
        KFPlatformValue expected;
    } cases[] = {
        {"bool true", boolean(true), KFPlatformValue::numberValue(1.0)},
        {"integer", new KFNumber(7), KFPlatformValue::numberValue(7.0)},
        {"real", real(0.5), KFPlatformValue::numberValue(0.5)},
        {"string", str(u8"h\u00e9"), KFPlatformValue::stringValue(u8"h\u00e9")},
        {"null string", new KFString(), KFPlatformValue::stringValue("")},
        {"data", bytes(std::string("a\0b", 3)), KFPlatformValue::bytesValue("a\0b", 3)},
        {"null object", null(), KFPlatformValue()},
        {"pointer", new KFPointer(nullptr), KFPlatformValue()},
    };
    for (const Case& row : cases) {
        Ref<KFObject> object(row.object);
        EXPECT_TRUE(foundationObjectWithObject(object.get()) == row.expected) << row.name;
    }
    // A null pointer is valid input and gives nil.
    EXPECT_TRUE(foundationObjectWithObject(nullptr).isNil());
}

// The list of 1, null and "x" keeps two elements, with no gap where the null was. The pair under
// "gone" disappears with its key, which leaves two of the three pairs.
TEST(KFObjectBridge, ContainersLeaveOutWhatHasNoCounterpart) {
    Ref<KFObject> tree(
        dict({{"list", arr({integer(1), null(), str("x")})}, {"gone", null()}, {"n", real(2)}}));
    KFPlatformValue value = foundationObjectWithObject(tree.get());

    KFPlatformValue list = KFPlatformValue::arrayValue();
    list.addElement(KFPlatformValue::numberValue(1));
    list.addElement(KFPlatformValue::stringValue("x"));
    KFPlatformValue expected = KFPlatformValue::mapValue();
    // The value comes first and the key second, here and in the other calls.
    expected.setValueForKey(list, KFPlatformValue::stringValue("list"));
    expected.setValueForKey(KFPlatformValue::numberValue(2), KFPlatformValue::stringValue("n"));
    EXPECT_TRUE(value == expected);
    EXPECT_EQ(value.elementCount(), 2u);
}

// Of the four list elements two remain: true becomes the real 1.0 and the bytes become data, while
// the null value and the nil are both left out.
TEST(KFObjectBridge, PlatformValuesBecomeEngineObjects) {
    KFPlatformValue list = KFPlatformValue::arrayValue();
    list.addElement(KFPlatformValue::boolValueOf(true));
    list.addElement(KFPlatformValue::nullValue());
    list.addElement(KFPlatformValue::bytesValue("xy", 2));
    list.addElement(KFPlatformValue());
    KFPlatformValue map = KFPlatformValue::mapValue();
    map.setValueForKey(list, KFPlatformValue::stringValue("list"));
    map.setValueForKey(KFPlatformValue::stringValue("v"), KFPlatformValue::numberValue(3));
    // A pair whose value is null is dropped whole, so the dictionary ends with two entries, not
    // three.
    map.setValueForKey(KFPlatformValue::nullValue(), KFPlatformValue::stringValue("dropped"));

    Ref<KFObject> object(objectWithFoundationObject(map));
    KFDictionary* dictionary = dynamic_cast<KFDictionary*>(object.get());
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->count(), 2u);
    Ref<KFObject> expectedList(arr({real(1.0), bytes("xy")}));
    EXPECT_TRUE(sameTree(expectedList.get(), dictionary->objectForKey("list")));
    // A separate number object finds the entry, so number keys match by value, not by identity.
    KFNumber three(3.0);
    EXPECT_EQ(text(dictionary->objectForKey(&three)), "v");
    // At the top level there is no container to leave it out of, so a null value gives a null
    // pointer.
    EXPECT_EQ(objectWithFoundationObject(KFPlatformValue::nullValue()), nullptr);
}

// The tree uses only kinds that have a counterpart in both directions, and its one number is
// already a real, the kind in which numbers come back.
TEST(KFObjectBridge, TreeSurvivesARoundTripWithNumbersAsReals) {
    Ref<KFObject> tree(dict({{"a", arr({str("s"), bytes("d")})}, {"b", dict({{"c", real(1.5)}})}}));
    Ref<KFObject> back(objectWithFoundationObject(foundationObjectWithObject(tree.get())));
    EXPECT_TRUE(sameTree(tree.get(), back.get()));
}

TEST(KFPlatformValue, MapsCompareAsSetsOfPairsAndReplaceEqualKeys) {
    KFPlatformValue first = KFPlatformValue::mapValue();
    first.setValueForKey(KFPlatformValue::numberValue(1), KFPlatformValue::stringValue("a"));
    first.setValueForKey(KFPlatformValue::numberValue(2), KFPlatformValue::stringValue("b"));
    KFPlatformValue second = KFPlatformValue::mapValue();
    second.setValueForKey(KFPlatformValue::numberValue(9), KFPlatformValue::stringValue("b"));
    second.setValueForKey(KFPlatformValue::numberValue(1), KFPlatformValue::stringValue("a"));
    // Both maps have the keys "a" and "b", but "b" holds 2 in one and 9 in the other, so equal
    // keys and counts are not enough.
    EXPECT_FALSE(first == second);
    // Replaces the 9 under "b" instead of adding a third pair. The maps are then equal although
    // their pairs were added in opposite order.
    second.setValueForKey(KFPlatformValue::numberValue(2), KFPlatformValue::stringValue("b"));
    EXPECT_TRUE(first == second);
    EXPECT_EQ(second.elementCount(), 2u);
    EXPECT_TRUE(second.valueForKey(KFPlatformValue::stringValue("missing")).isNil());
    // Here true and 1 stay different kinds, although an engine boolean crosses the bridge as the
    // number 1.0.
    EXPECT_FALSE(KFPlatformValue::boolValueOf(true) == KFPlatformValue::numberValue(1));
}

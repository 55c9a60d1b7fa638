#pragma once
// Helpers for the property-list, stream and bundle tests: owning references, compact
// tree builders, a structural comparison that reports the first difference by path, and
// access to the fixtures in tests/fixtures/foundation/plists.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNull.h"
#include "foundation/KFNumber.h"
#include "foundation/KFString.h"
#include "support/HeapPeakMeter.h"

namespace plisttest {

// Owns one reference and releases it at the end of the scope.
template <class T> class Ref {
public:
    explicit Ref(T* object = nullptr) : mObject(object) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (mObject) {
            mObject->release();
        }
    }
    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }

private:
    T* mObject;
};

// Builders: each returns a new object the caller owns; containers adopt their children.
inline KFObject* str(const char* text) {
    return new KFString(text);
}
inline KFObject* integer(long long value) {
    return new KFNumber(value);
}
inline KFObject* real(double value) {
    return new KFNumber(value);
}
inline KFObject* boolean(bool value) {
    return new KFNumber(value);
}
inline KFObject* null() {
    KFNull::null()->retain();
    return KFNull::null();
}
inline KFObject* bytes(const std::string& content) {
    return new KFData(content.data(), u32(content.size()));
}
inline KFObject* arr(std::initializer_list<KFObject*> elements) {
    KFArray* array = new KFArray();
    for (KFObject* element : elements) {
        array->addObject(element);
        element->release();
    }
    return array;
}
inline KFObject* dict(std::initializer_list<std::pair<const char*, KFObject*>> entries) {
    KFDictionary* dictionary = new KFDictionary();
    for (const auto& entry : entries) {
        dictionary->setObjectForKey(entry.second, KFString(entry.first));
        entry.second->release();
    }
    return dictionary;
}

inline char typeCode(const KFObject* object) {
    const KFNumber* number = dynamic_cast<const KFNumber*>(object);
    return number ? number->typeEncoding()[0] : 0;
}

inline std::string text(const KFObject* object) {
    const KFString* string = dynamic_cast<const KFString*>(object);
    if (!string || !string->cString()) {
        return std::string();
    }
    return std::string(string->cString(), string->byteLength());
}

inline std::string content(const KFData* data) {
    if (!data || !data->bytes()) {
        return std::string();
    }
    return std::string(static_cast<const char*>(data->bytes()), data->length());
}

// Equal classes, values and number type codes all the way down. Strings compare by their
// bytes, so the null string equals the empty string.
inline ::testing::AssertionResult sameTree(const KFObject* expected, const KFObject* actual,
                                           const std::string& path = "root") {
    if (!expected || !actual) {
        if (expected == actual) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << path << ": one side is null";
    }
    if (auto e = dynamic_cast<const KFDictionary*>(expected)) {
        auto a = dynamic_cast<const KFDictionary*>(actual);
        if (!a || a->count() != e->count()) {
            return ::testing::AssertionFailure()
                   << path << ": not a dictionary of " << e->count() << " entries";
        }
        KFArray keys = e->allKeys();
        for (u32 i = 0; i < keys.count(); i++) {
            KFObject* key = keys.objectAtIndex(i);
            auto result = sameTree(e->objectForKey(key), a->objectForKey(key), path + "." + text(key));
            if (!result) {
                return result;
            }
        }
        return ::testing::AssertionSuccess();
    }
    if (auto e = dynamic_cast<const KFArray*>(expected)) {
        auto a = dynamic_cast<const KFArray*>(actual);
        if (!a || a->count() != e->count()) {
            return ::testing::AssertionFailure() << path << ": not an array of " << e->count() << " elements";
        }
        for (u32 i = 0; i < e->count(); i++) {
            auto result =
                sameTree(e->objectAtIndex(i), a->objectAtIndex(i), path + "[" + std::to_string(i) + "]");
            if (!result) {
                return result;
            }
        }
        return ::testing::AssertionSuccess();
    }
    if (auto e = dynamic_cast<const KFData*>(expected)) {
        auto a = dynamic_cast<const KFData*>(actual);
        if (!a || content(a) != content(e)) {
            return ::testing::AssertionFailure() << path << ": data differs";
        }
        return ::testing::AssertionSuccess();
    }
    if (dynamic_cast<const KFString*>(expected)) {
        if (!dynamic_cast<const KFString*>(actual) || text(actual) != text(expected)) {
            return ::testing::AssertionFailure()
                   << path << ": expected string '" << text(expected) << "', got '" << text(actual) << "'";
        }
        return ::testing::AssertionSuccess();
    }
    if (auto e = dynamic_cast<const KFNumber*>(expected)) {
        auto a = dynamic_cast<const KFNumber*>(actual);
        if (!a || typeCode(a) != typeCode(e)) {
            return ::testing::AssertionFailure() << path << ": expected a number of type " << typeCode(e)
                                                 << ", got type " << typeCode(actual);
        }
        bool realValue = typeCode(e) == 'd' || typeCode(e) == 'f';
        bool equal = realValue ? a->doubleValue() == e->doubleValue()
                               : a->unsignedLongLongValue() == e->unsignedLongLongValue();
        if (!equal) {
            return ::testing::AssertionFailure()
                   << path << ": expected " << e->doubleValue() << ", got " << a->doubleValue();
        }
        return ::testing::AssertionSuccess();
    }
    if (dynamic_cast<const KFNull*>(expected)) {
        return dynamic_cast<const KFNull*>(actual) ? ::testing::AssertionSuccess()
                                                   : ::testing::AssertionFailure() << path << ": not null";
    }
    return ::testing::AssertionFailure() << path << ": unexpected class in the expected tree";
}

inline std::string fixturePath(const std::string& name) {
    return std::string(KVX_FIXTURE_DIR) + "/foundation/plists/" + name;
}

inline std::string readFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A new data object holding a fixture's bytes; fails the test when the fixture is missing.
inline KFData* fixtureData(const std::string& name) {
    std::string content = readFileBytes(fixturePath(name));
    EXPECT_FALSE(content.empty()) << "missing fixture " << name;
    return new KFData(content.data(), u32(content.size()));
}

inline KFData* dataWithText(const std::string& content) {
    return new KFData(content.data(), u32(content.size()));
}

// The tree that make_plists.py writes as interop.xml.plist and interop.binary.plist.
inline KFObject* interopTree() {
    KFDictionary* manyKeys = new KFDictionary();
    for (int i = 0; i < 20; i++) {
        char key[8];
        snprintf(key, sizeof key, "k%02d", i);
        KFNumber* value = new KFNumber((long long)i);
        manyKeys->setObjectForKey(value, KFString(key));
        value->release();
    }
    return dict({
        {"string", str("hello")},
        {"unicode", str(u8"h\u00e9llo w\u00f6rld \u2713 \u65e5\u672c\u8a9e \U0001F3AE")},
        {"whitespace", str("  two  spaces\nnext line\ttab ")},
        {"escapes", str("<a & b> \"q\" 'a' &#x41;")},
        {"empty", str("")},
        {"integers",
         arr({integer(0), integer(1), integer(-1), integer(255), integer(256), integer(-129), integer(65536),
              integer(2147483647LL), integer(-2147483648LL), integer(4294967296LL),
              integer(9223372036854775807LL), integer(-9223372036854775807LL - 1)})},
        {"reals", arr({real(0.5), real(-2.25), real(3.141592653589793), real(1e20), real(1e-7), real(1.0)})},
        {"bools", arr({boolean(true), boolean(false)})},
        {"data", bytes(std::string(
                     "\x00\x01\x02\xff binary bytes that run past one line of base64 text, to wrap it", 67))},
        {"emptyData", bytes("")},
        {"nested",
         dict({{"array", arr({arr({integer(1), arr({integer(2), dict({{"deep", str("yes")}})})}), dict({})})},
               {"dict", dict({{"a", dict({{"b", dict({{"c", str("d")}})}})}})}})},
        {"emptyArray", arr({})},
        {"emptyDict", dict({})},
        {"long", str(std::string(40, 'x').c_str())},
        {"manyKeys", manyKeys},
    });
}

// The flat shapes where each child costs little on its own, `count` children each: a list
// of numbers (shape 0), a list of strings (1) and one wide dictionary of strings (2).
inline KFObject* flatShape(int shape, int count) {
    KFArray* list = new KFArray();
    KFDictionary* wide = new KFDictionary();
    for (int i = 0; i < count; i++) {
        std::string name = "entry " + std::to_string(i);
        Ref<KFObject> value(shape == 0 ? integer(i) : str(name.c_str()));
        list->addObject(value.get());
        wide->setObjectForKey(value.get(), KFString(name.c_str()));
    }
    if (shape == 2) {
        list->release();
        return wide;
    }
    wide->release();
    return list;
}

// Each flat shape of 20,000 children written by `write` (a new data object from a tree)
// and read back by `read` (a new tree from the data): the tree must come back the same,
// and at its peak the reading must hold less than 1/divisor of the tree's own bytes
// besides the tree. Skips without the sanitizer runtime, which measures the heap.
template <class Write, class Read> void expectFlatShapesReadHoldingLittle(Write write, Read read, s64 divisor) {
    if (!HeapPeakMeter::isAvailable()) {
        GTEST_SKIP() << "needs the sanitizer runtime's allocation hooks";
    }
    const char* names[] = {"numbers", "strings", "wide dictionary"};
    for (int shape = 0; shape < 3; shape++) {
        SCOPED_TRACE(names[shape]);
        Ref<KFObject> tree(flatShape(shape, 20000));
        Ref<KFData> data(write(tree.get()));
        HeapPeakMeter meter;
        Ref<KFObject> readBack(read(data.get()));
        s64 treeBytes = meter.held();
        s64 besides = meter.peak() - treeBytes;
        EXPECT_TRUE(sameTree(tree.get(), readBack.get()));
        EXPECT_LT(besides, treeBytes / divisor) << "the tree took " << treeBytes << " bytes";
    }
}

} // namespace plisttest

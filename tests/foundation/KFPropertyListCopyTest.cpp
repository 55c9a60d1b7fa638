// The copy of a tree that a worker owns alone: equal to the original, every node and every
// string's bytes its own, the original's reference counts untouched, and the number codes kept.
#include "foundation/KFPropertyListCopy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFNull.h"
#include "foundation/KFPropertyList.h"
#include "support/PropertyListTestSupport.h"

using namespace plisttest;

namespace {

// Each node of the tree with its count, keys included, walked in the order sameTree walks.
struct CopiedNode {
    const KFObject* object;
    s32 count;
    const void* bytes;
};

void collect(const KFObject* object, std::vector<CopiedNode>* nodes) {
    const void* bytes = nullptr;
    if (const KFString* text = dynamic_cast<const KFString*>(object)) {
        bytes = text->cString();
    } else if (const KFData* data = dynamic_cast<const KFData*>(object)) {
        bytes = data->bytes();
    }
    nodes->push_back({object, object->retainCount(), bytes});
    if (const KFDictionary* dictionary = dynamic_cast<const KFDictionary*>(object)) {
        // In key order: the copy's table may lie in another order than the original's.
        KFArray keys = dictionary->allKeys().sortedArrayUsingFunction(compareObjectDescriptions);
        for (u32 i = 0; i < keys.count(); i++) {
            const KFObject* key = keys.objectAtIndex(i);
            // The sorted key array holds the key once more while it is walked.
            nodes->push_back({key, key->retainCount() - 1, static_cast<const KFString*>(key)->cString()});
            collect(dictionary->objectForKey(key), nodes);
        }
    } else if (const KFArray* array = dynamic_cast<const KFArray*>(object)) {
        for (u32 i = 0; i < array->count(); i++) {
            collect(array->objectAtIndex(i), nodes);
        }
    }
}

TEST(KFPropertyListCopy, TheCopySharesNoNodeNoBytesAndLeavesTheOriginalsCountsAlone) {
    Ref<KFObject> tree(dict({
        {"name", str("Harlo")},
        {"numbers", arr({boolean(true), new KFNumber(int(-3)), new KFNumber(4000000000u), integer(1LL << 40),
                         new KFNumber(18446744073709551615ULL), new KFNumber(0.5f), real(0.25)})},
        {"nested", dict({{"bytes", bytes("abc")}, {"none", null()}, {"list", arr({str("x"), dict({})})}})},
    }));
    std::vector<CopiedNode> before;
    collect(tree.get(), &before);

    Ref<KFObject> copy(KFPropertyListCopy::privateCopy(tree.get()));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(sameTree(tree.get(), copy.get()));
    std::vector<CopiedNode> original;
    std::vector<CopiedNode> copied;
    collect(tree.get(), &original);
    collect(copy.get(), &copied);
    ASSERT_EQ(original.size(), copied.size());
    for (size_t i = 0; i < original.size(); i++) {
        EXPECT_EQ(original[i].count, before[i].count) << "node " << i << " of the original";
        if (original[i].object == KFNull::null()) {
            EXPECT_EQ(copied[i].object, KFNull::null());
            continue;
        }
        EXPECT_NE(copied[i].object, original[i].object) << "node " << i;
        EXPECT_EQ(copied[i].count, 1) << "node " << i << " is the copy's alone";
        if (original[i].bytes) {
            EXPECT_NE(copied[i].bytes, original[i].bytes) << "node " << i << " shares its bytes";
        }
        const KFNumber* number = dynamic_cast<const KFNumber*>(original[i].object);
        if (number) {
            EXPECT_STREQ(static_cast<const KFNumber*>(copied[i].object)->typeEncoding(), number->typeEncoding());
        }
    }
}

// What no property list holds is left out, as every writer leaves it out.
TEST(KFPropertyListCopy, WhatNoPropertyListHoldsIsLeftOut) {
    KFValue point("\x01\x02", 2, "S");
    Ref<KFObject> tree(arr({str("kept"), (point.retain(), &point)}));
    Ref<KFObject> copy(KFPropertyListCopy::privateCopy(tree.get()));
    Ref<KFObject> expected(arr({str("kept")}));
    EXPECT_TRUE(sameTree(expected.get(), copy.get()));
    EXPECT_EQ(KFPropertyListCopy::privateCopy(&point), nullptr);
    EXPECT_EQ(KFPropertyListCopy::privateCopy(nullptr), nullptr);
}

} // namespace

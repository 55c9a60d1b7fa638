/*
 * Pins down a hash set's membership, order, reference counts and sharing. Small helpers build sets
 * from integers or letters and turn them into comma-separated text, so order is checked by
 * comparing one string. Those strings depend on the table: members come out bucket by bucket, the
 * newest first within a bucket, so a change to hashing, starting size or growth can change them.
 * Copy construction shares storage, while copy() and deepCopy() give sets of their own.
 */
#include "foundation/KFSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFString.h"
#include "support/ContainerTestSupport.h"

namespace {

class KFSetTest : public LeakCheckedTest {};

KFSet setOfNumbers(const std::vector<int>& numbers) {
    KFSet set;
    for (int n : numbers) {
        set.addObject(n);
    }
    return set;
}

KFSet setOfLetters(const char* letters) {
    KFSet set;
    for (const char* c = letters; *c; c++) {
        set.addObject(KFString(std::string(1, *c).c_str()));
    }
    return set;
}

std::string enumerated(KFSet& set) {
    std::string text;
    // enumerationNextObject takes no cursor and continues the walk begun by
    // enumerationFirstObject, so the two must be called in this order; null ends the walk.
    for (KFObject* o = set.enumerationFirstObject(); o; o = set.enumerationNextObject()) {
        if (!text.empty()) {
            text += ",";
        }
        text += describe(*o);
    }
    return text;
}

TEST_F(KFSetTest, NewSetIsEmpty) {
    KFSet set;
    KFString a("a");
    EXPECT_EQ(set.count(), 0u);
    EXPECT_FALSE(set.containsObject(a));
    EXPECT_FALSE(set.containsObject(1));
    EXPECT_FALSE(set.containsObject(static_cast<const KFObject*>(nullptr)));
    EXPECT_EQ(set.anyObject(), nullptr);
    EXPECT_EQ(set.allObjects().count(), 0u);
    EXPECT_EQ(set.enumerationFirstObject(), nullptr);
    EXPECT_EQ(describe(set), "[{\n}]");
    set.removeObject(a);
    set.removeAllObjects();
    EXPECT_EQ(set.objectType(), 0u);
    EXPECT_EQ(textOf(set.className()), "KFSet");
}

TEST_F(KFSetTest, OrderFollowsTheMemberTable) {
    // A set's table starts at 16 buckets and grows to 33 at its ninth member; an integer
    // number hashes as its own value.
    struct Case {
        std::vector<int> members;
        // With 16 buckets, 17 and 1 share bucket 1 and 18 and 2 share bucket 2, the later arrival
        // in front: 17,1,18,2,3. With 33 buckets, 32 moves from bucket 0 to the last one and 40
        // joins 7 in bucket 7, since 40 - 33 = 7.
        const char* order;
    } cases[] = {
        {{1, 2, 3, 17, 18}, "17,1,18,2,3"},
        {{17, 1}, "1,17"},
        {{5, 21, 37}, "37,21,5"},
        {{32, 1, 2, 3, 4, 5, 6, 7}, "32,1,2,3,4,5,6,7"},
        {{32, 1, 2, 3, 4, 5, 6, 7, 40}, "1,2,3,4,5,6,40,7,32"},
        {{3, 3, 3}, "3"},
    };
    for (const Case& c : cases) {
        KFSet set = setOfNumbers(c.members);
        EXPECT_EQ(joined(set.allObjects()), c.order);
        EXPECT_EQ(enumerated(set), c.order);
    }
    KFSet letters = setOfLetters("abc");
    EXPECT_EQ(joined(letters.allObjects()), "c,b,a");
}

TEST_F(KFSetTest, ArrayConstructorSizesTheTableToTheArray) {
    struct Case {
        std::vector<int> members;
        // The default 16 buckets would give 32,1,2,3 for the first row and 37,21,5 for the second,
        // so these orders show a table of another size. The third row checks that a repeated
        // element is stored once.
        const char* order;
    } cases[] = {{{32, 1, 2, 3}, "1,2,3,32"}, {{5, 21, 37}, "21,37,5"}, {{5, 5, 21}, "21,5"}};
    for (const Case& c : cases) {
        KFArray array;
        for (int n : c.members) {
            array.addObject(n);
        }
        KFSet set(array);
        EXPECT_EQ(joined(set.allObjects()), c.order);
    }
}

TEST_F(KFSetTest, AddingAnEqualMemberKeepsOneMember) {
    KFSet set;
    set.addObject(KFString("a"));
    set.addObject(KFString("a"));
    EXPECT_EQ(set.count(), 1u);
    set.addObject(static_cast<KFObject*>(nullptr));
    EXPECT_EQ(set.count(), 1u);
}

TEST_F(KFSetTest, NumbersAndStringsHashApart) {
    KFSet set;
    set.addObject(5);
    EXPECT_TRUE(set.containsObject(5));
    EXPECT_FALSE(set.containsObject(KFString("5")));
    set.addObject(KFString("5"));
    EXPECT_EQ(set.count(), 2u);
    set.removeObject(5);
    EXPECT_FALSE(set.containsObject(5));
    EXPECT_TRUE(set.containsObject(KFString("5")));
    set.removeObject(KFString("5"));
    EXPECT_EQ(set.count(), 0u);
}

TEST_F(KFSetTest, MembersAreRetainedTwice) {
    KFString* member = new KFString("m");
    KFSet set;
    set.addObject(member);
    // The test holds one reference and the set takes two, so the count is 3; removal gives both
    // back.
    EXPECT_EQ(member->retainCount(), 3);
    set.removeObject(member);
    EXPECT_EQ(member->retainCount(), 1);
    set.addObject(member);
    {
        // Sharing storage adds no references to the members, so the count stays at 3 instead of
        // reaching 5, and the sharer's end releases none.
        KFSet sharer(set);
        EXPECT_EQ(member->retainCount(), 3);
    }
    EXPECT_EQ(member->retainCount(), 3);
    set.removeAllObjects();
    EXPECT_EQ(member->retainCount(), 1);
    member->release();
}

TEST_F(KFSetTest, RetainPolicyFalseHoldsMembersWithoutRetaining) {
    KFString* member = new KFString("m");
    KFSet* set = KFSet::setWithRetainPolicy(false);
    set->addObject(member);
    EXPECT_EQ(member->retainCount(), 1);
    EXPECT_TRUE(set->containsObject(member));
    // A set that took no reference must give none back, or the test's only one would be lost.
    set->release();
    EXPECT_EQ(member->retainCount(), 1);
    KFSet* retaining = KFSet::setWithRetainPolicy(true);
    retaining->addObject(member);
    EXPECT_EQ(member->retainCount(), 3);
    retaining->release();
    EXPECT_EQ(member->retainCount(), 1);
    member->release();
}

TEST_F(KFSetTest, CopiesShareMembersUntilOneIsEmptied) {
    KFSet first = setOfLetters("ab");
    KFSet second(first);
    first.addObject(KFString("c"));
    EXPECT_EQ(second.count(), 3u);
    // Emptying makes first leave the shared storage instead of clearing it, so second keeps its
    // three members.
    first.removeAllObjects();
    EXPECT_EQ(first.count(), 0u);
    EXPECT_EQ(second.count(), 3u);
    EXPECT_EQ(joined(second.allObjects()), "c,b,a");

    KFSet third;
    third = second;
    third = third;
    EXPECT_EQ(third.count(), 3u);
    // Unlike emptying, removing one member acts on the shared storage, so second drops to 2 as
    // well.
    third.removeObject(KFString("a"));
    EXPECT_EQ(second.count(), 2u);
}

TEST_F(KFSetTest, AlgebraCombinesMembers) {
    struct Case {
        const char* left;
        const char* right;
        const char* minus;
        const char* plus;
    } cases[] = {
        {"ab", "b", "a", "b,a"}, {"a", "c", "a", "c,a"},   {"abc", "abc", "", "c,b,a"},
        {"", "ab", "", "b,a"},   {"ab", "", "b,a", "b,a"},
    };
    for (const Case& c : cases) {
        KFSet left = setOfLetters(c.left);
        KFSet right = setOfLetters(c.right);
        EXPECT_EQ(joined((left - right).allObjects()), c.minus) << c.left << " - " << c.right;
        EXPECT_EQ(joined((left + right).allObjects()), c.plus) << c.left << " + " << c.right;
        // The in-place forms change their set, so each starts from a fresh one, and left stays
        // free for the check that the operators did not alter it.
        KFSet unioned = setOfLetters(c.left);
        unioned.unionSet(right);
        EXPECT_EQ(joined(unioned.allObjects()), c.plus);
        KFSet reduced = setOfLetters(c.left);
        reduced.minusSet(right);
        EXPECT_EQ(joined(reduced.allObjects()), c.minus);
        EXPECT_EQ(joined(left.allObjects()), joined(setOfLetters(c.left).allObjects()));
    }
}

TEST_F(KFSetTest, PlusKeepsTheOtherSetsMemberObjects) {
    KFString* mine = new KFString("k");
    KFString* theirs = new KFString("k");
    KFSet left;
    left.addObject(mine);
    KFSet right;
    right.addObject(theirs);
    KFSet sum = left + right;
    EXPECT_EQ(sum.count(), 1u);
    // Compares pointers, not text: of two equal members, the right-hand set's object is the one
    // kept.
    EXPECT_EQ(sum.allObjects().objectAtIndex(0), theirs);
    mine->release();
    theirs->release();
}

TEST_F(KFSetTest, MinusOfItselfEmptiesTheSet) {
    KFSet set = setOfLetters("abc");
    // The argument is also the set losing members, so the removal must cope with its argument
    // changing during the work.
    set.minusSet(set);
    EXPECT_EQ(set.count(), 0u);
}

TEST_F(KFSetTest, AnyObjectIsTheHeadOfTheLastNonEmptyBucket) {
    // Here the last bucket in use is 3, whose head is 3. For 17 then 1, both sit in bucket 1 with
    // 1 in front, so the answer is 1 although 17 is enumerated last.
    EXPECT_EQ(describe(*setOfNumbers({1, 2, 3, 17, 18}).anyObject()), "3");
    EXPECT_EQ(describe(*setOfNumbers({17, 1}).anyObject()), "1");
    EXPECT_EQ(describe(*setOfLetters("abc").anyObject()), "a");
}

TEST_F(KFSetTest, DescriptionsListMembersInTableOrder) {
    KFSet nested;
    KFArray* list = new KFArray();
    list->addObject(1);
    nested.addObject(list);
    // The set holds its own references, so the array outlives this release.
    list->release();
    KFSet empty;
    struct Case {
        KFSet set;
        const char* expected;
    } cases[] = {
        {empty, "[{\n}]"},
        {setOfNumbers({1}), "[{\n\t1\n}]"},
        {setOfLetters("abc"), "[{\n\tc,\n\tb,\n\ta\n}]"},
        {nested, "[{\n\t[\n\t\t1\n\t]\n}]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(c.set), c.expected);
    }
}

TEST_F(KFSetTest, CopyAndDeepCopy) {
    KFSet set = setOfLetters("ab");
    KFArray* list = new KFArray();
    list->addObject(1);
    set.addObject(list);

    KFSet* copy = static_cast<KFSet*>(set.copy());
    EXPECT_EQ(copy->count(), 3u);
    EXPECT_TRUE(copy->containsObject(list));
    // copy() has its own table, unlike a copy-constructed set, so the new member must not appear
    // in the original.
    copy->addObject(KFString("z"));
    EXPECT_EQ(set.count(), 3u);

    KFSet* deep = set.deepCopy();
    EXPECT_EQ(deep->count(), 3u);
    EXPECT_FALSE(deep->containsObject(list));
    EXPECT_TRUE(deep->containsObject(KFString("a")));
    // Arrays compare by identity, so the copied array is a member of its own.
    KFArray members = deep->allObjects();
    int arrays = 0;
    // The array's place in the table cannot be told from its contents, so it is looked for by type
    // among all the members.
    for (u32 i = 0; i < members.count(); i++) {
        if (KFArray* a = dynamic_cast<KFArray*>(members.objectAtIndex(i))) {
            EXPECT_EQ(describe(*a), "[\n\t1\n]");
            arrays++;
        }
    }
    EXPECT_EQ(arrays, 1);
    copy->release();
    deep->release();
    list->release();
}

} // namespace

/*
 * Exercises KFArray through its public calls and checks contents, order and retain counts after
 * each step. Arrays are mostly built from one-letter strings by lettersArray and compared as
 * comma-joined text, while ownership tests keep their own reference to an element, so that a count
 * of 2 means the test and one buffer hold it. Copy construction and assignment share one buffer,
 * whereas copy, deepCopy, subarrays and sorted arrays get storage of their own, and many
 * expectations turn on that difference. The sorting and random tests reseed the global rand
 * generator before they depend on its draws.
 */
#include "foundation/KFArray.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFString.h"
#include "support/ContainerTestSupport.h"

namespace {

class KFArrayTest : public LeakCheckedTest {};

// Builds an array of heap strings, one per character of `letters`.
KFArray lettersArray(const char* letters) {
    // Returned by value. The elements end up with a retain count of 1, held by the buffer alone,
    // and later tests rely on that when they look for leaked or missing references.
    KFArray array;
    for (const char* c = letters; *c; c++) {
        array.addObject(KFString(std::string(1, *c).c_str()));
    }
    return array;
}

// Orders by the first byte of the description only, so "a1" and "a2" tie.
s32 compareFirstByte(KFObject* a, KFObject* b) {
    // The bytes go through u8 so that those above 0x7F order after ASCII instead of turning
    // negative. The difference lies between -255 and 255 and cannot overflow.
    return (s32)(u8)a->description().cString()[0] - (s32)(u8)b->description().cString()[0];
}

s32 compareIntValues(KFObject* a, KFObject* b) {
    // Compares instead of subtracting, because the difference of two far-apart ints could overflow
    // and come out with the wrong sign.
    return a->intValue() < b->intValue() ? -1 : (a->intValue() > b->intValue() ? 1 : 0);
}

// How many rand() draws `action` made, found by replaying the generator from `seed`.
template <typename Action> int randDrawsDuring(unsigned seed, Action action) {
    // The value drawn right after the action marks where the generator stands. If the action drew
    // once, the mark is the second value of the sequence, and the replay meets it when draws is 1.
    // The answer would be too low if the same value also came up earlier in the sequence.
    srand(seed);
    action();
    int next = rand();
    srand(seed);
    for (int draws = 0; draws < 10000; draws++) {
        if (rand() == next) {
            return draws;
        }
    }
    // Reached when the mark does not turn up within 10000 draws. No expected count is negative, so
    // the comparison in the caller fails.
    return -1;
}

TEST_F(KFArrayTest, NewArrayIsEmptyAndReadsGiveNothing) {
    KFArray array;
    EXPECT_EQ(array.count(), 0u);
    EXPECT_EQ(array.objectAtIndex(0), nullptr);
    EXPECT_EQ(array.firstObject(), nullptr);
    EXPECT_EQ(array.lastObject(), nullptr);
    EXPECT_EQ(array.randomObject(), nullptr);
    EXPECT_EQ(array.enumerationFirstObject(), nullptr);
    EXPECT_EQ(array.intAtIndex(0), 0);
    // Removing from an empty array must be a quiet no-op. A count that was lowered without a check
    // would wrap round, since it is unsigned.
    array.removeLastObject();
    EXPECT_EQ(array.count(), 0u);
    EXPECT_EQ(describe(array), "[]");
    EXPECT_EQ(array.indexOfObject("x"), KFNotFound);
    EXPECT_EQ(array.objectType(), 1u);
    EXPECT_EQ(textOf(array.className()), "KFArray");
}

TEST_F(KFArrayTest, ElementsAreRetainedWhileHeldAndReleasedWithTheArray) {
    // Each object starts with a count of 1 owned by the test. The array adds one for as long as it
    // lives, so the count goes 1, 2, 1 across the inner scope.
    KFString* text = new KFString("t");
    KFNumber* number = new KFNumber(3);
    {
        KFArray array;
        array.addObject(text);
        array.addObject(number);
        EXPECT_EQ(text->retainCount(), 2);
        EXPECT_EQ(number->retainCount(), 2);
    }
    EXPECT_EQ(text->retainCount(), 1);
    EXPECT_EQ(number->retainCount(), 1);

    KFArray* heap = new KFArray();
    heap->addObject(text);
    // The last release of a heap array destroys it, which must drop its elements just as leaving
    // the scope does for a stack array.
    heap->release();
    EXPECT_EQ(text->retainCount(), 1);
    text->release();
    number->release();
}

TEST_F(KFArrayTest, NullIsNeverStored) {
    KFArray array;
    // The cast gives the argument the object pointer type, which selects that overload. Index 0
    // equals the count here, a position where insert and replace would otherwise append, so the
    // null itself is what gets refused.
    array.addObject(static_cast<KFObject*>(nullptr));
    array.insertObjectAtIndex(static_cast<KFObject*>(nullptr), 0);
    array.replaceObjectAtIndex(0, nullptr);
    EXPECT_EQ(array.count(), 0u);
}

TEST_F(KFArrayTest, ValueConveniencesLeaveTheArrayAsOnlyOwner) {
    KFArray array;
    array.addObject(KFString("s"));
    array.addObject(7);
    array.insertObjectAtIndex(KFString("first"), 0);
    ASSERT_EQ(array.count(), 3u);
    EXPECT_EQ(joined(array), "first,s,7");
    // Temporaries made for the calls are gone by now. A count of 2 would mean that a convenience
    // overload kept its own reference, and the element would then outlive the array.
    for (u32 i = 0; i < array.count(); i++) {
        EXPECT_EQ(array.objectAtIndex(i)->retainCount(), 1) << i;
    }
    EXPECT_EQ(array.intAtIndex(2), 7);
    EXPECT_TRUE(array.containsObject(7));
    EXPECT_FALSE(array.containsObject(8));
    // The argument is a value to match, not an index: 7 removes the number 7 at index 2, although
    // the array has only three elements.
    array.removeObject(7);
    array.removeObject(KFString("first"));
    EXPECT_EQ(joined(array), "s");
}

TEST_F(KFArrayTest, CopiesShareStorageAndTheLastHolderReleases) {
    KFString* element = new KFString("e");
    KFArray* first = new KFArray();
    first->addObject(KFString("x"));
    KFArray second(*first);
    // Added through one array after the copy was made, yet visible through the other, because both
    // refer to one buffer.
    first->addObject(element);
    EXPECT_EQ(second.count(), 2u);
    EXPECT_EQ(second.objectAtIndex(1), element);
    // The buffer, not each array, holds the element's one reference.
    EXPECT_EQ(element->retainCount(), 2);
    // Destroys one holder only. The buffer has another, so the element must keep its reference and
    // the count stays at 2.
    first->release();
    EXPECT_EQ(element->retainCount(), 2);
    EXPECT_EQ(second.objectAtIndex(1), element);
    second.removeAllObjects();
    EXPECT_EQ(element->retainCount(), 1);
    element->release();
}

TEST_F(KFArrayTest, AssignmentDropsOnlyThisArraysShare) {
    KFString* kept = new KFString("kept");
    KFArray a;
    a.addObject(kept);
    KFArray b(a);
    KFArray c = lettersArray("yz");
    // Moves b from the buffer it shares with a to the one it then shares with c. Only b's share of
    // the old buffer may go: clearing that buffer would empty a as well.
    b = c;
    // The array that still shares the old buffer keeps its element.
    EXPECT_EQ(joined(a), "kept");
    EXPECT_EQ(kept->retainCount(), 2);
    EXPECT_EQ(joined(b), "y,z");
    c.addObject(KFString("w"));
    EXPECT_EQ(joined(b), "y,z,w");
    kept->release();
}

TEST_F(KFArrayTest, SelfAssignmentAndAssignmentBetweenSharersChangeNothing) {
    KFArray a = lettersArray("ab");
    KFArray& alias = a;
    // Assigning through a reference makes source and target the same array. An assignment that let
    // go of the old buffer before taking the new one would destroy the elements it is about to
    // keep.
    a = alias;
    EXPECT_EQ(joined(a), "a,b");
    KFArray b(a);
    b = a;
    EXPECT_EQ(joined(a), "a,b");
    EXPECT_EQ(joined(b), "a,b");
    // Two arrays share the buffer, but the element is counted once for the buffer and not once for
    // each array.
    EXPECT_EQ(a.objectAtIndex(0)->retainCount(), 1);
}

TEST_F(KFArrayTest, AssigningTheLastHolderAwayReleasesItsElements) {
    KFString* element = new KFString("e");
    KFArray a;
    a.addObject(element);
    // Here a was the only holder of its buffer, so replacing it with the empty array's buffer must
    // release the element, taking its count from 2 to 1.
    a = KFArray();
    EXPECT_EQ(a.count(), 0u);
    EXPECT_EQ(element->retainCount(), 1);
    element->release();
}

TEST_F(KFArrayTest, IndexOfObjectAsksTheElementAndFindsTheFirst) {
    KFArray array;
    array.addObject(KFString("5"));
    array.addObject(KFString("x"));
    array.addObject(KFString("x"));
    // A number used to look for a string. The element at index 0 is the text "5" and accepts it as
    // equal, so a match does not need both objects to be of one type.
    KFNumber five(5);
    KFString x("x");
    KFString missing("m");
    struct Case {
        const KFObject* probe;
        u32 expected;
    } cases[] = {{&five, 0}, {&x, 1}, {&missing, KFNotFound}, {nullptr, KFNotFound}};
    for (const Case& c : cases) {
        EXPECT_EQ(array.indexOfObject(c.probe), c.expected);
    }
    EXPECT_EQ(array.indexOfObject(five), 0u);
    EXPECT_EQ(array.indexOfObject("x"), 1u);
    EXPECT_EQ(array.indexOfObject("5"), 0u);
    // The whole text has to match: "xx" is not found although two elements are "x".
    EXPECT_EQ(array.indexOfObject("xx"), KFNotFound);
    // The cast picks the C string overload, so this covers a null text as well as the null object
    // probed in the table.
    EXPECT_EQ(array.indexOfObject(static_cast<const char*>(nullptr)), KFNotFound);
    EXPECT_TRUE(array.containsObject(x));
    EXPECT_FALSE(array.containsObject(&missing));
}

TEST_F(KFArrayTest, InsertObjectAtIndexAppendsAtCountAndIgnoresBeyond) {
    // With three elements, index 3 is the end and appends, while 4 is past it and leaves the array
    // as it was. Each row starts from a fresh array, so no insertion carries over to the next.
    struct Case {
        u32 index;
        const char* expected;
    } cases[] = {{0, "n,a,b,c"}, {1, "a,n,b,c"}, {3, "a,b,c,n"}, {4, "a,b,c"}, {KFNotFound, "a,b,c"}};
    for (const Case& c : cases) {
        KFArray array = lettersArray("abc");
        array.insertObjectAtIndex(KFString("n"), c.index);
        EXPECT_EQ(joined(array), c.expected) << c.index;
    }
}

TEST_F(KFArrayTest, ReplaceObjectAtIndexSwapsReferences) {
    KFString* old = new KFString("old");
    KFString* replacement = new KFString("new");
    KFArray array;
    array.addObject(old);
    array.replaceObjectAtIndex(0, replacement);
    EXPECT_EQ(old->retainCount(), 1);
    EXPECT_EQ(replacement->retainCount(), 2);
    // The count is 1, so index 1 appends. It then becomes 2, and index 3 on the next line lies
    // beyond the end and is ignored.
    array.replaceObjectAtIndex(1, old);
    array.replaceObjectAtIndex(3, old);
    EXPECT_EQ(joined(array), "new,old");
    // Replacing an element by itself must leave its count at 2, the test's reference and the
    // array's. A missing release or a missing retain would show up as 3 or 1.
    array.replaceObjectAtIndex(0, replacement);
    EXPECT_EQ(replacement->retainCount(), 2);
    old->release();
    replacement->release();
}

TEST_F(KFArrayTest, OutOfRangeIndexesDoNothing) {
    KFArray array = lettersArray("abc");
    array.removeObjectAtIndex(3);
    // KFNotFound is what a failed indexOfObject returns, so passing that result straight on
    // removes nothing.
    array.removeObjectAtIndex(KFNotFound);
    // The two exchanges put the bad index once in each position, since one valid index is not
    // enough to make the call act.
    array.exchangeObjectAtIndex(0, 3);
    array.exchangeObjectAtIndex(7, 1);
    EXPECT_EQ(joined(array), "a,b,c");
    EXPECT_EQ(array.objectAtIndex(3), nullptr);
    EXPECT_EQ(array.intAtIndex(9), 0);
    array.exchangeObjectAtIndex(0, 2);
    EXPECT_EQ(joined(array), "c,b,a");
}

TEST_F(KFArrayTest, SubarrayWithRangeCopiesOnlyRangesInside) {
    KFArray array = lettersArray("abcd");
    // Location 4 with length 0 is a valid empty range at the end, while 3 with 2 would reach 5 and
    // gives nothing. In the row with length 0xffffffff, location plus length wraps to 0 in 32
    // bits, so a check made on that sum alone would let it through.
    struct Case {
        u32 location, length;
        const char* expected;
    } cases[] = {
        {0, 4, "a,b,c,d"}, {1, 2, "b,c"}, {4, 0, ""},          {3, 1, "d"},
        {3, 2, ""},        {5, 0, ""},    {1, 0xffffffff, ""}, {KFNotFound, 1, ""},
    };
    for (const Case& c : cases) {
        KFArray sub = array.subarrayWithRange(KFMakeRange(c.location, c.length));
        EXPECT_EQ(joined(sub), c.expected) << c.location << "+" << c.length;
    }
    // The subarrays took references to the same elements and have been destroyed by now, so the
    // count must be back to 1.
    EXPECT_EQ(array.objectAtIndex(0)->retainCount(), 1);
}

TEST_F(KFArrayTest, RemovalsReleaseAndClose) {
    KFString* middle = new KFString("m");
    KFArray array = lettersArray("ab");
    array.insertObjectAtIndex(middle, 1);
    EXPECT_EQ(middle->retainCount(), 2);
    // The element is released and the gap closes, so that b moves from index 2 to index 1.
    array.removeObjectAtIndex(1);
    EXPECT_EQ(middle->retainCount(), 1);
    EXPECT_EQ(joined(array), "a,b");
    array.removeLastObject();
    EXPECT_EQ(joined(array), "a");
    array.removeObject(KFString("zz"));
    EXPECT_EQ(joined(array), "a");
    array.removeAllObjects();
    EXPECT_EQ(array.count(), 0u);
    middle->release();
}

TEST_F(KFArrayTest, RemoveObjectsInArrayRemovesOneMatchPerOccurrence) {
    // Each entry of the removed list takes out one match, the first: "xax" less "x" leaves a,x,
    // and a second "x" is needed to remove the other. The order of the removed list does not
    // matter, as "cab" empties "abc".
    struct Case {
        const char* start;
        const char* removed;
        const char* expected;
    } cases[] = {{"xax", "x", "a,x"}, {"xax", "xx", "a"}, {"abc", "d", "a,b,c"}, {"abc", "cab", ""}};
    for (const Case& c : cases) {
        KFArray array = lettersArray(c.start);
        array.removeObjectsInArray(lettersArray(c.removed));
        EXPECT_EQ(joined(array), c.expected) << c.start << " - " << c.removed;
    }
}

TEST_F(KFArrayTest, RemoveObjectsInItselfEmptiesTheArray) {
    KFArray array = lettersArray("abca");
    // The list to remove shrinks while it is being used. A plain index loop over it would take a,
    // then c, and stop with b,a left, so the result must not depend on reading the argument after
    // removals have begun.
    array.removeObjectsInArray(array);
    EXPECT_EQ(array.count(), 0u);
}

TEST_F(KFArrayTest, SetOperationsKeepOrderAndDuplicates) {
    KFArray ab = lettersArray("ab");
    KFArray bc = lettersArray("bc");
    // The argument's elements come first, followed by the receiver's, and the b that both hold
    // appears twice: nothing is merged as it would be in a mathematical set.
    EXPECT_EQ(joined(ab.unionWithArray(bc)), "b,c,a,b");
    EXPECT_EQ(joined(lettersArray("abab").arrayByIntersectingWithArray(bc)), "b,b");
    // Drops both occurrences of a for a single a in the argument, unlike removeObjectsInArray,
    // which removes one match for each entry.
    EXPECT_EQ(joined(lettersArray("abcab").arrayByRemovingObjectsInArray(lettersArray("a"))), "b,c,b");
    EXPECT_EQ(joined(ab.unionWithArray(KFArray())), "a,b");
    EXPECT_EQ(joined(KFArray().arrayByIntersectingWithArray(ab)), "");
    EXPECT_EQ(ab.objectAtIndex(0)->retainCount(), 1);
}

TEST_F(KFArrayTest, SortedArrayIsStableInsertionOrder) {
    EXPECT_EQ(joined(lettersArray("bac").sortedArrayUsingFunction(compareObjectDescriptions)), "a,b,c");

    KFArray pairs;
    const char* items[] = {"b1", "a1", "c1", "b2", "a2", "b3"};
    for (const char* item : items) {
        pairs.addObject(KFString(item));
    }
    // The comparison sees only the letter, so b1, b2 and b3 tie, and they must come out in the
    // order in which they went in.
    KFArray sorted = pairs.sortedArrayUsingFunction(compareFirstByte);
    EXPECT_EQ(joined(sorted), "a1,a2,b1,b2,b3,c1");
    EXPECT_EQ(joined(pairs), "b1,a1,c1,b2,a2,b3");
    // The sorted array has storage of its own and holds the element too. The source keeps both its
    // order and its reference, hence 2.
    EXPECT_EQ(pairs.objectAtIndex(0)->retainCount(), 2);
}

TEST_F(KFArrayTest, SortedArrayKeepsEqualKeysAsTheSameObjectsInOrder) {
    // Two separate objects with the same text. Their descriptions cannot tell them apart, so the
    // checks below compare pointers to see which one comes first.
    KFString* first = new KFString("k");
    KFString* second = new KFString("k");
    KFArray array;
    array.addObject(KFString("z"));
    array.addObject(first);
    array.addObject(second);
    KFArray sorted = array.sortedArrayUsingFunction(compareObjectDescriptions);
    ASSERT_EQ(sorted.count(), 3u);
    EXPECT_EQ(sorted.objectAtIndex(0), first);
    EXPECT_EQ(sorted.objectAtIndex(1), second);
    EXPECT_EQ(describe(*sorted.objectAtIndex(2)), "z");
    first->release();
    second->release();
}

// A save's dictionary of many script values is sorted for every write: the sort is stable and
// takes about n log n comparisons (a sort by insertion takes about n squared over four, which
// 40,000 keys made sixteen seconds). The keys come in a scrambled order with repeats.
namespace {
// A global, because the comparison is a plain function with no place for a context. It must be
// zeroed before each sort that is measured.
u64 gSortComparisons = 0;
s32 countedSortByFirstByte(KFObject* a, KFObject* b) {
    gSortComparisons++;
    return compareFirstByte(a, b);
}
} // namespace

TEST_F(KFArrayTest, SortedArrayTakesAboutNLogNComparisonsAndKeepsEqualOnesInOrder) {
    const u32 sizes[] = {2, 100, 40000};
    for (u32 n : sizes) {
        KFArray keys(n);
        for (u32 i = 0; i < n; i++) {
            // 7919 is prime and divides none of the sizes, so the values are a permutation of 0 to
            // n - 1. For n = 100, i = 1 gives 19 and the key "t000001". The largest product, about
            // 317 million, fits in 32 bits.
            u32 scrambled = (i * 7919u) % n;
            keys.addObject(KFString::stringWithFormat("%c%06u", 'a' + scrambled % 26, i));
        }
        gSortComparisons = 0;
        KFArray sorted = keys.sortedArrayUsingFunction(countedSortByFirstByte);
        double log2n = std::log2(double(n));
        // For 40000 keys the limit is about 1.26 million comparisons, where insertion would need
        // some 400 million. The added n leaves room at the small sizes: for n = 2 the limit is 6.
        EXPECT_LE(double(gSortComparisons), 2.0 * n * log2n + n) << n;
        ASSERT_EQ(sorted.count(), n);
        // By first byte, and within one first byte in the order they came (their numbers rise).
        for (u32 i = 1; i < n; i++) {
            std::string before = describe(*sorted.objectAtIndex(i - 1));
            std::string after = describe(*sorted.objectAtIndex(i));
            // The numbers are padded to six digits, so comparing the text of two keys with the
            // same letter compares their original positions.
            ASSERT_TRUE(before[0] < after[0] || (before[0] == after[0] && before < after)) << before << " " << after;
        }
    }
}

TEST_F(KFArrayTest, SortUsingFunctionOrdersInPlace) {
    const std::vector<std::vector<int>> inputs = {
        {},
        {1},
        {2, 1},
        {1, 2},
        {3, 1, 2},
        {5, 4, 3, 2, 1},
        {1, 2, 3, 4, 5, 6},
        {4, 4, 1, 4, 0, 9, 4, 2},
        {10, -3, 7, 7, 0, 22, -8, 5, 1, 3, 3, 14},
    };
    // This sort takes its pivots from rand, so a fixed seed makes a failing run repeatable.
    srand(1234);
    for (const std::vector<int>& input : inputs) {
        KFArray array;
        for (int v : input) {
            array.addObject(v);
        }
        array.sortUsingFunction(compareIntValues);
        std::vector<int> expected = input;
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(array.count(), expected.size());
        for (u32 i = 0; i < array.count(); i++) {
            EXPECT_EQ(array.intAtIndex(i), expected[i]) << "element " << i;
            // Sorting in place only moves the elements about, so each one must still have the
            // array as its single owner.
            EXPECT_EQ(array.objectAtIndex(i)->retainCount(), 1);
        }
    }
}

TEST_F(KFArrayTest, SortUsingFunctionDrawsOnePivotPerPartition) {
    // Equal elements peel one element off per partition, whatever the pivots: n - 1 draws.
    struct Case {
        int count;
        int draws;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {6, 5}};
    for (const Case& c : cases) {
        KFArray array;
        for (int i = 0; i < c.count; i++) {
            array.addObject(4);
        }
        EXPECT_EQ(randDrawsDuring(99, [&] { array.sortUsingFunction(compareIntValues); }), c.draws)
            << c.count;
    }
    // With two different elements there is one partition whichever is the pivot, so a single draw
    // is expected here as well.
    KFArray two;
    two.addObject(2);
    two.addObject(1);
    EXPECT_EQ(randDrawsDuring(5, [&] { two.sortUsingFunction(compareIntValues); }), 1);
    EXPECT_EQ(joined(two), "1,2");
}

TEST_F(KFArrayTest, RandomObjectTakesRandModuloCount) {
    KFArray array = lettersArray("abcdefg");
    for (unsigned seed : {1u, 2u, 77u}) {
        srand(seed);
        int r = rand();
        // Seeding again makes randomObject draw the same value that was just noted in r. It is
        // seeded once more for the free function, which must follow the same rule and also take
        // the first draw.
        srand(seed);
        EXPECT_EQ(array.randomObject(), array.objectAtIndex((u32)r % 7));
        srand(seed);
        EXPECT_EQ(randomObjectInArray(array), array.objectAtIndex((u32)r % 7));
    }
}

TEST_F(KFArrayTest, DescriptionsIndentNestedContainers) {
    KFArray numbers;
    numbers.addObject(1);
    numbers.addObject(2);
    KFArray holdingEmpty;
    KFArray* empty = new KFArray();
    holdingEmpty.addObject(empty);
    // Gives up the test's own reference once the array has taken one, leaving the outer array as
    // the owner.
    empty->release();
    KFArray nested;
    // Stores a pointer to a stack array. This works because nested is declared after numbers, and
    // so is destroyed first and lets go of it while it still exists.
    nested.addObject(&numbers);
    nested.addObject(KFString("s"));
    KFArray withDictionary;
    KFDictionary* dictionary = new KFDictionary();
    dictionary->setIntForKey(1, KFString("k"));
    withDictionary.addObject(dictionary);
    dictionary->release();

    // Each level of nesting adds one tab to all lines of the inner container. An empty array stays
    // "[]" on one line, and strings are printed without quotes.
    struct Case {
        const KFArray* array;
        const char* expected;
    } cases[] = {
        {&numbers, "[\n\t1,\n\t2\n]"},
        {&holdingEmpty, "[\n\t[]\n]"},
        {&nested, "[\n\t[\n\t\t1,\n\t\t2\n\t],\n\ts\n]"},
        {&withDictionary, "[\n\t{\n\t\tk = 1\n\t}\n]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(*c.array), c.expected);
    }
}

TEST_F(KFArrayTest, ComponentsJoinedByStringUsesDescriptions) {
    KFArray array;
    // An array with no elements gives a null string and not an empty one, so callers have to be
    // ready for that.
    EXPECT_TRUE(array.componentsJoinedByString(KFString(", ")).isNull());
    array.addObject(KFString("a"));
    EXPECT_EQ(textOf(array.componentsJoinedByString(KFString(", "))), "a");
    array.addObject(12);
    array.addObject(KFString("h\xC3\xA9"));
    KFString joinedText = array.componentsJoinedByString(KFString(", "));
    EXPECT_EQ(textOf(joinedText), "a, 12, h\xC3\xA9");
    EXPECT_EQ(joinedText.encoding(), (u32)KFStringEncodingUTF8);
    EXPECT_EQ(textOf(array.componentsJoinedByString(KFString(""))), "a12h\xC3\xA9");
}

TEST_F(KFArrayTest, AddObjectsFromArrayWithoutMergeAppends) {
    KFArray array = lettersArray("ab");
    array.addObjectsFromArray(lettersArray("bc"), false);
    EXPECT_EQ(joined(array), "a,b,b,c");
    // Appending an array to itself adds the four elements present at the call, once. A loop that
    // looked at the growing count each time round would not end.
    array.addObjectsFromArray(array, false);
    EXPECT_EQ(joined(array), "a,b,b,c,a,b,b,c");
}

TEST_F(KFArrayTest, AddObjectsFromArrayWithMergeCombinesContainersByIndex) {
    KFDictionary* mine = new KFDictionary();
    mine->setIntForKey(2, KFString("b"));
    KFDictionary* theirs = new KFDictionary();
    theirs->setIntForKey(1, KFString("a"));
    KFArray array;
    array.addObject(mine);
    KFArray other;
    other.addObject(theirs);
    // Both arrays hold a dictionary at index 0, so the entries are merged into the existing one.
    // The pointer check below confirms that mine was changed in place and not replaced.
    array.addObjectsFromArray(other, true);
    ASSERT_EQ(array.count(), 1u);
    EXPECT_EQ(array.objectAtIndex(0), mine);
    EXPECT_EQ(mine->intForKey("a"), 1);
    EXPECT_EQ(mine->intForKey("b"), 2);
    mine->release();
    theirs->release();

    KFArray empty;
    KFArray five;
    five.addObject(5);
    empty.addObjectsFromArray(five, true);
    EXPECT_EQ(joined(empty), "5");

    // Arrays at the same index append, anything else is replaced, extra elements append.
    KFArray* innerMine = new KFArray(lettersArray("x"));
    KFArray* innerTheirs = new KFArray(lettersArray("y"));
    KFArray left;
    left.addObject(innerMine);
    left.addObject(KFString("old"));
    KFArray right;
    right.addObject(innerTheirs);
    right.addObject(KFString("new"));
    right.addObject(KFString("extra"));
    // Index 0 pairs two arrays, and y is appended to x. Index 1 pairs strings, and "new" replaces
    // "old". Index 2 exists only on the right and is appended.
    left.addObjectsFromArray(right, true);
    EXPECT_EQ(describe(left), "[\n\t[\n\t\tx,\n\t\ty\n\t],\n\tnew,\n\textra\n]");
    innerMine->release();
    innerTheirs->release();
}

TEST_F(KFArrayTest, EnumerationUsesTheBuiltInCursor) {
    KFArray array = lettersArray("abc");
    std::string seen;
    // The position is kept in the array itself, so a second enumeration of the same array inside
    // this loop would move the outer one too. Null ends the loop.
    for (KFObject* o = array.enumerationFirstObject(); o; o = array.enumerationNextObject()) {
        seen += describe(*o);
    }
    EXPECT_EQ(seen, "abc");
    EXPECT_EQ(array.enumerationNextObject(), nullptr);
    EXPECT_EQ(array.enumerationFirstObject(), array.objectAtIndex(0));
    EXPECT_EQ(array.enumerationNextObject(), array.objectAtIndex(1));
    // Restarting moves the one cursor back for every enumeration of this array.
    EXPECT_EQ(array.enumerationFirstObject(), array.objectAtIndex(0));
    EXPECT_EQ(array.enumerationNextObject(), array.objectAtIndex(1));
}

TEST_F(KFArrayTest, CopyHasItsOwnStorageWithTheSameElements) {
    KFArray array = lettersArray("ab");
    KFArray* copy = static_cast<KFArray*>(array.copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->objectAtIndex(0), array.objectAtIndex(0));
    // Unlike copy construction, copy makes a second buffer that takes its own reference to each
    // element, so the count is 2 until the copy is released.
    EXPECT_EQ(array.objectAtIndex(0)->retainCount(), 2);
    copy->addObject(KFString("c"));
    EXPECT_EQ(joined(array), "a,b");
    EXPECT_EQ(joined(*copy), "a,b,c");
    copy->release();
    EXPECT_EQ(array.objectAtIndex(0)->retainCount(), 1);
}

TEST_F(KFArrayTest, DeepCopyCopiesNestedContainersAndSharesTheRest) {
    KFArray* inner = new KFArray(lettersArray("i"));
    KFDictionary* dictionary = new KFDictionary();
    dictionary->setStringForKey(KFString("v"), KFString("k"));
    KFArray array;
    array.addObject(inner);
    array.addObject(dictionary);
    array.addObject(KFString("s"));
    KFArray* deep = array.deepCopy();
    ASSERT_EQ(deep->count(), 3u);
    EXPECT_NE(deep->objectAtIndex(0), inner);
    EXPECT_NE(deep->objectAtIndex(1), dictionary);
    // Only containers are duplicated. The string is the same object in both arrays, which is why
    // the check compares pointers.
    EXPECT_EQ(deep->objectAtIndex(2), array.objectAtIndex(2));
    EXPECT_EQ(describe(*deep), describe(array));
    // Changing the original inner array afterwards must not show in the deep copy, whose own inner
    // array still has one element.
    inner->addObject(KFString("later"));
    EXPECT_EQ(static_cast<KFArray*>(deep->objectAtIndex(0))->count(), 1u);
    deep->release();
    inner->release();
    dictionary->release();
}

TEST_F(KFArrayTest, ManyAppendsKeepEveryElementInOrder) {
    KFArray array;
    for (int i = 0; i < 2000; i++) {
        array.addObject(i);
    }
    ASSERT_EQ(array.count(), 2000u);
    // A step of 97 samples positions across the whole array, to catch elements lost or moved as
    // the storage grew.
    for (u32 i = 0; i < 2000; i += 97) {
        EXPECT_EQ(array.intAtIndex(i), (s32)i);
    }
    EXPECT_EQ(array.lastObject()->intValue(), 1999);
    // The constructor's number reserves room only: the array still starts with a count of 0.
    KFArray sized(3);
    EXPECT_EQ(sized.count(), 0u);
    EXPECT_EQ(describe(sized), "[]");
}

} // namespace

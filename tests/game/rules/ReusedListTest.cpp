/*
 * Checks that reusedList hands out the list kept in a slot again once no caller holds it, and
 * otherwise puts a new one there. Reference counts decide this, so the tests steer it through
 * scopes and resets of KFRef.
 */
#include <gtest/gtest.h>

#include "foundation/KFNumber.h"
#include "game/rules/ReusedList.h"
#include "support/AllocationCounter.h"

namespace {

KFRef<KFNumber> number(int value) {
    return KFRef<KFNumber>::adopt(new KFNumber(value));
}

} // namespace

// A list nobody else holds comes back emptied, letting go of what it held; one a caller still
// holds is left whole to that caller, and a new list takes the slot.
TEST(ReusedListTest, AFreeListComesBackEmptiedAndAHeldOneStaysItsHolders) {
    KFRef<KFArray> slot;
    auto kept = number(7);
    // Taken before a list holds the number, as the baseline the count must return to once the list
    // is emptied.
    s32 countAlone = kept->retainCount();
    KFArray* first = nullptr;
    {
        KFRef<KFArray> list = reusedList(slot);
        first = list.get();
        list->addObject(kept);
    }
    KFRef<KFArray> again = reusedList(slot);
    EXPECT_EQ(again.get(), first) << "nobody held it: the same list";
    EXPECT_EQ(again->count(), 0u);
    EXPECT_EQ(kept->retainCount(), countAlone) << "what it held is let go";
    again->addObject(kept);
    KFRef<KFArray> inner = reusedList(slot);
    EXPECT_NE(inner.get(), again.get()) << "a list still walked is never handed to another";
    ASSERT_EQ(again->count(), 1u);
    EXPECT_EQ(again->objectAtIndex(0), kept.get());
    inner->addObject(number(1));
    // The slot now holds inner's list, so dropping inner leaves it free, and the next call must
    // empty out the 1 it holds.
    again.reset();
    inner.reset();
    EXPECT_EQ(reusedList(slot)->count(), 0u);
}

TEST(ReusedListTest, AListFilledAgainMakesNoAllocation) {
    if (!AllocationCounter::isAvailable()) {
        GTEST_SKIP() << "allocations cannot be counted in this build";
    }
    KFRef<KFArray> slot;
    auto a = number(1);
    auto b = number(2);
    // These passes make the list and its storage before counting starts; each pass drops its
    // reference at the closing brace, freeing the list for the next.
    for (int pass = 0; pass < 2; pass++) {
        KFRef<KFArray> list = reusedList(slot);
        list->addObject(a);
        list->addObject(b);
    }
    AllocationCounter counter;
    for (int pass = 0; pass < 10; pass++) {
        KFRef<KFArray> list = reusedList(slot);
        list->addObject(a);
        list->addObject(b);
    }
    EXPECT_EQ(counter.count(), 0u);
}

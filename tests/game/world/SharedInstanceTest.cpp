#include <gtest/gtest.h>

#include "foundation/KFObject.h"
#include "foundation/KFRef.h"
#include "game/world/SharedInstance.h"
#include "support/AllocationCounter.h"

// The process-wide instances (the world's scripts, the libraries, the party, the variables)
// sit in one slot per kind. Kinds of this file only, so that every slot starts empty here
// whatever ran before.
namespace {

class FirstAskedKind : public KFObject {};
class HeldKind : public KFObject {};
class OtherKind : public KFObject {};

// The first ask can come in any frame (a menu asking for the warp spells, a fight for the
// random source): making the slot must cost that frame no allocation.
TEST(SharedInstanceTest, TheFirstAskAllocatesNothing) {
    if (!AllocationCounter::isAvailable()) {
        GTEST_SKIP() << "allocations are counted under the sanitizer runtime only";
    }
    u64 allocations = 0;
    {
        AllocationCounter counter;
        KFRef<FirstAskedKind>& slot = sharedInstanceSlot<FirstAskedKind>();
        EXPECT_FALSE(slot);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
}

// The slot holds a reference of its own: the instance set stays when its maker lets go, and
// the one it replaces is let go, as the setters had it by hand.
TEST(SharedInstanceTest, TheSlotHoldsWhatIsSetAndLetsGoOfWhatItReplaces) {
    KFRef<HeldKind>& slot = sharedInstanceSlot<HeldKind>();
    auto first = KFRef<HeldKind>::adopt(new HeldKind());
    auto second = KFRef<HeldKind>::adopt(new HeldKind());
    slot = first;
    EXPECT_EQ(first->retainCount(), 2);
    EXPECT_EQ(&sharedInstanceSlot<HeldKind>(), &slot);
    EXPECT_EQ(sharedInstanceSlot<HeldKind>().get(), first.get());
    slot = second;
    EXPECT_EQ(first->retainCount(), 1);
    EXPECT_EQ(second->retainCount(), 2);
    slot = nullptr;
    EXPECT_EQ(second->retainCount(), 1);
}

TEST(SharedInstanceTest, EveryKindHasASlotOfItsOwn) {
    auto held = KFRef<HeldKind>::adopt(new HeldKind());
    sharedInstanceSlot<HeldKind>() = held;
    EXPECT_FALSE(sharedInstanceSlot<OtherKind>());
    sharedInstanceSlot<HeldKind>() = nullptr;
}

} // namespace

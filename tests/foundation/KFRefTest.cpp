// The reference holder: what each way of making, copying, moving, resetting and ending a
// holder does to the count, and the order that keeps an owner safe while the old object
// dies.
#include "foundation/KFRef.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "foundation/KFObject.h"

namespace {

// Notes its own destruction.
class Watched : public KFObject {
public:
    explicit Watched(bool* destroyed) : mDestroyed(destroyed) {}
    ~Watched() override {
        *mDestroyed = true;
    }

private:
    // Points at the test's own flag, so the flag must outlive the last holder that can destroy the
    // object.
    bool* mDestroyed;
};

// Looks back at the holder that owned it while it dies, as an owner's callback would.
class LooksBack : public KFObject {
public:
    LooksBack(const KFRef<LooksBack>* owner, const KFObject** seen) : mOwner(owner), mSeen(seen) {}
    ~LooksBack() override {
        *mSeen = mOwner->get();
    }

private:
    const KFRef<LooksBack>* mOwner;
    const KFObject** mSeen;
};

}  // namespace

TEST(KFRef, EachWayOfMakingAHolderCountsOneReferenceOfItsOwn) {
    bool destroyed = false;
    Watched* object = new Watched(&destroyed);  // count 1: the test's own
    struct Row {
        const char* way;
        s32 countWhileHeld;
        // Returns the count read while its holders are alive: the return value is computed before
        // the local holders are destroyed, so their releases show only in the check after the
        // call.
        std::function<s32(Watched*)> hold;
    };
    // Each count is the test's own reference plus one per live holder. In the vector row the
    // temporary holder is gone once the vector is built, leaving 1 + 3 = 4; in the base row the
    // Watched temporary is gone too, leaving 1 + 1 = 2.
    const std::vector<Row> rows = {
        {"from a pointer", 2, [](Watched* o) { KFRef<Watched> held(o); return o->retainCount(); }},
        {"assigned a pointer", 2,
         [](Watched* o) { KFRef<Watched> held; held = o; return o->retainCount(); }},
        {"copied", 3,
         [](Watched* o) { KFRef<Watched> a(o); KFRef<Watched> b(a); return o->retainCount(); }},
        {"copy-assigned", 3,
         [](Watched* o) {
             KFRef<Watched> a(o);
             KFRef<Watched> b;
             b = a;
             return o->retainCount();
         }},
        {"as its base", 2,
         [](Watched* o) { KFRef<KFObject> held{KFRef<Watched>(o)}; return o->retainCount(); }},
        {"a base holder copied from a derived one", 3,
         [](Watched* o) { KFRef<Watched> a(o); KFRef<KFObject> b(a); return o->retainCount(); }},
        {"in a vector", 4,
         [](Watched* o) {
             std::vector<KFRef<Watched>> held(3, KFRef<Watched>(o));
             return o->retainCount();
         }},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.hold(object), row.countWhileHeld) << row.way;
        EXPECT_EQ(object->retainCount(), 1) << row.way << " left the count changed";
        EXPECT_FALSE(destroyed) << row.way;
    }
    KFRef<Watched> a(object);
    KFRef<Watched> b(a);
    EXPECT_EQ(object->retainCount(), 3);
    // With the test's reference gone, a and b keep the object at 2. They die before the flag
    // declared above them, so the destructor still has a valid place to write.
    object->release();
    EXPECT_FALSE(destroyed);
}

TEST(KFRef, MovingHandsTheReferenceOverWithoutTouchingTheCount) {
    bool destroyed = false;
    KFRef<Watched> first = KFRef<Watched>::adopt(new Watched(&destroyed));
    EXPECT_EQ(first->retainCount(), 1) << "adopting takes the new object's own reference";
    KFRef<Watched> second(std::move(first));
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(second->retainCount(), 1);
    KFRef<Watched> third;
    third = std::move(second);
    EXPECT_EQ(third->retainCount(), 1);
    // A move also converts to a holder of the base class; base then has the only reference, so its
    // reset destroys the object.
    KFRef<KFObject> base(std::move(third));
    EXPECT_EQ(base->retainCount(), 1);
    EXPECT_FALSE(destroyed);
    base.reset();
    EXPECT_TRUE(destroyed);
}

TEST(KFRef, EndingResettingAndTakingReleaseExactlyOnce) {
    bool destroyed = false;
    {
        KFRef<Watched> held = KFRef<Watched>::adopt(new Watched(&destroyed));
    }
    EXPECT_TRUE(destroyed) << "the end of the scope releases";

    destroyed = false;
    KFRef<Watched> held = KFRef<Watched>::adopt(new Watched(&destroyed));
    held = nullptr;
    EXPECT_TRUE(destroyed) << "assigning null releases";

    bool destroyedOther = false;
    destroyed = false;
    // The holder is empty here, so the first call only fills it; the second must release that
    // object and leave the new one at 1.
    held.resetAdopting(new Watched(&destroyed));
    held.resetAdopting(new Watched(&destroyedOther));
    EXPECT_TRUE(destroyed) << "adopting another releases the old";
    EXPECT_EQ(held->retainCount(), 1);

    // From here the holder releases nothing, so the test must release the object itself.
    Watched* taken = held.take();
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_EQ(taken->retainCount(), 1) << "taking hands the reference over, uncounted";
    EXPECT_FALSE(destroyedOther);
    taken->release();
    EXPECT_TRUE(destroyedOther);
}

TEST(KFRef, ResettingToWhatItHoldsKeepsTheObjectAlive) {
    bool destroyed = false;
    KFRef<Watched> held = KFRef<Watched>::adopt(new Watched(&destroyed));
    const u32 overReleases = KFObject::overReleaseCount();
    // The holder has the only reference: releasing the old pointer before retaining the new one
    // would take the count from 1 to 0 and destroy the object being stored.
    held.reset(held.get());
    KFRef<Watched>& alias = held;
    held = alias;
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(held->retainCount(), 1);
    EXPECT_EQ(KFObject::overReleaseCount(), overReleases);
}

TEST(KFRef, TheOldObjectDiesAfterTheHolderHasLetGoOfIt) {
    // An owner's member emptied by a reset must not show the dying object to code its
    // destructor reaches: that is how a cue freed an object still being read.
    struct Way {
        const char* name;
        void (*letGo)(KFRef<LooksBack>&);
    };
    const Way ways[] = {
        {"reset", [](KFRef<LooksBack>& h) { h.reset(); }},
        {"assigned null", [](KFRef<LooksBack>& h) { h = nullptr; }},
        {"moved over", [](KFRef<LooksBack>& h) { h = KFRef<LooksBack>(); }},
        {"adopting nothing", [](KFRef<LooksBack>& h) { h.resetAdopting(nullptr); }},
    };
    for (const Way& way : ways) {
        KFRef<LooksBack> owner;
        // Starts as a non-null marker that is compared but never followed. Null at the end
        // therefore shows both that the destructor ran and that the holder was already empty;
        // starting from null would let a skipped destructor pass.
        const KFObject* seen = reinterpret_cast<const KFObject*>(&owner);
        owner.resetAdopting(new LooksBack(&owner, &seen));
        // The object must die within this call: seen is declared after owner and so goes first,
        // and a destructor run by owner's own end would write to a dead variable.
        way.letGo(owner);
        EXPECT_EQ(seen, nullptr) << way.name << " showed the dying object to its destructor";
    }
}

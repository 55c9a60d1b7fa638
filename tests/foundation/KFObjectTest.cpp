// The object root: reference counting, the live and over-release counters, the tree
// searches, identity equality and the conversions that derive from intValue.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFObject.h"
#include "foundation/KFString.h"
#include "support/ContainerTestSupport.h"

namespace {

// Counts its destructions, so a test can see the destructor chain run.
class Probe : public KFObject {
public:
    // The counter is borrowed, not owned. It must outlive the probe, because the destructor writes
    // through the pointer.
    explicit Probe(int* destroyed) : mDestroyed(destroyed) {}
    ~Probe() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

// A small object tree with a tag and a name per node.
class Node : public KFObject {
public:
    Node(s32 tag, const char* name) : mTag(tag), mName(name) {}

    s32 tag() const override { return mTag; }
    KFString name() const override { return mName; }
    // Hands out the member array itself without a retain, so the pointer is good only while the
    // node lives. A leaf gives an empty array here, where a plain KFObject gives null, so the
    // searches meet both cases.
    KFArray* children() const override { return const_cast<KFArray*>(&mChildren); }
    void addChild(KFObject* child) override { mChildren.addObject(child); }

    // Returns a borrowed pointer: the child belongs to this node's array, and callers must neither
    // release it nor use it after the tree is gone.
    Node* add(s32 tag, const char* name) {
        Node* child = new Node(tag, name);
        mChildren.addObject(child);
        // The new child starts at one and the array takes a reference of its own. Dropping the
        // first leaves the array as the only owner, so the whole tree goes when its root goes.
        child->release();
        return child;
    }

private:
    s32 mTag;
    KFString mName;
    KFArray mChildren;
};

class IntObject : public KFObject {
public:
    explicit IntObject(s32 value) : mValue(value) {}
    // The one conversion overridden here. The others run as the base class has them, so what they
    // return shows how they derive from this value.
    s32 intValue() const override { return mValue; }

private:
    s32 mValue;
};

class KFObjectTest : public LeakCheckedTest {};

TEST_F(KFObjectTest, NewObjectStartsAtOneAndTheLastReleaseDestroysIt) {
    // The counter is process-wide, so the test compares against a reading taken before the object
    // exists rather than against a fixed number.
    u32 before = KFObject::liveObjectCount();
    int destroyed = 0;
    Probe* probe = new Probe(&destroyed);
    EXPECT_EQ(probe->retainCount(), 1);
    EXPECT_EQ(KFObject::liveObjectCount(), before + 1);

    probe->retain();
    EXPECT_EQ(probe->retainCount(), 2);
    probe->release();
    EXPECT_EQ(probe->retainCount(), 1);
    EXPECT_EQ(destroyed, 0);

    probe->release();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(KFObject::liveObjectCount(), before);
}

// Storage that outlives the object, so the count can be read after the final release.
class KeptProbe : public KFObject {
public:
    // The object sits in a stack buffer, which the ordinary delete must never be handed. With this
    // override the final release still runs the destructor but frees nothing.
    static void operator delete(void*) {}
};

TEST_F(KFObjectTest, ReleaseAtZeroOrBelowCountsAnOverReleaseAndDestroysNothing) {
    // A plain byte array promises an alignment of one only, so the class's own alignment has to be
    // asked for before an object is built in it.
    alignas(KeptProbe) unsigned char storage[sizeof(KeptProbe)];
    KFObject* object = new (storage) KeptProbe();
    // Read after construction, so this number already includes the object and the final release
    // must bring it to live - 1.
    u32 live = KFObject::liveObjectCount();
    u32 overReleases = KFObject::overReleaseCount();

    // The count is all that remains readable after the last release: the storage is kept
    // and the dispatch pointer, which the destructor may clear, is put back.
    void* dispatch = nullptr;
    memcpy(&dispatch, storage, sizeof(dispatch));
    object->release();
    memcpy(storage, &dispatch, sizeof(dispatch));
    EXPECT_EQ(KFObject::liveObjectCount(), live - 1);
    EXPECT_EQ(object->retainCount(), 0);
    EXPECT_EQ(KFObject::overReleaseCount(), overReleases);

    // The count goes on falling, 0 to -1 and then to -2, and each call adds one to the
    // over-release counter. The live counter moved once, at the real last release, and must not
    // move again.
    object->release();
    EXPECT_EQ(object->retainCount(), -1);
    EXPECT_EQ(KFObject::overReleaseCount(), overReleases + 1);
    object->release();
    EXPECT_EQ(object->retainCount(), -2);
    EXPECT_EQ(KFObject::overReleaseCount(), overReleases + 2);
    EXPECT_EQ(KFObject::liveObjectCount(), live - 1);
}

TEST_F(KFObjectTest, ValueCopyIsANewObjectWithItsOwnCount) {
    KFObject original;
    // Raises the original to 2, so a copy that wrongly took over the count would show 2 instead of
    // 1.
    original.retain();
    KFObject copy(original);
    EXPECT_EQ(copy.retainCount(), 1);
    // Assignment keeps both counts as they were, 1 for the target and 2 for the source, since a
    // count belongs to the object and not to its value.
    copy = original;
    EXPECT_EQ(copy.retainCount(), 1);
    EXPECT_EQ(original.retainCount(), 2);
}

TEST_F(KFObjectTest, DescriptionAndNameAreClassNameAndAddress) {
    KFObject object;
    KFString expected = KFString::stringWithFormat("KFObject(%p)", static_cast<void*>(&object));
    EXPECT_EQ(textOf(object.description()), textOf(expected));
    EXPECT_EQ(textOf(object.name()), textOf(expected));
    EXPECT_EQ(textOf(object.className()), "KFObject");
    EXPECT_EQ(object.objectType(), KFObjectTypeObject);
}

TEST_F(KFObjectTest, EqualityIsIdentityAndHashIsTheAddress) {
    KFObject a;
    KFObject b;
    EXPECT_TRUE(a.isEqual(&a));
    EXPECT_FALSE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(nullptr));
    // The hash keeps the low 32 bits of the address. On a 64-bit system objects exactly 4 GiB
    // apart would share one, but two locals of the same function lie close together and differ.
    EXPECT_EQ(a.hash(), static_cast<u32>(reinterpret_cast<uintptr_t>(&a)));
    EXPECT_NE(a.hash(), b.hash());
}

TEST_F(KFObjectTest, PlainObjectCannotBeCopiedAndArchivesNothing) {
    KFObject object;
    EXPECT_EQ(object.copy(), nullptr);
    KFDictionary state = object.stateDictionary();
    EXPECT_EQ(state.count(), 0u);
    // The null ends the argument list at once, which gives an empty dictionary that the caller
    // owns and has to release.
    KFDictionary* input = dictionaryWithObjectsAndKeys(nullptr);
    object.restoreState(input);
    input->release();
    EXPECT_EQ(object.tag(), 0);
    EXPECT_EQ(object.parent(), nullptr);
    EXPECT_EQ(object.children(), nullptr);
}

TEST_F(KFObjectTest, ConversionsFollowIntValue) {
    struct Row {
        s32 value;
        s8 charValue;
        u8 unsignedCharValue;
        s16 shortValue;
        u16 unsignedShortValue;
        u32 unsignedIntValue;
        s64 longValue;
        u64 unsignedLongValue;
        double doubleValue;
    };
    // In the first row 0x1ff loses its high bit in eight bits: 0xff is 255 unsigned and -1 signed.
    // In the second, -1 is sign-extended, so the unsigned 64-bit result has all its bits set. The
    // third keeps the low byte 0x78 and the low half 0x5678.
    const Row rows[] = {
        {0x1ff, -1, 0xff, 0x1ff, 0x1ff, 0x1ff, 0x1ff, 0x1ff, 511.0},
        {-1, -1, 0xff, -1, 0xffff, 0xffffffffu, -1, 0xffffffffffffffffull, -1.0},
        {0x12345678, 0x78, 0x78, 0x5678, 0x5678, 0x12345678u, 0x12345678, 0x12345678u, 305419896.0},
    };
    for (const Row& row : rows) {
        IntObject object(row.value);
        SCOPED_TRACE(row.value);
        EXPECT_EQ(object.charValue(), row.charValue);
        EXPECT_EQ(object.unsignedCharValue(), row.unsignedCharValue);
        EXPECT_EQ(object.shortValue(), row.shortValue);
        EXPECT_EQ(object.unsignedShortValue(), row.unsignedShortValue);
        EXPECT_EQ(object.unsignedIntValue(), row.unsignedIntValue);
        EXPECT_EQ(object.longValue(), row.longValue);
        EXPECT_EQ(object.longLongValue(), row.longValue);
        EXPECT_EQ(object.unsignedLongValue(), row.unsignedLongValue);
        EXPECT_EQ(object.unsignedLongLongValue(), row.unsignedLongValue);
        EXPECT_EQ(object.doubleValue(), row.doubleValue);
        // A float has 24 significant bits, so 305419896 rounds to 305419904. The expected value is
        // narrowed the same way.
        EXPECT_EQ(object.floatValue(), static_cast<float>(row.doubleValue));
        // boolValue does not follow intValue: it stays false although the value in each row is
        // nonzero.
        EXPECT_FALSE(object.boolValue());
    }
}

TEST_F(KFObjectTest, TagSearchIsDepthFirstAndTheFirstMatchWins) {
    // The tree is root(1) with the children first(2) and second(3); first holds deep(3) and second
    // holds inner(1). Tags 1 and 3 each occur twice, so the result shows which node is met first.
    Node root(1, "root");
    Node* first = root.add(2, "first");
    Node* deep = first->add(3, "deep");
    Node* second = root.add(3, "second");
    second->add(1, "inner");

    EXPECT_EQ(root.objectWithTag(1), &root); // the root itself before its grandchild
    EXPECT_EQ(root.objectWithTag(3), deep);  // the earlier child's subtree before a later child
    EXPECT_EQ(root.objectWithTag(2), first);
    EXPECT_EQ(root.objectWithTag(9), nullptr);
    // A search covers only the subtree of the node it starts at. Here second has tag 3 itself, so
    // its child is found and the root's tag 1 plays no part.
    EXPECT_EQ(second->objectWithTag(1)->name().isEqualToCString("inner"), true);
}

TEST_F(KFObjectTest, NameSearchComparesTextAndWalksTheSameOrder) {
    Node root(0, "root");
    Node* a = root.add(0, "a");
    Node* twin = a->add(0, "twin");
    root.add(0, "twin");

    EXPECT_EQ(root.objectWithName("root"), &root);
    EXPECT_EQ(root.objectWithName("twin"), twin);
    EXPECT_EQ(root.objectWithName("a"), a);
    // The whole name has to match; a prefix of "twin" is not enough.
    EXPECT_EQ(root.objectWithName("tw"), nullptr);
    EXPECT_EQ(root.objectWithName(KFString()), nullptr);
}

TEST_F(KFObjectTest, ObjectWithoutChildrenFindsOnlyItself) {
    KFObject plain;
    // A plain object has tag 0 and null children, so the search must test itself first and then
    // cope with having no array to walk.
    EXPECT_EQ(plain.objectWithTag(0), &plain);
    EXPECT_EQ(plain.objectWithTag(5), nullptr);
    EXPECT_EQ(plain.objectWithName(plain.description()), &plain);
}

} // namespace

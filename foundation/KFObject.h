#pragma once
// KFObject: the root of every engine and game class. It carries a plain (not atomic)
// reference count that starts at 1, the virtual operations every class may override
// (text form, name and tag, an optional child tree, numeric conversions, copy and
// equality, and saving and restoring state as a dictionary), and the destruction rule.
#include "foundation/KFTypes.h"

class KFArray;
class KFDictionary;
class KFString;

// Type codes returned by KFObject::objectType.
enum KFObjectType : u32 {
    KFObjectTypeObject = 0,
    KFObjectTypeArray = 1,
    KFObjectTypeData = 2,
    KFObjectTypeDictionary = 3,
    KFObjectTypeNull = 4,
    KFObjectTypeNumber = 5,
    KFObjectTypeString = 6,
};

class KFObject {
public:
    KFObject();
    // A copy is a new object: it starts with its own count of 1.
    KFObject(const KFObject& other);
    // Assignment never copies the reference count.
    KFObject& operator=(const KFObject& other);

    virtual void setName(const KFString& name);
    virtual KFString name() const;
    virtual void setTag(s32 tag);
    virtual s32 tag() const;
    virtual KFObject* parent() const;
    virtual KFArray* children() const;
    virtual KFString description() const;
    virtual u32 hash() const;
    virtual s32 retainCount() const;
    virtual void handleMessage(s32 tag, KFObject* sender, const KFString& name);
    virtual void addChild(KFObject* child);
    virtual u32 indexOfChild(KFObject* child) const;
    virtual void insertChildAbove(KFObject* child, KFObject* sibling);
    virtual void insertChildAtIndex(KFObject* child, u32 index);
    virtual void insertChildBelow(KFObject* child, KFObject* sibling);
    virtual void removeFromParent();
    virtual void removeAllChildren();
    virtual void replaceChild(KFObject* oldChild, KFObject* newChild);
    virtual KFObject* objectWithTag(s32 tag) const;
    virtual KFObject* objectWithName(const KFString& name) const;
    virtual bool boolValue() const;
    virtual s8 charValue() const;
    virtual s16 shortValue() const;
    virtual s32 intValue() const;
    virtual s64 longValue() const;
    virtual s64 longLongValue() const;
    virtual u8 unsignedCharValue() const;
    virtual u16 unsignedShortValue() const;
    virtual u32 unsignedIntValue() const;
    virtual u64 unsignedLongValue() const;
    virtual u64 unsignedLongLongValue() const;
    virtual float floatValue() const;
    virtual double doubleValue() const;
    virtual u32 objectType() const;
    // A new heap object owned by the caller, or null when the class cannot be copied.
    virtual KFObject* copy() const;
    virtual bool isEqual(const KFObject* other) const;
    virtual void retain();
    // The release from 1 to 0 deletes the object; a release at 0 or below only lowers
    // the count further and counts an over-release.
    virtual void release();
    virtual void restoreState(KFDictionary* state);
    virtual KFDictionary stateDictionary() const;
    virtual KFString className() const;

    virtual ~KFObject();

    // Process-wide counters: objects alive now, and releases of already-dead counts.
    static u32 liveObjectCount();
    static u32 overReleaseCount();

private:
    s32 mRetainCount;
};

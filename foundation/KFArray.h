#pragma once
// KFArray: the ordered container of retained objects. Element pointers live in a shared,
// reference-counted buffer: copies of an array value share it, and the last array that
// holds the buffer releases the elements. Missing indexes and objects are KFNotFound.
#include "foundation/KFObject.h"
#include "foundation/KFRange.h"
#include "foundation/KFRef.h"

class KFData;
class KFFileSystemListener;
class KFMutableData;

// Negative when `a` sorts before `b`.
typedef s32 (*KFCompareFunction)(KFObject* a, KFObject* b);

class KFArray : public KFObject {
public:
    KFArray();
    explicit KFArray(u32 capacity);
    KFArray(const KFArray& other);
    // Drops this array's share of its buffer, then shares the other's; self-assignment
    // changes nothing.
    KFArray& operator=(const KFArray& other);

    KFString description() const override;
    u32 objectType() const override;
    KFObject* copy() const override;
    KFString className() const override;

    virtual KFArray* deepCopy() const;
    virtual u32 count() const;
    virtual u32 indexOfObject(const KFObject* object) const;
    virtual u32 indexOfObject(const KFObject& object) const;
    virtual u32 indexOfObject(const char* description) const;
    virtual KFObject* randomObject() const;
    virtual KFObject* objectAtIndex(u32 index) const;
    virtual KFArray sortedArrayUsingFunction(KFCompareFunction compare) const;
    virtual void sortUsingFunction(KFCompareFunction compare);
    // Writes the array as a property list in the given form (0 and 1 XML, 2 binary, 3 JSON);
    // false when nothing was written.
    virtual bool writeToFile(const KFString& path, u32 format = 0, bool inBackground = false,
                             KFFileSystemListener* listener = nullptr) const;
    // The array as property-list bytes in the given form (caller owns), or null.
    virtual KFData* dataWithFormat(u32 format) const;
    virtual KFArray subarrayWithRange(KFRange range) const;
    virtual KFString componentsJoinedByString(const KFString& separator) const;
    virtual KFArray arrayByIntersectingWithArray(const KFArray& other) const;
    virtual KFArray unionWithArray(const KFArray& other) const;
    virtual KFArray arrayByRemovingObjectsInArray(const KFArray& other) const;
    virtual void addObject(KFObject* object);
    virtual void addObjectsFromArray(const KFArray& other, bool merge);
    virtual void exchangeObjectAtIndex(u32 i, u32 j);
    virtual void insertObjectAtIndex(KFObject* object, u32 index);
    virtual void removeAllObjects();
    virtual void removeObject(KFObject* object);
    virtual void removeObjectAtIndex(u32 index);
    virtual void removeObjectsInArray(const KFArray& other);
    virtual void removeLastObject();
    virtual void replaceObjectAtIndex(u32 index, KFObject* object);
    virtual KFObject* enumerationFirstObject();
    virtual KFObject* enumerationNextObject();

    bool containsObject(const KFObject* object) const;
    bool containsObject(const KFObject& object) const;
    bool containsObject(int value) const;
    void addObject(const KFString& string);
    void addObject(int value);
    void insertObjectAtIndex(const KFString& string, u32 index);
    void removeObject(const KFString& string);
    void removeObject(int value);
    KFObject* firstObject() const;
    KFObject* lastObject() const;
    s32 intAtIndex(u32 index) const;

    ~KFArray() override;

protected:
    KFObject** elements() const;
    // Releases the elements when this array is the last holder of the buffer.
    void dropBuffer();

    // The cursor comes first to fill the space after the reference count.
    u32 mCursor;
    KFRef<KFMutableData> mBuffer;
};

KFObject* randomObjectInArray(const KFArray& array);
// The object's description with a tab after every line feed: how nested container text
// is indented one level inside its parent's.
KFString indentedDescription(const KFObject* object);
// A new deep copy (caller owns) of an array, dictionary or set; null for any other object,
// which deep copies share instead.
KFObject* deepCopyOfContainer(const KFObject* object);
// Merges `theirs` into `mine` when both are dictionaries (recursively) or both arrays
// (appending); false, with nothing changed, for any other pair.
bool mergeContainerInto(KFObject* mine, KFObject* theirs);

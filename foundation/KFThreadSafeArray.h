#pragma once
// KFThreadSafeArray: an array whose operations run under its own recursive mutex, for lists
// that worker threads share with the main thread (the render device's texture list, caches).
// The enumeration cursors are not locked: walk one only while no other thread changes it.
#include "foundation/KFArray.h"
#include "foundation/KFMutex.h"

class KFThreadSafeArray : public KFArray {
public:
    KFThreadSafeArray();
    // Copying by value would share the elements without sharing the lock.
    KFThreadSafeArray(const KFThreadSafeArray&) = delete;
    KFThreadSafeArray& operator=(const KFThreadSafeArray&) = delete;

    KFString description() const override;
    KFObject* copy() const override;

    KFArray* deepCopy() const override;
    u32 count() const override;
    u32 indexOfObject(const KFObject* object) const override;
    using KFArray::indexOfObject;
    u32 indexOfObject(const char* description) const override;
    KFObject* randomObject() const override;
    KFObject* objectAtIndex(u32 index) const override;
    KFArray sortedArrayUsingFunction(KFCompareFunction compare) const override;
    void sortUsingFunction(KFCompareFunction compare) override;
    bool writeToFile(const KFString& path, u32 format = 0, bool inBackground = false,
                     KFFileSystemListener* listener = nullptr) const override;
    KFData* dataWithFormat(u32 format) const override;
    KFArray subarrayWithRange(KFRange range) const override;
    KFString componentsJoinedByString(const KFString& separator) const override;
    KFArray arrayByIntersectingWithArray(const KFArray& other) const override;
    KFArray unionWithArray(const KFArray& other) const override;
    KFArray arrayByRemovingObjectsInArray(const KFArray& other) const override;
    void addObject(KFObject* object) override;
    using KFArray::addObject;
    void addObjectsFromArray(const KFArray& other, bool merge) override;
    void exchangeObjectAtIndex(u32 i, u32 j) override;
    void insertObjectAtIndex(KFObject* object, u32 index) override;
    using KFArray::insertObjectAtIndex;
    void removeAllObjects() override;
    void removeObject(KFObject* object) override;
    using KFArray::removeObject;
    void removeObjectAtIndex(u32 index) override;
    void removeObjectsInArray(const KFArray& other) override;
    void removeLastObject() override;
    void replaceObjectAtIndex(u32 index, KFObject* object) override;

    // The element at the index, retained under the lock so that another thread removing it
    // cannot free it before the caller has its own reference; the caller releases it.
    // Null when the index is not below the count.
    virtual KFObject* retainedObjectAtIndex(u32 index) const;

    // The description of the container's own mutex, for logs and debugging.
    KFString mutexDescription() const;

    ~KFThreadSafeArray() override;

private:
    mutable KFMutex mMutex;
};

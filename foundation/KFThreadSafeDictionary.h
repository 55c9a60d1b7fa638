#pragma once
// KFThreadSafeDictionary: a dictionary whose operations run under its own recursive mutex; the
// file-data, property-list and texture caches that worker threads reach are made of these.
// The key cursor is not locked: walk it only while no other thread changes the dictionary.
#include "foundation/KFDictionary.h"
#include "foundation/KFMutex.h"

class KFThreadSafeDictionary : public KFDictionary {
public:
    KFThreadSafeDictionary();
    // Copying by value would share the table without sharing the lock.
    KFThreadSafeDictionary(const KFThreadSafeDictionary&) = delete;
    KFThreadSafeDictionary& operator=(const KFThreadSafeDictionary&) = delete;

    KFString description() const override;
    KFObject* copy() const override;

    u32 count() const override;
    KFArray allKeys() const override;
    void visitEntries(KFDictionaryEntryVisitor visit, void* context) const override;
    void visitEntriesInMemoryOrder(KFDictionaryEntryVisitor visit, void* context) const override;
    KFObject* anyObject() const override;
    KFObject* randomObject() const override;
    KFObject* objectForKey(const KFObject* key) const override;
    KFObject* objectForKey(const char* key) const override;
    using KFDictionary::objectForKey;
    KFDictionary* deepCopy() const override;
    bool writeToFile(const KFString& path, u32 format = 0, bool inBackground = false,
                     KFFileSystemListener* listener = nullptr) const override;
    KFData* dataWithFormat(u32 format) const override;
    void addEntriesFromDictionary(const KFDictionary* other, bool merge) override;
    void setObjectForKey(KFObject* object, KFObject* key) override;
    using KFDictionary::setObjectForKey;
    void removeAllObjects() override;
    void removeEmptyObjects() override;
    void removeObjectForKey(const KFObject* key) override;
    using KFDictionary::removeObjectForKey;

    // The value for the key, retained under the lock so that another thread removing or
    // replacing it cannot free it before the caller holds it; the caller releases it.
    // Null when absent.
    virtual KFObject* retainedObjectForKey(const KFObject* key) const;
    virtual KFObject* retainedObjectForKey(const char* key) const;
    KFObject* retainedObjectForKey(const KFString& key) const;

    // The description of the container's own mutex, for logs and debugging.
    KFString mutexDescription() const;

    ~KFThreadSafeDictionary() override;

private:
    mutable KFMutex mMutex;
};

#pragma once
// KFDictionary: keys to values, both objects, in a chained hash table through the key's
// hash and isEqual, with a second lookup path by C string. Its order follows the table:
// buckets upwards, each chain from its head, new entries at the head; a table of n
// buckets grows to 2n + 1 when a new key arrives at half load. Copies of a dictionary
// value share the table.
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"

class KFData;
class KFFileSystemListener;
class KFPointer;

// Receives one key of a dictionary with its value (see KFDictionary::visitEntries).
typedef void (*KFDictionaryEntryVisitor)(KFObject* key, KFObject* value, void* context);

class KFDictionary : public KFObject {
public:
    KFDictionary();
    explicit KFDictionary(u32 capacity);
    KFDictionary(const KFDictionary& other);
    KFDictionary& operator=(const KFDictionary& other);

    // A new heap dictionary (caller owns) that retains values and keys as asked.
    static KFDictionary* dictionaryWithRetainPolicy(bool retainValues, bool retainKeys);
    // (object, key, object, key, ..., null): empties this dictionary, then fills it.
    void setObjectsAndKeys(KFObject* object, ...);
    // A property-list file or data whose root is a dictionary: a new heap dictionary the
    // caller owns, or null.
    static KFDictionary* dictionaryWithContentsOfFile(const KFString& path, bool useCache = false);
    static KFDictionary* dictionaryWithData(const KFData* data);

    KFString description() const override;
    u32 objectType() const override;
    KFObject* copy() const override;
    KFString className() const override;

    virtual u32 count() const;
    virtual KFArray allKeys() const;
    // Hands each key with its value to the visitor, in the order of allKeys, without a
    // lookup a key: how writers walk a large dictionary. The visitor must not change it.
    virtual void visitEntries(KFDictionaryEntryVisitor visit, void* context) const;
    // The same in the order the entries lie in memory, which follows the order they were
    // made in: for a writer that sorts the entries itself, a large dictionary's entries, and
    // the keys and values made as they were added, are then met in turn instead of at random.
    virtual void visitEntriesInMemoryOrder(KFDictionaryEntryVisitor visit, void* context) const;
    virtual KFObject* anyObject() const;
    virtual KFObject* randomObject() const;
    virtual KFObject* objectForKey(const KFObject* key) const;
    virtual KFObject* objectForKey(const char* key) const;
    // Writes the dictionary as a property list in the given form (0 and 1 XML, 2 binary,
    // 3 JSON); false when nothing was written.
    virtual bool writeToFile(const KFString& path, u32 format = 0, bool inBackground = false,
                             KFFileSystemListener* listener = nullptr) const;
    // The dictionary as property-list bytes in the given form (caller owns), or null.
    virtual KFData* dataWithFormat(u32 format) const;
    virtual KFDictionary* deepCopy() const;
    virtual void addEntriesFromDictionary(const KFDictionary* other, bool merge);
    virtual void setObjectForKey(KFObject* object, KFObject* key);
    virtual void removeAllObjects();
    virtual void removeEmptyObjects();
    virtual void removeObjectForKey(const KFObject* key);
    virtual KFObject* enumerationFirstKey();
    virtual KFObject* enumerationNextKey();

    KFObject* objectForKey(const KFString& key) const;
    void removeObjectForKey(const KFString& key);

    bool boolForKey(const KFString& key) const;
    bool boolForKey(const KFObject* key) const;
    bool boolForKey(const char* key) const;
    s32 intForKey(const KFString& key) const;
    s32 intForKey(const KFObject* key) const;
    s32 intForKey(const char* key) const;
    float floatForKey(const KFString& key) const;
    float floatForKey(const char* key) const;
    double doubleForKey(const char* key) const;
    u64 unsignedLongLongForKey(const char* key) const;

    // Setters take the value first and the key second.
    void setObjectForKey(KFObject* object, const KFString& key);
    void setStringForKey(const KFString& value, const KFString& key);
    void setStringForKey(const KFString& value, KFObject* key);
    void setBoolForKey(bool value, const KFString& key);
    void setBoolForKey(bool value, KFObject* key);
    void setIntForKey(int value, const KFString& key);
    void setIntForKey(int value, KFObject* key);
    void setFloatForKey(float value, const KFString& key);
    void setDoubleForKey(double value, const KFString& key);
    void setUnsignedLongLongForKey(u64 value, const KFString& key);

    ~KFDictionary() override;

protected:
    struct Entry {
        u32 hash;
        KFObject* key;
        KFObject* value;
        Entry* next;
    };
    struct Table {
        Entry** buckets;
        u32 bucketCount;
        u32 count;
        u32 threshold;
        bool retainsValues;
        bool retainsKeys;
    };

    Table* table() const;
    Entry* findEntry(const KFObject* key, u32 hash) const;
    void rehash();
    void freeEntries();
    void makeTable(u32 bucketCount, bool retainValues, bool retainKeys);
    void dropTable();

    // The bucket cursor comes first to fill the space after the reference count.
    s32 mCursorBucket;
    KFRef<KFPointer> mHolder;
    Entry* mCursorEntry;
};

// A new heap dictionary (caller owns) from (object, key, ..., null).
KFDictionary* dictionaryWithObjectsAndKeys(KFObject* object, ...);

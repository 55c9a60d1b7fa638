#pragma once
// KFSet: distinct objects, stored in a dictionary as both key and value of one entry,
// so membership follows hash and isEqual and order follows the dictionary's table.
// Copies of a set value share the member dictionary.
#include "foundation/KFObject.h"
#include "foundation/KFRef.h"

class KFSet : public KFObject {
public:
    KFSet();
    explicit KFSet(u32 capacity);
    explicit KFSet(const KFArray& array);
    KFSet(const KFSet& other);
    KFSet& operator=(const KFSet& other);

    // A new heap set (caller owns); with false it holds members without retaining them.
    static KFSet* setWithRetainPolicy(bool retain);

    void addObject(KFObject* object);
    void addObject(const KFString& string);
    void addObject(int value);
    bool containsObject(const KFObject* object) const;
    bool containsObject(const KFString& string) const;
    bool containsObject(int value) const;
    u32 count() const;
    KFArray allObjects() const;
    KFObject* anyObject() const;
    void removeObject(KFObject* object);
    void removeObject(const KFString& string);
    void removeObject(int value);
    void removeAllObjects();
    void unionSet(const KFSet& other);
    void minusSet(const KFSet& other);
    KFSet operator+(const KFSet& other) const;
    KFSet operator-(const KFSet& other) const;

    KFString description() const override;
    KFObject* copy() const override;
    KFString className() const override;

    virtual KFSet* deepCopy() const;
    virtual KFObject* enumerationFirstObject();
    virtual KFObject* enumerationNextObject();

    ~KFSet() override;

private:
    KFRef<KFDictionary> mMembers;
};

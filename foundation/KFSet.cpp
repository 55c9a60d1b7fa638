/*
 * Keeps distinct objects in a dictionary where each member is both key and value, so what counts
 * as a duplicate is decided by the dictionary's key matching. The table may be absent, which reads
 * as an empty set, and addObject makes it when first needed. Copy construction and assignment
 * share the table between sets, while copy, deepCopy and the operators fill a new one. Bulk work
 * walks the array from allObjects instead of the live table.
 */
#include "foundation/KFSet.h"

#include <string>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFString.h"

namespace {

// A set's table starts larger than a dictionary's: sets collect observers and pending
// items that usually number more than a handful.
const u32 kFirstTableSize = 16;

} // namespace

KFSet::KFSet() : KFObject() {}

KFSet::KFSet(u32 capacity) : KFObject(), mMembers(KFRef<KFDictionary>::adopt(new KFDictionary(capacity))) {}

KFSet::KFSet(const KFArray& array) : KFObject(), mMembers(KFRef<KFDictionary>::adopt(new KFDictionary(array.count()))) {
    u32 n = array.count();
    for (u32 i = 0; i < n; i++) {
        addObject(array.objectAtIndex(i));
    }
}

// Shares the table itself, so a later add or remove through either set shows in both. A set with
// no table yet has nothing to share, and the two then grow apart.
KFSet::KFSet(const KFSet& other) : KFObject(), mMembers(other.mMembers) {}

KFSet& KFSet::operator=(const KFSet& other) {
    // The holder retains the new table before letting the old go, so assigning a set to
    // itself, or to a sharer, is safe.
    mMembers = other.mMembers;
    return *this;
}

KFSet* KFSet::setWithRetainPolicy(bool retain) {
    KFSet* set = new KFSet();
    // The table is made at once, because the one addObject would make later carries no chosen
    // policy. The same choice covers keys and values, as each member is both.
    set->mMembers.resetAdopting(KFDictionary::dictionaryWithRetainPolicy(retain, retain));
    return set;
}

void KFSet::addObject(KFObject* object) {
    if (!object) {
        return;
    }
    if (!mMembers) {
        mMembers.resetAdopting(new KFDictionary(kFirstTableSize));
    }
    // Storing the member as its own value gives containsObject a non-null result to test for.
    mMembers->setObjectForKey(object, object);
}

void KFSet::addObject(const KFString& string) {
    // The temporary holder gives up the new string's first reference when the call ends, leaving
    // the table's hold on it.
    addObject(KFRef<KFString>::adopt(new KFString(string)));
}

void KFSet::addObject(int value) {
    addObject(KFRef<KFNumber>::adopt(new KFNumber(value)));
}

bool KFSet::containsObject(const KFObject* object) const {
    return mMembers && mMembers->objectForKey(object) != nullptr;
}

bool KFSet::containsObject(const KFString& string) const {
    return containsObject(static_cast<const KFObject*>(&string));
}

bool KFSet::containsObject(int value) const {
    // This key lives on the stack for one call and is never itself a member, so a hit depends on
    // numbers matching by value.
    KFNumber number(value);
    return containsObject(&number);
}

u32 KFSet::count() const {
    return mMembers ? mMembers->count() : 0;
}

KFArray KFSet::allObjects() const {
    return mMembers ? mMembers->allKeys() : KFArray();
}

KFObject* KFSet::anyObject() const {
    return mMembers ? mMembers->anyObject() : nullptr;
}

void KFSet::removeObject(KFObject* object) {
    if (mMembers) {
        mMembers->removeObjectForKey(object);
    }
}

void KFSet::removeObject(const KFString& string) {
    if (mMembers) {
        mMembers->removeObjectForKey(string);
    }
}

void KFSet::removeObject(int value) {
    KFNumber number(value);
    removeObject(&number);
}

void KFSet::removeAllObjects() {
    // Lets the table go instead of emptying it, so a set sharing it keeps its members. The next
    // addObject makes a new table.
    mMembers.reset();
}

void KFSet::unionSet(const KFSet& other) {
    // Taken before the first add, so the loop does not walk a table it is changing when both sets
    // share one.
    KFArray members = other.allObjects();
    u32 n = members.count();
    for (u32 i = 0; i < n; i++) {
        addObject(members.objectAtIndex(i));
    }
}

void KFSet::minusSet(const KFSet& other) {
    // The snapshot keeps each member alive while it leaves this set, which may share the
    // other's dictionary.
    KFArray members = other.allObjects();
    u32 n = members.count();
    for (u32 i = 0; i < n; i++) {
        removeObject(members.objectAtIndex(i));
    }
}

KFSet KFSet::operator+(const KFSet& other) const {
    // Starts from an empty set, not from a copy of this one, which would share its table and let
    // the union change an operand. {1, 2} + {2, 3} gives {1, 2, 3}.
    KFSet result;
    result.unionSet(other);
    result.unionSet(*this);
    return result;
}

KFSet KFSet::operator-(const KFSet& other) const {
    KFSet result;
    KFArray members = allObjects();
    u32 n = members.count();
    for (u32 i = 0; i < n; i++) {
        KFObject* member = members.objectAtIndex(i);
        // Members missing from the other set are kept: {1, 2, 3} - {2} gives {1, 3}.
        if (!other.containsObject(member)) {
            result.addObject(member);
        }
    }
    return result;
}

KFString KFSet::description() const {
    std::string text("[{");
    KFArray members = allObjects();
    u32 n = members.count();
    for (u32 i = 0; i < n; i++) {
        text.append(i == 0 ? "\n\t" : ",\n\t");
        KFString member = indentedDescription(members.objectAtIndex(i));
        // A string may have no buffer, and appending a null pointer is undefined; the separator is
        // already written by then.
        if (member.cString()) {
            text.append(member.cString(), member.byteLength());
        }
    }
    text.append("\n}]");
    return KFString(text.data(), (u32)text.size(), KFStringEncodingDetect);
}

KFObject* KFSet::copy() const {
    // The new set has a table of its own but holds the same member objects; deepCopy goes further.
    KFSet* result = new KFSet(count());
    result->unionSet(*this);
    return result;
}

KFString KFSet::className() const {
    return KFString("KFSet");
}

KFSet* KFSet::deepCopy() const {
    KFSet* result = new KFSet(count());
    KFArray members = allObjects();
    u32 n = members.count();
    for (u32 i = 0; i < n; i++) {
        KFObject* member = members.objectAtIndex(i);
        auto deep = KFRef<KFObject>::adopt(deepCopyOfContainer(member));
        // Null means no deep copy was made for this member, so the original object joins the new
        // set and is shared by both.
        if (deep) {
            result->addObject(deep);
        } else {
            result->addObject(member);
        }
    }
    return result;
}

// Walks the table's keys, which are the members; without a table it gives null at once.
KFObject* KFSet::enumerationFirstObject() {
    return mMembers ? mMembers->enumerationFirstKey() : nullptr;
}

KFObject* KFSet::enumerationNextObject() {
    return mMembers ? mMembers->enumerationNextKey() : nullptr;
}

KFSet::~KFSet() {}

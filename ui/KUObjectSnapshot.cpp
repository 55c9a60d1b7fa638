/*
 * Copies a container's members into a pooled list before the walk calls anything, then returns the
 * list when the snapshot dies. The pool is thread-local, so a snapshot has to be destroyed on the
 * thread that made it.
 */
#include "ui/KUObjectSnapshot.h"

#include <memory>

#include "foundation/KFArray.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFSet.h"

namespace {
typedef std::vector<KFRef<KFObject>> List;

// Lists in use stay owned here; free ones wait in `free` for the next snapshot.
std::vector<List*>& freeLists() {
    thread_local std::vector<std::unique_ptr<List>> owned;
    thread_local std::vector<List*> free;
    // At least one list is free on return, so a walk nested inside another gets its own.
    if (free.empty()) {
        owned.push_back(std::unique_ptr<List>(new List()));
        free.push_back(owned.back().get());
    }
    return free;
}

List* acquireList() {
    std::vector<List*>& free = freeLists();
    List* list = free.back();
    free.pop_back();
    return list;
}
} // namespace

KUObjectSnapshot::KUObjectSnapshot(const KFArray* array) : mObjects(acquireList()) {
    u32 n = array ? array->count() : 0;
    for (u32 i = 0; i < n; i++) {
        take(array->objectAtIndex(i));
    }
}

KUObjectSnapshot::KUObjectSnapshot(KFSet* set) : mObjects(acquireList()) {
    if (!set) {
        return;
    }
    for (KFObject* object = set->enumerationFirstObject(); object; object = set->enumerationNextObject()) {
        take(object);
    }
}

KUObjectSnapshot::KUObjectSnapshot(KFDictionary* dictionaryValues) : mObjects(acquireList()) {
    if (!dictionaryValues) {
        return;
    }
    for (KFObject* key = dictionaryValues->enumerationFirstKey(); key;
         key = dictionaryValues->enumerationNextKey()) {
        take(dictionaryValues->objectForKey(key));
    }
}

void KUObjectSnapshot::take(KFObject* object) {
    // Nulls are skipped: count() may be below the array's, and indexes need not match.
    if (object) {
        mObjects->emplace_back(object);
    }
}

KUObjectSnapshot::~KUObjectSnapshot() {
    // Cleared before it is returned: releasing a member may run a destructor that takes a
    // snapshot, which must not get this list.
    mObjects->clear();
    freeLists().push_back(mObjects);
}

/*
 * Runs KFArray's operations under a mutex the array owns, so that a call on one thread doesn't
 * overlap a call on another. The lock is dropped when a call returns, so a sequence of calls is
 * not one step. Where other threads may change the contents in between, the whole job has to fit
 * in a single call.
 */
#include "foundation/KFThreadSafeArray.h"

KFThreadSafeArray::KFThreadSafeArray()
    : KFArray(), mMutex(KFString::stringWithFormat("KFArrayMutex(%p)", (void*)this), true) {}

KFString KFThreadSafeArray::description() const {
    return withLock(mMutex, [&] { return KFArray::description(); });
}

KFObject* KFThreadSafeArray::copy() const {
    return withLock(mMutex, [&] { return KFArray::copy(); });
}

KFArray* KFThreadSafeArray::deepCopy() const {
    return withLock(mMutex, [&] { return KFArray::deepCopy(); });
}

// The result can be out of date once returned: after a count of 3, another thread's
// removeLastObject leaves 2, and index 2 is gone.
u32 KFThreadSafeArray::count() const {
    return withLock(mMutex, [&] { return KFArray::count(); });
}

u32 KFThreadSafeArray::indexOfObject(const KFObject* object) const {
    return withLock(mMutex, [&] { return KFArray::indexOfObject(object); });
}

u32 KFThreadSafeArray::indexOfObject(const char* description) const {
    return withLock(mMutex, [&] { return KFArray::indexOfObject(description); });
}

KFObject* KFThreadSafeArray::randomObject() const {
    return withLock(mMutex, [&] { return KFArray::randomObject(); });
}

KFObject* KFThreadSafeArray::objectAtIndex(u32 index) const {
    return withLock(mMutex, [&] { return KFArray::objectAtIndex(index); });
}

KFArray KFThreadSafeArray::sortedArrayUsingFunction(KFCompareFunction compare) const {
    return withLock(mMutex, [&] { return KFArray::sortedArrayUsingFunction(compare); });
}

// The comparison function runs with the mutex held, so it must not wait for another thread that
// needs this array.
void KFThreadSafeArray::sortUsingFunction(KFCompareFunction compare) {
    withLock(mMutex, [&] { KFArray::sortUsingFunction(compare); });
}

KFArray KFThreadSafeArray::subarrayWithRange(KFRange range) const {
    return withLock(mMutex, [&] { return KFArray::subarrayWithRange(range); });
}

KFString KFThreadSafeArray::componentsJoinedByString(const KFString& separator) const {
    return withLock(mMutex, [&] { return KFArray::componentsJoinedByString(separator); });
}

// The mutex taken here is this array's own; it does not guard `other`, which must not change
// during the call.
KFArray KFThreadSafeArray::arrayByIntersectingWithArray(const KFArray& other) const {
    return withLock(mMutex, [&] { return KFArray::arrayByIntersectingWithArray(other); });
}

KFArray KFThreadSafeArray::unionWithArray(const KFArray& other) const {
    return withLock(mMutex, [&] { return KFArray::unionWithArray(other); });
}

KFArray KFThreadSafeArray::arrayByRemovingObjectsInArray(const KFArray& other) const {
    return withLock(mMutex, [&] { return KFArray::arrayByRemovingObjectsInArray(other); });
}

void KFThreadSafeArray::addObject(KFObject* object) {
    withLock(mMutex, [&] { KFArray::addObject(object); });
}

void KFThreadSafeArray::addObjectsFromArray(const KFArray& other, bool merge) {
    withLock(mMutex, [&] { KFArray::addObjectsFromArray(other, merge); });
}

void KFThreadSafeArray::exchangeObjectAtIndex(u32 i, u32 j) {
    withLock(mMutex, [&] { KFArray::exchangeObjectAtIndex(i, j); });
}

void KFThreadSafeArray::insertObjectAtIndex(KFObject* object, u32 index) {
    withLock(mMutex, [&] { KFArray::insertObjectAtIndex(object, index); });
}

void KFThreadSafeArray::removeAllObjects() {
    withLock(mMutex, [&] { KFArray::removeAllObjects(); });
}

void KFThreadSafeArray::removeObject(KFObject* object) {
    withLock(mMutex, [&] { KFArray::removeObject(object); });
}

// An index found by an earlier indexOfObject may have shifted by now; removeObject searches and
// removes under one hold of the lock.
void KFThreadSafeArray::removeObjectAtIndex(u32 index) {
    withLock(mMutex, [&] { KFArray::removeObjectAtIndex(index); });
}

void KFThreadSafeArray::removeObjectsInArray(const KFArray& other) {
    withLock(mMutex, [&] { KFArray::removeObjectsInArray(other); });
}

void KFThreadSafeArray::removeLastObject() {
    withLock(mMutex, [&] { KFArray::removeLastObject(); });
}

void KFThreadSafeArray::replaceObjectAtIndex(u32 index, KFObject* object) {
    withLock(mMutex, [&] { KFArray::replaceObjectAtIndex(index, object); });
}

// Retains before the lock is dropped, so another thread's removal cannot free the object between
// lookup and use, as it could after objectAtIndex. The caller owes a release for a non-null
// result; null comes back without a retain.
KFObject* KFThreadSafeArray::retainedObjectAtIndex(u32 index) const {
    return withLock(mMutex, [&] {
        KFObject* object = KFArray::objectAtIndex(index);
        if (object) {
            object->retain();
        }
        return object;
    });
}

// Takes no lock, as it reads the mutex and not the array's contents.
KFString KFThreadSafeArray::mutexDescription() const {
    return mMutex.description();
}

KFThreadSafeArray::~KFThreadSafeArray() {}

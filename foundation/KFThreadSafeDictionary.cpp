/*
 * Runs dictionary operations under one mutex per object: an override takes mMutex through withLock
 * and, inside it, calls the KFDictionary version by its qualified name, which avoids a virtual
 * call back into the override. Base code that calls another locking member on the same thread can
 * enter again, because the mutex is recursive. Plain lookups return the stored pointer once the
 * lock is gone, while the retained lookups add a reference first.
 */
#include "foundation/KFThreadSafeDictionary.h"

#include "foundation/KFArray.h"

namespace {

// Null passes through, so an absent key reaches the caller as null.
KFObject* retained(KFObject* object) {
    if (object) {
        object->retain();
    }
    return object;
}

} // namespace

KFThreadSafeDictionary::KFThreadSafeDictionary()
    : KFDictionary(), mMutex(KFString::stringWithFormat("KFDictionaryMutex(%p)", (void*)this), true) {}

KFString KFThreadSafeDictionary::description() const {
    return withLock(mMutex, [&] { return KFDictionary::description(); });
}

KFObject* KFThreadSafeDictionary::copy() const {
    return withLock(mMutex, [&] { return KFDictionary::copy(); });
}

u32 KFThreadSafeDictionary::count() const {
    return withLock(mMutex, [&] { return KFDictionary::count(); });
}

KFArray KFThreadSafeDictionary::allKeys() const {
    return withLock(mMutex, [&] { return KFDictionary::allKeys(); });
}

// The visitor runs with the lock held, so other threads wait until the whole walk is done; keep
// visitors short.
void KFThreadSafeDictionary::visitEntries(KFDictionaryEntryVisitor visit, void* context) const {
    withLock(mMutex, [&] { KFDictionary::visitEntries(visit, context); });
}

void KFThreadSafeDictionary::visitEntriesInMemoryOrder(KFDictionaryEntryVisitor visit, void* context) const {
    withLock(mMutex, [&] { KFDictionary::visitEntriesInMemoryOrder(visit, context); });
}

KFObject* KFThreadSafeDictionary::anyObject() const {
    return withLock(mMutex, [&] { return KFDictionary::anyObject(); });
}

KFObject* KFThreadSafeDictionary::randomObject() const {
    return withLock(mMutex, [&] { return KFDictionary::randomObject(); });
}

KFObject* KFThreadSafeDictionary::objectForKey(const KFObject* key) const {
    return withLock(mMutex, [&] { return KFDictionary::objectForKey(key); });
}

KFObject* KFThreadSafeDictionary::objectForKey(const char* key) const {
    return withLock(mMutex, [&] { return KFDictionary::objectForKey(key); });
}

KFDictionary* KFThreadSafeDictionary::deepCopy() const {
    return withLock(mMutex, [&] { return KFDictionary::deepCopy(); });
}

// Holds this dictionary's mutex for the whole merge and takes none for `other` here.
void KFThreadSafeDictionary::addEntriesFromDictionary(const KFDictionary* other, bool merge) {
    withLock(mMutex, [&] { KFDictionary::addEntriesFromDictionary(other, merge); });
}

void KFThreadSafeDictionary::setObjectForKey(KFObject* object, KFObject* key) {
    withLock(mMutex, [&] { KFDictionary::setObjectForKey(object, key); });
}

void KFThreadSafeDictionary::removeAllObjects() {
    withLock(mMutex, [&] { KFDictionary::removeAllObjects(); });
}

void KFThreadSafeDictionary::removeEmptyObjects() {
    withLock(mMutex, [&] { KFDictionary::removeEmptyObjects(); });
}

void KFThreadSafeDictionary::removeObjectForKey(const KFObject* key) {
    withLock(mMutex, [&] { KFDictionary::removeObjectForKey(key); });
}

// Lookup and retain share one hold of the lock; as two separate calls, another thread could remove
// the value in between.
KFObject* KFThreadSafeDictionary::retainedObjectForKey(const KFObject* key) const {
    return withLock(mMutex, [&] { return retained(KFDictionary::objectForKey(key)); });
}

KFObject* KFThreadSafeDictionary::retainedObjectForKey(const char* key) const {
    return withLock(mMutex, [&] { return retained(KFDictionary::objectForKey(key)); });
}

// Takes no lock itself: the object-key overload it forwards to does.
KFObject* KFThreadSafeDictionary::retainedObjectForKey(const KFString& key) const {
    return retainedObjectForKey(static_cast<const KFObject*>(&key));
}

KFString KFThreadSafeDictionary::mutexDescription() const {
    return mMutex.description();
}

KFThreadSafeDictionary::~KFThreadSafeDictionary() {}

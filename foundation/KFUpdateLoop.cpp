/*
 * Keeps each registered object as an address wrapped in a KFPointer, since an updatable object
 * need not be a KFObject that the array could hold itself. Adding appends an entry, removing
 * matches entries by address, and update casts each address back to the interface and calls it.
 */
#include "foundation/KFUpdateLoop.h"

#include "foundation/KFPointer.h"

KFUpdateLoop::KFUpdateLoop() {}

KFUpdateLoop* KFUpdateLoop::sharedUpdateLoop() {
    static KFUpdateLoop* loop = new KFUpdateLoop();
    return loop;
}

void KFUpdateLoop::addUpdatableObject(KFUpdatableObject* object) {
    if (!object) {
        return;
    }
    mObjects.addObject(KFRef<KFPointer>::adopt(new KFPointer(static_cast<void*>(object), false)));
}

void KFUpdateLoop::removeUpdatableObject(KFUpdatableObject* object) {
    if (!object) {
        return;
    }
    void* address = static_cast<void*>(object);
    // Walking from the end means a removal shifts only entries already checked, so adjacent
    // duplicates are both found.
    for (u32 i = mObjects.count(); i > 0; --i) {
        KFPointer* pointer = static_cast<KFPointer*>(mObjects.objectAtIndex(i - 1));
        if (pointer->pointerValue() == address) {
            mObjects.removeObjectAtIndex(i - 1);
        }
    }
}

u32 KFUpdateLoop::updatableObjectCount() const {
    return mObjects.count();
}

void KFUpdateLoop::update(float seconds) {
    // By index, reading the count again after each call, so the list may change under the walk.
    for (u32 i = 0; i < mObjects.count(); ++i) {
        KFPointer* pointer = static_cast<KFPointer*>(mObjects.objectAtIndex(i));
        static_cast<KFUpdatableObject*>(pointer->pointerValue())->update(seconds);
    }
}

KFUpdateLoop::~KFUpdateLoop() {}

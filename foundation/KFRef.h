#pragma once
// KFRef: the one way production code holds a reference-counted object. A holder owns
// exactly one reference while it points at something: made from a pointer or copied, it
// retains; destroyed or reset, it releases; moved, the reference changes hands and the
// count is untouched. A new object (which starts at a count of 1) is taken over with the
// explicit word `KFRef<T>::adopt`, so that no reference is counted twice or lost.
//
// It is a plain value, not a KFObject: a holder must cost one pointer, and being counted
// itself would make every member and local a live object of its own.
#include <cstddef>
#include <utility>

template <class T> class KFRef {
public:
    KFRef() = default;
    KFRef(std::nullptr_t) {}
    // Takes a reference of its own: the caller's reference, if any, stays the caller's.
    KFRef(T* object) : mObject(object) {
        retainHeld();
    }
    KFRef(const KFRef& other) : mObject(other.mObject) {
        retainHeld();
    }
    template <class U> KFRef(const KFRef<U>& other) : mObject(other.get()) {
        retainHeld();
    }
    KFRef(KFRef&& other) noexcept : mObject(other.mObject) {
        other.mObject = nullptr;
    }
    template <class U> KFRef(KFRef<U>&& other) noexcept : mObject(other.take()) {}

    // Takes over a reference the caller owns (a new object, a copy, a `take`).
    static KFRef adopt(T* object) {
        KFRef holder;
        holder.mObject = object;
        return holder;
    }

    KFRef& operator=(const KFRef& other) {
        reset(other.mObject);
        return *this;
    }
    KFRef& operator=(KFRef&& other) noexcept {
        if (this != &other) {
            T* old = mObject;
            mObject = other.mObject;
            other.mObject = nullptr;
            releaseObject(old);
        }
        return *this;
    }
    KFRef& operator=(T* object) {
        reset(object);
        return *this;
    }
    KFRef& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // The new object is retained before the old is released, so resetting a holder to
    // what it already holds (or to something the old object alone keeps alive) is safe.
    // The holder is emptied before the old release runs: a destructor that reaches back
    // into the owner finds the member already cleared, never a dying object.
    void reset(T* object = nullptr) {
        if (object) {
            object->retain();
        }
        T* old = mObject;
        mObject = object;
        releaseObject(old);
    }
    // Drops what is held and takes over a reference the caller owns.
    void resetAdopting(T* object) {
        T* old = mObject;
        mObject = object;
        releaseObject(old);
    }
    // Hands the held reference to the caller, leaving the holder empty.
    T* take() {
        T* object = mObject;
        mObject = nullptr;
        return object;
    }

    T* get() const {
        return mObject;
    }
    T* operator->() const {
        return mObject;
    }
    T& operator*() const {
        return *mObject;
    }
    operator T*() const {
        return mObject;
    }
    explicit operator bool() const {
        return mObject != nullptr;
    }

    ~KFRef() {
        releaseObject(mObject);
    }

private:
    void retainHeld() {
        if (mObject) {
            mObject->retain();
        }
    }
    static void releaseObject(T* object) {
        if (object) {
            object->release();
        }
    }

    T* mObject = nullptr;
};

#pragma once
// KFPointer: a raw pointer in a container, optionally owning (freeing) what it points to.
#include "foundation/KFValue.h"

class KFPointer : public KFValue {
public:
    explicit KFPointer(void* pointer);
    KFPointer(void* pointer, bool freeWhenDone);

    void* pointerValue() const;

    ~KFPointer() override;

private:
    bool mFreeWhenDone;
};

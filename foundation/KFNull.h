#pragma once
// KFNull: the one object that stands for "nothing" inside property lists.
#include "foundation/KFObject.h"

class KFNull : public KFObject {
public:
    // The shared instance, made on first use and never released.
    static KFNull* null();

    KFString description() const override;
    u32 objectType() const override;
    KFString className() const override;
    // The shared instance is immortal: its count never changes, so parsers on worker threads
    // may hand it out while the main thread lets go of it, and no stray release can free it.
    void retain() override;
    void release() override;

private:
    KFNull();
    ~KFNull() override;
};

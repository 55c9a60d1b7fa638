#include "foundation/KFNull.h"

#include "foundation/KFString.h"

KFNull::KFNull() {}

// Made on first use and kept for the whole run: every "nothing" in a property list is this
// one object, so identity comparison is enough.
KFNull* KFNull::null() {
    static KFNull* shared = new KFNull();
    return shared;
}

KFString KFNull::description() const {
    return "<null>";
}

u32 KFNull::objectType() const {
    return KFObjectTypeNull;
}

KFString KFNull::className() const {
    return "KFNull";
}

void KFNull::retain() {}

void KFNull::release() {}

KFNull::~KFNull() {}

#pragma once
// sharedInstanceSlot: the holder of one process-wide instance of a kind (the shared libraries,
// party, game variables, random source, ...). The holder lives in static storage and is never
// destroyed: the instance set last stays until the process ends, and no destructor at exit
// reaches into objects torn down before it. Asking for it allocates nothing, so a frame that
// first asks costs what any other does.
#include "foundation/KFRef.h"

template <class T> KFRef<T>& sharedInstanceSlot() {
    static union Slot {
        Slot() : held() {}
        ~Slot() {}
        KFRef<T> held;
    } slot;
    return slot.held;
}

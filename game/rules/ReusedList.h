#pragma once
// reusedList: the empty list a frequent caller fills afresh, without a new allocation once the
// slot holds one. The slot's list is handed out again only when nobody else holds it; while an
// earlier caller still walks it (a call that re-entered, or a list kept), a new list takes the
// slot, so no caller ever finds its own list emptied under it.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"

// From the end, one at a time: emptying it whole would set the elements aside in a new buffer.
inline void emptyList(KFArray* list) {
    for (u32 n = list->count(); n > 0; n--) {
        list->removeObjectAtIndex(n - 1);
    }
}

inline KFRef<KFArray> reusedList(KFRef<KFArray>& slot) {
    if (!slot || slot->retainCount() != 1) {
        slot = KFRef<KFArray>::adopt(new KFArray());
        return slot;
    }
    emptyList(slot.get());
    return slot;
}

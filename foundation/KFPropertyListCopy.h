#pragma once
// KFPropertyListCopy: the copy of a property-list tree that a worker thread may own alone. A
// container's deep copy shares its leaves, engine strings share their bytes, and reference
// counts are plain integers, so a tree handed to a worker must share nothing with the caller's:
// it is made here, on the handing thread, every node new. The save manager hands the game's
// save to the worker that prints and writes it this way.
#include "foundation/KFObject.h"

class KFPropertyListCopy : public KFObject {
public:
    // A new tree the caller owns: dictionaries, arrays, strings (keys too), numbers and data
    // made anew, the null object being the one shared instance (its count never changes).
    // What no property list holds is left out; null for such a root.
    static KFObject* privateCopy(const KFObject* root);
};

#pragma once
// ScriptObjectRegistry: the engine objects that scripts may hold handles to, while they live.
// A handle is a bare address, so a script may keep one past its object's end; every handle
// coming back from a script is checked here (and against the class the caller expects)
// before it is used. Objects join when a script handler is made for them (maps, actors, the
// camera, overlays, battles own one) or explicitly, and leave when they end. Counted, so an
// object with two handlers stays until both are gone. Main thread only.
#include "foundation/KFObject.h"

class ScriptObjectRegistry : public KFObject {
public:
    static void addObject(KFObject* object);
    static void removeObject(KFObject* object);
    // The live object at a handle's address, or null.
    static KFObject* objectAtAddress(const void* address);
    static u32 objectCount();
};

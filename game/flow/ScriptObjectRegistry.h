#pragma once
// ScriptObjectRegistry: the engine objects that scripts may hold handles to, while they live.
// A handle names one object for good: each time an object joins it gets a number never given
// before (odd, so it is never an object's address), and scripts hold that number as a light
// userdata. A handle kept past its object's end therefore names nothing, even when a new
// object is later made at the same address. Objects join when a script handler is made for
// them (maps, actors, the camera, overlays, battles own one) or explicitly, and leave when
// they end. Counted, so an object with two handlers stays (under one handle) until both are
// gone. Main thread only.
#include "foundation/KFObject.h"

class ScriptObjectRegistry : public KFObject {
public:
    static void addObject(KFObject* object);
    static void removeObject(KFObject* object);
    // The object leaves now, whatever holds it: its handle names nothing from now on (an
    // actor taken off its map that something still keeps alive).
    static void withdrawObject(KFObject* object);
    // The handle scripts hold for a live object, or null when the object never joined.
    static void* handleForObject(const KFObject* object);
    // The live object a handle names, or null.
    static KFObject* objectForHandle(const void* handle);
};

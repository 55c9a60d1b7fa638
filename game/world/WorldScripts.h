#pragma once
// WorldScripts: what the world's objects need of the game's scripts, which live above them: a
// cue table for each map, movable object and scriptable screen, the map's script file loaded
// when a map opens, and the chapter being played (a map may change its music for one). The
// game's script side registers the one instance; a program without it (the world's own tests)
// may register one of its own, and without any the objects have no cue table, load no script
// and play no chapter.
#include "foundation/KFString.h"

class ScriptCaller;

class WorldScripts : public KFObject {
public:
    // The registered instance, or null.
    static WorldScripts* shared();
    // Retained; null forgets the one registered.
    static void setShared(WorldScripts* scripts);
    // A new cue table for the owner, which the caller owns; null without a registered instance.
    static ScriptCaller* makeScriptCaller(KFObject* owner);

    // A new cue table the caller owns; the owner is not retained.
    virtual ScriptCaller* newScriptCaller(KFObject* owner) = 0;
    // Switches the scripts to the named file of a map that opens.
    virtual void loadMapScript(const KFString& fileName) = 0;
    // The key of the chapter being played, empty when none.
    virtual KFString story() const = 0;
};

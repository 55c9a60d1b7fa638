/*
 * Reaches the registered instance through one slot, returned by reference so that setting and
 * reading share it; cue tables come from whichever instance is there at the call.
 */
#include "game/world/WorldScripts.h"

#include "game/world/ScriptCaller.h"
#include "game/world/SharedInstance.h"

namespace {
KFRef<WorldScripts>& sharedScripts() {
    return sharedInstanceSlot<WorldScripts>();
}
} // namespace

WorldScripts* WorldScripts::shared() {
    return sharedScripts();
}

void WorldScripts::setShared(WorldScripts* scripts) {
    sharedScripts() = scripts;
}

ScriptCaller* WorldScripts::makeScriptCaller(KFObject* owner) {
    WorldScripts* scripts = sharedScripts();
    return scripts ? scripts->newScriptCaller(owner) : nullptr;
}

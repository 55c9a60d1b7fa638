#include "game/world/WorldScripts.h"

#include "foundation/KFRef.h"
#include "game/world/ScriptCaller.h"

namespace {
// Never destroyed: the scripts set last stay until the process ends, and no destructor at
// exit reaches into a game torn down before it.
KFRef<WorldScripts>& sharedScripts() {
    static KFRef<WorldScripts>* const held = new KFRef<WorldScripts>();
    return *held;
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

#include "game/world/WorldScripts.h"

#include "game/world/ScriptCaller.h"

namespace {
WorldScripts* gSharedWorldScripts = nullptr;
} // namespace

WorldScripts* WorldScripts::shared() {
    return gSharedWorldScripts;
}

void WorldScripts::setShared(WorldScripts* scripts) {
    if (scripts)
        scripts->retain();
    if (gSharedWorldScripts)
        gSharedWorldScripts->release();
    gSharedWorldScripts = scripts;
}

ScriptCaller* WorldScripts::makeScriptCaller(KFObject* owner) {
    return gSharedWorldScripts ? gSharedWorldScripts->newScriptCaller(owner) : nullptr;
}

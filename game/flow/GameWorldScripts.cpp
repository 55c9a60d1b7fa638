/*
 * Forwards the world's script requests to ScriptHandler and GameVariables, holding no state of its
 * own.
 */
#include "game/flow/GameWorldScripts.h"

#include "foundation/KFRef.h"
#include "game/flow/GameExitAndWarpSpells.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/GameVariables.h"

void GameWorldScripts::registerShared() {
    WorldScripts::setShared(KFRef<GameWorldScripts>::adopt(new GameWorldScripts()));
    ExitAndWarpSpells::setShared(KFRef<GameExitAndWarpSpells>::adopt(new GameExitAndWarpSpells()));
}

ScriptCaller* GameWorldScripts::newScriptCaller(KFObject* owner) {
    // Each call makes a new handler; nothing here keeps or releases it, so that falls to the
    // caller.
    return new ScriptHandler(owner);
}

void GameWorldScripts::loadMapScript(const KFString& fileName) {
    // A static call, so no handler from newScriptCaller has to exist first.
    ScriptHandler::loadScript(fileName);
}

KFString GameWorldScripts::story() const {
    return GameVariables::sharedGameVariables()->story();
}

KFString GameWorldScripts::className() const {
    return KFString("GameWorldScripts");
}

#include "game/flow/GameWorldScripts.h"

#include "game/flow/GameExitAndWarpSpells.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/GameVariables.h"

void GameWorldScripts::registerShared() {
    GameWorldScripts* scripts = new GameWorldScripts();
    WorldScripts::setShared(scripts);
    scripts->release();
    GameExitAndWarpSpells* spells = new GameExitAndWarpSpells();
    ExitAndWarpSpells::setShared(spells);
    spells->release();
}

ScriptCaller* GameWorldScripts::newScriptCaller(KFObject* owner) {
    return new ScriptHandler(owner);
}

void GameWorldScripts::loadMapScript(const KFString& fileName) {
    ScriptHandler::loadScript(fileName);
}

KFString GameWorldScripts::story() const {
    return GameVariables::sharedGameVariables()->story();
}

KFString GameWorldScripts::className() const {
    return KFString("GameWorldScripts");
}

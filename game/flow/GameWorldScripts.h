#pragma once
// GameWorldScripts: the game's answer to what the world asks of its scripts: a script handler
// for each object, the shared Lua state switched to a map's script file, and the story of the
// shared game variables. ScriptHandler registers one as the program starts.
#include "game/world/WorldScripts.h"

class GameWorldScripts : public WorldScripts {
public:
    GameWorldScripts() = default;

    ScriptCaller* newScriptCaller(KFObject* owner) override;
    void loadMapScript(const KFString& fileName) override;
    KFString story() const override;
    KFString className() const override;
};

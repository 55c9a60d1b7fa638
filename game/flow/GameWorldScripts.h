#pragma once
// GameWorldScripts: the game's answer to what the world asks of its scripts: a script handler
// for each object, the shared Lua state switched to a map's script file, and the story of the
// shared game variables. The program registers one where it is put together (its application
// factory; a test or benchmark program in its own main or support), with the exit and warp spells.
#include "game/world/WorldScripts.h"

class GameWorldScripts : public WorldScripts {
public:
    GameWorldScripts() = default;

    // Registers a new one as the world's scripts and the game's exit and warp spells with it;
    // without them the script handler makes no script state.
    static void registerShared();

    ScriptCaller* newScriptCaller(KFObject* owner) override;
    void loadMapScript(const KFString& fileName) override;
    KFString story() const override;
    KFString className() const override;
};

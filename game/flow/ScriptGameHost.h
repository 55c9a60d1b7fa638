#pragma once
// ScriptGameHost: the face of the running game that hands the script functions its script side
// (ScriptGame). The game screen's faces (GameFaces) are one: its GameScriptBridge answers the
// scripts. Without a running host the functions that need the game do nothing.
// Not an engine object: the game screen's faces implement it beside their own base.
#include "game/world/RunningGame.h"

class ScriptGame;

class ScriptGameHost : public virtual RunningGame {
public:
    // The running game's script side; null when it has none.
    virtual ScriptGame* scriptGame() = 0;
    ~ScriptGameHost() override = default;
};

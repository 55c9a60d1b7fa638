/*
 * Looks up the running game's script side afresh on each call.
 */
#include "game/flow/ScriptGame.h"

#include "game/flow/ScriptGameHost.h"

ScriptGame* ScriptGame::currentGame() {
    ScriptGameHost* host = RunningGame::currentAs<ScriptGameHost>();
    return host ? host->scriptGame() : nullptr;
}

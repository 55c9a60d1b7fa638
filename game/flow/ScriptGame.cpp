#include "game/flow/ScriptGame.h"

ScriptGame* ScriptGame::currentGame() {
    return RunningGame::currentAs<ScriptGame>();
}

void ScriptGame::setCurrentGame(ScriptGame* game) {
    RunningGame::setCurrent(game);
}

#include "game/flow/ScriptGame.h"

namespace {

ScriptGame* sCurrentGame = nullptr;

} // namespace

ScriptGame* ScriptGame::currentGame() {
    return sCurrentGame;
}

void ScriptGame::setCurrentGame(ScriptGame* game) {
    sCurrentGame = game;
    RulesGame::setCurrentGame(game);
}

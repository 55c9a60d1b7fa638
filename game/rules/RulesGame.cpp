/*
 * Stores and looks up the running game through RunningGame, keeping nothing here.
 */
#include "game/rules/RulesGame.h"

RulesGame* RulesGame::currentGame() {
    return RunningGame::currentAs<RulesGame>();
}

void RulesGame::setCurrentGame(RulesGame* game) {
    RunningGame::setCurrent(game);
}

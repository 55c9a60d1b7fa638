#include "game/rules/RulesGame.h"

namespace {
RulesGame* gCurrentRulesGame = nullptr;
} // namespace

RulesGame* RulesGame::currentGame() {
    return gCurrentRulesGame;
}

void RulesGame::setCurrentGame(RulesGame* game) {
    gCurrentRulesGame = game;
}

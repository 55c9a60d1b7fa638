/*
 * Keeps one file-local pointer, null until setCurrent, which replaces it without deleting
 * anything.
 */
#include "game/world/RunningGame.h"

namespace {
RunningGame* gRunningGame = nullptr;
} // namespace

RunningGame* RunningGame::current() {
    return gRunningGame;
}

void RunningGame::setCurrent(RunningGame* game) {
    gRunningGame = game;
}

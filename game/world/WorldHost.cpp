/*
 * Both calls go through RunningGame's current game; no separate host pointer is kept here.
 */
#include "game/world/WorldHost.h"

WorldHost* WorldHost::currentHost() {
    WorldHost* host = RunningGame::currentAs<WorldHost>();
    return host && host->showsScreen() ? host : nullptr;
}

void WorldHost::setCurrentHost(WorldHost* host) {
    RunningGame::setCurrent(host);
}

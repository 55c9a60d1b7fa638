#include "game/world/WorldHost.h"

namespace {
WorldHost* gCurrentWorldHost = nullptr;
} // namespace

WorldHost* WorldHost::currentHost() {
    return gCurrentWorldHost;
}

void WorldHost::setCurrentHost(WorldHost* host) {
    gCurrentWorldHost = host;
}

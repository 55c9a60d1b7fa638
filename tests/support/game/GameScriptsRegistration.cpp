// The game's world scripts and exit and warp spells, registered as the game program does in its
// application factory, for the test programs that run the game's scripts.
#include "game/flow/GameWorldScripts.h"

namespace {
const bool gRegistered = (GameWorldScripts::registerShared(), true);
} // namespace

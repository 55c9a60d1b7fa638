// The program's main function registers the game's screen handler at start-up: the kolvex
// target links the whole game library, so this runs before main starts. The test programs
// never pull this file in and install the handler themselves when they need it.
#include "game/flow/ScreenHandler.h"

namespace {
const bool gInstalled = (ScreenHandler::install(), true);
} // namespace

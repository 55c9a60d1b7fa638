// The program creates the game's application: the kolvex target links the whole game library,
// so this registration runs before main asks for the shared application. The test programs
// construct the application themselves and never pull this file in.
#include "game/flow/VaelmoorApplication.h"

namespace {
const bool gInstalled = (setApplicationFactory(createVaelmoorApplication), true);
} // namespace

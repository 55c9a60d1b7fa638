// The program creates the game's application, registers the game's world scripts and spells and
// installs the game's screen handler: the kolvex target compiles this file itself (a library
// would drop it, as nothing refers to it), so this registration runs before main asks for the
// shared application and starts the screen notifications. The test programs construct the
// application, register the scripts and install the handler themselves and never pull this
// file in.
#include "game/flow/GameWorldScripts.h"
#include "game/flow/ScreenHandler.h"
#include "game/flow/VaelmoorApplication.h"

namespace {
// The maker's splash and the title screen: without them the game could only show a black
// window, so the program refuses to start instead.
const char* const kRequiredResources[] = {"KolvexSplashScreenView.kinterface", "MainMenu.kinterface", nullptr};

const bool gInstalled =
    (setApplicationFactory(createVaelmoorApplication), setRequiredResources(kRequiredResources),
     GameWorldScripts::registerShared(), ScreenHandler::install(), true);
} // namespace

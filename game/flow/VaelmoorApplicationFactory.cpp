// The program creates the game's application and registers the game's world scripts and spells:
// the kolvex target compiles this file itself (a library would drop it, as nothing refers to
// it), so this registration runs before main asks for the shared application. The test
// programs construct the application and register the scripts themselves and never pull this
// file in.
#include "game/flow/GameWorldScripts.h"
#include "game/flow/VaelmoorApplication.h"

namespace {
// The maker's splash and the title screen: without them the game could only show a black
// window, so the program refuses to start instead.
const char* const kRequiredResources[] = {"KolvexSplashScreenView.kinterface", "MainMenu.kinterface", nullptr};

const bool gInstalled =
    (setApplicationFactory(createVaelmoorApplication), setRequiredResources(kRequiredResources),
     GameWorldScripts::registerShared(), true);
} // namespace

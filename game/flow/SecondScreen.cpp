#include "game/flow/SecondScreen.h"

namespace {

SecondScreen* sCurrentSecondScreen = nullptr;

} // namespace

SecondScreen* SecondScreen::current() {
    return sCurrentSecondScreen;
}

void SecondScreen::setCurrent(SecondScreen* secondScreen) {
    sCurrentSecondScreen = secondScreen;
}

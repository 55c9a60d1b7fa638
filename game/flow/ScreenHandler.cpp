#include "game/flow/ScreenHandler.h"

#include "app/KolvexApplication.h"
#include "app/platform/ExternalDisplay.h"
#include "app/platform/ScreenNotificationCenter.h"
#include "foundation/KFString.h"

namespace {
// The display an external screen is: the device's own is display 0.
const int kExternalDisplay = 1;
} // namespace

ScreenHandler* ScreenHandler::sharedScreenHandler() {
    static ScreenHandler* handler = new ScreenHandler();
    return handler;
}

void ScreenHandler::install() {
    ScreenNotificationCenter::setRegistration(&ScreenHandler::registerForScreenNotifications);
}

void ScreenHandler::registerForScreenNotifications() {
    ScreenNotificationCenter::sharedCenter()->addListener(sharedScreenHandler());
}

ScreenHandler::ScreenHandler() = default;

KFString ScreenHandler::className() const {
    return "ScreenHandler";
}

SDL_Window* ScreenHandler::externalWindow() const {
    return mDisplay ? mDisplay->window() : nullptr;
}

// With one display there are no bounds for display 1 and the rectangle stays unset: a window
// made from it would be garbage, so nothing is made. The display is current before the second
// window opens, so the main loop lays that window's screen out for the display from its first
// frame.
void ScreenHandler::screenDidConnect(KFObject*) {
    if (mDisplay) {
        return;
    }
    SDL_Rect bounds;
    if (!displayBounds(kExternalDisplay, &bounds)) {
        return;
    }
    mDisplay.resetAdopting(ExternalDisplay::create(bounds));
    if (mDisplay) {
        ExternalDisplay::setCurrent(mDisplay);
        application()->setDualScreenEnabled(true, true);
    }
}

void ScreenHandler::screenDidDisconnect(KFObject*) {
    destroyExternalWindow();
    application()->setDualScreenEnabled(false, true);
}

bool ScreenHandler::displayBounds(int display, SDL_Rect* bounds) {
    return ScreenNotificationCenter::displayBounds(display, bounds);
}

KolvexApplication* ScreenHandler::application() {
    return KolvexApplication::sharedApplication();
}

void ScreenHandler::destroyExternalWindow() {
    if (!mDisplay) {
        return;
    }
    if (ExternalDisplay::current() == mDisplay.get()) {
        ExternalDisplay::setCurrent(nullptr);
    }
    mDisplay = nullptr;
}

ScreenHandler::~ScreenHandler() {
    ScreenNotificationCenter::sharedCenter()->removeListener(this);
    destroyExternalWindow();
}

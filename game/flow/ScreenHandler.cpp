#include "game/flow/ScreenHandler.h"

#include "app/KolvexApplication.h"
#include "app/platform/ScreenNotificationCenter.h"
#include "foundation/KFString.h"

namespace {
// The display an external screen is: the device's own is display 0.
const int kExternalDisplay = 1;
const u32 kExternalWindowFlags =
    SDL_WINDOW_FULLSCREEN | SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALLOW_HIGHDPI;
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

ScreenHandler::ScreenHandler() : mExternalWindow(nullptr) {}

KFString ScreenHandler::className() const {
    return "ScreenHandler";
}

// With one display there are no bounds for display 1 and the rectangle stays unset: a window
// made from it would be garbage, so nothing is made.
void ScreenHandler::screenDidConnect(KFObject*) {
    if (mExternalWindow) {
        return;
    }
    SDL_Rect bounds;
    if (!displayBounds(kExternalDisplay, &bounds)) {
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    mExternalWindow = SDL_CreateWindow("", bounds.x, bounds.y, bounds.w, bounds.h, kExternalWindowFlags);
    if (mExternalWindow) {
        application()->setDualScreenEnabled(true, true);
    }
}

void ScreenHandler::screenDidDisconnect(KFObject*) {
    destroyExternalWindow();
    application()->setDualScreenEnabled(false, true);
}

bool ScreenHandler::displayBounds(int display, SDL_Rect* bounds) {
    return SDL_GetDisplayBounds(display, bounds) == 0;
}

KolvexApplication* ScreenHandler::application() {
    return KolvexApplication::sharedApplication();
}

void ScreenHandler::destroyExternalWindow() {
    if (mExternalWindow) {
        SDL_DestroyWindow(mExternalWindow);
        mExternalWindow = nullptr;
    }
}

ScreenHandler::~ScreenHandler() {
    ScreenNotificationCenter::sharedCenter()->removeListener(this);
    destroyExternalWindow();
}

#include "app/platform/ScreenNotificationCenter.h"

#include <algorithm>

#include "app/platform/ScreenConnectionListener.h"
#include "foundation/KFString.h"

namespace {
ScreenNotificationCenter::Registration gRegistration = nullptr;
} // namespace

ScreenNotificationCenter* ScreenNotificationCenter::sharedCenter() {
    static ScreenNotificationCenter* center = new ScreenNotificationCenter();
    return center;
}

void ScreenNotificationCenter::setRegistration(Registration registration) {
    gRegistration = registration;
}

ScreenNotificationCenter::ScreenNotificationCenter() {}

KFString ScreenNotificationCenter::className() const {
    return "ScreenNotificationCenter";
}

void ScreenNotificationCenter::addListener(ScreenConnectionListener* listener) {
    if (listener && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end()) {
        mListeners.push_back(listener);
    }
}

void ScreenNotificationCenter::removeListener(ScreenConnectionListener* listener) {
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

bool ScreenNotificationCenter::hasListener(ScreenConnectionListener* listener) const {
    return std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end();
}

void ScreenNotificationCenter::startUp() {
    if (gRegistration) {
        gRegistration();
    }
    if (SDL_GetNumVideoDisplays() > 1) {
        postScreenDidConnect();
    }
}

bool ScreenNotificationCenter::handleEvent(const SDL_Event& event) {
    if (event.type != SDL_DISPLAYEVENT) {
        return false;
    }
    if (event.display.event == SDL_DISPLAYEVENT_CONNECTED) {
        postScreenDidConnect();
        return true;
    }
    if (event.display.event == SDL_DISPLAYEVENT_DISCONNECTED) {
        postScreenDidDisconnect();
        return true;
    }
    return false;
}

void ScreenNotificationCenter::postScreenDidConnect() {
    post(&ScreenConnectionListener::screenDidConnect);
}

void ScreenNotificationCenter::postScreenDidDisconnect() {
    post(&ScreenConnectionListener::screenDidDisconnect);
}

// A listener may leave (or another join) while one hears the notice: the listeners of the
// moment hear it, each only while it is still registered.
void ScreenNotificationCenter::post(void (ScreenConnectionListener::*notice)(KFObject*)) {
    std::vector<ScreenConnectionListener*> listeners = mListeners;
    for (ScreenConnectionListener* listener : listeners) {
        if (hasListener(listener)) {
            (listener->*notice)(nullptr);
        }
    }
}

ScreenNotificationCenter::~ScreenNotificationCenter() {}

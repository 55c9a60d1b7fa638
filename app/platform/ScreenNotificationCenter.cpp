/*
 * Tells registered listeners when a display is connected or disconnected. startUp reports a
 * further display that is present from the beginning, and handleEvent turns later SDL display
 * events into the same notices; both end in post. The registration function and the simulated
 * display are file-level state behind static setters, and startUp takes account only of what was
 * set before it.
 */
#include "app/platform/ScreenNotificationCenter.h"

#include <algorithm>

#include "app/platform/ScreenConnectionListener.h"
#include "foundation/KFString.h"

namespace {
ScreenNotificationCenter::Registration gRegistration = nullptr;
bool gSimulated = false;
SDL_Rect gSimulatedBounds = {0, 0, 0, 0};
} // namespace

ScreenNotificationCenter* ScreenNotificationCenter::sharedCenter() {
    static ScreenNotificationCenter* center = new ScreenNotificationCenter();
    return center;
}

void ScreenNotificationCenter::setRegistration(Registration registration) {
    gRegistration = registration;
}

void ScreenNotificationCenter::setSimulatedDisplay(const SDL_Rect* bounds) {
    gSimulated = bounds != nullptr;
    gSimulatedBounds = bounds ? *bounds : SDL_Rect{0, 0, 0, 0};
}

int ScreenNotificationCenter::displayCount() {
    int count = SDL_GetNumVideoDisplays();
    // SDL_GetNumVideoDisplays returns a negative number on failure, which counts as no display:
    // with -1 and a simulated display the result is 1, not 0.
    return (count > 0 ? count : 0) + (gSimulated ? 1 : 0);
}

// The simulated display comes after the platform's, so display 1 is it on a machine with one.
bool ScreenNotificationCenter::displayBounds(int display, SDL_Rect* bounds) {
    int platform = SDL_GetNumVideoDisplays();
    if (gSimulated && display == (platform > 0 ? platform : 0)) {
        *bounds = gSimulatedBounds;
        return true;
    }
    return display >= 0 && display < platform && SDL_GetDisplayBounds(display, bounds) == 0;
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
    // Runs before the notice so that listeners the registration adds hear it too. A simulated
    // display counts below: one platform display and the simulated one make 2, which is enough to
    // post.
    if (gRegistration) {
        gRegistration();
    }
    if (displayCount() > 1) {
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
    // Other display events, such as a change of orientation, are reported as not handled.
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
    // A copy is walked because adding or removing a listener during a notice can invalidate
    // iterators into mListeners.
    std::vector<ScreenConnectionListener*> listeners = mListeners;
    for (ScreenConnectionListener* listener : listeners) {
        // Looked up in the live list before each call, so a listener removed by an earlier one is
        // skipped. The pointer is only compared here, not followed, so that listener may already
        // be destroyed.
        if (hasListener(listener)) {
            (listener->*notice)(nullptr);
        }
    }
}

ScreenNotificationCenter::~ScreenNotificationCenter() {}

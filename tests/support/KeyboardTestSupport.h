#pragma once
// Keys typed as the desktop player types them: SDL keyboard events through the platform input
// bridge and "KeyBindings.plist" into the responder system, so the keys also take the
// controller interface. A KeyboardInHand gives the interface back to touch when it goes.
#include <SDL2/SDL.h>

#include "app/input/Controller.h"
#include "app/input/PlatformInputBridge.h"

namespace keytest {

inline void sendKey(u32 type, SDL_Keycode symbol) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.key.keysym.sym = symbol;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(symbol);
    handlePlatformInputEvent(event);
}

// A press and its release.
inline void typeKey(SDL_Keycode symbol) {
    sendKey(SDL_KEYDOWN, symbol);
    sendKey(SDL_KEYUP, symbol);
}

class KeyboardInHand {
public:
    KeyboardInHand() = default;
    ~KeyboardInHand() { setKeysDriveInterface(false); }
    KeyboardInHand(const KeyboardInHand&) = delete;
    KeyboardInHand& operator=(const KeyboardInHand&) = delete;
};

} // namespace keytest

#pragma once
// A player's hand on one device, for tests that play the game application as it runs: on the
// keyboard (SDL's key events through the input bridge and the keyboard's table) or on a pad in
// player 0's hands (its buttons through the controller registry), for as long as it lives.
// The keys and buttons are those of the README's table of controls.
#include "app/input/Controller.h"
#include "support/KeyboardTestSupport.h"

namespace handtest {

// What the player does.
enum class Press { Confirm, Cancel, Up, Down, Right, Menu };

class Hand {
public:
    virtual ~Hand() = default;
    virtual void press(Press what) = 0;
};

class KeyboardHand : public Hand {
public:
    void press(Press what) override { keytest::typeKey(keyFor(what)); }

private:
    static SDL_Keycode keyFor(Press what) {
        switch (what) {
        case Press::Confirm:
            return SDLK_RETURN;
        case Press::Cancel:
            return SDLK_ESCAPE;
        case Press::Up:
            return SDLK_UP;
        case Press::Down:
            return SDLK_DOWN;
        case Press::Right:
            return SDLK_RIGHT;
        case Press::Menu:
            return SDLK_m;
        }
        return SDLK_UNKNOWN;
    }

    keytest::KeyboardInHand mKeyboard;
};

// B confirms and A cancels; Start opens the menu.
class PadHand : public Hand {
public:
    PadHand() : mPad(new Controller(-29, 0)) {
        addController(mPad, 0);
        mPad->release();
    }
    ~PadHand() override { removeController(mPad); }
    PadHand(const PadHand&) = delete;
    PadHand& operator=(const PadHand&) = delete;
    void press(Press what) override {
        u32 code = buttonFor(what);
        mPad->buttonChanged(code, true);
        mPad->buttonChanged(code, false);
    }

private:
    static u32 buttonFor(Press what) {
        switch (what) {
        case Press::Confirm:
            return ControllerButtonB;
        case Press::Cancel:
            return ControllerButtonA;
        case Press::Up:
            return ControllerButtonUp;
        case Press::Down:
            return ControllerButtonDown;
        case Press::Right:
            return ControllerButtonRight;
        case Press::Menu:
            return ControllerButtonStart;
        }
        return ControllerButtonNone;
    }

    Controller* mPad;
};

// A new hand on the keyboard or on the pad.
inline Hand* newHand(bool pad) {
    return pad ? static_cast<Hand*>(new PadHand()) : new KeyboardHand();
}

} // namespace handtest

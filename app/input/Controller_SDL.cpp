#include "app/input/Controller_SDL.h"

#include "foundation/KFArray.h"
#include "ui/KUInputActions.h"

namespace {
// Half the platform's axis range: a stick or trigger counts as pressed past it.
const float kAxisThreshold = 16384.0f;
} // namespace

Controller_SDL::Controller_SDL(s64 identifier, u32 kind, SDL_GameController* gameController, SDL_Joystick* joystick)
    : Controller(identifier, kind), mGameController(gameController), mJoystick(joystick) {}

KFString Controller_SDL::className() const {
    return "Controller_SDL";
}

void Controller_SDL::willDisconnect() {
    moveHatTo(KFSet());
}

void Controller_SDL::axisMoved(u32 axis, s32 value) {
    if (axis == 0 || axis == 1 || axis == 4 || axis == 5) {
        axisChanged(axis, float(value), kAxisThreshold);
    }
}

void Controller_SDL::joystickButtonChanged(u32 button, bool pressed) {
    buttonChanged(joystickButtonCode(button), pressed);
}

void Controller_SDL::gameControllerButtonChanged(u32 button, bool pressed) {
    buttonChanged(gameControllerButtonCode(button), pressed);
}

void Controller_SDL::hatChanged(u32 value) {
    KFSet directions;
    if (value & SDL_HAT_UP) {
        directions.addObject(int(ControllerButtonUp));
    } else if (value & SDL_HAT_DOWN) {
        directions.addObject(int(ControllerButtonDown));
    } else if (value & SDL_HAT_LEFT) {
        directions.addObject(int(ControllerButtonLeft));
    } else if (value & SDL_HAT_RIGHT) {
        directions.addObject(int(ControllerButtonRight));
    }
    moveHatTo(directions);
}

void Controller_SDL::moveHatTo(const KFSet& directions) {
    KFArray released = (mHatDirections - directions).allObjects();
    KFArray pressed = (directions - mHatDirections).allObjects();
    for (u32 i = 0; i < released.count(); i++) {
        handleKeyUp(released.objectAtIndex(i)->unsignedIntValue(), 0);
    }
    for (u32 i = 0; i < pressed.count(); i++) {
        handleKeyDown(pressed.objectAtIndex(i)->unsignedIntValue(), 0, 0);
    }
    mHatDirections = KFSet(directions.allObjects());
}

u32 Controller_SDL::joystickButtonCode(u32 button) {
    static const u32 directions[] = {ControllerButtonUp, ControllerButtonDown, ControllerButtonLeft,
                                     ControllerButtonRight};
    if (button <= 3) {
        return ControllerButtonA + button;
    }
    if (button == 4 || button == 5) {
        return ControllerButtonLeftShoulder + (button - 4);
    }
    if (button == 6 || button == 7) {
        return 0x100000 + button;
    }
    if (button >= 11 && button <= 14) {
        return directions[button - 11];
    }
    return button <= 23 ? 0x100008 + button : ControllerButtonNone;
}

u32 Controller_SDL::gameControllerButtonCode(u32 button) {
    static const u32 codes[SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1] = {
        ControllerButtonA,    ControllerButtonB,    ControllerButtonX,    ControllerButtonY,
        ControllerButtonBack, ControllerButtonNone, ControllerButtonStart, ControllerButtonNone,
        ControllerButtonNone, ControllerButtonLeftShoulder, ControllerButtonRightShoulder, ControllerButtonUp,
        ControllerButtonDown, ControllerButtonLeft, ControllerButtonRight,
    };
    return button < sizeof(codes) / sizeof(codes[0]) ? codes[button] : ControllerButtonNone;
}

Controller_SDL::~Controller_SDL() {
    mHatDirections.removeAllObjects();
    if (mGameController) {
        SDL_GameControllerClose(mGameController);
    } else if (mJoystick) {
        SDL_JoystickClose(mJoystick);
    }
}

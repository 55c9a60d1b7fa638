/*
 * Maps one SDL device's events to the engine's controller button codes. Buttons go through one of
 * two tables, one for plain joysticks and one for game controllers, and then, like the axes, to
 * the base class. Hat directions go straight to the key handlers instead, so the one held is
 * remembered here and willDisconnect must run before destruction for its release to be sent.
 */
#include "app/input/Controller_SDL.h"

#include "ui/KUInputActions.h"

namespace {
// Half the platform's axis range: a stick or trigger counts as pressed past it.
const float kAxisThreshold = 16384.0f;
} // namespace

Controller_SDL::Controller_SDL(s64 identifier, u32 kind, SDL_GameController* gameController, SDL_Joystick* joystick)
    : Controller(identifier, kind), mGameController(gameController), mJoystick(joystick),
      mHatDirection(ControllerButtonNone) {}

KFString Controller_SDL::className() const {
    return "Controller_SDL";
}

void Controller_SDL::willDisconnect() {
    moveHatTo(ControllerButtonNone);
}

void Controller_SDL::axisMoved(u32 axis, s32 value) {
    // A plain joystick can report axes past the base class's six axis values; those stop here, as
    // do the unused 2 and 3.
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
    u32 direction = ControllerButtonNone;
    // SDL reports a diagonal as two bits: up with right gives up, down with left gives down.
    if (value & SDL_HAT_UP) {
        direction = ControllerButtonUp;
    } else if (value & SDL_HAT_DOWN) {
        direction = ControllerButtonDown;
    } else if (value & SDL_HAT_LEFT) {
        direction = ControllerButtonLeft;
    } else if (value & SDL_HAT_RIGHT) {
        direction = ControllerButtonRight;
    }
    moveHatTo(direction);
}

// The hat points one way at a time, so its state is one direction, not a set: a hat event
// (every few frames while a thumb rocks it) then costs no allocation.
void Controller_SDL::moveHatTo(u32 direction) {
    u32 previous = mHatDirection;
    // A repeated direction sends nothing. Going from up to left releases 0x100023 before pressing
    // 0x100020, so the two are not held together.
    if (previous != direction && previous != ControllerButtonNone) {
        handleKeyUp(previous, 0);
    }
    if (previous != direction && direction != ControllerButtonNone) {
        handleKeyDown(direction, 0, 0);
    }
    mHatDirection = direction;
}

u32 Controller_SDL::joystickButtonCode(u32 button) {
    static const u32 directions[] = {ControllerButtonUp, ControllerButtonDown, ControllerButtonLeft,
                                     ControllerButtonRight};
    // Buttons 2 and 3 give Y and X here, while gameControllerButtonCode gives X and Y for the same
    // numbers.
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
    // Buttons 8 to 10 give 0x100010 to 0x100012, and 15 to 23 give 0x100017 to 0x10001f. Button 24
    // would reach 0x100020, the code for left.
    return button <= 23 ? 0x100008 + button : ControllerButtonNone;
}

u32 Controller_SDL::gameControllerButtonCode(u32 button) {
    // Indexed by SDL's game controller button enum, so the order must follow it. The guide button
    // and the two stick clicks have no code.
    static const u32 codes[SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1] = {
        ControllerButtonA,    ControllerButtonB,    ControllerButtonX,    ControllerButtonY,
        ControllerButtonBack, ControllerButtonNone, ControllerButtonStart, ControllerButtonNone,
        ControllerButtonNone, ControllerButtonLeftShoulder, ControllerButtonRightShoulder, ControllerButtonUp,
        ControllerButtonDown, ControllerButtonLeft, ControllerButtonRight,
    };
    return button < sizeof(codes) / sizeof(codes[0]) ? codes[button] : ControllerButtonNone;
}

Controller_SDL::~Controller_SDL() {
    if (mGameController) {
        SDL_GameControllerClose(mGameController);
    } else if (mJoystick) {
        SDL_JoystickClose(mJoystick);
    }
}

#pragma once
// Controller_SDL: a controller over one SDL device, opened either as a game controller (SDL's
// standard button and axis layout, from its mapping) or as a plain joystick (raw buttons, axes
// and a hat). The platform input bridge makes one when a device is added and feeds it that
// device's events. It owns the handle it is given and closes it when it goes.
#include <SDL2/SDL.h>

#include "app/input/Controller.h"

class Controller_SDL : public Controller {
public:
    // Exactly one of the handles is set.
    Controller_SDL(s64 identifier, u32 kind, SDL_GameController* gameController, SDL_Joystick* joystick);

    KFString className() const override;
    // Lets go of the hat's direction too.
    void willDisconnect() override;

    SDL_GameController* gameController() const { return mGameController; }
    SDL_Joystick* joystick() const { return mJoystick; }
    // A plain joystick: driven by its joystick events, never by game-controller ones.
    bool isPlainJoystick() const { return mJoystick && !mGameController; }

    // The left stick (axes 0, 1) and the triggers (4, 5), on the platform's -32768..32767.
    void axisMoved(u32 axis, s32 value);
    void joystickButtonChanged(u32 button, bool pressed);
    void gameControllerButtonChanged(u32 button, bool pressed);
    // The hat's SDL bits: one direction at a time, up winning, sent without a player.
    void hatChanged(u32 value);

    static u32 joystickButtonCode(u32 button);
    static u32 gameControllerButtonCode(u32 button);

    ~Controller_SDL() override;

private:
    // Releases the direction held before and presses the new one; ControllerButtonNone is the
    // hat at rest.
    void moveHatTo(u32 direction);

    SDL_GameController* mGameController;
    SDL_Joystick* mJoystick;
    u32 mHatDirection;
};

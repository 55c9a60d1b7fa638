#pragma once
// WorldHost: what the world's objects ask of the game screen that runs them (through the game
// view controller's faces): whether it takes the player's input now, its animator (the camera's modes are
// its states), its camera, and the size of its view: the world's face of the running game.
// Without a host the objects act as with no game.
// Not an engine object: the game screen's faces implement it beside their own base.
#include "foundation/KFSize.h"
#include "game/world/RunningGame.h"

class Camera;
class KUAnimator;

class WorldHost : public virtual RunningGame {
public:
    // The running game when it is a host and its screen shows, or null.
    static WorldHost* currentHost();
    // Makes the host the running game; not retained; null when the game screen goes.
    static void setCurrentHost(WorldHost* host);

    virtual bool hostTakesInput() = 0;
    // Null when the screen has none.
    virtual KUAnimator* hostAnimator() = 0;
    // Null when the screen has none.
    virtual Camera* hostCamera() = 0;
    virtual KFSize hostViewSize() = 0;
    ~WorldHost() override = default;
};

#pragma once
// MapActorsHost: what the actors of a map ask of the screen that plays them: the camera, which
// must let go of an actor leaving the map, and the change of the actor under the player's
// control, around which the screen resets its controls, its camera and its status bar. The game
// view controller is one.
class Actor;
class Camera;

class MapActorsHost {
public:
    // The camera that may follow an actor; null without one.
    virtual Camera* camera() const = 0;
    // Null leaves no player; with cameraFollows the camera follows the new one.
    virtual void setPlayerActor(Actor* actor, bool cameraFollows) = 0;
    virtual ~MapActorsHost() = default;
};

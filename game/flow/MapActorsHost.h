#pragma once
// MapActorsHost: what the actors of a map ask of the screen that plays them: the camera, which
// must let go of an actor leaving the map and may follow the new player, and a word around each
// change of the actor under the player's control, around which the screen resets its controls
// and its status bar. The game view controller is one.
class Actor;
class Camera;

class MapActorsHost {
public:
    // The camera that may follow an actor; null without one.
    virtual Camera* camera() const = 0;
    // The player is about to change: the controls let go of the old one where it stands.
    virtual void playerActorWillChange() = 0;
    // The player has changed (null: none); the camera already follows the new one when asked.
    virtual void playerActorDidChange(Actor* actor) = 0;
    virtual ~MapActorsHost() = default;
};

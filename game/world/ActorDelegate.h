#pragma once
// ActorDelegate: what an actor tells the one who runs it (the game view controller): that it
// arrived on a tile, already snapped onto the tile's centre, and that its queue is done.
// Both operations do nothing unless overridden.
class Actor;

class ActorDelegate {
public:
    virtual void actorReachedTile(Actor*) {}
    virtual void actorDidStop(Actor*) {}
    virtual ~ActorDelegate() = default;
};

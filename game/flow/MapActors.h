#pragma once
// MapActors: the map being played and the actors on it, kept by the game view controller: the
// player, the companions who follow, the actors leaving at the next update and the party
// members the controller listens to. The controller, the spawner, the player's walk, the
// script functions and the menus (through the controller's mapActors()) add, find, walk and
// remove actors here.
#include <deque>
#include <vector>

#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "foundation/KFVector3.h"

class Actor;
class ActorDelegate;
class Combatant;
class CombatantListener;
class Map;
class MapActorsHost;
class TileMapViewController;

class MapActors : public KFObject {
public:
    // The host changes the player and holds the camera; the map view shows the actors'
    // sprites; the delegate hears the player's and the companions' steps; the listener hears
    // the members placed. None is retained: in the game all four are the game view
    // controller, which owns its actors and outlives them.
    MapActors(MapActorsHost* host, TileMapViewController* mapView, ActorDelegate* delegate,
              CombatantListener* listener);
    MapActors(const MapActors&) = delete;
    MapActors& operator=(const MapActors&) = delete;

    // The tile of a location component, truncated; a value no tile can have (not finite, or
    // beyond any map) gives -1, which lies outside every map.
    static int tileCoordinate(float value);

    // The delegate the player and the companions get from now on (the game's is the player's
    // walk, made after the actors); not retained.
    void setActorDelegate(ActorDelegate* delegate) { mDelegate = delegate; }
    Map* map() const { return mMap; }
    // Retained; the old map released.
    virtual void setMap(Map* map);
    Actor* playerActor() const { return mPlayerActor; }
    // Retained, with the controller as its delegate and linked to the party's first active
    // member; the old player stops running and is let go.
    virtual void replacePlayerActor(Actor* actor);
    // The actor under the player's control, replaced as above with the host told before and
    // after; null leaves no player. With cameraFollows the camera follows the new one (also
    // when it already was the player).
    virtual void setPlayerActor(Actor* actor, bool cameraFollows);
    // The actors on the map, in update and drawing order. Each walk over them keeps its own
    // index, so a walk inside another (a cue asking for an actor) leaves the outer one alone.
    virtual void addActor(Actor* actor);
    // Leaves the map at the next update; the player actor is cleared at once.
    virtual void destroyActor(Actor* actor);
    // Off the map at once: its handle withdrawn, its sprite removed.
    virtual void detachActor(Actor* actor);
    virtual void removeAllActors();
    // The last actor with the ID, or null.
    virtual Actor* actorWithID(const KFString& actorID);
    const KFArray& actors() const { return mActors; }
    const KFArray& companions() const { return mCompanions; }
    const KFArray& destroyedActors() const { return mDestroyedActors; }
    // Scripts spawn actors no further than this on one map: every actor costs every frame.
    static constexpr u32 kActorCap = 512;
    // The actors (of the companions only, when asked) linked to a combatant of that identifier.
    virtual KFRef<KFArray> actorsWithCombatantID(const KFString& identifier, bool companionsOnly);
    // The actors following the player: each walks the player's trail every step.
    static constexpr u32 kCompanionCap = 32;
    // The actor follows the player at the end of the line: moved to the front of the actor
    // list, without touch and path cues, not solid. Companions are "companion1", ... in order,
    // the new one numbered after the others; false, leaving it as it was, when kCompanionCap
    // follow already.
    virtual bool addCompanionActor(Actor* actor);
    // Its path cancelled, solid, its ID emptied; the other companions are numbered again.
    virtual void removeCompanionActor(Actor* actor);
    virtual void removeAllCompanionActors();
    // The player and the companions run or walk at the speed.
    virtual void setPartyRunning(bool running, float speed);
    // The first actor other than the player standing at the location, or null.
    virtual Actor* otherActorAt(const KFVector3& location);
    // The party's active members become the player and the companions on the location's tile.
    virtual void placeParty(const KFVector3& location);
    // The listener hears the member (once) until stopListeningToCombatants.
    virtual void listenToCombatant(Combatant* combatant);
    virtual void stopListeningToCombatants();
    // One frame of every actor (unless an overlay holds them), then the destroyed ones leave.
    virtual void updateActors(float elapsed);
    virtual void removeDestroyedActors();
    // Fires the cue on every actor on a copy of the list, each actor held across its cue (a
    // cue may open a map or destroy actors); the copies are kept for reuse, one per depth.
    virtual void fireCueOnActors(const KFString& cue, KFObject* argument);
    // "onSpawn" on every actor; false when a cue opened another map.
    virtual bool fireSpawnCues(Map* map);
    // A held copy of the actors (all, or those at a location) for one walk, and its end.
    std::vector<KFRef<Actor>>& beginActorWalk(const KFVector3* at);
    void endActorWalk();
    KFString className() const override;

    ~MapActors() override;

private:
    void stopFollowing(Actor* actor);
    // "companion<position>" for the companions from the index on.
    void renumberCompanions(u32 from);

    MapActorsHost* mHost;
    TileMapViewController* mMapView;
    ActorDelegate* mDelegate;
    CombatantListener* mListener;
    KFRef<Map> mMap;
    KFArray mActors;
    KFArray mDestroyedActors;
    KFArray mCompanions;
    KFRef<Actor> mPlayerActor;
    // The combatants listened to, held until the listening stops.
    KFArray mListenedCombatants;
    // The walks over copies of the actor list, by nesting depth, and the one-argument list
    // of the cues that take the player: kept, so that a walking frame allocates nothing.
    std::deque<std::vector<KFRef<Actor>>> mActorWalks;
    u32 mActorWalkDepth = 0;
    KFArray mPlayerCueArguments;
};

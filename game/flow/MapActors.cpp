#include "game/flow/MapActors.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "game/flow/MapActorsHost.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptObjectRegistry.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "game/world/Sprite.h"
#include "game/world/TileMapViewController.h"

namespace {
bool sameLocation(const KFVector3& a, const KFVector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

MapActors::MapActors(MapActorsHost* host, TileMapViewController* mapView, ActorDelegate* delegate,
                     CombatantListener* listener)
    : mHost(host), mMapView(mapView), mDelegate(delegate), mListener(listener) {}

int MapActors::tileCoordinate(float value) {
    if (!(std::fabs(value) < 1.0e9f))
        return -1;
    return int(value);
}

KFString MapActors::className() const {
    return KFString("MapActors");
}

void MapActors::setMap(Map* map) {
    mMap = map;
}

void MapActors::replacePlayerActor(Actor* actor) {
    if (actor == mPlayerActor.get())
        return;
    KFRef<Actor> incoming(actor);
    if (actor) {
        actor->setDelegate(mDelegate);
        Party* party = Party::sharedParty();
        actor->setCombatant(party ? static_cast<Combatant*>(party->activeCombatants().firstObject())
                                  : nullptr);
    }
    KFRef<Actor> old = std::move(mPlayerActor);
    mPlayerActor = std::move(incoming);
    if (old) {
        old->setRunning(false);
        old->setDelegate(nullptr);
        old->setCombatant(nullptr);
    }
}

void MapActors::setPlayerActor(Actor* actor, bool cameraFollows) {
    mHost->playerActorWillChange();
    replacePlayerActor(actor);
    Camera* camera = mHost->camera();
    if (cameraFollows && camera)
        camera->setFollowingActor(actor);
    mHost->playerActorDidChange(mPlayerActor);
}

void MapActors::addActor(Actor* actor) {
    // An actor taken off a map earlier has lost its handle; back on one, scripts reach it again.
    if (!ScriptObjectRegistry::handleForObject(actor))
        ScriptObjectRegistry::addObject(actor);
    mActors.addObject(actor);
    actor->setMap(mMap);
    if (Sprite* sprite = actor->sprite())
        mMapView->addSprite(sprite);
}

void MapActors::destroyActor(Actor* actor) {
    mDestroyedActors.addObject(actor);
    if (actor == mPlayerActor)
        setPlayerActor(nullptr, true);
    stopFollowing(actor);
    // Gone for the scripts at once (its ID emptied), even before the next update takes it off
    // the map.
    removeCompanionActor(actor);
}

// The camera does not hold the actor it follows.
void MapActors::stopFollowing(Actor* actor) {
    Camera* camera = mHost->camera();
    if (camera && camera->followingActor() == actor)
        camera->setFollowingActor(nullptr);
}

// An actor off the map is no script's any more: something else (a delayed call's arguments)
// may keep it alive, but its handle names nothing from now on.
void MapActors::detachActor(Actor* actor) {
    stopFollowing(actor);
    ScriptObjectRegistry::withdrawObject(actor);
    actor->setMap(nullptr);
    if (Sprite* sprite = actor->sprite())
        mMapView->removeSprite(sprite);
    mActors.removeObject(actor);
}

void MapActors::removeAllActors() {
    auto snapshot = KFRef<KFArray>::adopt(new KFArray());
    snapshot->addObjectsFromArray(mActors, false);
    for (u32 i = 0; i < snapshot->count(); i++)
        detachActor(static_cast<Actor*>(snapshot->objectAtIndex(i)));
    setPlayerActor(nullptr, true);
    mCompanions.removeAllObjects();
}

Actor* MapActors::actorWithID(const KFString& actorID) {
    for (u32 i = mActors.count(); i > 0; i--) {
        Actor* actor = static_cast<Actor*>(mActors.objectAtIndex(i - 1));
        if (actor->actorID().isEqualToString(actorID))
            return actor;
    }
    return nullptr;
}

void MapActors::setPartyRunning(bool running, float speed) {
    if (mPlayerActor) {
        mPlayerActor->setRunning(running);
        mPlayerActor->setSpeed(speed);
    }
    for (u32 i = 0; i < mCompanions.count(); i++) {
        Actor* companion = static_cast<Actor*>(mCompanions.objectAtIndex(i));
        companion->setRunning(running);
        companion->setSpeed(speed);
    }
}

Actor* MapActors::otherActorAt(const KFVector3& location) {
    for (u32 i = 0; i < mActors.count(); i++) {
        Actor* actor = static_cast<Actor*>(mActors.objectAtIndex(i));
        if (actor != mPlayerActor && sameLocation(actor->location(), location))
            return actor;
    }
    return nullptr;
}

// All on the location's tile, the companions added last to first so that the player is drawn
// over them.
void MapActors::placeParty(const KFVector3& location) {
    Party* party = Party::sharedParty();
    auto members = KFRef<KFArray>::adopt(new KFArray());
    if (party)
        members->addObjectsFromArray(party->activeCombatants(), false);
    // With no one marching (a cut-scene took the last member out before bringing the next in)
    // the party still stands on the map as its first member in reserve: the player walks, the
    // game saves, and the member a script brings in joins a party that is there.
    if (party && members->count() == 0 && party->reserveCombatants().count() > 0)
        members->addObject(party->reserveCombatants().objectAtIndex(0));
    for (u32 i = 0; i < members->count(); i++) {
        Combatant* combatant = static_cast<Combatant*>(members->objectAtIndex(i));
        auto actor = KFRef<Actor>::adopt(new Actor(combatant->actor()));
        actor->setCombatant(combatant);
        if (i == 0) {
            actor->setActorID(KFString("player"));
            setPlayerActor(actor, true);
        } else {
            addCompanionActor(actor);
        }
        listenToCombatant(combatant);
    }
    KFDictionary ground = mMap->tilePropertiesAt(tileCoordinate(location.x), tileCoordinate(location.y));
    bool sliding = ground.boolForKey("ice");
    bool covered = ground.boolForKey("forest") || ground.boolForKey("swamp");
    auto placed = KFRef<KFArray>::adopt(new KFArray());
    for (u32 i = mCompanions.count(); i > 0; i--)
        placed->addObject(mCompanions.objectAtIndex(i - 1));
    if (mPlayerActor)
        placed->addObject(mPlayerActor);
    for (u32 i = 0; i < placed->count(); i++) {
        Actor* actor = static_cast<Actor*>(placed->objectAtIndex(i));
        addActor(actor);
        actor->setLocation(location.x, location.y, location.z);
        actor->setSliding(sliding);
        actor->setMovementFlags(Actor::forestFlag, covered, false);
    }
}

void MapActors::listenToCombatant(Combatant* combatant) {
    if (mListenedCombatants.indexOfObject(combatant) != KFNotFound)
        return;
    combatant->addListener(mListener);
    mListenedCombatants.addObject(combatant);
}

void MapActors::stopListeningToCombatants() {
    for (u32 i = 0; i < mListenedCombatants.count(); i++)
        static_cast<Combatant*>(mListenedCombatants.objectAtIndex(i))->removeListener(mListener);
    mListenedCombatants.removeAllObjects();
}

// Its own index: a walk inside an actor's update starts and ends its own.
void MapActors::updateActors(float elapsed) {
    for (u32 i = 0; i < mActors.count(); i++) {
        KFRef<Actor> actor(static_cast<Actor*>(mActors.objectAtIndex(i)));
        actor->update(elapsed);
    }
}

void MapActors::removeDestroyedActors() {
    for (u32 i = 0; i < mDestroyedActors.count(); i++)
        detachActor(static_cast<Actor*>(mDestroyedActors.objectAtIndex(i)));
    mDestroyedActors.removeAllObjects();
}

// Walking a copy, with each actor held, keeps the walk sound when a cue opens another map
// (which empties the list) or destroys actors. The copies stay in a deque, so a nested walk
// that adds a depth moves none of them.
std::vector<KFRef<Actor>>& MapActors::beginActorWalk(const KFVector3* at) {
    if (mActorWalkDepth == mActorWalks.size())
        mActorWalks.emplace_back();
    std::vector<KFRef<Actor>>& walk = mActorWalks[mActorWalkDepth++];
    walk.clear();
    for (u32 i = 0; i < mActors.count(); i++) {
        Actor* actor = static_cast<Actor*>(mActors.objectAtIndex(i));
        if (!at || sameLocation(actor->location(), *at))
            walk.emplace_back(actor);
    }
    return walk;
}

// The depth goes back only once the walk's actors are let go: one whose end starts a walk
// of its own is given the next copy, not this one.
void MapActors::endActorWalk() {
    mActorWalks[mActorWalkDepth - 1].clear();
    mActorWalkDepth--;
}

void MapActors::fireCueOnActors(const KFString& cue, KFObject* argument) {
    std::vector<KFRef<Actor>>& walk = beginActorWalk(nullptr);
    for (Actor* actor : walk) {
        ScriptCaller* handler = actor->scriptHandler();
        if (!argument) {
            handler->callFunctionForCue(cue, false, nullptr, false);
            continue;
        }
        // The list is kept here; a nested walk may have put another argument in it.
        if (mPlayerCueArguments.count() != 1 || mPlayerCueArguments.objectAtIndex(0) != argument) {
            mPlayerCueArguments.removeAllObjects();
            mPlayerCueArguments.addObject(argument);
        }
        handler->callFunctionForCueWithArguments(cue, &mPlayerCueArguments, false, nullptr, false);
    }
    endActorWalk();
}

// Each actor is held across its cue, and the walk goes over a copy: a cue may destroy actors
// or open another map, which empties the list (false then).
bool MapActors::fireSpawnCues(Map* map) {
    static const KFString cue("onSpawn");
    auto snapshot = KFRef<KFArray>::adopt(new KFArray());
    snapshot->addObjectsFromArray(mActors, false);
    for (u32 i = 0; i < snapshot->count() && mMap == map; i++) {
        KFRef<Actor> actor(static_cast<Actor*>(snapshot->objectAtIndex(i)));
        actor->scriptHandler()->callFunctionForCue(cue, false, nullptr, false);
    }
    return mMap == map;
}

// The actor list.

KFRef<KFArray> MapActors::actorsWithCombatantID(const KFString& identifier, bool companionsOnly) {
    const KFArray& source = companionsOnly ? mCompanions : mActors;
    auto found = KFRef<KFArray>::adopt(new KFArray());
    for (u32 i = 0; i < source.count(); i++) {
        Actor* actor = static_cast<Actor*>(source.objectAtIndex(i));
        Combatant* combatant = actor->combatant();
        if (combatant && combatant->identifier().isEqualToString(identifier))
            found->addObject(actor);
    }
    return found;
}

bool MapActors::addCompanionActor(Actor* actor) {
    if (!actor)
        return false;
    u32 position = mCompanions.indexOfObject(actor);
    if (position != KFNotFound) {
        // Its number back, should a script have renamed it.
        actor->setActorID(KFString::stringWithFormat("companion%u", position + 1));
        return true;
    }
    if (mCompanions.count() >= kCompanionCap)
        return false;
    u32 index = mActors.indexOfObject(actor);
    if (index != KFNotFound && index > 0) {
        KFRef<Actor> held(actor);
        mActors.removeObjectAtIndex(index);
        mActors.insertObjectAtIndex(actor, 0);
    }
    ScriptCaller* cues = actor->scriptHandler();
    cues->removeFunctionForCue(KFString("onTouch"));
    cues->removeFunctionForCue(KFString("onPathCompletion"));
    actor->clearPath();
    actor->setSolid(false);
    actor->setDelegate(mDelegate);
    mCompanions.addObject(actor);
    renumberCompanions(mCompanions.count() - 1);
    return true;
}

void MapActors::removeCompanionActor(Actor* actor) {
    if (!actor)
        return;
    actor->clearPath();
    actor->setSolid(true);
    actor->setActorID(KFString(""));
    u32 index = mCompanions.indexOfObject(actor);
    if (index == KFNotFound)
        return;
    mCompanions.removeObjectAtIndex(index);
    renumberCompanions(index);
}

void MapActors::removeAllCompanionActors() {
    for (u32 i = 0; i < mCompanions.count(); i++) {
        Actor* actor = static_cast<Actor*>(mCompanions.objectAtIndex(i));
        actor->clearPath();
        actor->setSolid(true);
        actor->setActorID(KFString(""));
    }
    mCompanions.removeAllObjects();
}

void MapActors::renumberCompanions(u32 from) {
    for (u32 i = from; i < mCompanions.count(); i++)
        static_cast<Actor*>(mCompanions.objectAtIndex(i))
            ->setActorID(KFString::stringWithFormat("companion%u", i + 1));
}

MapActors::~MapActors() {
    setMap(nullptr);
}

// The field game loop of the game view controller: the held direction becomes one-tile steps
// of the player with the companions closing up behind, a blocked step pushes whoever stands
// in the way, the player's arrival runs the tile's events (exits, tile code, damage floors,
// ice, forest and swamp, random encounters, poison), and the confirm action talks to the actor
// or the tile ahead.
#include <algorithm>
#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFNumber.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameViewController.h"
#include "game/flow/ScriptBattleFunctions.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/SecondScreen.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/rules/RuleTables.h"
#include "game/world/Actor.h"
#include "game/world/ControlView.h"
#include "game/world/Map.h"
#include "game/world/ScriptableViewController.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "game/world/TransitionViewController.h"
#include "ui/KUInputActions.h"
#include "ui/KUTouch.h"
#include "ui/KUView.h"

namespace {

const float kRunningSpeed = 2.0f;
const float kWalkingSpeed = 1.0f;
// A pad stick pushed further than this runs.
const float kRunningStickDistance = 48.0f;
const float kStatusIdleTime = 2.0f;
// How long the player pushes against an actor before it moves on along its path.
const float kPushTime = 0.75f;
// The next slide over ice starts as if a frame at 30 per second had passed.
const float kSlideStep = 1.0f / 30.0f;
const s32 kPoisonSteps = 5;
const u32 kTerrainFlag = Actor::forestFlag;
// The layer view whose coordinates a tap on the map is read in.
const u32 kTapLayer = 2;

ControlView* pad() {
    SecondScreen* secondScreen = SecondScreen::current();
    return secondScreen ? secondScreen->controlView() : nullptr;
}

KUViewController* secondScreenController() {
    SecondScreen* secondScreen = SecondScreen::current();
    return secondScreen ? secondScreen->secondScreenViewController() : nullptr;
}

KUViewController* topChild(KUViewController* controller) {
    KFArray* children = controller ? controller->childViewControllers() : nullptr;
    return children && children->count() > 0 ? static_cast<KUViewController*>(children->lastObject()) : nullptr;
}

bool isZero(const KFVector3& direction) {
    return direction.x == 0.0f && direction.y == 0.0f;
}

bool sameLocation(const KFVector3& a, const KFVector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool boolProperty(KFDictionary& properties, const char* key) {
    KFObject* value = properties.objectForKey(key);
    return value && value->boolValue();
}

// Tile coordinates of a location: truncated, with anything no int holds (a huge or non-finite
// value) sent off the map.
int tileCoordinate(float value) {
    return std::isfinite(value) && std::fabs(value) < 1.0e9f ? int(value) : -1;
}

float sign(float value) {
    return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f;
}

// The floor and poison never fell anybody; a fallen member is not raised back to 1 by them.
void hurtByOne(Combatant* member) {
    if (member->hitPoints() > 0)
        member->setHitPoints(std::max(member->hitPoints() - 1, 1));
}

} // namespace

// Running.

bool GameViewController::isWorldMap() {
    if (!mMap)
        return false;
    KFString name = mMap->path().lastComponentSeparatedByString("/").stringByDeletingPathExtension();
    return name.isEqualToCString("WorldMap");
}

void GameViewController::startRunning() {
    if (mIsRunning || isWorldMap())
        return;
    mIsRunning = true;
    setPartyRunning(true, kRunningSpeed);
}

void GameViewController::stopRunning() {
    if (!mIsRunning)
        return;
    mIsRunning = false;
    setPartyRunning(false, kWalkingSpeed);
}

void GameViewController::setPartyRunning(bool running, float speed) {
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

// The input of one frame.

void GameViewController::updatePlayerInput(float elapsed) {
    if (!mPlayerActor)
        return;
    ControlView* controls = pad();
    static const KFString runAction("run");
    if (isActionKeyHeld(runAction) || (controls && controls->dragLength() > kRunningStickDistance))
        startRunning();
    else
        stopRunning();
    if (!mPlayerActor || mPlayerActor->isMoving())
        return;
    KFVector3 direction = controls ? controls->direction() : KFMakeVector3(0, 0, 0);
    if (!isZero(direction)) {
        movePlayer(true, direction, elapsed);
        return;
    }
    if (hasOverlay())
        return;
    mStatusIdleTime -= elapsed;
    if (mStatusIdleTime <= elapsed) {
        mStatusIdleTime = 0.0f;
        showStatus();
    }
}

// Stepping.

float GameViewController::stepLength() {
    if (!mMap || !mMap->tileMap())
        return 1.0f;
    return float((mMap->tileWidth() + mMap->tileHeight()) / 2);
}

void GameViewController::movePlayer(bool countsAsStep, KFVector3 direction, float dt) {
    if (!mPlayerActor)
        return;
    if (!mPlayerActor->isMoving()) {
        Actor* player = mPlayerActor;
        player->retain();
        KFVector3 from = player->location();
        KFVector3 target = KFMakeVector3(from.x + direction.x, from.y + direction.y, from.z);
        if (player->canMoveTo(target.x, target.y, target.z, true) && !leavesMapWithoutExit(player, target)) {
            player->addPathNode(direction.x, direction.y, 0.0f, stepLength(), 0.0f, 0.0f, nullptr);
            followPlayer(from);
            if (countsAsStep && mMap && mMap->hasEnemies() && !player->isSliding()) {
                mEncounterSteps--;
                mPoisonSteps--;
            }
        } else {
            pushActorAt(target, dt);
            player->setDirection(direction.x, direction.y, 0.0f);
        }
        static const KFString moveCue("onPlayerMove");
        fireCueOnActors(moveCue, player);
        player->release();
    }
    mStatusIdleTime = kStatusIdleTime;
    hideStatus();
}

// A step off the map goes only through an exit of that edge, which the player (linked to a
// party member) takes: without one the actor would press against the edge for ever, moving.
bool GameViewController::leavesMapWithoutExit(Actor* player, KFVector3 target) {
    if (!mMap || !mMap->tileMap() || mMap->width() == 0 || mMap->height() == 0)
        return false;
    if (mMap->isValidTile(tileCoordinate(target.x), tileCoordinate(target.y)))
        return false;
    const char* edge = target.y < 0 ? "north"
                       : target.y >= float(mMap->height()) ? "south"
                       : target.x < 0 ? "west"
                                      : "east";
    return !player->combatant() || !mMap->exitNamed(KFString(edge));
}

// Each companion steps toward the tile the one ahead of it left; one that fell further behind
// than a tile is put there at once. A diagonal gap closes horizontally first.
void GameViewController::followPlayer(KFVector3 leader) {
    float length = stepLength();
    for (u32 i = 0; i < mCompanions.count(); i++) {
        Actor* companion = static_cast<Actor*>(mCompanions.objectAtIndex(i));
        KFVector3 at = companion->location();
        float dx = leader.x - at.x;
        float dy = leader.y - at.y;
        if (std::fabs(dx) > 1.0f || std::fabs(dy) > 1.0f)
            companion->setLocation(leader.x, leader.y, leader.z);
        else if (dx != 0.0f)
            companion->addPathNode(sign(dx), 0.0f, 0.0f, length, 0.0f, 0.0f, nullptr);
        else if (dy != 0.0f)
            companion->addPathNode(0.0f, sign(dy), 0.0f, length, 0.0f, 0.0f, nullptr);
        leader = at;
    }
}

// Short pushes add up: the count restarts only when it fires or when nobody stands there.
void GameViewController::pushActorAt(KFVector3 target, float dt) {
    Actor* pushed = nullptr;
    for (u32 i = 0; i < mActors.count() && !pushed; i++) {
        Actor* actor = static_cast<Actor*>(mActors.objectAtIndex(i));
        if (actor != mPlayerActor && sameLocation(actor->location(), target))
            pushed = actor;
    }
    if (!pushed) {
        mPushTime = 0.0f;
        return;
    }
    if (mPushTime == 0.0f) {
        mPushTime = kPushTime;
        return;
    }
    mPushTime -= dt;
    if (mPushTime <= 0.0f) {
        mPushTime = 0.0f;
        pushed->retain();
        pushed->skipToNextNode();
        pushed->release();
    }
}

// Walking a copy, with each actor held, keeps the walk sound when a cue opens another map
// (which empties the list) or destroys actors. The copies stay in a deque, so a nested walk
// that adds a depth moves none of them.
std::vector<Actor*>& GameViewController::beginActorWalk(const KFVector3* at) {
    if (mActorWalkDepth == mActorWalks.size())
        mActorWalks.emplace_back();
    std::vector<Actor*>& walk = mActorWalks[mActorWalkDepth++];
    walk.clear();
    for (u32 i = 0; i < mActors.count(); i++) {
        Actor* actor = static_cast<Actor*>(mActors.objectAtIndex(i));
        if (!at || sameLocation(actor->location(), *at)) {
            actor->retain();
            walk.push_back(actor);
        }
    }
    return walk;
}

void GameViewController::endActorWalk() {
    std::vector<Actor*>& walk = mActorWalks[--mActorWalkDepth];
    for (Actor* actor : walk)
        actor->release();
    walk.clear();
}

void GameViewController::fireCueOnActors(const KFString& cue, KFObject* argument) {
    std::vector<Actor*>& walk = beginActorWalk(nullptr);
    for (Actor* actor : walk) {
        ScriptCaller* handler = actor->scriptHandler();
        if (!argument) {
            handler->callFunctionForCue(cue, false, nullptr, false);
            continue;
        }
        // The list is the controller's; a nested walk may have put another argument in it.
        if (mPlayerCueArguments.count() != 1 || mPlayerCueArguments.objectAtIndex(0) != argument) {
            mPlayerCueArguments.removeAllObjects();
            mPlayerCueArguments.addObject(argument);
        }
        handler->callFunctionForCueWithArguments(cue, &mPlayerCueArguments, false, nullptr, false);
    }
    endActorWalk();
}

// Tile properties.

// A step reads the tiles of the player and of each companion: kept, the walk costs no
// dictionary after the first visit of a tile. Tile properties do not change while a map is
// open; another map starts another cache.
KFDictionary& GameViewController::tilePropertiesAt(const KFVector3& location) {
    int x = tileCoordinate(location.x);
    int y = tileCoordinate(location.y);
    if (!mMap || !mMap->isValidTile(x, y))
        return mNoTileProperties;
    if (mTilePropertiesMap != mMap) {
        forgetTileProperties();
        mTilePropertiesMap = mMap;
        mTilePropertiesMap->retain();
        mTileProperties.assign(size_t(mMap->width()) * mMap->height(), nullptr);
    }
    KFDictionary*& cached = mTileProperties[size_t(y) * mMap->width() + size_t(x)];
    if (!cached)
        cached = new KFDictionary(mMap->tilePropertiesAt(x, y));
    return *cached;
}

void GameViewController::forgetTileProperties() {
    for (KFDictionary* properties : mTileProperties) {
        if (properties)
            properties->release();
    }
    mTileProperties.clear();
    if (mTilePropertiesMap)
        mTilePropertiesMap->release();
    mTilePropertiesMap = nullptr;
}

// Arriving on a tile.

void GameViewController::actorReachedTile(Actor* actor) {
    if (actor == mPlayerActor)
        playerReachedTile(actor);
    else if (mCompanions.containsObject(actor))
        companionReachedTile(actor);
}

void GameViewController::companionReachedTile(Actor* companion) {
    KFDictionary& properties = tilePropertiesAt(companion->location());
    bool ice = boolProperty(properties, "ice");
    if (companion->isSliding() != ice)
        companion->setSliding(ice);
    applyTerrain(companion, properties);
}

void GameViewController::applyTerrain(Actor* actor, KFDictionary& properties) {
    bool terrain = boolProperty(properties, "forest") || boolProperty(properties, "swamp");
    actor->setMovementFlags(kTerrainFlag, terrain, false);
}

void GameViewController::playerReachedTile(Actor* player) {
    // The map whose code runs stays alive until the code returns, even when the code opens
    // another; the player is held for the same reason.
    Map* map = mMap;
    if (map)
        map->retain();
    player->retain();
    // Held: code that opens another map drops the cache.
    KFDictionary& properties = tilePropertiesAt(player->location());
    properties.retain();
    bool ranTileScript = false;
    if (KFDictionary* exit = player->pendingExit()) {
        exit->retain();
        player->setPendingExit(nullptr);
        if (KFString* script = dynamic_cast<KFString*>(exit->objectForKey("script")))
            runMapCode(*script);
        exit->release();
    } else {
        ranTileScript = runTileCode(properties, "onEnter");
        if (boolProperty(properties, "damage")) {
            hurtParty();
            flashDamage();
        }
        // Only a change touches the sliding: it also pauses or resumes the figure.
        bool ice = boolProperty(properties, "ice");
        if (player->isSliding() != ice)
            player->setSliding(ice);
        if (ice && player == mPlayerActor) {
            player->clearPath();
            movePlayer(false, player->direction(), kSlideStep);
        }
        applyTerrain(player, properties);
        if (encounterDue(ranTileScript))
            startRandomEncounter();
        if (hurtPoisonedMember())
            flashDamage();
    }
    static const KFString reachedCue("onPlayerReachedTile");
    fireCueOnActors(reachedCue, nullptr);
    properties.release();
    player->release();
    if (map)
        map->release();
}

// Runs the code under the key of the tile's "scripts"; whether there was code to run.
bool GameViewController::runTileCode(KFDictionary& properties, const char* key) {
    KFObject* scripts = properties.objectForKey("scripts");
    if (!scripts || scripts->objectType() != KFObjectTypeDictionary)
        return false;
    KFString* code = dynamic_cast<KFString*>(static_cast<KFDictionary*>(scripts)->objectForKey(key));
    if (!code)
        return false;
    runMapCode(*code);
    return true;
}

void GameViewController::runMapCode(const KFString& code) {
    if (!mMap)
        return;
    ScriptCaller* handler = mMap->scriptHandler();
    handler->retain();
    handler->runScript(code, nullptr);
    handler->release();
}

// One hit point from every active member, never the last one.
void GameViewController::hurtParty() {
    Party* party = Party::sharedParty();
    if (!party)
        return;
    const KFArray& members = party->activeCombatants();
    for (u32 i = 0; i < members.count(); i++)
        hurtByOne(static_cast<Combatant*>(members.objectAtIndex(i)));
}

// The counter is reset by the first poisoned member it hurts, so one member is hurt at a time.
bool GameViewController::hurtPoisonedMember() {
    Party* party = Party::sharedParty();
    if (!party)
        return false;
    bool hurt = false;
    const KFArray& members = party->activeCombatants();
    for (u32 i = 0; i < members.count(); i++) {
        Combatant* member = static_cast<Combatant*>(members.objectAtIndex(i));
        if ((member->status() & StatusPoisoned) && mPoisonSteps <= 0) {
            hurtByOne(member);
            mPoisonSteps = kPoisonSteps;
            hurt = true;
        }
    }
    return hurt;
}

void GameViewController::flashDamage() {
    TransitionViewController* flash = transitionNamed(KFString("damage"));
    setTransition(flash);
    flash->present(false);
    flash->release();
}

bool GameViewController::encounterDue(bool ranTileScript) {
    static const KFString visibleMonsters("visibleMonstersEnabled");
    if (ranTileScript || !mMap || !mMap->hasEnemies() || mEncounterSteps > 0)
        return false;
    return !mMapHasVisibleMonsters || !KFSettings::sharedSettings()->boolForKey(visibleMonsters);
}

void GameViewController::startRandomEncounter() {
    KFArray noEnemies;
    showBattleWithEnemies(noEnemies, KFString("automatic"));
    resetEncounterSteps();
}

// Walking on once a step ends, so that a held direction leaves no pause between tiles.
void GameViewController::actorDidStop(Actor* actor) {
    if (actor != mPlayerActor || actor->isSliding())
        return;
    ControlView* controls = pad();
    KFVector3 direction = controls ? controls->direction() : KFMakeVector3(0, 0, 0);
    if (!isZero(direction))
        movePlayer(true, direction, 0.0f);
}

// Confirming.

bool GameViewController::positiveAction(KUTouch* touch) {
    if (hasOverlay()) {
        KUViewController* top = topChild(this);
        if (!top)
            top = topChild(secondScreenController());
        ScriptableViewController* overlay = dynamic_cast<ScriptableViewController*>(top);
        return overlay ? overlay->handleContinue(touch) : false;
    }
    if (!mPlayerActor)
        return false;
    KFVector3 direction = mPlayerActor->direction();
    KFVector3 location = mPlayerActor->location();
    if (touch && mMap && mMap->tileWidth() > 0 && mMap->tileHeight() > 0 && isViewLoaded()) {
        KUView* layer = layerTileMapView(kTapLayer);
        KFPoint point = touch->locationInView(view());
        if (layer)
            point = layer->convertPointFromView(point, view());
        float x = std::trunc(point.x / float(mMap->tileWidth()));
        float y = std::trunc(point.y / float(mMap->tileHeight()));
        // Only a tap in line with the player turns it; a diagonal one keeps the facing.
        if (x == location.x && y != location.y)
            direction = KFMakeVector3(0, y < location.y ? -1.0f : 1.0f, 0);
        else if (y == location.y && x != location.x)
            direction = KFMakeVector3(x < location.x ? -1.0f : 1.0f, 0, 0);
        mPlayerActor->setDirection(direction.x, direction.y, 0.0f);
    }
    return interactAt(location, direction);
}

// A counter passes the interaction on to the tile beyond it, and so on along a row of them,
// in a loop: a direction of (0, 0) or the edge of the map ends it.
bool GameViewController::interactAt(KFVector3 location, KFVector3 direction) {
    if (!mPlayerActor)
        return false;
    Map* map = mMap;
    if (map)
        map->retain();
    bool touched = false;
    for (;;) {
        KFVector3 target = KFMakeVector3(location.x + direction.x, location.y + direction.y, location.z);
        if (touchActorsAt(target, direction)) {
            touched = true;
            break;
        }
        KFDictionary& properties = tilePropertiesAt(target);
        properties.retain();
        runTileCode(properties, "onTouch");
        bool passesOn = boolProperty(properties, "repeatAction");
        properties.release();
        if (!passesOn || isZero(direction) || map != mMap || !mPlayerActor)
            break;
        KFVector3 next = KFMakeVector3(target.x + direction.x, target.y + direction.y, target.z);
        if (!map || !map->isValidTile(tileCoordinate(next.x), tileCoordinate(next.y)))
            break;
        location = target;
    }
    if (map)
        map->release();
    return touched;
}

bool GameViewController::touchActorsAt(KFVector3 target, KFVector3 direction) {
    static const KFString touchCue("onTouch");
    std::vector<Actor*>& walk = beginActorWalk(&target);
    for (Actor* actor : walk) {
        actor->scriptHandler()->callFunctionForCue(touchCue, false, nullptr, false);
        actor->setDirection(-direction.x, -direction.y, 0.0f);
    }
    bool touched = !walk.empty();
    endActorWalk();
    return touched;
}

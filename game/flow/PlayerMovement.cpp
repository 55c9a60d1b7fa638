#include "game/flow/PlayerMovement.h"

#include <algorithm>
#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFDictionaryValues.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameOverlays.h"
#include "game/flow/GameSaveKeeper.h"
#include "game/flow/GameScriptBridge.h"
#include "game/flow/MapActors.h"
#include "game/flow/MapObjectSpawner.h"
#include "game/flow/MapTransitions.h"
#include "game/flow/ScriptBattleFunctions.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/SecondScreen.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/rules/RandomSource.h"
#include "game/rules/RuleTables.h"
#include "game/world/Actor.h"
#include "game/world/ControlView.h"
#include "game/world/Map.h"
#include "game/world/ScriptableViewController.h"
#include "game/world/TileMap.h"
#include "game/world/TileMapView.h"
#include "game/world/TileMapViewController.h"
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
// Poison hurts again after five counted steps; encounters come after 8 to 19 counted steps
// (ten times that with the setting "cheatAutoBattle").
const s32 kPoisonSteps = 5;
const double kEncounterBase = 8.0;
const double kEncounterRange = 12.0;
const s32 kAutoBattleEncounterFactor = 10;
const u32 kTerrainFlag = Actor::forestFlag;
// The layer view whose coordinates a tap on the map is read in.
const u32 kTapLayer = 2;

KUViewController* topChild(KUViewController* controller) {
    KFArray* children = controller ? controller->childViewControllers() : nullptr;
    return children && children->count() > 0 ? static_cast<KUViewController*>(children->lastObject())
                                             : nullptr;
}

bool isZero(const KFVector3& direction) {
    return direction.x == 0.0f && direction.y == 0.0f;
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

PlayerMovement::PlayerMovement(TileMapViewController* mapView, MapActors* actors, MapObjectSpawner* spawner,
                               MapTransitions* transitions, GameOverlays* overlays, GameSaveKeeper* saves,
                               GameScriptBridge* scripts)
    : mMapView(mapView), mMapActors(actors), mSpawner(spawner), mTransitions(transitions), mOverlays(overlays),
      mSaves(saves), mScripts(scripts), mNoEnemies(KFRef<KFArray>::adopt(new KFArray())) {}

KFString PlayerMovement::className() const {
    return KFString("PlayerMovement");
}

Map* PlayerMovement::currentMap() const {
    return mMapActors->map();
}

Actor* PlayerMovement::player() const {
    return mMapActors->playerActor();
}

// Running.

bool PlayerMovement::isWorldMap() {
    if (!currentMap())
        return false;
    KFString name = currentMap()->path().lastComponentSeparatedByString("/").stringByDeletingPathExtension();
    return name.isEqualToCString("WorldMap");
}

void PlayerMovement::startRunning() {
    if (mIsRunning || isWorldMap())
        return;
    mIsRunning = true;
    mMapActors->setPartyRunning(true, kRunningSpeed);
}

void PlayerMovement::stopRunning() {
    if (!mIsRunning)
        return;
    mIsRunning = false;
    mMapActors->setPartyRunning(false, kWalkingSpeed);
}

void PlayerMovement::resetControls() {
    if (ControlView* pad = SecondScreen::currentControlView())
        pad->endTracking();
    stopRunning();
}

// The input of one frame.

void PlayerMovement::updatePlayerInput(float elapsed) {
    if (!player())
        return;
    ControlView* controls = SecondScreen::currentControlView();
    static const KFString runAction("run");
    if (isActionKeyHeld(runAction) || (controls && controls->dragLength() > kRunningStickDistance))
        startRunning();
    else
        stopRunning();
    if (!player() || player()->isMoving())
        return;
    KFVector3 direction = controls ? controls->direction() : KFMakeVector3(0, 0, 0);
    if (!isZero(direction)) {
        movePlayer(true, direction, elapsed);
        return;
    }
    if (mOverlays->hasOverlay())
        return;
    mStatusIdleTime -= elapsed;
    if (mStatusIdleTime <= elapsed) {
        mStatusIdleTime = 0.0f;
        showPadStatus(true);
    }
}

// The second screen's pad shows the status bar, animated.
void PlayerMovement::showPadStatus(bool shown) {
    ControlView* pad = SecondScreen::currentControlView();
    if (pad && shown)
        pad->showStatus(true);
    else if (pad)
        pad->hideStatus(true);
}

// The second screen's pad: its buttons and its exit come to the walk here.

bool PlayerMovement::canHandleInput() {
    if (!mSaves->saveData() || mTransitions->transition() || !player())
        return false;
    return !mOverlays->hasOverlay();
}

bool PlayerMovement::canShowStatusMenu() {
    Party* party = Party::sharedParty();
    return party && party->activeCombatants().count() > 0 && player();
}

void PlayerMovement::showStatusMenu() {
    if (canShowStatusMenu())
        mOverlays->showStatusMenu();
}

bool PlayerMovement::controlViewAcceptsInput() {
    return canHandleInput();
}

bool PlayerMovement::controlViewIsDemo() {
    return mSaves->saveData() == nullptr;
}

void PlayerMovement::controlViewRequestsExit(bool afterSave) {
    mScripts->requestQuit(afterSave);
}

void PlayerMovement::controlViewRunPressed() {
    startRunning();
}

void PlayerMovement::controlViewRunReleased() {
    stopRunning();
}

bool PlayerMovement::controlViewPrimaryAction(KUTouch* touch) {
    return positiveAction(touch);
}

void PlayerMovement::controlViewMenuPressed() {
    showStatusMenu();
}

void PlayerMovement::controlViewShowStatus() {
    showPadStatus(true);
}

bool PlayerMovement::controlViewCanShowStatus() {
    return canShowStatusMenu();
}

// Stepping.

float PlayerMovement::stepLength() {
    Map* map = currentMap();
    if (!map || !map->tileMap())
        return 1.0f;
    return float((map->tileWidth() + map->tileHeight()) / 2);
}

void PlayerMovement::movePlayer(bool countsAsStep, KFVector3 direction, float dt) {
    Actor* player = this->player();
    if (!player)
        return;
    if (!player->isMoving()) {
        KFRef<Actor> held(player);
        KFVector3 from = player->location();
        KFVector3 target = KFMakeVector3(from.x + direction.x, from.y + direction.y, from.z);
        if (player->canMoveTo(target.x, target.y, target.z, true) && !leavesMapWithoutExit(player, target)) {
            player->addPathNode(direction.x, direction.y, 0.0f, stepLength(), 0.0f, 0.0f, nullptr);
            followPlayer(from);
            if (countsAsStep && currentMap() && currentMap()->hasEnemies() && !player->isSliding()) {
                mEncounterSteps--;
                mPoisonSteps--;
            }
        } else {
            pushActorAt(target, dt);
            player->setDirection(direction.x, direction.y, 0.0f);
        }
        static const KFString moveCue("onPlayerMove");
        mMapActors->fireCueOnActors(moveCue, player);
    }
    mStatusIdleTime = kStatusIdleTime;
    showPadStatus(false);
}

// A step off the map goes only through an exit of that edge, which the player (linked to a
// party member) takes: without one the actor would press against the edge for ever, moving.
bool PlayerMovement::leavesMapWithoutExit(Actor* player, KFVector3 target) {
    Map* map = currentMap();
    if (!map || !map->tileMap() || map->width() == 0 || map->height() == 0)
        return false;
    if (map->isValidTile(MapActors::tileCoordinate(target.x), MapActors::tileCoordinate(target.y)))
        return false;
    const char* edge = target.y < 0                       ? "north"
                       : target.y >= float(map->height()) ? "south"
                       : target.x < 0                     ? "west"
                                                          : "east";
    return !player->combatant() || !map->exitNamed(KFString(edge));
}

// Each companion steps toward the tile the one ahead of it left; one that fell further behind
// than a tile is put there at once. A diagonal gap closes horizontally first.
void PlayerMovement::followPlayer(KFVector3 leader) {
    float length = stepLength();
    for (u32 i = 0; i < mMapActors->companions().count(); i++) {
        Actor* companion = static_cast<Actor*>(mMapActors->companions().objectAtIndex(i));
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
void PlayerMovement::pushActorAt(KFVector3 target, float dt) {
    Actor* pushed = mMapActors->otherActorAt(target);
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
        KFRef<Actor> held(pushed);
        pushed->skipToNextNode();
    }
}

// Tile properties.

// A step reads the tiles of the player and of each companion: kept, the walk costs no
// dictionary after the first visit of a tile. Tile properties do not change while a map is
// open; another map starts another cache.
KFDictionary& PlayerMovement::tilePropertiesAt(const KFVector3& location) {
    int x = MapActors::tileCoordinate(location.x);
    int y = MapActors::tileCoordinate(location.y);
    Map* map = currentMap();
    if (!map || !map->isValidTile(x, y))
        return mNoTileProperties;
    if (mTilePropertiesMap != map) {
        forgetTileProperties();
        mTilePropertiesMap = map;
        mTileProperties.assign(size_t(map->width()) * map->height(), nullptr);
    }
    KFRef<KFDictionary>& cached = mTileProperties[size_t(y) * map->width() + size_t(x)];
    if (!cached)
        cached = KFRef<KFDictionary>::adopt(new KFDictionary(map->tilePropertiesAt(x, y)));
    return *cached;
}

void PlayerMovement::forgetTileProperties() {
    mTileProperties.clear();
    mTilePropertiesMap = nullptr;
}

// Arriving on a tile.

void PlayerMovement::actorReachedTile(Actor* actor) {
    if (actor == player())
        playerReachedTile(actor);
    else if (mMapActors->companions().containsObject(actor))
        companionReachedTile(actor);
}

void PlayerMovement::companionReachedTile(Actor* companion) {
    KFDictionary& properties = tilePropertiesAt(companion->location());
    bool ice = properties.boolForKey("ice");
    if (companion->isSliding() != ice)
        companion->setSliding(ice);
    applyTerrain(companion, properties);
}

void PlayerMovement::applyTerrain(Actor* actor, KFDictionary& properties) {
    bool terrain = properties.boolForKey("forest") || properties.boolForKey("swamp");
    actor->setMovementFlags(kTerrainFlag, terrain, false);
}

void PlayerMovement::playerReachedTile(Actor* player) {
    // The map whose code runs stays alive until the code returns, even when the code opens
    // another; the player is held for the same reason.
    KFRef<Map> heldMap(currentMap());
    KFRef<Actor> heldPlayer(player);
    // Held: code that opens another map drops the cache.
    KFDictionary& properties = tilePropertiesAt(player->location());
    KFRef<KFDictionary> heldProperties(&properties);
    bool ranTileScript = false;
    if (KFRef<KFDictionary> exit = player->pendingExit()) {
        player->setPendingExit(nullptr);
        if (KFString* script = dynamic_cast<KFString*>(exit->objectForKey("script")))
            runMapCode(*script);
    } else {
        ranTileScript = runTileCode(properties, "onEnter");
        if (properties.boolForKey("damage")) {
            hurtParty();
            flashDamage();
        }
        // Only a change touches the sliding: it also pauses or resumes the figure.
        bool ice = properties.boolForKey("ice");
        if (player->isSliding() != ice)
            player->setSliding(ice);
        if (ice && player == this->player()) {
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
    mMapActors->fireCueOnActors(reachedCue, nullptr);
}

// Runs the code under the key of the tile's "scripts"; whether there was code to run.
bool PlayerMovement::runTileCode(KFDictionary& properties, const char* key) {
    KFString* code = stringValueForKey(dictionaryValueForKey(&properties, "scripts"), key);
    if (!code)
        return false;
    runMapCode(*code);
    return true;
}

void PlayerMovement::runMapCode(const KFString& code) {
    if (!currentMap())
        return;
    KFRef<ScriptCaller> handler(currentMap()->scriptHandler());
    handler->runScript(code, nullptr);
}

// One hit point from every active member, never the last one.
void PlayerMovement::hurtParty() {
    Party* party = Party::sharedParty();
    if (!party)
        return;
    const KFArray& members = party->activeCombatants();
    for (u32 i = 0; i < members.count(); i++)
        hurtByOne(static_cast<Combatant*>(members.objectAtIndex(i)));
}

// The counter is reset by the first poisoned member it hurts, so one member is hurt at a time.
bool PlayerMovement::hurtPoisonedMember() {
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

void PlayerMovement::flashDamage() {
    auto flash = KFRef<TransitionViewController>::adopt(transitionNamed(KFString("damage")));
    mTransitions->setTransition(flash);
    flash->present(false);
}

bool PlayerMovement::encounterDue(bool ranTileScript) {
    static const KFString visibleMonsters("visibleMonstersEnabled");
    if (ranTileScript || !currentMap() || !currentMap()->hasEnemies() || mEncounterSteps > 0)
        return false;
    // With every member out of the marching order (a cut-scene between two) there is no one to
    // fight: a battle would be lost before it began.
    Party* party = Party::sharedParty();
    if (!party || party->activeCombatants().count() == 0)
        return false;
    return !mSpawner->mapHasVisibleMonsters() || !KFSettings::sharedSettings()->boolForKey(visibleMonsters);
}

void PlayerMovement::startRandomEncounter() {
    showBattleWithEnemies(*mNoEnemies, KFString("automatic"));
    resetEncounterSteps();
}

// Walking on once a step ends, so that a held direction leaves no pause between tiles.
void PlayerMovement::actorDidStop(Actor* actor) {
    if (actor != player() || actor->isSliding())
        return;
    ControlView* controls = SecondScreen::currentControlView();
    KFVector3 direction = controls ? controls->direction() : KFMakeVector3(0, 0, 0);
    if (!isZero(direction))
        movePlayer(true, direction, 0.0f);
}

// Confirming.

bool PlayerMovement::positiveAction(KUTouch* touch) {
    if (mOverlays->hasOverlay()) {
        KUViewController* top = topChild(mMapView);
        if (!top)
            top = topChild(SecondScreen::currentController());
        ScriptableViewController* overlay = dynamic_cast<ScriptableViewController*>(top);
        return overlay ? overlay->handleContinue(touch) : false;
    }
    if (!player())
        return false;
    KFVector3 direction = player()->direction();
    KFVector3 location = player()->location();
    Map* map = currentMap();
    if (touch && map && map->tileWidth() > 0 && map->tileHeight() > 0 && mMapView->isViewLoaded()) {
        KUView* layer = mMapView->layerTileMapView(kTapLayer);
        KFPoint point = touch->locationInView(mMapView->view());
        if (layer)
            point = layer->convertPointFromView(point, mMapView->view());
        float x = std::trunc(point.x / float(map->tileWidth()));
        float y = std::trunc(point.y / float(map->tileHeight()));
        // Only a tap in line with the player turns it; a diagonal one keeps the facing.
        if (x == location.x && y != location.y)
            direction = KFMakeVector3(0, y < location.y ? -1.0f : 1.0f, 0);
        else if (y == location.y && x != location.x)
            direction = KFMakeVector3(x < location.x ? -1.0f : 1.0f, 0, 0);
        player()->setDirection(direction.x, direction.y, 0.0f);
    }
    return interactAt(location, direction);
}

// A counter passes the interaction on to the tile beyond it, and so on along a row of them,
// in a loop: a direction of (0, 0) or the edge of the map ends it.
bool PlayerMovement::interactAt(KFVector3 location, KFVector3 direction) {
    if (!player())
        return false;
    Map* map = currentMap();
    KFRef<Map> heldMap(map);
    bool touched = false;
    for (;;) {
        KFVector3 target = KFMakeVector3(location.x + direction.x, location.y + direction.y, location.z);
        if (touchActorsAt(target, direction)) {
            touched = true;
            break;
        }
        KFDictionary& properties = tilePropertiesAt(target);
        KFRef<KFDictionary> heldProperties(&properties);
        runTileCode(properties, "onTouch");
        bool passesOn = properties.boolForKey("repeatAction");
        if (!passesOn || isZero(direction) || map != currentMap() || !player())
            break;
        KFVector3 next = KFMakeVector3(target.x + direction.x, target.y + direction.y, target.z);
        if (!map || !map->isValidTile(MapActors::tileCoordinate(next.x), MapActors::tileCoordinate(next.y)))
            break;
        location = target;
    }
    return touched;
}

bool PlayerMovement::touchActorsAt(KFVector3 target, KFVector3 direction) {
    static const KFString touchCue("onTouch");
    std::vector<KFRef<Actor>>& walk = mMapActors->beginActorWalk(&target);
    for (Actor* actor : walk) {
        actor->scriptHandler()->callFunctionForCue(touchCue, false, nullptr, false);
        actor->setDirection(-direction.x, -direction.y, 0.0f);
    }
    bool touched = !walk.empty();
    mMapActors->endActorWalk();
    return touched;
}

// Steps.

void PlayerMovement::resetEncounterSteps() {
    Map* map = currentMap();
    if (!map || !map->tileMap())
        return;
    s32 steps = s32(kEncounterBase + kEncounterRange * RandomSource::roll());
    if (KFSettings::sharedSettings()->boolForKey("cheatAutoBattle"))
        steps *= kAutoBattleEncounterFactor;
    mEncounterSteps = steps;
}

void PlayerMovement::resetPoisonSteps() {
    mPoisonSteps = kPoisonSteps;
}

void PlayerMovement::resetStatusIdleTime() {
    mStatusIdleTime = kStatusIdleTime;
}

// The held tile properties go before their map, in the members' order.
PlayerMovement::~PlayerMovement() = default;

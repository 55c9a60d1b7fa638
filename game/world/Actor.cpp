#include "game/world/Actor.h"

#include <cmath>

#include "foundation/KFEnvironment.h"
#include "foundation/KFPropertyList.h"
#include "game/world/ActorDelegate.h"
#include "game/world/Map.h"
#include "game/world/ScriptCaller.h"
#include "game/world/Sprite.h"
#include "game/world/SpriteAnimation.h"
#include "game/world/SpriteFrame.h"
#include "game/world/SpritePart.h"
#include "game/world/TileMap.h"
#include "game/world/WorldHost.h"
#include "ui/KUWindow.h"

namespace {

const u32 kFacingCount = 16;
const char* const kDirectionNames[kFacingCount] = {
    "North", "NorthNorthWest", "NorthWest", "WestNorthWest", "West", "WestSouthWest", "SouthWest", "SouthSouthWest",
    "South", "SouthSouthEast", "SouthEast", "EastSouthEast", "East", "EastNorthEast", "NorthEast", "NorthNorthEast",
};
// The strip of a figure that shows through forest and swamp.
const float kForestStrip = 8.0f;

// Lower on the map draws later; a bias lifts a sprite over everything below it. A script may
// place an actor at no number at all or far off the map: its order then stops at the ends.
s32 drawOrderFor(float y, u32 bias) {
    float order = y + float(bias) * 16777216.0f;
    if (std::isnan(order))
        return 0;
    // 2^31 is the first float past the largest s32.
    if (order >= 2147483648.0f)
        return INT32_MAX;
    return order <= float(INT32_MIN) ? INT32_MIN : s32(order);
}

// The movement animations' names, made once: an actor picks one every frame it moves.
struct AnimationNames {
    KFString walk[kFacingCount];
    KFString run[kFacingCount];
    KFString walkPrefix = "walk";
    KFString runPrefix = "run";
    AnimationNames() {
        for (u32 i = 0; i < kFacingCount; i++) {
            walk[i] = KFString("walk").stringByAppendingString(kDirectionNames[i]);
            run[i] = KFString("run").stringByAppendingString(kDirectionNames[i]);
        }
    }
};

const AnimationNames& animationNames() {
    static const AnimationNames names;
    return names;
}

// A place a script gave as no number, or far off any map, still names a tile.
int tileCoordinate(float value) {
    if (std::isnan(value))
        return 0;
    return int(std::fmax(std::fmin(value, 2147483520.0f), -2147483520.0f));
}

bool sameTile(const KFVector3& a, const KFVector3& b) {
    return tileCoordinate(a.x) == tileCoordinate(b.x) && tileCoordinate(a.y) == tileCoordinate(b.y);
}

} // namespace

// The sprite file: "<name>.ksprite" when that resource exists, else "<name>.plist".
KFString Actor::spriteFileName(const KFString& name) {
    if (name.pathExtension().length() > 0)
        return name;
    KFEnvironment* environment = KFEnvironment::sharedEnvironment();
    KFString sprite = name.stringByAppendingPathExtension("ksprite");
    KFString path = environment->pathForResource(sprite);
    bool isDirectory = false;
    if (!path.isNull() && environment->fileExists(path, &isDirectory) && !isDirectory)
        return sprite;
    return name.stringByAppendingPathExtension("plist");
}

Actor::Actor(const KFString& spriteName)
    : mReservedLocation(KFMakeVector3(0, 0, 0)), mActorID(""), mSpriteName(spriteName.stringByDeletingPathExtension()),
      mMovementFlags(0), mAnimationPrefix("walk"), mDirectionIndex(8), mSprite(nullptr), mCombatant(nullptr),
      mPendingExit(nullptr), mSolid(true), mDirectionLocked(false), mSliding(false), mDelegate(nullptr),
      mDirectionCount(4) {
    KFString file = spriteFileName(spriteName);
    KFString path = file.hasPrefix("/") ? file : KFEnvironment::sharedEnvironment()->pathForResource(file);
    auto description =
        KFRef<KFDictionary>::adopt(path.isNull() ? nullptr : dictionaryWithPropertyListFile(path, true));
    mSprite = KFRef<Sprite>::adopt(new Sprite(path.isNull() ? file : path, description));
    KFSize size = mSprite->size();
    mSprite->setSize(size.width, size.height);
    mSprite->setAnchor(0.5f, 0.5f);
    if (mSprite->hasAnimationNamed("walkSouthSouthEast") || mSprite->hasAnimationNamed("idleSouthSouthEast"))
        mDirectionCount = 16;
    else if (mSprite->hasAnimationNamed("walkSouthEast") || mSprite->hasAnimationNamed("idleSouthEast"))
        mDirectionCount = 8;
    setMovementFlags(0, true, true);
    setDirection(0, 1, 0);
}

KFString Actor::className() const {
    return "Actor";
}

KFString Actor::description() const {
    char address[32];
    snprintf(address, sizeof(address), "%p", static_cast<const void*>(this));
    KFString text = mSpriteName;
    if (mActorID.length() > 0)
        text = text.stringByAppendingString("(").stringByAppendingString(mActorID).stringByAppendingString(")");
    return text.stringByAppendingString(":").stringByAppendingString(address);
}

// Identity and links.

void Actor::setActorID(const KFString& actorID) {
    mActorID = actorID;
}

KFString Actor::actorID() const {
    return mActorID;
}

void Actor::setDelegate(ActorDelegate* delegate) {
    mDelegate = delegate;
}

void Actor::setCombatant(Combatant* combatant) {
    mCombatant = combatant;
}

Combatant* Actor::combatant() const {
    return mCombatant;
}

Sprite* Actor::sprite() const {
    return mSprite;
}

void Actor::setPendingExit(KFDictionary* exit) {
    mPendingExit = exit;
}

KFDictionary* Actor::pendingExit() const {
    return mPendingExit;
}

bool Actor::isOnScreen() const {
    KUWindow* window = windowForScreen(nullptr);
    if (!mSprite || !window)
        return false;
    KFPoint point = window->convertPointFromView(mSprite->origin(), mSprite->superview());
    return window->pointInside(point.x, point.y);
}

// The sprite's animation.

void Actor::setAnimation(const KFString& name, int loopCount) {
    mSprite->setAnimationNamed(name, loopCount, false);
}

KFString Actor::animation() const {
    return mSprite->animationName();
}

void Actor::setAnimationLocked(bool locked) {
    mSprite->setPaused(locked);
}

void Actor::setDirectionLocked(bool locked) {
    mDirectionLocked = locked;
}

void Actor::setSliding(bool sliding) {
    mSliding = sliding;
    mSprite->setPaused(sliding);
}

bool Actor::isSliding() const {
    return mSliding;
}

void Actor::setHidden(bool hidden) {
    mSprite->setHidden(hidden);
}

void Actor::setRunning(bool running) {
    if (((mMovementFlags & runningFlag) != 0) != running)
        setMovementFlags(runningFlag, running, false);
}

void Actor::setMovementFlags(u32 flags, bool set, bool force) {
    u32 changed = set ? (flags == 0 ? 0 : mMovementFlags | flags) : mMovementFlags & ~flags;
    if (changed == mMovementFlags && !force)
        return;
    mMovementFlags = changed;
    const AnimationNames& names = animationNames();
    mAnimationPrefix = (changed & runningFlag) ? names.runPrefix : names.walkPrefix;
    updateAnimation(-1);
}

void Actor::updateAnimation(s32 loopCount) {
    const AnimationNames& names = animationNames();
    bool running = (mMovementFlags & runningFlag) != 0;
    KFString name = running ? names.run[mDirectionIndex] : names.walk[mDirectionIndex];
    if (mMovementFlags & forestFlag)
        name = forestAnimationName(name);
    if (mSprite->hasAnimationNamed(name))
        mSprite->setAnimationNamed(name, loopCount, false);
    else if (mSprite->hasAnimationNamed(mAnimationPrefix))
        mSprite->setAnimationNamed(mAnimationPrefix, loopCount, false);
}

KFString Actor::forestAnimationName(const KFString& name) {
    if (name.length() == 0)
        return name;
    KFString forestName = KFString("forest")
                              .stringByAppendingString(name.substringToIndex(1).uppercaseString())
                              .stringByAppendingString(name.substringFromIndex(1));
    if (mSprite->hasAnimationNamed(forestName))
        return forestName;
    if (!mSprite->hasAnimationNamed(name))
        return name;
    deriveForestAnimation(name, forestName);
    return forestName;
}

// The plain animation's copy whose figure loses its bottom strip, which a faint copy of each
// part draws instead. Frames shorter than the strip keep a cut of height 0 and show whole
// in the faint copy: a size is never negative.
void Actor::deriveForestAnimation(const KFString& plainName, const KFString& forestName) {
    SpriteAnimation* plain = mSprite->animationNamed(plainName);
    auto variant = KFRef<SpriteAnimation>::adopt(new SpriteAnimation(mSprite));
    KFDictionary state = plain->stateDictionary();
    variant->restoreState(&state);
    variant->setName(forestName);
    KFArray* parts = variant->parts();
    for (u32 i = parts->count(); i > 0; i--) {
        SpritePart* part = static_cast<SpritePart*>(parts->objectAtIndex(i - 1));
        KFDictionary partState = part->stateDictionary();
        KFArray* frames = part->frames();
        for (u32 f = 0; f < frames->count(); f++) {
            SpriteNode* frame = static_cast<SpriteNode*>(frames->objectAtIndex(f));
            KFRect cell = frame->cellFrame();
            frame->setCellFrame(KFMakeRect(cell.origin.x, cell.origin.y, cell.size.width,
                                           std::fmax(0.0f, cell.size.height - kForestStrip)));
        }
        auto strip = KFRef<SpritePart>::adopt(new SpritePart(mSprite));
        strip->restoreState(&partState);
        KFArray* stripFrames = strip->frames();
        for (u32 f = 0; f < stripFrames->count(); f++) {
            SpriteNode* frame = static_cast<SpriteNode*>(stripFrames->objectAtIndex(f));
            KFRect cell = frame->cellFrame();
            float cut = std::fmax(0.0f, cell.size.height - kForestStrip);
            frame->setCellFrame(
                KFMakeRect(cell.origin.x, cell.origin.y + cut, cell.size.width, std::fmin(kForestStrip, cell.size.height)));
            KFPoint origin = frame->origin();
            frame->setOrigin(KFMakePoint(origin.x, origin.y + cut));
        }
        strip->setColor(KFMakeColor(1, 1, 1, 0.25f));
        variant->addPart(strip, true);
    }
    mSprite->addAnimation(variant);
}

// Facing.

void Actor::setDirection(float x, float y, float z) {
    MovableObject::setDirection(x, y, z);
    if (mSliding)
        mSprite->setPaused(false);
    if (!mDirectionLocked && !(x == 0 && y == 0)) {
        if (mDirectionCount == 8 || mDirectionCount == 16) {
            const float pi = float(M_PI);
            float n = float(mDirectionCount);
            float a = std::atan2(-x, -y);
            if (a < 0)
                a += 2 * pi;
            u32 i = u32((a + pi / n) / (2 * pi / n)) % mDirectionCount;
            mDirectionIndex = (kFacingCount / mDirectionCount) * i;
        } else if (std::fabs(x) > std::fabs(y)) {
            mDirectionIndex = x < 0 ? 4 : 12;
        } else {
            mDirectionIndex = y < 0 ? 0 : 8;
        }
        updateAnimation(Sprite::keepLoopCount);
    }
    // While sliding the figure shows the new facing's first frame, still.
    if (mSliding)
        mSprite->setPaused(true);
}

// Position and the map's object lists.

bool Actor::hasTileData() const {
    Map* map = const_cast<Actor*>(this)->map();
    return map && map->tileMap() && map->tileMap()->layerCount() > 0 && map->tileWidth() > 0 &&
           map->tileHeight() > 0;
}

void Actor::addToTile(const KFVector3& location) {
    if (Map* map = this->map())
        map->addObjectAt(tileCoordinate(location.x), tileCoordinate(location.y), this);
}

void Actor::removeFromTile(const KFVector3& location) {
    if (Map* map = this->map())
        map->removeObjectAt(tileCoordinate(location.x), tileCoordinate(location.y), this);
}

s32 Actor::depthOrder() const {
    return drawOrderFor(mSprite->origin().y, mSprite->depthBias());
}

// The tile lists retain the actor: while it moves between them it holds itself, so that
// leaving the last list cannot end it halfway through. Within one tile the lists are left
// alone (beyond making sure it is listed): taking it out and back in every frame would free
// and remake the tile's list each time.
void Actor::setPosition(float x, float y, float) {
    bool listed = mSolid && map();
    KFRef<Actor> hold(this);
    KFVector3 from = location();
    mSprite->setOrigin(x, y);
    mSprite->setDrawOrder(depthOrder());
    if (listed) {
        KFVector3 to = location();
        if (!sameTile(from, to))
            removeFromTile(from);
        addToTile(to);
    }
}

KFVector3 Actor::position() {
    if (!mSprite)
        return KFMakeVector3(0, 0, 0);
    KFPoint origin = mSprite->origin();
    return KFMakeVector3(origin.x, origin.y, 0);
}

void Actor::setMap(Map* map) {
    if (map == this->map())
        return;
    KFRef<Actor> hold(this);
    if (mSolid && this->map()) {
        removeFromTile(location());
        removeFromTile(mReservedLocation);
    }
    MovableObject::setMap(map);
    if (mSolid && map)
        addToTile(location());
}

void Actor::setSolid(bool solid) {
    if (solid == mSolid)
        return;
    mSolid = solid;
    if (!map())
        return;
    KFRef<Actor> hold(this);
    if (solid) {
        addToTile(location());
    } else {
        removeFromTile(location());
        removeFromTile(mReservedLocation);
    }
}

bool Actor::occupiesTiles() {
    return mSolid;
}

// A tile keeps one entry per object: the reservation of the tile the actor stands on is
// its standing entry too, which stays until the actor has left that tile.
void Actor::reserveLocation(const KFVector3& location) {
    KFRef<Actor> hold(this);
    if (!sameTile(mReservedLocation, this->location()))
        removeFromTile(mReservedLocation);
    mReservedLocation = location;
    addToTile(location);
}

// Movement.

bool Actor::canMoveTo(float x, float y, float, bool explicitDirection) {
    Map* map = this->map();
    if (!map)
        return true;
    int tx = tileCoordinate(x);
    int ty = tileCoordinate(y);
    if (!explicitDirection && (x < 0 || y < 0 || x >= float(map->width()) || y >= float(map->height())))
        return false;
    if (!mSolid)
        return true;
    KFVector3 here = location();
    int hx = tileCoordinate(here.x);
    int hy = tileCoordinate(here.y);
    u32 c = map->collisionFlagsAt(hx, hy);
    u32 t = map->collisionFlagsAt(tx, ty);
    if (c != 15) {
        bool blocked = (ty < hy && ((c & 1) || (t & 8))) || (ty > hy && ((t & 1) || (c & 8))) ||
                       (tx < hx && ((t & 4) || (c & 2))) || (tx > hx && ((t & 2) || (c & 4)));
        if (blocked)
            return false;
    }
    KFArray* objects = map->objectsAt(tx, ty);
    return !objects || objects->count() == 0 || objects->containsObject(this);
}

float Actor::moveInDirection(float dx, float dy, float dz, float dt) {
    setDirection(dx, dy, dz);
    Map* map = this->map();
    if (!map)
        return 0;
    float step = speed() * dt * 60.0f;
    KFVector3 from = position();
    KFVector3 to = KFMakeVector3(from.x + dx * step, from.y + dy * step, from.z);
    if (hasTileData()) {
        KFVector3 target = locationForPosition(to);
        if (mSolid && !sameTile(target, location()) && !canMoveTo(target.x, target.y, target.z, true))
            return 0;
        KFSize pixels = map->pixelSize();
        const char* edge = nullptr;
        if (to.y < 0)
            edge = "north";
        else if (to.y >= pixels.height)
            edge = "south";
        else if (to.x < 0)
            edge = "west";
        else if (to.x >= pixels.width)
            edge = "east";
        if (edge) {
            mPendingExit = mCombatant ? map->exitNamed(KFString(edge)) : nullptr;
            if (mSolid && !mPendingExit)
                return 0;
        }
    }
    setPosition(to.x, to.y, to.z);
    return std::sqrt(dx * dx + dy * dy) * step;
}

void Actor::willReachNode() {}

void Actor::didStartMoving() {}

void Actor::didReachNode(bool, KFDictionary*) {
    KFVector3 here = location();
    setLocation(here.x, here.y, here.z);
    if (mDelegate)
        mDelegate->actorReachedTile(this);
}

void Actor::didStopMoving() {
    if (mDelegate)
        mDelegate->actorDidStop(this);
}

void Actor::update(float dt) {
    MovableObject::update(dt);
    static const KFString updateCue("onUpdate");
    WorldHost* game = WorldHost::currentHost();
    if (scriptHandler() && game && game->hostTakesInput())
        scriptHandler()->callFunctionForCue(updateCue, false, nullptr, false);
}

// The tile lists retain the actor, so one that comes to its end is in none of them, unless
// the release of a list is what ends it: then that list, and perhaps the map, are being torn
// down. Either way there is nothing to take out, and touching the lists could only reach a
// dying one: the actor just forgets its map.
Actor::~Actor() {
    MovableObject::setMap(nullptr);
}

#include "game/world/MovableObject.h"

#include <cmath>
#include <cstdlib>

#include "foundation/KFDictionaryValues.h"
#include "game/world/Map.h"
#include "game/world/PathNode.h"
#include "game/world/ScriptCaller.h"
#include "game/world/TileMapPath.h"
#include "game/world/WorldScripts.h"

namespace {

KFRandomGenerator* gMovableObjectRandomGenerator = nullptr;

} // namespace

KFRandomGenerator* MovableObject::randomGenerator() {
    if (!gMovableObjectRandomGenerator)
        gMovableObjectRandomGenerator = new KFRandomGenerator();
    return gMovableObjectRandomGenerator;
}

void MovableObject::setRandomSeed(u32 seed) {
    randomGenerator()->setSeed(seed);
}

u32 MovableObject::nextRandomValue() {
    return randomGenerator()->nextValue();
}

MovableObject::MovableObject()
    : mSpeed(1.0f), mMap(nullptr), mPathLoopCount(0), mNodeIndex(0), mDelayRemaining(0),
      mTarget(KFMakeVector3(-1, -1, 0)), mQueuedTravel(KFMakeVector3(0, 0, 0)),
      mCurrentNodeProperties(nullptr), mMoving(false),
      mScriptHandler(KFRef<ScriptCaller>::adopt(WorldScripts::makeScriptCaller(this))),
      mValues(KFRef<KFDictionary>::adopt(new KFDictionary())) {
    setSpeed(1.0f);
}

void MovableObject::didStartMoving() {}

void MovableObject::didStopMoving() {}

void MovableObject::didReachNode(bool, KFDictionary*) {}

void MovableObject::didCompletePath() {}

bool MovableObject::checkPathCompletion() {
    static const KFString completionCue("onPathCompletion");
    if (!hasPath())
        return true;
    if (mNodeIndex < mPathNodes.count())
        return false;
    if (mPathLoopCount != 0) {
        mNodeIndex = 0;
        if (mPathLoopCount > 0)
            mPathLoopCount--;
        return false;
    }
    // The queue is gone before the cue runs, so the cue's function may queue a new path;
    // the cue is removed first, so it fires once unless the function sets it again.
    clearPath();
    KFRef<MovableObject> hold(this);
    if (mScriptHandler)
        mScriptHandler->callFunctionForCue(completionCue, true, nullptr, false);
    didCompletePath();
    return true;
}

void MovableObject::beginNextNode() {
    if (mNodeIndex >= mPathNodes.count()) {
        clearPath();
        return;
    }
    KFVector3 position = this->position();
    PathNode* step = static_cast<PathNode*>(mPathNodes.objectAtIndex(mNodeIndex));
    setCurrentNodeProperties(step->properties());
    mDelayRemaining = step->delay() + step->delayRange() * KFRandomGenerator::unitValue(nextRandomValue());

    mNodeDirection = step->direction();
    bool explicitDirection = true;
    if (mNodeDirection.x == 0 && mNodeDirection.y == 0) {
        // A step without a direction goes one way of the four, each as likely.
        u32 a = nextRandomValue();
        u32 b = nextRandomValue();
        float sign = (b & 1) ? 1.0f : -1.0f;
        if (a & 1)
            mNodeDirection.x = sign;
        else
            mNodeDirection.y = sign;
        explicitDirection = false;
    }
    mNodeDirection.z = 0;

    float distance = step->distance();
    if (movesOnGrid()) {
        // A diagonal step of one tile goes one tile along each axis.
        float m = std::fmax(std::fabs(mNodeDirection.x), std::fabs(mNodeDirection.y));
        mTarget.x = position.x + distance * mNodeDirection.x / m;
        mTarget.y = position.y + distance * mNodeDirection.y / m;
    } else {
        mTarget.x = position.x + distance * mNodeDirection.x;
        mTarget.y = position.y + distance * mNodeDirection.y;
    }
    KFVector3 location = locationForPosition(mTarget);
    if (canMoveTo(location.x, location.y, location.z, explicitDirection)) {
        if (occupiesTiles())
            reserveLocation(location);
    } else {
        // A refused step is spent in place, after its wait.
        mTarget.x = position.x;
        mTarget.y = position.y;
    }
    mNodeIndex++;
}

KFVector3 MovableObject::pathEndPosition() {
    KFVector3 end = position();
    return KFMakeVector3(end.x + mQueuedTravel.x, end.y + mQueuedTravel.y, end.z + mQueuedTravel.z);
}

bool MovableObject::occupiesTiles() {
    return false;
}

void MovableObject::reserveLocation(const KFVector3&) {}

void MovableObject::setLocation(float x, float y, float z) {
    KFVector3 position = positionForLocation(KFMakeVector3(x, y, z));
    setPosition(position.x, position.y, position.z);
}

KFVector3 MovableObject::location() {
    return locationForPosition(position());
}

void MovableObject::setSpeed(float speed) {
    mSpeed = speed;
}

float MovableObject::speed() {
    return mSpeed;
}

void MovableObject::setMap(Map* map) {
    mMap = map;
}

Map* MovableObject::map() {
    return mMap;
}

void MovableObject::setPathLoopCount(int count) {
    mPathLoopCount = count;
}

int MovableObject::pathLoopCount() {
    return mPathLoopCount;
}

KFArray* MovableObject::pathNodes() {
    return hasPath() ? &mPathNodes : nullptr;
}

void MovableObject::setDirection(float x, float y, float z) {
    mDirection = KFMakeVector3(x, y, z);
}

KFVector3 MovableObject::direction() {
    return mDirection;
}

bool MovableObject::movesOnGrid() {
    return true;
}

bool MovableObject::isMoving() {
    return mMoving;
}

ScriptCaller* MovableObject::scriptHandler() {
    return mScriptHandler;
}

void MovableObject::setCurrentNodeProperties(KFDictionary* properties) {
    mCurrentNodeProperties = properties;
}

KFDictionary* MovableObject::currentNodeProperties() {
    return mCurrentNodeProperties;
}

KFDictionary* MovableObject::values() {
    return mValues;
}

// A map whose tiles have no size converts nothing, like no map at all: the conversion
// divides by the tile size.
KFVector3 MovableObject::positionForLocation(const KFVector3& location) {
    if (!mMap || mMap->tileWidth() == 0 || mMap->tileHeight() == 0)
        return location;
    u32 tw = mMap->tileWidth();
    u32 th = mMap->tileHeight();
    return KFMakeVector3(location.x * float(tw) + float(tw / 2), location.y * float(th) + float(th / 2), location.z);
}

KFVector3 MovableObject::locationForPosition(const KFVector3& position) {
    if (!mMap || mMap->tileWidth() == 0 || mMap->tileHeight() == 0)
        return position;
    u32 tw = mMap->tileWidth();
    u32 th = mMap->tileHeight();
    return KFMakeVector3(std::round((position.x - float(tw / 2)) / float(tw)),
                         std::round((position.y - float(th / 2)) / float(th)), position.z);
}

bool MovableObject::canMoveTo(float, float, float, bool) {
    return true;
}

TileMapPath* MovableObject::pathNamed(const KFString& name) {
    if (KFObject* cached = mPathCache.objectForKey(name))
        return static_cast<TileMapPath*>(cached);
    if (KFDictionary* description = dictionaryValueForKey(dictionaryValueForKey(mValues, "paths"), &name)) {
        auto path = KFRef<TileMapPath>::adopt(new TileMapPath(description));
        mPathCache.setObjectForKey(path, name);
        return path;
    }
    KFDictionary* mapPaths = mMap ? mMap->paths() : nullptr;
    KFObject* path = mapPaths ? mapPaths->objectForKey(name) : nullptr;
    if (!path || !dynamic_cast<TileMapPath*>(path))
        return nullptr;
    mPathCache.setObjectForKey(path, name);
    return static_cast<TileMapPath*>(path);
}

bool MovableObject::addPathNode(float dx, float dy, float dz, float distance, float delay, float delayRange,
                                KFDictionary* properties) {
    if (mPathNodes.count() >= kPathNodeCap)
        return false;
    KFRef<PathNode> step = newPathNode(dx, dy, dz, distance, delay, delayRange, properties);
    mPathNodes.addObject(step);
    mQueuedTravel.x += step->direction().x * step->distance();
    mQueuedTravel.y += step->direction().y * step->distance();
    mQueuedTravel.z += step->direction().z * step->distance();
    if (mPathNodes.count() == 1)
        beginNextNode();
    return true;
}

// A spare node when there is one, else a new one.
KFRef<PathNode> MovableObject::newPathNode(float dx, float dy, float dz, float distance, float delay,
                                           float delayRange, KFDictionary* properties) {
    u32 spares = mSpareNodes.count();
    if (spares == 0)
        return KFRef<PathNode>::adopt(new PathNode(dx, dy, dz, distance, delay, delayRange, properties));
    KFRef<PathNode> node(static_cast<PathNode*>(mSpareNodes.objectAtIndex(spares - 1)));
    mSpareNodes.removeLastObject();
    node->reset(dx, dy, dz, distance, delay, delayRange, properties);
    return node;
}

// A node someone else still holds is left to them; a spare holds no properties, so none
// outlives its path. The spares are kept up to a long route's worth.
void MovableObject::recyclePathNodes() {
    const u32 maximumSpares = 64;
    while (u32 n = mPathNodes.count()) {
        KFRef<PathNode> node(static_cast<PathNode*>(mPathNodes.objectAtIndex(n - 1)));
        mPathNodes.removeLastObject();
        if (node->retainCount() == 1 && mSpareNodes.count() < maximumSpares) {
            node->reset(0, 0, 0, 0, 0, 0, nullptr);
            mSpareNodes.addObject(node);
        }
    }
    mQueuedTravel = KFMakeVector3(0, 0, 0);
}

// Without a map (or with tiles of no size) a tile is one pixel, as the conversions have it.
float MovableObject::tileWidthOrOne() {
    return mMap && mMap->tileWidth() > 0 ? float(mMap->tileWidth()) : 1.0f;
}

void MovableObject::addPath(TileMapPath* path, int start, int count) {
    if (!path || path->nodeCount() == 0)
        return;
    bool whole = count == -1;
    if (whole)
        count = int(path->nodeCount());
    else
        path->subdivide(1.0f);
    s64 nodeCount = path->nodeCount();
    KFVector3 previous = locationForPosition(pathEndPosition());
    float tileWidth = tileWidthOrOne();
    for (s64 i = start; i < s64(start) + count; i++) {
        u32 index = u32(((i % nodeCount) + nodeCount) % nodeCount);
        KFVector3 location = path->nodeLocation(index);
        KFVector3 d = KFMakeVector3(location.x - previous.x, location.y - previous.y, location.z - previous.z);
        float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        KFVector3 direction = length > 0 ? KFMakeVector3(d.x / length, d.y / length, d.z / length) : d;
        float distance = movesOnGrid() ? std::fmax(std::fabs(d.x), std::fabs(d.y)) : length;
        // A repeated location only turns the object.
        if (distance == 0)
            direction = path->nodeDirection(index);
        if (!addPathNode(direction.x, direction.y, direction.z, distance * tileWidth, path->nodeDelay(index),
                         path->nodeDelayRange(index), path->nodeProperties(index)))
            break;
        previous = location;
    }
    if (whole)
        setPathLoopCount(path->loopCount());
}

bool MovableObject::addPathNamed(const KFString& name, int start, int count) {
    TileMapPath* path = pathNamed(name);
    if (!path)
        return false;
    addPath(path, start, count);
    return true;
}

bool MovableObject::findPathToLocation(float x, float y, float z) {
    if (!mMap)
        return false;
    auto route = KFRef<TileMapPath>::adopt(
        mMap->findPath(false, location(), KFMakeVector3(x, y, z), true, KFMakeRect(0, 0, 0, 0)));
    if (!route)
        return false;
    addPath(route, 0, -1);
    return true;
}

void MovableObject::clearPath() {
    mPathLoopCount = 0;
    mNodeIndex = 0;
    mDelayRemaining = 0;
    mTarget.x = -1;
    mTarget.y = -1;
    recyclePathNodes();
}

// Snaps to the target, begins the next step and tells the hooks; false when the frame's
// movement ends here (the queue is done and nothing queued a new one).
bool MovableObject::arrive() {
    willReachNode();
    KFVector3 position = this->position();
    setPosition(mTarget.x, mTarget.y, position.z);
    KFRef<KFDictionary> properties = mCurrentNodeProperties;
    if (!checkPathCompletion())
        beginNextNode();
    bool queueLeft = hasPath();
    if (!queueLeft)
        mMoving = false;
    didReachNode(true, properties);
    if (queueLeft)
        return true;
    didStopMoving();
    if (!hasPath() || mMoving)
        return false;
    mMoving = true;
    didStartMoving();
    return true;
}

// After an arrival the next step begins in the same frame with the same dt (its wait
// counted down by the whole dt, the arrival's leftover distance not carried over). A frame
// replays at most one whole pass over the queue, and makes at most kArrivalsPerUpdate
// arrivals: a looping queue whose steps are all shorter than one frame's movement (steps of
// no length, or refused by canMoveTo) would otherwise arrive for ever within one frame, and
// even one pass over a full queue a frame, on every actor of a full map, takes seconds. The
// steps left go on in the next frames.
void MovableObject::moveStep(float dt) {
    u32 arrivals = 0;
    for (;;) {
        if (mDelayRemaining > dt) {
            mDelayRemaining -= dt;
            return;
        }
        mDelayRemaining = 0;
        if (mDirection.x != mNodeDirection.x || mDirection.y != mNodeDirection.y)
            setDirection(mNodeDirection.x, mNodeDirection.y, mNodeDirection.z);
        KFVector3 position = this->position();
        float dx = mTarget.x - position.x;
        float dy = mTarget.y - position.y;
        float length = std::sqrt(dx * dx + dy * dy);
        float step = speed() * dt * 60.0f;
        if (length >= step) {
            float ux = length > 0 ? dx / length : 0;
            float uy = length > 0 ? dy / length : 0;
            moveInDirection(ux, uy, 0, dt);
            return;
        }
        if (!arrive())
            return;
        if (!hasPath() || ++arrivals > mPathNodes.count() || arrivals >= kArrivalsPerUpdate)
            return;
    }
}

void MovableObject::update(float dt) {
    if (!(dt > 0))
        return;
    if (hasPath() && mMap) {
        // The completion cue may drop the last reference to this object mid-step.
        KFRef<MovableObject> hold(this);
        if (!mMoving) {
            mMoving = true;
            didStartMoving();
        }
        moveStep(dt);
    } else if (mMoving) {
        mMoving = false;
        didStopMoving();
    }
}

void MovableObject::skipToNextNode() {
    didReachNode(mNodeIndex != 0, mCurrentNodeProperties);
    if (!checkPathCompletion())
        beginNextNode();
}

KFString MovableObject::className() const {
    return "MovableObject";
}

MovableObject::~MovableObject() {
    mPathCache.removeAllObjects();
}

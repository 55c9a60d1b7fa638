#include "game/flow/ScriptPathFunctions.h"

#include <cmath>

#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "game/flow/GameViewController.h"
#include "game/flow/MapActors.h"
#include "game/flow/ScriptArguments.h"
#include "game/flow/ScriptHandler.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/world/Actor.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "game/world/TileMapPath.h"

using namespace ScriptArguments;

namespace {

const char* const kCompletionCue = "onPathCompletion";

Camera* gameCamera() {
    GameViewController* game = GameViewController::sharedController();
    return game ? game->camera() : nullptr;
}

const char* const kQueueCutMessage = "a path would queue more steps than its cap; the rest was left out";

// Charges the steps the object queued since it held `before`; true when fewer than `asked`
// were queued (the queue was full).
bool chargeQueuedSteps(lua_State* state, MovableObject* object, u32 before, u32 asked) {
    u32 after = object->pathNodeCount();
    u32 queued = after > before ? after - before : 0;
    ScriptSandbox::chargeInstructions(state, double(queued) * ScriptSandbox::kQueuedPathStepInstructions);
    return queued < asked && after >= MovableObject::kPathNodeCap;
}

// Queues the points first..first + count − 1 (count −1: the whole path with its loop count)
// and, when the path exists and a function was named, the completion cue with the values
// after the name as its stored arguments. Nothing queued, no cue: it would never fire.
void followPath(lua_State* state, int functionIndex, int start, int count, bool queues) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    KFString name = string(state, 2);
    bool hasFunction = passed(state, functionIndex);
    KFString function = string(state, functionIndex);
    int top = lua_gettop(state);
    auto stored = KFRef<KFArray>::adopt(
        object && top > functionIndex ? scriptArgumentArray(state, functionIndex + 1, top) : nullptr);
    lua_settop(state, 0);
    bool held = true;
    bool cut = false;
    TileMapPath* path = queues && object ? object->pathNamed(name) : nullptr;
    if (path) {
        u32 before = object->pathNodeCount();
        object->addPath(path, start, count);
        cut = chargeQueuedSteps(state, object, before, count < 0 ? path->nodeCount() : u32(count));
        if (hasFunction)
            held = ScriptHandler::setFunctionForCueWithinBound(object->scriptHandler(), function,
                                                              KFString(kCompletionCue), stored);
    }
    stored = nullptr;
    if (!held)
        luaL_error(state, "%s", ScriptHandler::kCueBoundMessage);
    if (cut)
        luaL_error(state, "%s", kQueueCutMessage);
}

// A camera placed at once has nothing left to travel, so its cue fires here, taken off first.
void finishCameraMove(Camera* camera, bool animated) {
    if (animated)
        return;
    KFRef<Camera> held(camera);
    camera->scriptHandler()->callFunctionForCue(KFString(kCompletionCue), true, nullptr, false);
}

// Reads the optional animated flag and function name at the two places given, sets the cue and
// returns the camera; null (nothing to do) without a game or a camera.
Camera* prepareCameraMove(lua_State* state, int animatedIndex, bool* animated) {
    *animated = passed(state, animatedIndex) && boolean(state, animatedIndex);
    bool hasFunction = passed(state, animatedIndex + 1);
    KFString function = string(state, animatedIndex + 1);
    lua_settop(state, 0);
    Camera* camera = gameCamera();
    if (camera && hasFunction)
        camera->scriptHandler()->setFunctionForCue(function, KFString(kCompletionCue), nullptr);
    return camera;
}

} // namespace

namespace ScriptPathFunctions {

int startLocationForPath(lua_State* state) {
    KFString name = string(state, 1);
    lua_settop(state, 0);
    GameViewController* game = GameViewController::sharedController();
    Map* map = game ? game->mapActors()->map() : nullptr;
    KFDictionary* paths = map ? map->paths() : nullptr;
    KFObject* path = paths ? paths->objectForKey(name) : nullptr;
    TileMapPath* found = dynamic_cast<TileMapPath*>(path);
    KFVector3 start = found && found->nodeCount() > 0 ? found->nodeLocation(0) : KFMakeVector3(0, 0, 0);
    return pushVector(state, start, 3);
}

int addMovableObjectPath(lua_State* state) {
    followPath(state, 3, 0, -1, true);
    return 0;
}

// A last index below the first queues nothing: as a count, −1 would mean the whole path.
int addMovableObjectSubpath(lua_State* state) {
    lua_Integer first = count(state, 3);
    lua_Integer last = count(state, 4);
    bool queues = last >= first && first >= 0 && last - first < lua_Integer(TileMapPath::kMaximumSubdividedNodes);
    followPath(state, 5, queues ? int(first) : 0, queues ? int(last - first + 1) : 0, queues);
    return 0;
}

int movableObjectPathNamed(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    KFString name = string(state, 2);
    lua_settop(state, 0);
    return pushObject(state, object ? object->pathNamed(name) : nullptr);
}

int setActorPathLoopCount(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    int loops = count(state, 2);
    lua_settop(state, 0);
    if (object)
        object->setPathLoopCount(loops);
    return 0;
}

int setCameraPathLoopCount(lua_State* state) {
    int loops = count(state, 1);
    lua_settop(state, 0);
    if (Camera* camera = gameCamera())
        camera->setPathLoopCount(loops);
    return 0;
}

// The distance is in tiles of the current map (the mean of its tile sides), 1 pixel without one.
int addActorPathNode(lua_State* state) {
    MovableObject* object = scriptObjectAt<MovableObject>(state, 1);
    float dx = number(state, 2);
    float dy = number(state, 3);
    float distance = number(state, 4);
    float delay = passed(state, 5) ? number(state, 5) : 0.0f;
    float delayRange = passed(state, 6) ? number(state, 6) : 0.0f;
    lua_settop(state, 0);
    GameViewController* game = GameViewController::sharedController();
    Map* map = game ? game->mapActors()->map() : nullptr;
    u32 tile = map ? (map->tileWidth() + map->tileHeight()) / 2 : 1;
    if (!object || !std::isfinite(distance))
        return 0;
    // A step queued is charged as a step of a path is, not at the call's flat price.
    u32 before = object->pathNodeCount();
    bool queued = object->addPathNode(dx, dy, 0, distance * float(tile ? tile : 1), delay, delayRange, nullptr);
    if (chargeQueuedSteps(state, object, before, 1) || !queued)
        return luaL_error(state, "%s", kQueueCutMessage);
    return 0;
}

int setCameraFollowingActor(lua_State* state) {
    Actor* actor = scriptObjectAt<Actor>(state, 1);
    lua_settop(state, 0);
    if (Camera* camera = gameCamera())
        camera->setFollowingActor(actor);
    return 0;
}

int moveCameraToPosition(lua_State* state) {
    float x = number(state, 1);
    float y = number(state, 2);
    bool animated = false;
    if (Camera* camera = prepareCameraMove(state, 3, &animated)) {
        camera->moveToPosition(x, y, camera->position().z, -1, animated);
        finishCameraMove(camera, animated);
    }
    return 0;
}

int moveCameraToLocation(lua_State* state) {
    float x = number(state, 1);
    float y = number(state, 2);
    bool animated = false;
    if (Camera* camera = prepareCameraMove(state, 3, &animated)) {
        camera->moveToLocation(x, y, camera->position().z, -1, animated);
        finishCameraMove(camera, animated);
    }
    return 0;
}

int moveCameraToActor(lua_State* state) {
    Actor* actor = scriptObjectAt<Actor>(state, 1);
    if (!actor) {
        lua_settop(state, 0);
        return 0;
    }
    bool animated = false;
    if (Camera* camera = prepareCameraMove(state, 2, &animated)) {
        camera->moveToActor(actor, -1, animated);
        finishCameraMove(camera, animated);
    }
    return 0;
}

} // namespace ScriptPathFunctions

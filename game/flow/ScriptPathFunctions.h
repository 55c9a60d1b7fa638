#pragma once
// The script functions that move actors and the camera along the map's named paths, step by
// step or straight to a point, and name the function that continues the script when the
// movement ends (the mover's one-shot cue "onPathCompletion", called with the mover first, so
// the camera's handle reaches a script that way). Registered by ScriptFunctionLibrary.
struct lua_State;

namespace ScriptPathFunctions {

int startLocationForPath(lua_State* state);
// Also "addActorPath" and "addCameraPath".
int addMovableObjectPath(lua_State* state);
// Also "addActorSubpath" and "addCameraSubpath": first to last point index, both included.
int addMovableObjectSubpath(lua_State* state);
// Also "actorPathNamed" and "cameraPathNamed".
int movableObjectPathNamed(lua_State* state);
int setActorPathLoopCount(lua_State* state);
int setCameraPathLoopCount(lua_State* state);
int addActorPathNode(lua_State* state);
int setCameraFollowingActor(lua_State* state);
int moveCameraToPosition(lua_State* state);
int moveCameraToLocation(lua_State* state);
int moveCameraToActor(lua_State* state);

} // namespace ScriptPathFunctions

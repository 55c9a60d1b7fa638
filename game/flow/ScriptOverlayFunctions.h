#pragma once
// The script functions that open text boxes over the map, follow overlays through their
// cues and show screen transitions, with the menus' text-box creation (TextboxPresentation.h)
// the rest of the game uses as well. Text boxes opened by scripts go on the game view
// controller, over the map; menus go on the overlay host (the second screen when it exists).
// Handles coming back from scripts are used only while their object lives and is of the
// expected kind. Registered by ScriptFunctionLibrary.
#include "foundation/KFString.h"
#include "game/menus/MenuHost.h"
#include "game/menus/TextboxPresentation.h"

struct lua_State;

namespace ScriptOverlayFunctions {

int showTextbox(lua_State* state);
int showCredits(lua_State* state);
int isOverlayVisible(lua_State* state);
int setOverlayFunctionForCue(lua_State* state);
int removeOverlayFunctionForCue(lua_State* state);
int showTransition(lua_State* state);
int dismissTransition(lua_State* state);
int setTransitionFunctionForCue(lua_State* state);
int removeTransitionFunctionForCue(lua_State* state);

} // namespace ScriptOverlayFunctions

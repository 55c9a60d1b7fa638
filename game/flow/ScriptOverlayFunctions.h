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

class KUViewController;
struct lua_State;

namespace ScriptOverlayFunctions {

// Screens a script opens (shops, inns, lists, crafting, the credits, the battle screen) stay on
// their host until the player closes them, and each is drawn every frame: a host holds at most
// this many at once. Text boxes wait in their own queue instead.
constexpr u32 kScreenCap = 8;
// What a text box's page costs for each of its bytes besides the copy, as bench
// ScriptFunctionCharge measures a box of sixteen 4 KiB pages (1.3 to 1.5 instructions' time a
// byte beyond the screen and the copy), rounded up.
constexpr double kPageByteInstructions = 2;
// A text box that waits behind the one up is made without its view (loaded when it comes up, at
// a later step and not for the script): it costs its object and its pages, charged as an object
// the engine makes, so the boxes the queue takes fit one call.
// Every script function that opens a screen passes here before making it: the screen is charged
// to the calling script, and with kScreenCap screens already on the host the call ends with an
// error instead.
void admitScreen(lua_State* state, KUViewController* host);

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

#pragma once
// The script functions that open the menu overlays a map script offers the player: a list to
// pick from and the crafting bench. Both go on the overlay host and come back to the script
// as the overlay's handle, or nil when nothing could be shown. Registered by
// ScriptFunctionLibrary.
struct lua_State;

namespace ScriptMenuFunctions {

// Title, a list of entries, optionally the interface file; an interface without "listView"
// presents nothing.
int showList(lua_State* state);
int showCrafting(lua_State* state);

} // namespace ScriptMenuFunctions

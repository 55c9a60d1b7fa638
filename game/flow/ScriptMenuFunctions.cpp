/*
 * Builds a list or crafting screen for a Lua call and presents it on the overlay host. Both
 * functions empty the Lua stack, answer nil when there is no host, let
 * ScriptOverlayFunctions::admitScreen charge and bound the screen, and only then allocate it. The
 * caller's KFRef owns the new screen while presentOnHost tries to attach it.
 */
#include "game/flow/ScriptMenuFunctions.h"

#include <lua.hpp>

#include "foundation/KFRef.h"
#include "game/flow/ScriptOverlayFunctions.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/menus/CraftingOverlayViewController.h"
#include "game/menus/ListOverlayViewController.h"
#include "game/rules/Party.h"

namespace {

// Presents the overlay on the host and answers its handle, or nil; the host holds it.
int presentOnHost(lua_State* state, ScriptableViewController* overlay, bool usable) {
    KUViewController* host = overlayHostController();
    bool presented = false;
    if (host && usable) {
        host->presentViewController(overlay, true);
        // The parent link is the test of success: a host that did not take the overlay gives the
        // script nil instead of a handle to a screen about to be released.
        presented = overlay->parentViewController() == host;
    }
    if (presented)
        pushScriptValue(state, overlay);
    else
        lua_pushnil(state);
    return 1;
}

} // namespace

int ScriptMenuFunctions::showList(lua_State* state) {
    KFString title = scriptTextArgument(state, 1);
    KFArray entries = scriptArrayAt(state, 2);
    for (u32 i = 0; i < entries.count(); i++) {
        if (entries.objectAtIndex(i)->objectType() == KFObjectTypeString)
            checkScriptText(state, *static_cast<KFString*>(entries.objectAtIndex(i)));
    }
    // Any third argument but a string, a number included, selects the constructor without an
    // interface file.
    bool named = lua_type(state, 3) == LUA_TSTRING;
    KFString interfaceFile = named ? scriptNameArgument(state, 3) : KFString("");
    lua_settop(state, 0);
    if (!overlayHostController()) {
        lua_pushnil(state);
        return 1;
    }
    ScriptOverlayFunctions::admitScreen(state, overlayHostController());
    auto list = KFRef<ListOverlayViewController>::adopt(
        named ? new ListOverlayViewController(title, entries, interfaceFile)
              : new ListOverlayViewController(title, entries));
    // Called for its effect alone, so that the interface is loaded before listView() is asked for.
    list->view();
    return presentOnHost(state, list, list->listView() != nullptr);
}

int ScriptMenuFunctions::showCrafting(lua_State* state) {
    lua_settop(state, 0);
    if (!overlayHostController()) {
        lua_pushnil(state);
        return 1;
    }
    ScriptOverlayFunctions::admitScreen(state, overlayHostController());
    auto crafting =
        KFRef<CraftingOverlayViewController>::adopt(new CraftingOverlayViewController(Party::sharedParty()));
    return presentOnHost(state, crafting, true);
}

/*
 * Opens the shop, inn and priest overlays for scripts and adjusts a shop that is already open. The
 * three show functions run alike: they read their arguments, empty the Lua stack, answer nil
 * without an overlay host, admit the screen, then make the overlay and leave it to present, which
 * returns its handle. A script passes the shop's handle back to the two setters, which do nothing
 * when it does not name a live shop. Arguments have to be read before the stack is emptied, since
 * that drops them.
 */
#include "game/flow/ScriptShopFunctions.h"

#include <lua.hpp>

#include "foundation/KFRef.h"
#include "game/flow/ScriptOverlayFunctions.h"
#include "game/flow/ScriptSandbox.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/menus/InnOverlayViewController.h"
#include "game/menus/PriestOverlayViewController.h"
#include "game/menus/ShopOverlayViewController.h"
#include "ui/KUViewController.h"

namespace {

// Presents the overlay with animation on the overlay host and leaves its handle on the
// stack, or nil without a host; the host holds the overlay.
int present(lua_State* state, KUViewController* overlay) {
    KUViewController* host = overlayHostController();
    if (host)
        host->presentViewController(overlay, true);
    // Asking the host is not enough: the script gets a handle only when the host has really become
    // the overlay's parent, and nil otherwise.
    if (host && overlay->parentViewController() == host)
        pushScriptValue(state, overlay);
    else
        lua_pushnil(state);
    return 1;
}

// A whole number from a script, saturated into the range of the target.
s64 integerArgument(lua_State* state, int index, s64 lowest, s64 highest) {
    lua_Number value = scriptNumberArgument(state, index);
    // The negated comparison also catches NaN, which compares false with everything, so it gives
    // the lowest value and never reaches the cast. With bounds 0 and 2147483647, -5 gives 0, 12.9
    // gives 12 and 1e12 gives 2147483647.
    if (!(value > lua_Number(lowest)))
        return lowest;
    if (value >= lua_Number(highest))
        return highest;
    return s64(value);
}

} // namespace

int ScriptShopFunctions::showShop(lua_State* state) {
    auto keys = KFRef<KFArray>::adopt(new KFArray());
    for (int i = 1; i <= lua_gettop(state); i++) {
        // Only real strings count as item keys: the arguments "a", 7, "b" give two keys.
        if (lua_type(state, i) == LUA_TSTRING)
            keys->addObject(scriptStringArgument(state, i));
    }
    lua_settop(state, 0);
    if (!overlayHostController()) {
        lua_pushnil(state);
        return 1;
    }
    ScriptOverlayFunctions::admitScreen(state, overlayHostController());
    auto shop = KFRef<ShopOverlayViewController>::adopt(new ShopOverlayViewController());
    shop->setItems(*keys);
    return present(state, shop);
}

int ScriptShopFunctions::setShopPriceMultiplier(lua_State* state) {
    ShopOverlayViewController* shop = scriptObjectAt<ShopOverlayViewController>(state, 1);
    float multiplier = scriptFloatArgument(state, 2);
    lua_settop(state, 0);
    if (shop)
        shop->setPriceMultiplier(multiplier);
    return 0;
}

int ScriptShopFunctions::setShopAmountLimit(lua_State* state) {
    ShopOverlayViewController* shop = scriptObjectAt<ShopOverlayViewController>(state, 1);
    // The lower bound of 0 keeps a negative limit from wrapping to a huge one in the cast to u32.
    s64 limit = integerArgument(state, 2, 0, ShopOverlayViewController::kLargestAmountLimit);
    lua_settop(state, 0);
    if (shop)
        shop->setAmountLimit(u32(limit));
    return 0;
}

int ScriptShopFunctions::showInn(lua_State* state) {
    // The upper bound is the largest s32, so the cast below cannot change the price.
    s64 price = integerArgument(state, 1, 0, 0x7fffffff);
    lua_settop(state, 0);
    if (!overlayHostController()) {
        lua_pushnil(state);
        return 1;
    }
    ScriptOverlayFunctions::admitScreen(state, overlayHostController());
    auto inn = KFRef<InnOverlayViewController>::adopt(new InnOverlayViewController());
    inn->setRoomPrice(s32(price));
    return present(state, inn);
}

int ScriptShopFunctions::showPriest(lua_State* state) {
    lua_settop(state, 0);
    if (!overlayHostController()) {
        lua_pushnil(state);
        return 1;
    }
    ScriptOverlayFunctions::admitScreen(state, overlayHostController());
    auto priest = KFRef<PriestOverlayViewController>::adopt(new PriestOverlayViewController());
    return present(state, priest);
}

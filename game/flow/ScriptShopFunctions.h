#pragma once
// The script functions that open the shop, the inn and the priest on the overlay host, and
// set a shop's price multiplier and amount limit. Registered by ScriptFunctionLibrary.
struct lua_State;

namespace ScriptShopFunctions {

int showShop(lua_State* state);
int setShopPriceMultiplier(lua_State* state);
int setShopAmountLimit(lua_State* state);
int showInn(lua_State* state);
int showPriest(lua_State* state);

} // namespace ScriptShopFunctions

#pragma once
// The script functions on the party's rules: items, gold, crafting recipes, game variables
// and resting. They need no running game, only the current party and the libraries; without
// a party they give nothing and answer nil. Registered by ScriptFunctionLibrary.
//
// "giveItem", "giveGold" and "takeGold" answer whether the party took what they gave: a bag
// holding the most it can of the item, or a purse without room for the whole amount, takes
// nothing and the answer is false, so that the script keeps its treasure for later.
#include "foundation/KFString.h"
#include "game/rules/Party.h"

struct lua_State;

namespace ScriptRuleFunctions {

int giveItem(lua_State* state);
int takeItem(lua_State* state);
int hasItem(lua_State* state);
int itemName(lua_State* state);
int giveGold(lua_State* state);
int takeGold(lua_State* state);
int hasGold(lua_State* state);
int gold(lua_State* state);
int learnCraftingRecipe(lua_State* state);
int forgetCraftingRecipe(lua_State* state);
int knowsCraftingRecipe(lua_State* state);
int setValueForKey(lua_State* state);
int removeValueForKey(lua_State* state);
int valueForKey(lua_State* state);
int sleep(lua_State* state);

} // namespace ScriptRuleFunctions


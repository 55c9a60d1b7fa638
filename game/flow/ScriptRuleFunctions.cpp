#include "game/flow/ScriptRuleFunctions.h"

#include <lua.hpp>

#include <cmath>
#include <cstdio>

#include "foundation/KFJSONPropertyList.h"
#include "foundation/KFRef.h"
#include "game/flow/ScriptFunctionLibrary.h"
#include "game/flow/ScriptValueConversion.h"
#include "game/rules/Combatant.h"
#include "game/rules/CraftingLibrary.h"
#include "game/rules/CraftingRecipe.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/ItemLibrary.h"
#include "game/rules/Party.h"
#include "game/rules/TextboxImageSet.h"

namespace {

KFString keyArgument(lua_State* state, int index) {
    return scriptStringArgument(state, index);
}

// An amount of gold truncated toward zero. A number that is not finite or that leaves the
// 32-bit range has no integer form, so it is no amount at all: false, and nothing changes.
bool goldArgument(lua_State* state, int index, s64* amount) {
    double value = scriptNumberArgument(state, index);
    if (!std::isfinite(value))
        return false;
    double whole = std::trunc(value);
    if (whole < -2147483648.0 || whole > 2147483647.0)
        return false;
    *amount = s64(whole);
    return true;
}

Item* libraryItem(const KFString& key) {
    ItemLibrary* library = ItemLibrary::sharedLibrary();
    return library ? library->itemForKey(key) : nullptr;
}

CraftingRecipe* libraryRecipe(const KFString& key) {
    CraftingLibrary* library = CraftingLibrary::sharedLibrary();
    return library ? library->recipeForKey(key) : nullptr;
}

int pushBoolean(lua_State* state, bool value) {
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

// Gold in or out as a script asks. A script can keep what the purse has no room for (a chest
// stays closed), so an amount that does not fit whole goes in not at all: false.
bool changeGold(Party* party, s64 amount) {
    if (!party || amount > s64(party->goldRoom()))
        return false;
    party->addGold(amount);
    return true;
}

} // namespace

namespace ScriptRuleFunctions {

int giveItem(lua_State* state) {
    KFString key = keyArgument(state, 1);
    lua_settop(state, 0);
    if (key.isEqualToCString("stick"))
        ScriptFunctionLibrary::reportAchievementNamed("chapter1.stick");
    Item* item = libraryItem(key);
    return pushBoolean(state, item && Party::sharedParty() && Party::sharedParty()->inventory()->addItem(item));
}

int takeItem(lua_State* state) {
    KFString key = keyArgument(state, 1);
    lua_settop(state, 0);
    Item* item = libraryItem(key);
    if (item && Party::sharedParty())
        Party::sharedParty()->inventory()->removeItem(item);
    return 0;
}

int hasItem(lua_State* state) {
    KFString key = keyArgument(state, 1);
    lua_settop(state, 0);
    return pushBoolean(state, partyHasItem(key));
}

int itemName(lua_State* state) {
    KFString key = keyArgument(state, 1);
    lua_settop(state, 0);
    Item* item = libraryItem(key);
    if (!item) {
        lua_pushnil(state);
        return 1;
    }
    KFString name = item->name();
    lua_pushlstring(state, name.cString() ? name.cString() : "", name.byteLength());
    return 1;
}

int giveGold(lua_State* state) {
    s64 amount = 0;
    bool valid = goldArgument(state, 1, &amount);
    lua_settop(state, 0);
    return pushBoolean(state, valid && changeGold(Party::sharedParty(), amount));
}

int takeGold(lua_State* state) {
    s64 amount = 0;
    bool valid = goldArgument(state, 1, &amount);
    lua_settop(state, 0);
    return pushBoolean(state, valid && changeGold(Party::sharedParty(), -amount));
}

int hasGold(lua_State* state) {
    s64 amount = 0;
    bool valid = goldArgument(state, 1, &amount);
    lua_settop(state, 0);
    Party* party = Party::sharedParty();
    return pushBoolean(state, valid && party && s64(party->gold()) >= amount);
}

int gold(lua_State* state) {
    lua_settop(state, 0);
    if (Party* party = Party::sharedParty())
        lua_pushnumber(state, lua_Number(party->gold()));
    else
        lua_pushnil(state);
    return 1;
}

int learnCraftingRecipe(lua_State* state) {
    KFString key = keyArgument(state, 1);
    lua_settop(state, 0);
    CraftingRecipe* recipe = libraryRecipe(key);
    if (recipe && Party::sharedParty())
        Party::sharedParty()->addKnownCraftingRecipe(recipe);
    return 0;
}

int forgetCraftingRecipe(lua_State* state) {
    KFString key = keyArgument(state, 1);
    lua_settop(state, 0);
    CraftingRecipe* recipe = libraryRecipe(key);
    if (recipe && Party::sharedParty())
        Party::sharedParty()->removeKnownCraftingRecipe(recipe);
    return 0;
}

int knowsCraftingRecipe(lua_State* state) {
    KFString key = keyArgument(state, 1);
    lua_settop(state, 0);
    CraftingRecipe* recipe = libraryRecipe(key);
    Party* party = Party::sharedParty();
    return pushBoolean(state, recipe && party && party->knownCraftingRecipes().containsObject(recipe));
}

// The value comes first, the key second. Scripts may fill the game variables only so far:
// past that the call ends with a script error.
int setValueForKey(lua_State* state) {
    bool hasKey = lua_gettop(state) >= 2;
    // The key first: reading it may end the call, which must leave nothing behind.
    KFString key = hasKey ? keyArgument(state, 2) : KFString();
    auto value = KFRef<KFObject>::adopt(scriptListValueAt(state, 1));
    lua_settop(state, 0);
    GameVariables* variables = GameVariables::sharedGameVariables();
    // What the save would not give back as it was (a number key, a text cut at a zero byte, a
    // number that is not finite) is refused now, not lost at the next Continue.
    bool kept = !value || !hasKey || (isKeptByJSONPropertyList(value) && isKeptByJSONPropertyList(&key));
    // Only what grows the scripts' values past their share is refused, with what ran out.
    KFString refusal = !value || !hasKey || !kept ? KFString() : variables->whyRefused(value, key);
    bool fits = refusal.length() == 0;
    // The words leave the call on the stack: raising an error skips the text's destructor.
    char words[256];
    snprintf(words, sizeof words, "%s", fits ? "" : refusal.cString());
    refusal = KFString();
    if (value && hasKey && kept && fits)
        variables->setVariableForKey(value, key);
    value = nullptr;
    if (!kept)
        return luaL_error(state, "%s", ScriptValueConversion::kUnsavableValueMessage);
    if (!fits)
        return luaL_error(state, "%s", words);
    return 0;
}

int removeValueForKey(lua_State* state) {
    bool hasKey = lua_gettop(state) >= 1;
    KFString key = keyArgument(state, 1);
    lua_settop(state, 0);
    if (hasKey)
        GameVariables::sharedGameVariables()->removeVariableForKey(key);
    return 0;
}

int valueForKey(lua_State* state) {
    KFString key = keyArgument(state, 1);
    lua_settop(state, 0);
    pushScriptValue(state, GameVariables::sharedGameVariables()->valueForKey(&key));
    return 1;
}

int sleep(lua_State* state) {
    lua_settop(state, 0);
    restParty();
    return 0;
}

} // namespace ScriptRuleFunctions

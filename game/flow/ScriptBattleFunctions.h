#pragma once
// The script function that starts a battle, and the battle routine behind it that the game
// view controller also calls for random encounters: the enemies named, or a group of the
// map's enemy set for the player's region, on the background of the player's tile, against
// the active party, on the shared battle screen presented on the overlay host. Registered by
// ScriptFunctionLibrary.
#include "foundation/KFArray.h"

class Actor;
class BattleViewController;
struct lua_State;

namespace ScriptBattleFunctions {

// "showBattle" (enemies: a name, "random" or a list of names; background, "automatic" when
// not given; the monster actor that started the fight, if any): the battle screen, or nil
// when no battle could start.
int showBattle(lua_State* state);

} // namespace ScriptBattleFunctions

// An empty list picks a group of the enemy set of the player's region; the background
// "automatic" (or none) is the player's tile's "battleBackground", "Field" when it has none.
// A battle already on the battle screen takes the new combatants and is not started again.
// Null without a running game, an overlay host, with a transition on screen, or with neither
// named enemies on an explicit background nor a player actor. A monster given with named
// enemies becomes the first one's actor on the roster (it takes that enemy's cues).
BattleViewController* showBattleWithEnemies(const KFArray& names, const KFString& background,
                                            Actor* monster = nullptr);

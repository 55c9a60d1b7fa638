/*
 * Stores the two combatants; the member initialisers supply the other starting values.
 */
#include "game/rules/BattleResult.h"

BattleResult::BattleResult(Combatant* source, Combatant* target) : source(source), target(target), text("") {}

/*
 * Starts a result with zero gains and no learned spells.
 */
#include "game/rules/LevelUpResult.h"

LevelUpResult::LevelUpResult() {}

#include "game/rules/ExitAndWarpSpells.h"

// Until the game flow runs maps there is no map to leave and no town to warp to, so both
// spells are refused; the script function library replaces these answers.

bool canCastExit() {
    return false;
}

bool castExit() {
    return false;
}

bool canCastWarp() {
    return false;
}

bool castWarp(Item*) {
    return false;
}

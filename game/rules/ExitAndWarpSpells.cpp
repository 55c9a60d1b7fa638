/*
 * Forwards the exit and warp calls to the one registered object in a shared slot. The free
 * functions test the slot first, and && stops there when it is empty, so they answer false instead
 * of calling through null.
 */
#include "game/rules/ExitAndWarpSpells.h"

#include "game/world/SharedInstance.h"

namespace {
KFRef<ExitAndWarpSpells>& sharedExitAndWarpSpellsSlot() {
    return sharedInstanceSlot<ExitAndWarpSpells>();
}
} // namespace

ExitAndWarpSpells* ExitAndWarpSpells::shared() {
    return sharedExitAndWarpSpellsSlot();
}

void ExitAndWarpSpells::setShared(ExitAndWarpSpells* spells) {
    sharedExitAndWarpSpellsSlot() = spells;
}

bool canCastExit() {
    return sharedExitAndWarpSpellsSlot() && sharedExitAndWarpSpellsSlot()->canCastExit();
}

bool castExit() {
    return sharedExitAndWarpSpellsSlot() && sharedExitAndWarpSpellsSlot()->castExit();
}

bool canCastWarp() {
    return sharedExitAndWarpSpellsSlot() && sharedExitAndWarpSpellsSlot()->canCastWarp();
}

bool castWarp(Item* item) {
    return sharedExitAndWarpSpellsSlot() && sharedExitAndWarpSpellsSlot()->castWarp(item);
}

#include "game/rules/ExitAndWarpSpells.h"

#include "game/world/SharedInstance.h"

namespace {
KFRef<ExitAndWarpSpells>& sharedSlot() {
    return sharedInstanceSlot<ExitAndWarpSpells>();
}
} // namespace

ExitAndWarpSpells* ExitAndWarpSpells::shared() {
    return sharedSlot();
}

void ExitAndWarpSpells::setShared(ExitAndWarpSpells* spells) {
    sharedSlot() = spells;
}

bool canCastExit() {
    return sharedSlot() && sharedSlot()->canCastExit();
}

bool castExit() {
    return sharedSlot() && sharedSlot()->castExit();
}

bool canCastWarp() {
    return sharedSlot() && sharedSlot()->canCastWarp();
}

bool castWarp(Item* item) {
    return sharedSlot() && sharedSlot()->castWarp(item);
}

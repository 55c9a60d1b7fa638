#include "game/rules/ExitAndWarpSpells.h"

namespace {
ExitAndWarpSpells* gSharedExitAndWarpSpells = nullptr;
} // namespace

ExitAndWarpSpells* ExitAndWarpSpells::shared() {
    return gSharedExitAndWarpSpells;
}

void ExitAndWarpSpells::setShared(ExitAndWarpSpells* spells) {
    if (spells)
        spells->retain();
    if (gSharedExitAndWarpSpells)
        gSharedExitAndWarpSpells->release();
    gSharedExitAndWarpSpells = spells;
}

bool canCastExit() {
    return gSharedExitAndWarpSpells && gSharedExitAndWarpSpells->canCastExit();
}

bool castExit() {
    return gSharedExitAndWarpSpells && gSharedExitAndWarpSpells->castExit();
}

bool canCastWarp() {
    return gSharedExitAndWarpSpells && gSharedExitAndWarpSpells->canCastWarp();
}

bool castWarp(Item* item) {
    return gSharedExitAndWarpSpells && gSharedExitAndWarpSpells->castWarp(item);
}

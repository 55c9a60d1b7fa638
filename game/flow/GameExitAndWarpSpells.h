#pragma once
// GameExitAndWarpSpells: the game's exit and warp spells: they leave through the running map's
// scripts and open the warp list over the game screen. ScriptHandler registers one as the
// program starts.
#include "game/rules/ExitAndWarpSpells.h"

class GameExitAndWarpSpells : public ExitAndWarpSpells {
public:
    GameExitAndWarpSpells() = default;

    bool canCastExit() override;
    bool castExit() override;
    bool canCastWarp() override;
    bool castWarp(Item* item) override;
    KFString className() const override;
};

#pragma once
// BattlePoisonDamageCommand: the poison (factor −1) or regeneration (+1) tick that follows
// the command of a poisoned or regenerating combatant. Poison never fells anybody, and a
// fallen combatant feels nothing.
#include "game/rules/BattleCommand.h"

class BattlePoisonDamageCommand : public BattleCommand {
public:
    BattlePoisonDamageCommand(BattleCommandHandler* handler, float factor);

    float factor() const { return mFactor; }
    // The change of hit points for a combatant of h of m points and a roll r.
    static s32 changeForTick(float factor, s32 hitPoints, s32 maximumHitPoints, float roll);

    void execute() override;
    KFString className() const override;

    ~BattlePoisonDamageCommand() override;

private:
    float mFactor;
};

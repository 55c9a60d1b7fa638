#pragma once
// BattleFightCommand: a weapon attack of its source on its target, with its description
// line, the animation on the enemy field, the hit or miss sound and the result lines.
#include "game/rules/BattleCommand.h"

class BattleFightCommand : public BattleCommand {
public:
    BattleFightCommand(BattleCommandHandler* handler, const KFString& description);
    BattleFightCommand(BattleCommandHandler* handler, KFDictionary* dictionary);

    const KFString& descriptionText() const { return mDescription; }

    // The result's lines; an enemy that took damage plays its damage animation.
    virtual KFArray* resultCommands(const BattleResult& result);

    void execute() override;
    bool isHostile() const override;
    KFString className() const override;

    ~BattleFightCommand() override;

private:
    void playAnimation(const BattleResult& result);
    void playSound(const BattleResult& result);

    KFString mDescription;
};

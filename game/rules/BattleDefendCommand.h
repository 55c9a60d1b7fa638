#pragma once
// BattleDefendCommand: the source guards for the round. The guard goes up when the command is
// chosen, before anybody acts, so it also holds against those who act earlier; the command's
// turn only shows its line.
#include "game/rules/BattleCommand.h"

class BattleDefendCommand : public BattleCommand {
public:
    BattleDefendCommand(BattleCommandHandler* handler, const KFString& description);
    BattleDefendCommand(BattleCommandHandler* handler, KFDictionary* dictionary);

    const KFString& descriptionText() const { return mDescription; }

    // Sets the defending bit, unless it is set or a worn piece already lists it.
    void prepare() override;
    void execute() override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    ~BattleDefendCommand() override;

private:
    KFString mDescription;
};

#pragma once
// BattleSleepCommand: the turn of an asleep combatant, in place of whatever it chose. It
// sleeps through its first sleeping turn, wakes with a chance on the next two and for
// certain on the fourth; it never acts on a sleeping turn.
#include "game/rules/BattleCommand.h"

class BattleSleepCommand : public BattleCommand {
public:
    explicit BattleSleepCommand(BattleCommandHandler* handler);

    void execute() override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    ~BattleSleepCommand() override;

private:
    // The line of this turn; updates the sleeper and its count.
    KFString sleepingTurn(Combatant* sleeper);
};

#pragma once
// BattleRunCommand: the source tries to run away. A second after its line a roll decides: a
// party member escapes (unless the battle may not be left), an enemy leaves the field
// without a word, or there was no way out.
#include "foundation/KFRef.h"
#include "foundation/KFTimerDelegate.h"
#include "game/rules/BattleCommand.h"

class KFTimer;

class BattleRunCommand : public BattleCommand, public KFTimerDelegate {
public:
    BattleRunCommand(BattleCommandHandler* handler, const KFString& description);
    BattleRunCommand(BattleCommandHandler* handler, KFDictionary* dictionary);

    const KFString& descriptionText() const { return mDescription; }
    KFTimer* timer() const { return mTimer; }

    void execute() override;
    void timerFired(KFTimer* timer) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    ~BattleRunCommand() override;

private:
    // The lines of the roll; true when the party got away.
    bool rollForEscape(KFArray* lines);
    bool hasGameViewController() const;
    void cancelTimer();

    KFString mDescription;
    KFRef<KFTimer> mTimer;
};

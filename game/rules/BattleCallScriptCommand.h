#pragma once
// BattleCallScriptCommand: an enemy's turn that runs Lua code in its actor's script handler,
// after a line that says what it does.
#include "foundation/KFTimerDelegate.h"
#include "game/rules/BattleCommand.h"

class BattleCallScriptCommand : public BattleCommand, public KFTimerDelegate {
public:
    // "execute" (the code) and "description" from the dictionary, which may be null.
    BattleCallScriptCommand(BattleCommandHandler* handler, KFDictionary* dictionary);

    const KFString& code() const { return mCode; }
    const KFString& descriptionText() const { return mDescription; }

    void execute() override;
    // Completes the command; the command starts no timer of its own.
    void timerFired(KFTimer* timer) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    ~BattleCallScriptCommand() override;

private:
    void runCode();

    KFString mCode;
    KFString mDescription;
};

#pragma once
// BattleTextCommand: one line shown for a while. The text box does not turn by itself; the
// line ends when its timer runs out or when the player skips it. A line of duration 0 stays
// until skipped.
#include "foundation/KFRef.h"
#include "foundation/KFTimerDelegate.h"
#include "game/rules/BattleCommand.h"

class KFTimer;

class BattleTextCommand : public BattleCommand, public KFTimerDelegate {
public:
    BattleTextCommand(BattleCommandHandler* handler, const KFString& text, float duration);

    const KFString& text() const { return mText; }
    float duration() const { return mDuration; }
    KFTimer* timer() const { return mTimer; }

    void execute() override;
    void complete() override;
    bool canSkip() const override;
    void timerFired(KFTimer* timer) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;

    ~BattleTextCommand() override;

private:
    void cancelTimer();

    KFString mText;
    float mDuration;
    KFRef<KFTimer> mTimer;
};

/*
 * Shows one text and stays the current command until it is completed, either by its own one-shot
 * timer or by a call to complete from elsewhere. Both ways pass through complete, which drops the
 * timer before the base class moves on.
 */
#include "game/rules/BattleTextCommand.h"

#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "foundation/KFTimer.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleTextListener.h"

BattleTextCommand::BattleTextCommand(BattleCommandHandler* handler, const KFString& text, float duration)
    : BattleCommand(handler), mText(text), mDuration(duration), mTimer(nullptr) {}

void BattleTextCommand::execute() {
    BattleCommandHandler* queue = handler();
    if (queue) {
        // The 0 asks for no automatic advance; the timing is left to this command's timer.
        queue->showText(mText, 0);
        if (queue->textListener()) {
            queue->textListener()->battleTextCommandRan(this);
        }
    }
    // With a duration of 0 or less no timer starts, and the text waits for an outside call to
    // complete.
    if (mDuration > 0) {
        mTimer.resetAdopting(KFTimer::scheduledTimer(false, this, nullptr, mDuration));
    }
}

void BattleTextCommand::timerFired(KFTimer* timer) {
    // Only the timer held now may complete the command; a call from one already dropped is
    // ignored.
    if (!timer || timer != mTimer) {
        return;
    }
    // Completing moves the queue on, which may drop the queue's reference to this command.
    KFRef<BattleTextCommand> hold(this);
    mTimer.reset();
    complete();
}

void BattleTextCommand::complete() {
    cancelTimer();
    BattleCommand::complete();
}

bool BattleTextCommand::canSkip() const {
    return true;
}

void BattleTextCommand::cancelTimer() {
    if (mTimer) {
        mTimer->invalidate();
        mTimer.reset();
    }
}

KFDictionary BattleTextCommand::stateDictionary() const {
    KFDictionary state;
    state.setStringForKey("text", KFString("action"));
    state.setStringForKey(mText, KFString("text"));
    state.setFloatForKey(mDuration, KFString("duration"));
    return state;
}

KFString BattleTextCommand::className() const {
    return KFString("BattleTextCommand");
}

BattleTextCommand::~BattleTextCommand() {
    // The timer has this command as its delegate, so it must not outlive it.
    cancelTimer();
}

#pragma once
// BattleDismissCommand: closes a battle. It runs the scripts' cues, lets captured monsters
// join the party after a victory, fades the screen to black after a defeat, and dismisses
// the battle screen, whose disappearance ends the battle.
#include "game/rules/BattleCommand.h"
#include "ui/KUAnimatorListener.h"

class Combatant;
class Party;
class ScriptCaller;

enum BattleOutcome : s32 {
    BattleOutcomeWon = 0,
    BattleOutcomePartyDefeated = 1,
    BattleOutcomeRanAway = 2,
};

class BattleDismissCommand : public BattleCommand, public KUAnimatorListener {
public:
    BattleDismissCommand(BattleCommandHandler* handler, s32 outcome);

    // The defeat fade has ended: the screen closes without animation.
    virtual void animatorDidFinish();
    virtual void dismiss(bool animated);

    s32 outcome() const { return mOutcome; }
    const KFArray& fadeViews() const { return mFadeViews; }

    void execute() override;
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;
    KFString className() const override;

    // Takes every fade view off the screen.
    ~BattleDismissCommand() override;

private:
    void executeHeld();
    ScriptCaller* screenScripts() const;
    void callScreenCue(const char* cue);
    void fadeOut();
    void offerCapturedEnemies();
    void offerCapturedEnemy(Party* party, Combatant* enemy);
    void addCompanionActor(Combatant* member);
    void announceCapture(Combatant* enemy);
    void callBattleDismissCues();

    s32 mOutcome;
    KFArray mFadeViews;
};

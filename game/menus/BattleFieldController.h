#pragma once
// BattleFieldController: the enemy field of a battle: one image view per enemy in a centred
// row of the enemy view, three short animations per enemy (attack, damage, defeat) that the
// battle commands play, and sprite-strip effects (a sword slash, a spell) over an enemy.
// The battle screen makes one for each battle it shows and hands it to the battle, which
// keeps it; the screen gives it the enemy view and the controller its animators run under.
// Without an enemy view (a battle off screen) every call does nothing.
#include "foundation/KFArray.h"
#include "foundation/KFString.h"
#include "game/rules/BattleField.h"
#include "ui/KUAnimatorListener.h"
#include "ui/KUImageView.h"

class Battle;
class BattleCombatants;
class Combatant;
class KUAnimator;
class KUView;
class KUViewController;

class BattleFieldController : public BattleField, public KUAnimatorListener, public KUImageViewAnimationDelegate {
public:
    explicit BattleFieldController(Battle* battle);
    BattleFieldController(const BattleFieldController&) = delete;
    BattleFieldController& operator=(const BattleFieldController&) = delete;

    // A new animator for the controller copies the template's state chain and plays it with
    // the combatant as user info; it runs until it ends.
    virtual void playAnimation(const KFString& stateName, KUAnimator* animatorTemplate, Combatant* combatant);
    virtual Battle* battle() const { return mBattle; }
    // Neither is retained.
    virtual void setViewController(KUViewController* controller);
    virtual KUViewController* viewController() const;
    // A new view empties the old one and lays the battle's enemies out in the new one.
    virtual void setEnemyView(KUView* view);
    virtual KUView* enemyView() const;
    virtual void setEnemyViewUserInputEnabled(bool enabled);
    virtual bool isEnemyViewUserInputEnabled() const;
    virtual void layoutEnemies(BattleCombatants* combatants);
    void playAttack(Combatant* enemy) override;
    void playDamage(Combatant* enemy) override;
    virtual void playDefeat(Combatant* enemy);
    // The source is not used: the effect stands over the target enemy.
    void playEffect(const KFString& effectName, Combatant* source, Combatant* target) override;
    void update(float dt) override;
    void animatorDidFinishState(KUAnimator* animator, const KFString& stateName, bool finished,
                                KFObject* userInfo) override;
    void imageViewAnimationDidFinish(KUImageView* imageView) override;
    void removeEnemyViews() override;
    virtual void battleCombatantsDidChange(BattleCombatants* combatants);

    // The defeat fades a tinted enemy out (16-bit graphics, the default) or blinks it away
    // (8-bit); the battle screen sets it from the game's graphics mode.
    virtual void set16BitEnabled(bool enabled);
    virtual bool is16BitEnabled() const;
    u32 runningAnimationCount() const { return mRunningAnimators.count(); }

    KFString className() const override;

    ~BattleFieldController() override;

private:
    KUAnimator* newAnimator();
    void addTemplates(KUView* view, float cx, float y);
    void addAttackTemplate(KUView* view, float cx, float y);
    void addDamageTemplate(KUView* view);
    void addDefeatTemplate(KUView* view);
    u32 enemyIndex(Combatant* combatant) const;
    void playFromList(const KFArray& templates, const char* stateName, Combatant* enemy);

    Battle* mBattle;
    KUView* mEnemyView;
    KUViewController* mViewController;
    KFArray mRunningAnimators;
    KFArray mAttackAnimators;
    KFArray mDamageAnimators;
    KFArray mDefeatAnimators;
    bool m16BitEnabled;
};

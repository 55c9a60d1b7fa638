#pragma once
// BattleFieldController: the enemy field of a battle: the views that stand for the enemies,
// their attack and damage animations and the effects played between combatants. Without an
// enemy view (a battle off screen) every call does nothing.
#include "foundation/KFString.h"

class Battle;
class Combatant;
class KUView;
class KUViewController;

class BattleFieldController : public KFObject {
public:
    explicit BattleFieldController(Battle* battle);
    BattleFieldController(const BattleFieldController&) = delete;
    BattleFieldController& operator=(const BattleFieldController&) = delete;

    Battle* battle() const { return mBattle; }
    // Neither is retained.
    virtual void setEnemyView(KUView* view);
    virtual KUView* enemyView() const;
    virtual void setViewController(KUViewController* controller);
    virtual KUViewController* viewController() const;

    virtual void update(float dt);
    virtual void removeEnemyViews();
    virtual void setEnemyViewUserInputEnabled(bool enabled);
    virtual void playDamage(Combatant* enemy);
    virtual void playAttack(Combatant* enemy);
    virtual void playEffect(const KFString& effectName, Combatant* source, Combatant* target);

    KFString className() const override;

    ~BattleFieldController() override;

private:
    Battle* mBattle;
    KUView* mEnemyView;
    KUViewController* mViewController;
};

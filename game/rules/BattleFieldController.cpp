#include "game/rules/BattleFieldController.h"

BattleFieldController::BattleFieldController(Battle* battle)
    : mBattle(battle), mEnemyView(nullptr), mViewController(nullptr) {}

void BattleFieldController::setEnemyView(KUView* view) {
    mEnemyView = view;
}

KUView* BattleFieldController::enemyView() const {
    return mEnemyView;
}

void BattleFieldController::setViewController(KUViewController* controller) {
    mViewController = controller;
}

KUViewController* BattleFieldController::viewController() const {
    return mViewController;
}

// The views, animations and effects of the field belong to its enemy view; a battle off
// screen has none, and the calls below have nothing to show.

void BattleFieldController::update(float) {}

void BattleFieldController::removeEnemyViews() {}

void BattleFieldController::setEnemyViewUserInputEnabled(bool) {}

void BattleFieldController::playDamage(Combatant*) {}

void BattleFieldController::playAttack(Combatant*) {}

void BattleFieldController::playEffect(const KFString&, Combatant*, Combatant*) {}

KFString BattleFieldController::className() const {
    return KFString("BattleFieldController");
}

BattleFieldController::~BattleFieldController() {}

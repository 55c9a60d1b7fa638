#include "game/rules/BattleViewController.h"

#include "game/flow/ScriptHandler.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"

BattleViewController::BattleViewController()
    : ScriptableViewController(), mBattle(nullptr), mCurrentMember(nullptr), mFinishQueued(false) {}

BattleViewController::BattleViewController(const KFString& interfaceFile)
    : ScriptableViewController(interfaceFile), mBattle(nullptr), mCurrentMember(nullptr),
      mFinishQueued(false) {}

BattleViewController* BattleViewController::sharedController() {
    static BattleViewController* shared = new BattleViewController("Battle.kinterface");
    return shared;
}

// The status strip that answers these comes with the screen's views.
void BattleViewController::battleCombatantsDidChange(BattleCombatants*) {}
void BattleViewController::battleCombatantStatusDidChange(BattleCombatants*, Combatant*, u32) {}
void BattleViewController::battleCombatantHitPointsDidChange(BattleCombatants*, Combatant*, s32) {}
void BattleViewController::battleCombatantMagicPointsDidChange(BattleCombatants*, Combatant*, s32) {}

BattleCombatants* BattleViewController::battleCombatants() const {
    return mBattle ? mBattle->combatants() : nullptr;
}

BattleCommandHandler* BattleViewController::commandHandler() const {
    return mBattle ? mBattle->commandHandler() : nullptr;
}

void BattleViewController::finishBattle() {
    if (mFinishQueued) {
        return;
    }
    mFinishQueued = true;
    // The finishing command that settles the battle is queued here once it exists.
}

bool BattleViewController::beginNextMemberInput() {
    // No command menu yet: nobody is offered input.
    return false;
}

void BattleViewController::endPartyInput() {}

void BattleViewController::highlightMember(Combatant* member) {
    mCurrentMember = member;
}

void BattleViewController::showSkipMode() {}

void BattleViewController::setBattle(Battle* battle) {
    if (battle == mBattle) {
        return;
    }
    Battle* old = mBattle;
    mBattle = battle;
    if (old) {
        old->setViewController(nullptr);
    }
    if (battle) {
        battle->setViewController(this);
    }
}

void BattleViewController::viewWillAppear(bool animated) {
    ScriptableViewController::viewWillAppear(animated);
    mFinishQueued = false;
}

void BattleViewController::viewDidDisappear(bool animated) {
    ScriptableViewController::viewDidDisappear(animated);
    if (Battle* battle = mBattle) {
        // The screen's reference keeps nothing alive: hold the battle until it has ended.
        battle->retain();
        battle->combatants()->removeAllCombatants();
        battle->combatants()->setLocked(false);
        setBattle(nullptr);
        battle->end();
        battle->release();
    }
    mCurrentMember = nullptr;
    scriptHandler()->removeAllFunctions();
}

KFString BattleViewController::className() const {
    return KFString("BattleViewController");
}

BattleViewController::~BattleViewController() {
    setBattle(nullptr);
}

#include "game/rules/BattleViewController.h"

#include "game/flow/GameViewController.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleFinishCommand.h"
#include "game/world/Camera.h"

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
    BattleCommandHandler* handler = commandHandler();
    if (!handler) {
        return;
    }
    handler->removeAllCommands();
    BattleCommand* finish = new BattleFinishCommand(handler, mBattle->combatants()->isPartyDefeated() ? 1 : 0);
    handler->addCommand(finish);
    finish->release();
}

// The game around the battle.

bool BattleViewController::hasGameViewController() const {
    return GameViewController::sharedController() != nullptr;
}

Actor* BattleViewController::playerActor() const {
    GameViewController* game = GameViewController::sharedController();
    return game ? game->playerActor() : nullptr;
}

void BattleViewController::moveCameraToActor(Actor* actor, float seconds) {
    GameViewController* game = GameViewController::sharedController();
    if (game && actor) {
        game->camera()->moveToActor(actor, seconds, true);
    }
}

Map* BattleViewController::currentMap() const {
    return nullptr;
}

void BattleViewController::addCompanionActor(Actor*) {}

void BattleViewController::listenToCapturedMonster(Combatant*) {}

void BattleViewController::killPlayer() {}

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

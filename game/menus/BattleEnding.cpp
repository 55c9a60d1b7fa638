/*
 * Ends a battle by replacing whatever its handler has queued with a single finish command, guarded
 * by a flag that reset lowers. The other methods pass requests from the battle on to the running
 * game. They ask for the current menu host on every call and keep no pointer to it; without a host
 * they return null or false, or do nothing.
 */
#include "game/menus/BattleEnding.h"

#include "foundation/KFRef.h"
#include "game/menus/BattleViewController.h"
#include "game/menus/MenuHost.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleFinishCommand.h"
#include "game/world/Camera.h"

BattleEnding::BattleEnding(BattleViewController* screen) : KFObject(), mScreen(screen), mFinishQueued(false) {}

void BattleEnding::finishBattle() {
    if (mFinishQueued) {
        return;
    }
    // Raised before the queue is touched, so a repeated call cannot empty the queue again and
    // throw away the finish command.
    mFinishQueued = true;
    Battle* battle = mScreen->battle();
    BattleCommandHandler* handler = battle ? battle->commandHandler() : nullptr;
    if (!handler) {
        return;
    }
    handler->removeAllCommands();
    // The result is fixed now, from the roster as it stands: 1 for a defeated party, 0 otherwise.
    auto finish = KFRef<BattleCommand>::adopt(
        new BattleFinishCommand(handler, battle->combatants()->isPartyDefeated() ? 1 : 0));
    handler->addCommand(finish);
}

bool BattleEnding::hasGameViewController() const {
    return MenuHost::currentHost() != nullptr;
}

Actor* BattleEnding::playerActor() const {
    MenuHost* game = MenuHost::currentHost();
    return game ? game->playerActor() : nullptr;
}

void BattleEnding::moveCameraToActor(Actor* actor, float seconds) {
    MenuHost* game = MenuHost::currentHost();
    if (game && actor) {
        game->camera()->moveToActor(actor, seconds, true);
    }
}

Map* BattleEnding::currentMap() const {
    MenuHost* game = MenuHost::currentHost();
    return game ? game->map() : nullptr;
}

void BattleEnding::addCompanionActor(Actor* actor) {
    MenuHost* game = MenuHost::currentHost();
    if (game && actor) {
        // The actor joins the game's actors first and is then made a companion.
        game->addActor(actor);
        game->addCompanionActor(actor);
    }
}

void BattleEnding::listenToCapturedMonster(Combatant* monster) {
    MenuHost* game = MenuHost::currentHost();
    if (game && monster) {
        game->listenToCombatant(monster);
    }
}

void BattleEnding::killPlayer() {
    MenuHost* game = MenuHost::currentHost();
    if (game) {
        game->playerDied();
    }
}

#include "game/rules/BattleDismissCommand.h"

#include "foundation/KFEasingFunction.h"
#include "foundation/KFNumber.h"
#include "foundation/KFRef.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleScreen.h"
#include "game/rules/BattleSurroundings.h"
#include "game/rules/Combatant.h"
#include "game/rules/GameVariables.h"
#include "game/rules/Party.h"
#include "game/rules/RuleTables.h"
#include "game/world/Actor.h"
#include "game/world/Map.h"
#include "game/world/ScriptCaller.h"
#include "ui/KUView.h"
#include "ui/KUViewController.h"

namespace {

const float kFadeSeconds = 2.0f;
const u32 kMostActiveMembers = 4;

s32 capturedEnemyCount() {
    KFObject* value = GameVariables::sharedGameVariables()->variableForKey("capturedEnemyCount");
    return value && value->objectType() == KFObjectTypeNumber ? value->intValue() : 0;
}

} // namespace

BattleDismissCommand::BattleDismissCommand(BattleCommandHandler* handler, s32 outcome)
    : BattleCommand(handler), mOutcome(outcome) {}

// The cues below may end the battle, which would free its command handler and the queue that
// holds this command: this command and the battle (and so its handler) are held until it is
// done.
void BattleDismissCommand::execute() {
    KFRef<BattleDismissCommand> hold(this);
    KFRef<Battle> battle = handler() ? handler()->battle() : nullptr;
    executeHeld();
}

void BattleDismissCommand::executeHeld() {
    callScreenCue("onDismiss");
    if (ScriptCaller* scripts = screenScripts()) {
        scripts->removeFunctionForCue("onDismiss");
    }
    switch (mOutcome) {
    case BattleOutcomeRanAway:
        callScreenCue("onRun");
        dismiss(true);
        break;
    case BattleOutcomePartyDefeated:
        fadeOut();
        break;
    case BattleOutcomeWon:
        offerCapturedEnemies();
        callScreenCue("onSuccess");
        dismiss(true);
        break;
    default:
        // Nothing closes the battle, but the queue must not stall on this command.
        complete();
        break;
    }
}

// A program without scripts gives the screen no cue table.
ScriptCaller* BattleDismissCommand::screenScripts() const {
    BattleScreen* screen = handler() ? handler()->viewController() : nullptr;
    return screen ? screen->scriptHandler() : nullptr;
}

void BattleDismissCommand::callScreenCue(const char* cue) {
    if (ScriptCaller* scripts = screenScripts()) {
        scripts->callFunctionForCue(cue, false, nullptr, false);
    }
}

// The defeat fade.

void BattleDismissCommand::fadeOut() {
    BattleScreen* screen = handler() ? handler()->viewController() : nullptr;
    if (!screen) {
        dismiss(false);
        return;
    }
    auto faded = KFRef<KFArray>::adopt(new KFArray());
    KUViewController* controller = screen->screenController();
    faded->addObject(controller->view());
    // The enemy row stands in the screen's own top controller, whose view the screen's fade
    // does not cover.
    KUViewController* field = screen->enemyController();
    if (field && field != controller) {
        faded->addObject(field->view());
    }
    for (u32 i = 0; i < faded->count(); i++) {
        KUView* view = static_cast<KUView*>(faded->objectAtIndex(i));
        KFRect frame = view->frame();
        auto fade = KFRef<KUView>::adopt(new KUView(0, 0, frame.size.width, frame.size.height));
        fade->setBackgroundColor(0, 0, 0, 1);
        fade->setAlpha(0);
        view->addSubview(fade);
        mFadeViews.addObject(fade);
        // Only the first fade's end closes the screen.
        fade->animateAlpha(1.0f, kFadeSeconds, 0.0f, easingEaseInOut, i == 0 ? this : nullptr);
    }
}

void BattleDismissCommand::animatorDidFinishState(KUAnimator*, const KFString&, bool, KFObject*) {
    animatorDidFinish();
}

void BattleDismissCommand::animatorDidFinish() {
    dismiss(false);
}

// Captured monsters.

void BattleDismissCommand::offerCapturedEnemies() {
    BattleCombatants* roster = combatants();
    Party* party = Party::sharedParty();
    if (!roster) {
        return;
    }
    // Sharing the roster's storage, which outlives a roster that goes while the offers run.
    auto captured = KFRef<KFArray>::adopt(new KFArray(roster->capturedEnemies()));
    for (u32 i = 0; i < captured->count(); i++) {
        Combatant* enemy = static_cast<Combatant*>(captured->objectAtIndex(i));
        if (party) {
            offerCapturedEnemy(party, enemy);
        }
        announceCapture(enemy);
    }
}

void BattleDismissCommand::offerCapturedEnemy(Party* party, Combatant* enemy) {
    Combatant* joining = party->reserveCombatantWithIdentifier(enemy->identifier());
    if (party->canAddCombatant(enemy)) {
        enemy->prepareCapturedMonster();
        GameVariables::sharedGameVariables()->setOwnVariableForKey(
            KFRef<KFNumber>::adopt(new KFNumber(capturedEnemyCount() + 1)), "capturedEnemyCount");
        joining = enemy;
    }
    // A kind already active in the party does not join twice.
    if (!joining) {
        return;
    }
    bool active = party->activeCombatants().count() < kMostActiveMembers;
    if (active) {
        addCompanionActor(joining);
    }
    joining->setParty(party);
    party->addCombatant(joining, active);
}

void BattleDismissCommand::addCompanionActor(Combatant* member) {
    BattleSurroundings* game = surroundings();
    if (!game) {
        return;
    }
    auto actor = KFRef<Actor>::adopt(new Actor(member->actor()));
    // Linked as the party's own actors are, so scripts find it by the member's identifier.
    actor->setCombatant(member);
    Actor* player = game->playerActor();
    KFVector3 location = player ? player->location() : KFVector3{0, 0, 0};
    game->addCompanionActor(actor);
    actor->setLocation(location.x, location.y, location.z);
    game->listenToCapturedMonster(member);
}

void BattleDismissCommand::announceCapture(Combatant* enemy) {
    BattleSurroundings* game = surroundings();
    Map* map = game ? game->currentMap() : nullptr;
    if (!map || !map->scriptHandler()) {
        return;
    }
    // The name goes as an argument, never into code; a map without the function ignores it.
    auto arguments = KFRef<KFArray>::adopt(new KFArray(1));
    arguments->addObject(KFRef<KFString>::adopt(new KFString(enemy->actor())));
    map->scriptHandler()->callFunction("capturedMonster", arguments, nullptr, false);
}

// Closing.

void BattleDismissCommand::dismiss(bool animated) {
    // The screen's disappearance may end the battle and drop the queue that holds this command.
    KFRef<BattleDismissCommand> hold(this);
    callBattleDismissCues();
    BattleCombatants* roster = combatants();
    if (roster) {
        // A battle left in the middle of a round (an escape) never reaches the round's end,
        // where the defensive poses are dropped: none may follow the party out to the field.
        const KFArray& members = roster->partyMembers();
        for (u32 i = 0; i < members.count(); i++) {
            static_cast<Combatant*>(members.objectAtIndex(i))->removeStatus(StatusDefend);
        }
        roster->removeAllCapturedEnemies();
    }
    complete();
    BattleScreen* screen = handler() ? handler()->viewController() : nullptr;
    Battle* battle = handler() ? handler()->battle() : nullptr;
    if (screen) {
        KFRef<KUViewController> controller(screen->screenController());
        screen->dismiss(animated);
        BattleSurroundings* game = screen->surroundings();
        if (mOutcome == BattleOutcomePartyDefeated && game) {
            game->killPlayer();
        }
    } else if (battle) {
        battle->end();
    }
}

void BattleDismissCommand::callBattleDismissCues() {
    BattleCombatants* roster = combatants();
    if (!roster) {
        return;
    }
    // A cue may take the roster's actors off the map or end the battle that owns the roster.
    KFRef<BattleCombatants> heldRoster(roster);
    auto everybody = KFRef<KFArray>::adopt(new KFArray(roster->allCombatants()));
    auto arguments = KFRef<KFArray>::adopt(new KFArray(1));
    arguments->addObject(KFRef<KFNumber>::adopt(new KFNumber(mOutcome)));
    for (u32 i = 0; i < everybody->count(); i++) {
        Actor* actor = roster->actorForCombatant(static_cast<Combatant*>(everybody->objectAtIndex(i)));
        if (actor && actor->scriptHandler()) {
            KFRef<Actor> heldActor(actor);
            actor->scriptHandler()->callFunctionForCueWithArguments("onBattleDismiss", arguments, false,
                                                                    nullptr, false);
        }
    }
}

KFString BattleDismissCommand::className() const {
    return KFString("BattleDismissCommand");
}

BattleDismissCommand::~BattleDismissCommand() {
    for (u32 i = 0; i < mFadeViews.count(); i++) {
        static_cast<KUView*>(mFadeViews.objectAtIndex(i))->removeFromSuperview();
    }
}

/*
 * Runs one choice of target at a time: chooseTarget presents a selector that carries the command
 * as its user info, the selector reports back through the delegate calls, and the answer goes on
 * to the command menu. Nothing here stores the command between those calls. The selector that is
 * shown is held in mSelector and is ended through dropSelector. Without a menu a choice only
 * closes the selector.
 */
#include "game/menus/BattleTargetSelection.h"

#include "app/audio/AudioEngine.h"
#include "foundation/KFRef.h"
#include "game/menus/BattleCommandMenu.h"
#include "game/menus/BattleConsole.h"
#include "game/menus/BattleViewController.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/BattleCastCommand.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleUseCommand.h"
#include "game/rules/Combatant.h"
#include "game/rules/Item.h"
#include "game/rules/Spell.h"

BattleTargetSelection::BattleTargetSelection(BattleViewController* screen, BattleConsole* console)
    : KFObject(), mScreen(screen), mConsole(console), mMenu(nullptr), mSelector(nullptr) {}

void BattleTargetSelection::chooseTarget(BattleCommand* command, bool allowsDeadTargets) {
    BattleCombatants* roster = mScreen->battleCombatants();
    if (!command || !roster) {
        return;
    }
    // The menu's current member is matched to the command's source before the selector opens, so
    // both speak of the same member while the target is chosen.
    if (mMenu) {
        mMenu->setCurrentMember(command->sourceCombatant());
    }
    // A selector left from an earlier command goes first, with its delegate cleared, so it cannot
    // report into the new choice.
    dropSelector();
    bool hostile = command->isHostile();
    mSelector = KFRef<CombatantSelectorViewController>::adopt(new CombatantSelectorViewController(
        hostile ? roster->enemies() : roster->partyMembers(), mScreen, !hostile, hostile));
    if (hostile) {
        mSelector->setHeaderText(KFString("Select target"));
    }
    mSelector->setShowsStats(!hostile);
    mSelector->setUserInfo(command);
    mSelector->setIncludesDead(allowsDeadTargets);
    mSelector->setDelegate(this);
    mScreen->presentViewController(mSelector, true);
}

void BattleTargetSelection::dropSelector() {
    // The local reference holds the selector until dismiss returns. The delegate is cleared first,
    // so this dismissal is not reported back here as a choice.
    if (KFRef<CombatantSelectorViewController> selector = std::move(mSelector)) {
        selector->setDelegate(nullptr);
        selector->dismiss(false);
    }
}

// A member's readout adds its points to the description.
void BattleTargetSelection::combatantHighlighted(CombatantSelectorViewController* selector, Combatant* combatant) {
    if (!combatant || !selector) {
        return;
    }
    KFString text = selector->descriptionForCombatant(combatant);
    BattleCombatants* roster = mScreen->battleCombatants();
    // Only party members get the points line; an enemy shows its description alone. A member with
    // 12 of 30 hit points and 5 of 8 magic points adds "12/30 HP   5/8 MP" on a new line.
    if (roster && roster->partyMembers().containsObject(combatant)) {
        text = text.stringByAppendingString(KFString::stringWithFormat(
            "\n%d/%d HP   %d/%d MP", combatant->hitPoints(), combatant->maximumHitPoints(), combatant->magicPoints(),
            combatant->maximumMagicPoints()));
    }
    mConsole->showReadout(text);
    if (mMenu) {
        mMenu->hideCommands();
    }
}

// The selector is held by its presenter until its disappearance ends, so it may be released here.
void BattleTargetSelection::combatantSelected(CombatantSelectorViewController* selector, Combatant* combatant) {
    // The cast gives null for user info that is not a battle command; then nothing is answered and
    // only the selector is closed.
    BattleCommand* command = selector ? dynamic_cast<BattleCommand*>(selector->userInfo()) : nullptr;
    if (command && mMenu) {
        // Keeps the command alive through the branches below, whatever the menu does to the
        // selector that carries it.
        KFRef<BattleCommand> held(command);
        if (combatant) {
            answerTarget(command, combatant);
        } else if (dynamic_cast<BattleCastCommand*>(command)) {
            // Without a combatant the choice was cancelled, and the kind of command decides where
            // the player returns to.
            mMenu->showSpellList();
        } else if (dynamic_cast<BattleUseCommand*>(command)) {
            mMenu->showInventory();
        } else {
            mMenu->offerCommands();
        }
    }
    // The branches above may already have opened a new selector, so only the one that reported is
    // dropped.
    if (selector == mSelector) {
        dropSelector();
    }
}

void BattleTargetSelection::answerTarget(BattleCommand* command, Combatant* target) {
    command->setTargetCombatant(target);
    BattleCastCommand* cast = dynamic_cast<BattleCastCommand*>(command);
    BattleUseCommand* use = dynamic_cast<BattleUseCommand*>(command);
    // A plain command needs no further check, while a cast or a use must first pass its spell's
    // isUsableOn.
    if (!cast && !use) {
        mMenu->commandChosen(command);
        return;
    }
    Spell* spell = cast ? cast->spell() : (use->item() ? use->item()->spell() : nullptr);
    if (!spell) {
        return;
    }
    if (spell->isUsableOn(target)) {
        mMenu->commandChosen(command);
        AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
    } else {
        refuseTarget(spell, target);
    }
}

// As in the field: a heal that would mend nothing says why, where the player reads it before
// choosing again.
void BattleTargetSelection::refuseTarget(Spell* spell, Combatant* target) {
    AudioEngine::sharedEngine()->playSound(KFString("sfxMenuInvalid"));
    KFString why = spell->vainReasonFor(target);
    if (why.length() > 0) {
        mMenu->showRefusal(why);
    } else {
        mMenu->offerCommands();
    }
}

BattleTargetSelection::~BattleTargetSelection() {
    // The presenter may keep the selector longer than this object lives, so its delegate must be
    // cleared here.
    dropSelector();
}

// BattleViewController: the party's command input. Each member who can act gets the command
// menu in party order; the pressed button becomes a battle command, the spell list or the
// inventory picks what is cast or used, the combatant selector picks the target, and the
// finished command is stored on the member. After the last member the battle runs the round.
#include "game/menus/BattleViewController.h"

#include "app/audio/AudioEngine.h"
#include "game/menus/InventoryViewController.h"
#include "game/menus/SpellListViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCastCommand.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleDefendCommand.h"
#include "game/menus/BattleFieldController.h"
#include "game/rules/BattleFightCommand.h"
#include "game/rules/BattleRunCommand.h"
#include "game/rules/BattleUseCommand.h"
#include "game/rules/Combatant.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "game/rules/Spell.h"
#include "ui/KUButton.h"
#include "ui/KUControl.h"
#include "ui/KUInputActions.h"

namespace {
// Spells of this type bit may aim at the fallen.
const u32 kBattleTargetsDead = 4096;

void playBattleInputSound(const char* name) {
    AudioEngine::sharedEngine()->playSound(KFString(name));
}

Combatant* battleMemberAt(const KFArray& members, u32 index) {
    // The array hands out plain objects, so the cast relies on the list holding combatants only,
    // and the index must be below its count.
    return static_cast<Combatant*>(members.objectAtIndex(index));
}
} // namespace

// Looks for the next member after the current one who can act and starts that member's input;
// false means nobody is left. With three members, the first current and the second unable to act,
// the search starts at 1, skips the second and gives the menu to the third.
bool BattleViewController::beginNextMemberInput() {
    BattleCombatants* roster = battleCombatants();
    if (!roster) {
        return false;
    }
    const KFArray& members = roster->partyMembers();
    u32 start = mCurrentMember ? members.indexOfObject(mCurrentMember) : KFNotFound;
    // KFNotFound must be tested before 1 is added, as it is a marker and not an index. No current
    // member, or one no longer in the list, starts the search at 0.
    start = start == KFNotFound ? 0 : start + 1;
    for (u32 i = start; i < members.count(); i++) {
        if (battleMemberAt(members, i)->canAct()) {
            beginCommandInput(battleMemberAt(members, i));
            return true;
        }
    }
    return false;
}

bool BattleViewController::canGoBack() const {
    BattleCombatants* roster = battleCombatants();
    if (!roster || !mCurrentMember) {
        return false;
    }
    const KFArray& members = roster->partyMembers();
    u32 index = members.indexOfObject(mCurrentMember);
    // Only members before the current one count. With the current one at index 2, index 0 able to
    // act and index 1 not, the answer is true. The first member finds nobody before it, and a
    // member missing from the list never enters the loop.
    for (u32 i = 0; index != KFNotFound && i < index; i++) {
        if (battleMemberAt(members, i)->canAct()) {
            return true;
        }
    }
    return false;
}

// Command mode for one member: the commands shown, the back button when an earlier member
// could choose again, the skip button and the console put away.
void BattleViewController::beginCommandInput(Combatant* member) {
    // Callers may pass a null member or call before input is ready; both are ignored here, so they
    // need no check of their own.
    if (!member || !mInputReady) {
        return;
    }
    // The highlight comes before the view check, so the member is marked even when no view is
    // loaded; the steps after the check all work on views.
    highlightMember(member);
    if (!isViewLoaded()) {
        return;
    }
    if (mMagicButton) {
        // The menu's title belongs to the member, so it is set again for each one.
        mMagicButton->setTitle(member->magicMenuTitle(), 0);
    }
    setViewShown(mBackView, canGoBack());
    if (mSkipButton) {
        // An alpha of 0 only hides the button. The input flag has to go off as well, because
        // keyDown reads it to decide whether the positive key skips.
        mSkipButton->setUserInputEnabled(false);
        mSkipButton->setAlpha(0);
    }
    mTextbox->clearText();
    if (mTextboxContainer) {
        // The console takes no input while the commands are up; combatantHighlighted turns it on
        // again for its readout.
        mTextboxContainer->setUserInputEnabled(false);
    }
    setViewShown(mCommandView, true);
    if (BattleFieldController* field = fieldController()) {
        field->setEnemyViewUserInputEnabled(true);
    }
    // The attack button gets the focus only if nothing in the command view has it, so a repeated
    // call does not pull the player away from another button.
    if (mAttackButton && mCommandView && !mCommandView->containsFirstResponder()) {
        makeFirstResponder(mAttackButton);
    }
}

void BattleViewController::endPartyInput() {
    // Null stands for nobody choosing, since the round's messages follow and not another member's
    // commands.
    highlightMember(nullptr);
    showSkipMode();
}

void BattleViewController::previousMember() {
    BattleCombatants* roster = battleCombatants();
    if (!roster || !mCurrentMember) {
        return;
    }
    const KFArray& members = roster->partyMembers();
    u32 index = members.indexOfObject(mCurrentMember);
    // The counter stays one above the index it tests, so an unsigned value can stop at 0 without
    // wrapping round. From index 2 it tests 1 and then 0; from index 0, or for a member not in the
    // list, it tests nothing.
    for (u32 i = index == KFNotFound ? 0 : index; i > 0; i--) {
        if (battleMemberAt(members, i - 1)->canAct()) {
            // The command stored earlier on that member is not cleared here; commandChosen
            // overwrites it when a new one is picked.
            beginCommandInput(battleMemberAt(members, i - 1));
            return;
        }
    }
}

// The common end of every choice: the command is stored on the current member and the next one
// gets the menu. When beginNextMemberInput finds nobody, the battle is told that the party is
// done.
void BattleViewController::commandChosen(BattleCommand* command) {
    if (!mCurrentMember) {
        return;
    }
    // Callers release their own reference soon after this call, so the member must hold the
    // command itself.
    mCurrentMember->setBattleCommand(command);
    if (!beginNextMemberInput() && mBattle) {
        mBattle->partyInputDone();
    }
}

// --- The command buttons and keys --------------------------------------------------------

void BattleViewController::performAction(KFObject* sender, u32 controlEvents) {
    BattleCommandHandler* handler = commandHandler();
    // A null sender is turned away before the comparisons, because a button missing from the view
    // is null too and would match it.
    if (controlEvents != KUControlEventPerformAction || !sender) {
        return;
    }
    if (sender == mSkipButton) {
        // Tested before the member and the handler, since skipping messages needs neither; the
        // branches after it need both.
        continueOrSkip();
    } else if (!mCurrentMember || !handler) {
        return;
    } else if (sender == mAttackButton && mCommandView && mCommandView->isUserInputEnabled()) {
        playBattleInputSound("sfxMenuSelect");
        // new gives this method one reference. chooseTarget passes the command to the selector,
        // which carries it until a target is picked, and the release afterwards gives up only this
        // method's share.
        BattleCommand* fight = new BattleFightCommand(handler, KFString("$sourceName valiantly attacks $targetName!"));
        fight->setSourceCombatant(mCurrentMember);
        chooseTarget(fight, false);
        fight->release();
    } else if (sender == mMagicButton) {
        playBattleInputSound("sfxMenuSelect");
        showSpellList();
    } else if (sender == mItemButton) {
        playBattleInputSound("sfxMenuSelect");
        showInventory();
    } else if (sender == mDefendButton) {
        playBattleInputSound("sfx_btn_click.wav");
        // Defending needs no target, so the command goes straight to commandChosen without a
        // selector; running does the same.
        BattleCommand* defend = new BattleDefendCommand(handler, KFString("$sourceName took a defensive pose!"));
        defend->setSourceCombatant(mCurrentMember);
        commandChosen(defend);
        defend->release();
    } else if (sender == mRunButton) {
        playBattleInputSound("sfxMenuSelect");
        BattleCommand* run = new BattleRunCommand(handler, KFString("$sourceName tries to run away..."));
        run->setSourceCombatant(mCurrentMember);
        commandChosen(run);
        run->release();
    } else if (sender == mBackButton) {
        playBattleInputSound("sfxMenuSelect");
        previousMember();
    }
}

// A key acts only while its counterpart on screen takes input: the back view for the negative
// action, the skip button for the positive one. A key bound to both actions counts as negative.
void BattleViewController::keyDown(u32 keyCode, u32) {
    if (isKeyForAction(keyCode, KFString("negative"))) {
        if (mBackView && mBackView->isUserInputEnabled()) {
            playBattleInputSound("sfxMenuSelect");
            previousMember();
        }
    } else if (isKeyForAction(keyCode, KFString("positive"))) {
        if (mSkipButton && mSkipButton->isUserInputEnabled()) {
            continueOrSkip();
        }
    }
}

// --- Targets ---------------------------------------------------------------------------------

void BattleViewController::chooseTarget(BattleCommand* command, bool allowsDeadTargets) {
    BattleCombatants* roster = battleCombatants();
    if (!command || !roster) {
        return;
    }
    // The command's source becomes the current member, so commandChosen stores the command on the
    // member who gave it and a cancel returns to that member's commands.
    mCurrentMember = command->sourceCombatant();
    dropSelector();
    bool hostile = command->isHostile();
    // mSelector keeps the reference from new until dropSelector releases it. A hostile command
    // lists the enemies; any other lists the party, with its stats shown.
    mSelector = new CombatantSelectorViewController(hostile ? roster->enemies() : roster->partyMembers(), this,
                                                    !hostile, hostile);
    if (hostile) {
        mSelector->setHeaderText(KFString("Select target"));
    }
    mSelector->setShowsStats(!hostile);
    // The command travels with the selector as user info, and combatantSelected takes it from
    // there.
    mSelector->setUserInfo(command);
    mSelector->setIncludesDead(allowsDeadTargets);
    mSelector->setDelegate(this);
    presentViewController(mSelector, true);
}

void BattleViewController::dropSelector() {
    if (CombatantSelectorViewController* selector = mSelector) {
        // Cleared before the dismissal, so a call back into this method finds null and cannot
        // release the selector twice. The local pointer stays valid because its reference is given
        // up last.
        mSelector = nullptr;
        selector->setDelegate(nullptr);
        selector->dismiss(false);
        selector->release();
    }
}

void BattleViewController::combatantHighlighted(CombatantSelectorViewController* selector, Combatant* combatant) {
    if (!combatant || !selector) {
        return;
    }
    KFString text = selector->descriptionForCombatant(combatant);
    BattleCombatants* roster = battleCombatants();
    // Only combatants found in the party list get the extra line with their points; an enemy's
    // description stands alone.
    if (roster && roster->partyMembers().containsObject(combatant)) {
        text = text.stringByAppendingString(KFString::stringWithFormat(
            "\n%d/%d HP   %d/%d MP", combatant->hitPoints(), combatant->maximumHitPoints(), combatant->magicPoints(),
            combatant->maximumMagicPoints()));
    }
    if (mTextboxContainer) {
        mTextboxContainer->setUserInputEnabled(true);
    }
    // A readout, not a message: it shows whole at once, so that a highlight moved on quickly
    // never leaves the points half written; the messages keep their pace.
    float pace = mTextbox->letterDuration();
    mTextbox->setLetterDuration(0.0f);
    mTextbox->setText(text);
    mTextbox->setLetterDuration(pace);
    // The commands and the back button give way to the readout, and beginCommandInput brings them
    // back when a member chooses again.
    setViewShown(mBackView, false);
    setViewShown(mCommandView, false);
}

// Sent from the selector's own disappearance: the selector is held by its presenter until
// that ends, so it may be released here.
void BattleViewController::combatantSelected(CombatantSelectorViewController* selector, Combatant* combatant) {
    BattleCommand* command = selector ? dynamic_cast<BattleCommand*>(selector->userInfo()) : nullptr;
    if (command) {
        // Answering can drop the selector that carries this command, so the command is retained
        // until the branches are done; the release below pairs with it.
        command->retain();
        if (combatant) {
            answerTarget(command, combatant);
        } else if (dynamic_cast<BattleCastCommand*>(command)) {
            // A null combatant means the choice was cancelled: a cast returns to the spells, a use
            // to the items, and any other command to the member's command menu.
            showSpellList();
        } else if (dynamic_cast<BattleUseCommand*>(command)) {
            showInventory();
        } else {
            beginCommandInput(mCurrentMember);
        }
        command->release();
    }
    // A branch above may have opened another selector meanwhile. Only the one that reported is
    // dropped, so a new one stays up.
    if (selector == mSelector) {
        dropSelector();
    }
}

// A cast or use aimed at a combatant its spell cannot help is refused.
void BattleViewController::answerTarget(BattleCommand* command, Combatant* target) {
    // The target is set before it is checked. A refused command keeps it but is not stored on the
    // member, so the refusal does not reach the round.
    command->setTargetCombatant(target);
    BattleCastCommand* cast = dynamic_cast<BattleCastCommand*>(command);
    BattleUseCommand* use = dynamic_cast<BattleUseCommand*>(command);
    if (!cast && !use) {
        commandChosen(command);
        return;
    }
    // A cast brings its own spell, while a use is judged by the spell of its item.
    Spell* spell = cast ? cast->spell() : (use->item() ? use->item()->spell() : nullptr);
    if (!spell) {
        return;
    }
    if (spell->isUsableOn(target)) {
        // A plain command was passed on above; a cast or a use arrives here only when its spell
        // can work on the target.
        commandChosen(command);
        playBattleInputSound("sfxMenuSelect");
    } else {
        // The menu must come back before the reason is written, because beginCommandInput clears
        // the text box and would wipe it.
        beginCommandInput(mCurrentMember);
        playBattleInputSound("sfxMenuInvalid");
        // As in the field: a heal that would mend nothing says why.
        KFString why = spell->vainReasonFor(target);
        if (why.length() > 0 && mTextbox) {
            mTextbox->setText(why);
        }
    }
}

// --- Magic -----------------------------------------------------------------------------------

void BattleViewController::showSpellList() {
    if (!mCurrentMember) {
        return;
    }
    SpellListViewController* list = new SpellListViewController(mCurrentMember);
    list->setDelegate(this);
    list->setBattleViewController(this);
    list->setParty(Party::sharedParty());
    list->setUsableSpellTypes(SpellListViewController::kBattleSpells);
    // What is already presented is closed first, so the list does not pile up on an earlier list
    // or selector.
    dismissAllViewControllers(true);
    presentViewController(list, true);
    // Gives up the reference from new; the presentation keeps the list alive from here on.
    list->release();
}

// Turns the chosen spell into a command. With a target given, or a spell that needs none, it is
// stored at once. The spell keyed "focus" falls back to the caster when no target came with it.
// Any other spell that needs a target opens the selector, and combatantSelected stores the command
// later.
void BattleViewController::spellChosen(SpellListViewController* list, Spell* spell, Combatant* target) {
    BattleCommandHandler* handler = commandHandler();
    if (!spell || !handler || !mCurrentMember) {
        return;
    }
    BattleCastCommand* command = new BattleCastCommand(handler, spell, spell->battleText());
    command->setSourceCombatant(mCurrentMember);
    command->setTargetCombatant(target);
    bool focus = spell->key().isEqualToCString("focus");
    if (!target && focus) {
        command->setTargetCombatant(mCurrentMember);
    } else if (!target && spell->needsTarget()) {
        // The type is a set of bits, and only the one for the fallen is tested. A type of 4098
        // (4096 + 2) masked with 4096 leaves 4096, so the dead may be chosen; a type of 2 leaves 0
        // and they may not.
        chooseTarget(command, (spell->type() & kBattleTargetsDead) != 0);
    }
    // The exact opposite of the condition that opens the selector, so a command is either waiting
    // for its target or stored now, never both.
    if (target || focus || !spell->needsTarget()) {
        commandChosen(command);
    }
    command->release();
    // Only this list is dismissed, because chooseTarget may just have presented a selector that
    // has to stay up.
    dismissViewController(list, true);
}

void BattleViewController::spellListDismissed(SpellListViewController*) {
    // Whoever is current now gets the commands. With no current member beginCommandInput does
    // nothing, so no check is needed here.
    beginCommandInput(mCurrentMember);
}

// --- Items ---------------------------------------------------------------------------------

void BattleViewController::showInventory() {
    BattleCombatants* roster = battleCombatants();
    Party* party = Party::sharedParty();
    // All three are needed below: the member who uses the item, the roster for its enemies, and
    // the party for its items.
    if (!mCurrentMember || !roster || !party) {
        return;
    }
    InventoryViewController* inventory = new InventoryViewController(party->inventory());
    inventory->setDelegate(this);
    inventory->setBattleViewController(this);
    inventory->setParty(party);
    // The inventory receives the enemies as well as the party, and itemUsed accepts a target that
    // was already picked there.
    inventory->setEnemies(roster->enemies());
    inventory->setCombatant(mCurrentMember);
    inventory->setUsableItemType(0);
    inventory->setShowsOrganizeHeader(true);
    // As with the spell list, earlier overlays are closed before this one opens.
    dismissAllViewControllers(true);
    presentViewController(inventory, true);
    inventory->release();
}

void BattleViewController::itemUsed(InventoryViewController* inventory, Item* item, Combatant* target) {
    BattleCommandHandler* handler = commandHandler();
    if (!item || !handler || !mCurrentMember) {
        return;
    }
    BattleUseCommand* command = new BattleUseCommand(handler, item, KFString("$sourceName uses $itemName on $targetName!"));
    command->setSourceCombatant(mCurrentMember);
    command->setTargetCombatant(target);
    Spell* spell = item->spell();
    // Only an item that needs a target and came without one goes through the selector. Every other
    // case is stored at once, and there the target may be null.
    if (!target && item->needsTarget()) {
        // The null check comes first, so an item without a spell gives false and offers no fallen
        // members.
        chooseTarget(command, spell && (spell->type() & kBattleTargetsDead) != 0);
    } else {
        commandChosen(command);
    }
    command->release();
    // As in spellChosen, only the inventory is closed, which leaves a selector presented just
    // above in place.
    dismissViewController(inventory, true);
}

void BattleViewController::inventoryDismissed(InventoryViewController*) {
    beginCommandInput(mCurrentMember);
}

// --- The console ---------------------------------------------------------------------------

bool BattleViewController::isConsoleFinished() const {
    // Without a container no line can be shown, so the console counts as finished and whoever
    // waits for it is not held up.
    return !mTextboxContainer || mTextbox->isFinished();
}

// The text box takes the line even before the console is laid out: it shows once it is.
void BattleViewController::showConsoleText(const KFString& text, float letterDuration,
                                           float autoAdvanceTime) {
    // Pace and auto-advance are set before the text, so they already hold when the new line
    // begins. They stay set afterwards, which is why the readout puts the pace back.
    mTextbox->setLetterDuration(letterDuration);
    mTextbox->setAutoAdvanceTime(autoAdvanceTime);
    mTextbox->setText(text);
}

// The text box's container moves into the console, its own background hidden.
void BattleViewController::placeTextbox() {
    KUView* console = lookUp("consoleView");
    // Stays null when the view has no console or the text box no container; the methods that use
    // the container test for that.
    mTextboxContainer = console ? mTextbox->view()->viewWithObjectID("container") : nullptr;
    if (!mTextboxContainer) {
        return;
    }
    if (KUView* background = mTextbox->view()->viewWithObjectID("textboxBackgroundImageView")) {
        background->setAlpha(0);
    }
    mTextboxContainer->setAutoresizingMask(0x12);
    mTextboxContainer->setAnchor(0, 0);
    mTextboxContainer->setOrigin(0, 0);
    // The container takes the console's whole size at its origin: a console of 300 by 80 gives a
    // container of 300 by 80 at 0, 0.
    mTextboxContainer->setSize(console->size().width, console->size().height);
    // Leaving the old superview could drop the container's last reference, so it is retained
    // across the move. Once the console has it as a subview, the extra reference is given up.
    mTextboxContainer->retain();
    mTextboxContainer->removeFromSuperview();
    console->addSubview(mTextboxContainer);
    mTextboxContainer->release();
}

/*
 * Runs the party's choosing as a loop: beginNextMemberInput finds a member able to act,
 * beginCommandInput shows the buttons, and performAction turns a press into a command or opens a
 * list. A command still short of a target goes to the target selection; the others go to
 * commandChosen, which stores them and moves on. mCurrentMember is the state these steps share:
 * whose command is being chosen, and where the search for a neighbour starts. The views hold state
 * too, since presses, keys and focus are judged by their input flag or alpha. load must run first,
 * as the view pointers are null until then.
 */
#include "game/menus/BattleCommandMenu.h"

#include "app/audio/AudioEngine.h"
#include "app/input/Controller.h"
#include "foundation/KFRef.h"
#include "game/menus/BattleConsole.h"
#include "game/menus/BattleFieldController.h"
#include "game/menus/BattleStage.h"
#include "game/menus/BattleStatusStrip.h"
#include "game/menus/BattleTargetSelection.h"
#include "game/menus/BattleViewController.h"
#include "game/menus/InventoryViewController.h"
#include "game/menus/SpellListViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCastCommand.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleDefendCommand.h"
#include "game/rules/BattleFightCommand.h"
#include "game/rules/BattleRunCommand.h"
#include "game/rules/BattleUseCommand.h"
#include "game/rules/Combatant.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "game/rules/Spell.h"
#include "ui/KUButton.h"
#include "ui/KUControl.h"
#include "ui/KUInputActions.h"
#include "ui/KUResponder.h"

namespace {
// Spells of this type bit may aim at the fallen.
const u32 kBattleTargetsDead = 4096;
// The button states whose title colours the controller interface sets.
const u32 kBattleButtonNormalState = 0;
const u32 kBattleButtonHighlightedState = 2;
const u32 kBattleButtonSelectedState = 4;

void playBattleInputSound(const char* name) {
    AudioEngine::sharedEngine()->playSound(KFString(name));
}

Combatant* battleMemberAt(const KFArray& members, u32 index) {
    return static_cast<Combatant*>(members.objectAtIndex(index));
}
} // namespace

BattleCommandMenu::BattleCommandMenu(BattleViewController* screen, BattleConsole* console, BattleStatusStrip* strip,
                                     BattleTargetSelection* targets)
    : KFObject(), mScreen(screen), mConsole(console), mStrip(strip), mTargets(targets), mCurrentMember(nullptr),
      mInputReady(false), mCommandView(nullptr), mSkipButton(nullptr), mBackView(nullptr), mAttackButton(nullptr),
      mMagicButton(nullptr), mItemButton(nullptr), mDefendButton(nullptr), mRunButton(nullptr),
      mBackButton(nullptr) {}

// Looks the views up by ID and keeps plain pointers, which is why unload has to null them. A
// missing view leaves null, which the later code tests for or passes to setViewShown.
void BattleCommandMenu::load() {
    mCommandView = mScreen->viewWithObjectID("commandView");
    mSkipButton = mScreen->viewWithObjectID("skipButton");
    mAttackButton = mScreen->viewWithObjectID("attackButton");
    mBackView = mScreen->viewWithObjectID("backView");
    // Cast because beginCommandInput sets this button's title, which a plain KUView pointer does
    // not offer; a view of another type counts as missing.
    mMagicButton = dynamic_cast<KUButton*>(mScreen->viewWithObjectID("magicButton"));
    mItemButton = mScreen->viewWithObjectID("itemButton");
    mDefendButton = mScreen->viewWithObjectID("defendButton");
    mRunButton = mScreen->viewWithObjectID("runButton");
    mBackButton = mBackView ? mBackView->viewWithObjectID("backButton") : nullptr;
    // No member is choosing yet, so there is nobody to go back to; beginCommandInput decides this
    // anew for each member.
    setViewShown(mBackView, false);
    BattleStage::clearImageBackgrounds(mSkipButton);
    colourCommandTitles();
}

// Only the view pointers go. The member choosing and the input flag stay, as setInputReady governs
// those.
void BattleCommandMenu::unload() {
    mCommandView = mSkipButton = mAttackButton = mBackView = nullptr;
    mItemButton = mDefendButton = mRunButton = mBackButton = nullptr;
    mMagicButton = nullptr;
}

// Forgetting the member makes the next beginNextMemberInput start from the top of the party again,
// and leaves offerCommands with nobody to offer to.
void BattleCommandMenu::setInputReady(bool ready) {
    mInputReady = ready;
    if (!ready) {
        mCurrentMember = nullptr;
    }
}

// With a game controller the focus shows in the titles: white, gold on the selected button.
void BattleCommandMenu::colourCommandTitles() {
    if (!usesControllerInterface()) {
        return;
    }
    KFColor white = KFMakeColor(1, 1, 1, 1);
    KFColor gold = KFMakeColor(0.976f, 0.686f, 0.078f, 1.0f);
    // The magic button is cast up so that the braced list has one element type. The dynamic_cast
    // yields null for a missing view as well as for one that is no button, so both are passed
    // over.
    for (KUView* view : {mAttackButton, static_cast<KUView*>(mMagicButton), mItemButton, mDefendButton, mRunButton}) {
        if (KUButton* button = dynamic_cast<KUButton*>(view)) {
            button->setTitleColor(white, kBattleButtonNormalState);
            button->setTitleColor(white, kBattleButtonHighlightedState);
            button->setTitleColor(gold, kBattleButtonSelectedState);
        }
    }
}

// Input and alpha change together because each is read as the mode elsewhere: keyDown and
// performAction test the input flag, focusView tests the alpha. Changing one alone would make them
// disagree.
void BattleCommandMenu::setViewShown(KUView* view, bool shown) {
    if (view) {
        view->setUserInputEnabled(shown);
        view->setAlpha(shown ? 1 : 0);
    }
}

void BattleCommandMenu::setEnemiesTakeInput(bool takes) {
    if (BattleFieldController* field = BattleStage::fieldOf(mScreen->battle())) {
        field->setEnemyViewUserInputEnabled(takes);
    }
}

void BattleCommandMenu::highlightMember(Combatant* member) {
    mCurrentMember = member;
    mStrip->mark(member);
}

// --- The member choosing ------------------------------------------------------------------

bool BattleCommandMenu::beginNextMemberInput() {
    // Searches forward from the member after the current one and stops at the first who can act.
    // False means that nobody is left or that there is no roster; commandChosen takes either as
    // the end of the input.
    BattleCombatants* roster = mScreen->battleCombatants();
    if (!roster) {
        return false;
    }
    const KFArray& members = roster->partyMembers();
    // With no current member, or one no longer in the party, the search starts at 0. With the
    // member at index 1 it starts at 2, so the one who has just chosen is not asked twice.
    u32 start = mCurrentMember ? members.indexOfObject(mCurrentMember) : KFNotFound;
    start = start == KFNotFound ? 0 : start + 1;
    for (u32 i = start; i < members.count(); i++) {
        if (battleMemberAt(members, i)->canAct()) {
            beginCommandInput(battleMemberAt(members, i));
            return true;
        }
    }
    return false;
}

// True when somebody before the current member can act, the same test previousMember uses to pick
// its member. With the current member at index 2, and only 0 unable to act, index 1 makes it true.
bool BattleCommandMenu::canGoBack() const {
    BattleCombatants* roster = mScreen->battleCombatants();
    if (!roster || !mCurrentMember) {
        return false;
    }
    const KFArray& members = roster->partyMembers();
    u32 index = members.indexOfObject(mCurrentMember);
    // KFNotFound must be ruled out here, or a member missing from the party would let the loop run
    // past the end of the array.
    for (u32 i = 0; index != KFNotFound && i < index; i++) {
        if (battleMemberAt(members, i)->canAct()) {
            return true;
        }
    }
    return false;
}

// Command mode for one member: the commands shown, the back button when an earlier member
// could choose again, the skip button and the console put away.
void BattleCommandMenu::beginCommandInput(Combatant* member) {
    if (!member || !mInputReady) {
        return;
    }
    mShowingRefusal = false;
    // Must come before canGoBack below, which measures from mCurrentMember. It also comes before
    // the view check, so the member is recorded even while no view is loaded.
    highlightMember(member);
    if (!mScreen->isViewLoaded()) {
        return;
    }
    if (mMagicButton) {
        mMagicButton->setTitle(member->magicMenuTitle(), 0);
    }
    setViewShown(mBackView, canGoBack());
    if (mSkipButton) {
        mSkipButton->setUserInputEnabled(false);
        mSkipButton->setAlpha(0);
    }
    // Clearing also stops the console from taking taps, which would otherwise compete with the
    // commands lying over it.
    mConsole->clear();
    setViewShown(mCommandView, true);
    setEnemiesTakeInput(true);
    // The focus moves only when it is outside the commands, so a button already focused there
    // keeps it.
    if (mAttackButton && mCommandView && !mCommandView->containsFirstResponder()) {
        makeFirstResponder(mAttackButton);
    }
}

void BattleCommandMenu::offerCommands() {
    beginCommandInput(mCurrentMember);
}

// The console lies under the commands: they go while it speaks, the skip button taking the
// press that brings them back.
void BattleCommandMenu::showRefusal(const KFString& text) {
    if (!mInputReady || !mScreen->isViewLoaded()) {
        return;
    }
    // Set before the mode changes, so that the next press is taken by endRefusal.
    // beginCommandInput lowers it again when the commands return.
    mShowingRefusal = true;
    showSkipMode();
    // Without this, a pause left from an earlier skip press could still be running while the
    // refusal is read.
    mConsole->resetSkipDelay();
    mConsole->showReadout(text);
}

// Whether the press went to the refusal shown: the commands come back.
bool BattleCommandMenu::endRefusal() {
    // False lets the caller treat the press as an ordinary one; true means it has been used up.
    if (!mShowingRefusal) {
        return false;
    }
    playBattleInputSound("sfxMenuSelect");
    offerCommands();
    return true;
}

// Clearing the member makes the next search begin with the first in the party, not after the last
// who chose.
void BattleCommandMenu::endPartyInput() {
    highlightMember(nullptr);
    showSkipMode();
}

void BattleCommandMenu::previousMember() {
    BattleCombatants* roster = mScreen->battleCombatants();
    if (!roster || !mCurrentMember) {
        return;
    }
    const KFArray& members = roster->partyMembers();
    u32 index = members.indexOfObject(mCurrentMember);
    // i is one above the index tested, so the unsigned counter can stop at 0 without wrapping.
    // From index 2 the loop tests 1, then 0. If nobody there can act, the current member goes on
    // choosing.
    for (u32 i = index == KFNotFound ? 0 : index; i > 0; i--) {
        if (battleMemberAt(members, i - 1)->canAct()) {
            beginCommandInput(battleMemberAt(members, i - 1));
            return;
        }
    }
}

void BattleCommandMenu::commandChosen(BattleCommand* command) {
    if (!mCurrentMember) {
        return;
    }
    // Stored before the search below, which replaces mCurrentMember with the next member.
    mCurrentMember->setBattleCommand(command);
    Battle* battle = mScreen->battle();
    // In a party of three whose last member cannot act, the second one's command ends the input:
    // the search tests index 2, returns false, and the battle is told.
    if (!beginNextMemberInput() && battle) {
        battle->partyInputDone();
    }
}

// --- Modes -----------------------------------------------------------------------------------

void BattleCommandMenu::showSkipMode() {
    // Done before the view check, because the enemies belong to the battle's field and not to this
    // screen's view.
    setEnemiesTakeInput(false);
    if (!mScreen->isViewLoaded()) {
        return;
    }
    hideCommands();
    setViewShown(mSkipButton, true);
    // The keys go to the screen, so that the focus does not stay on a command button that has just
    // been hidden.
    makeFirstResponder(mScreen);
}

// Leaves the skip button and the enemies' input alone, unlike showSkipMode, so enemies can still
// be touched while a target is chosen.
void BattleCommandMenu::hideCommands() {
    setViewShown(mBackView, false);
    setViewShown(mCommandView, false);
}

KUView* BattleCommandMenu::focusView() const {
    return mCommandView && mCommandView->alpha() > 0 ? mAttackButton : mSkipButton;
}

// --- The command buttons and keys --------------------------------------------------------

void BattleCommandMenu::queueSimpleCommand(BattleCommand* command, const char* sound) {
    // The source must be set before commandChosen, which may already have moved mCurrentMember on
    // when it returns.
    playBattleInputSound(sound);
    command->setSourceCombatant(mCurrentMember);
    commandChosen(command);
}

void BattleCommandMenu::performAction(KFObject* sender, u32 controlEvents) {
    BattleCommandHandler* handler = mScreen->commandHandler();
    if (controlEvents != KUControlEventPerformAction || !sender) {
        return;
    }
    // Tested before the member and the handler, because the skip button has to work while nobody
    // is choosing. A refusal on show takes the press first; otherwise the console gets it.
    if (sender == mSkipButton) {
        if (!endRefusal()) {
            mConsole->continueOrSkip();
        }
    } else if (!mCurrentMember || !handler) {
        return;
    } else if (sender == mAttackButton && mCommandView && mCommandView->isUserInputEnabled()) {
        playBattleInputSound("sfxMenuSelect");
        // Attack does not call commandChosen here, since the command has no target yet. The false
        // keeps the fallen out of the choice.
        auto fight = KFRef<BattleCommand>::adopt(
            new BattleFightCommand(handler, KFString("$sourceName valiantly attacks $targetName!")));
        fight->setSourceCombatant(mCurrentMember);
        mTargets->chooseTarget(fight, false);
    } else if (sender == mMagicButton) {
        playBattleInputSound("sfxMenuSelect");
        showSpellList();
    } else if (sender == mItemButton) {
        playBattleInputSound("sfxMenuSelect");
        showInventory();
    } else if (sender == mDefendButton) {
        // The temporary reference lives until the end of the whole statement, so the command stays
        // alive throughout queueSimpleCommand.
        queueSimpleCommand(KFRef<BattleCommand>::adopt(new BattleDefendCommand(
                               handler, KFString("$sourceName took a defensive pose!"))),
                           "sfx_btn_click.wav");
    } else if (sender == mRunButton) {
        queueSimpleCommand(KFRef<BattleCommand>::adopt(
                               new BattleRunCommand(handler, KFString("$sourceName tries to run away..."))),
                           "sfxMenuSelect");
    } else if (sender == mBackButton) {
        playBattleInputSound("sfxMenuSelect");
        previousMember();
    }
}

void BattleCommandMenu::keyDown(u32 keyCode) {
    bool answers = isKeyForAction(keyCode, KFString("negative")) || isKeyForAction(keyCode, KFString("positive"));
    // The return matters: endRefusal brings the back button back, so the same cancel press would
    // otherwise go on to step to the previous member.
    if (answers && endRefusal()) {
        return;
    }
    if (isKeyForAction(keyCode, KFString("negative"))) {
        if (mBackView && mBackView->isUserInputEnabled()) {
            playBattleInputSound("sfxMenuSelect");
            previousMember();
        }
    } else if (isKeyForAction(keyCode, KFString("positive"))) {
        // The skip button's input flag stands for message mode, so a confirm press in command mode
        // does not reach the console.
        if (mSkipButton && mSkipButton->isUserInputEnabled()) {
            mConsole->continueOrSkip();
        }
    }
}

// --- Magic -----------------------------------------------------------------------------------

void BattleCommandMenu::showSpellList() {
    if (!mCurrentMember) {
        return;
    }
    auto list = KFRef<SpellListViewController>::adopt(new SpellListViewController(mCurrentMember));
    list->setDelegate(this);
    list->setBattleViewController(mScreen);
    list->setParty(Party::sharedParty());
    list->setUsableSpellTypes(SpellListViewController::kBattleSpells);
    // Anything already presented is put away first, so the list does not open on top of an earlier
    // one.
    mScreen->dismissAllViewControllers(true);
    mScreen->presentViewController(list, true);
}

// Three outcomes: a spell with a target, one that needs none, and "focus" are stored at once; a
// spell that needs a target but came without one waits for the target selection.
void BattleCommandMenu::spellChosen(SpellListViewController* list, Spell* spell, Combatant* target) {
    BattleCommandHandler* handler = mScreen->commandHandler();
    if (!spell || !handler || !mCurrentMember) {
        return;
    }
    auto command =
        KFRef<BattleCastCommand>::adopt(new BattleCastCommand(handler, spell, spell->battleText()));
    command->setSourceCombatant(mCurrentMember);
    command->setTargetCombatant(target);
    bool focus = spell->key().isEqualToCString("focus");
    // "focus" without a target falls on its own caster, and this is tested ahead of needsTarget so
    // that the player is never asked.
    if (!target && focus) {
        command->setTargetCombatant(mCurrentMember);
    } else if (!target && spell->needsTarget()) {
        // The type is a set of bits: 4097 & 4096 gives 4096, so the fallen may be chosen, while 1
        // & 4096 gives 0 and they may not.
        mTargets->chooseTarget(command, (spell->type() & kBattleTargetsDead) != 0);
    }
    if (target || focus || !spell->needsTarget()) {
        commandChosen(command);
    }
    mScreen->dismissViewController(list, true);
}

// Offers the commands to whoever is choosing by then, which after a stored command can be the next
// member. With nobody choosing, nothing happens.
void BattleCommandMenu::spellListDismissed(SpellListViewController*) {
    offerCommands();
}

// --- Items ---------------------------------------------------------------------------------

void BattleCommandMenu::showInventory() {
    BattleCombatants* roster = mScreen->battleCombatants();
    Party* party = Party::sharedParty();
    // The party supplies the items and the roster the enemies, so both are needed before the
    // inventory can be built.
    if (!mCurrentMember || !roster || !party) {
        return;
    }
    auto inventory = KFRef<InventoryViewController>::adopt(new InventoryViewController(party->inventory()));
    inventory->setDelegate(this);
    inventory->setBattleViewController(mScreen);
    inventory->setParty(party);
    inventory->setEnemies(roster->enemies());
    inventory->setCombatant(mCurrentMember);
    inventory->setUsableItemType(0);
    inventory->setShowsOrganizeHeader(true);
    mScreen->dismissAllViewControllers(true);
    mScreen->presentViewController(inventory, true);
}

void BattleCommandMenu::itemUsed(InventoryViewController* inventory, Item* item, Combatant* target) {
    BattleCommandHandler* handler = mScreen->commandHandler();
    if (!item || !handler || !mCurrentMember) {
        return;
    }
    auto command = KFRef<BattleUseCommand>::adopt(
        new BattleUseCommand(handler, item, KFString("$sourceName uses $itemName on $targetName!")));
    command->setSourceCombatant(mCurrentMember);
    command->setTargetCombatant(target);
    Spell* spell = item->spell();
    // An item without a spell gives false here, so the fallen are not offered for it. An item that
    // needs no target is stored with none.
    if (!target && item->needsTarget()) {
        mTargets->chooseTarget(command, spell && (spell->type() & kBattleTargetsDead) != 0);
    } else {
        commandChosen(command);
    }
    mScreen->dismissViewController(inventory, true);
}

void BattleCommandMenu::inventoryDismissed(InventoryViewController*) {
    offerCommands();
}

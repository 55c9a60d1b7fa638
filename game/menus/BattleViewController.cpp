/*
 * Joins a battle to its screen: calls from the rules, the input and the view system arrive here
 * and are passed to collaborators made once at construction. setBattle links the battle, its field
 * and the screen to each other, and the roster's changes then come back as redraws of the field,
 * the strip and the text box. Appearing clears what the last battle left, starts the music and
 * then the introduction and the input. Disappearing ends the battle and cuts what could still call
 * into the screen, which is shared and serves the next battle too.
 */
#include "game/menus/BattleViewController.h"

#include "app/KolvexApplication.h"
#include "foundation/KFRef.h"
#include "foundation/KFSettings.h"
#include "game/menus/BattleCommandMenu.h"
#include "game/menus/BattleConsole.h"
#include "game/menus/BattleEnding.h"
#include "game/menus/BattleFieldController.h"
#include "game/menus/BattleMusic.h"
#include "game/menus/BattleStage.h"
#include "game/menus/BattleStatusStrip.h"
#include "game/menus/BattleTargetSelection.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/Combatant.h"
#include "game/rules/TextboxImageSet.h"
#include "game/world/ScriptCaller.h"
#include "ui/KUAnimator.h"
#include "ui/KUView.h"

namespace {
// The auto-battle cheat runs the game this much faster while a battle is on screen.
const char* const kBattleAutoBattleKey = "cheatAutoBattle";
// Applied in viewWillAppear; viewDidDisappear asks for 1 again.
const float kBattleAutoBattleTimeScale = 4.0f;

// Owns one reference to the screen, either the one from new in sharedController or the one
// retained in setSharedController.
BattleViewController* gSharedBattleScreen = nullptr;
} // namespace

BattleViewController::BattleViewController() : ScriptableViewController() {
    makeCollaborators();
}

BattleViewController::BattleViewController(const KFString& interfaceFile) : ScriptableViewController(interfaceFile) {
    makeCollaborators();
}

// The menu and the target selection answer each other; everyone else is reached one way.
void BattleViewController::makeCollaborators() {
    // Cleared first, because the collaborators' constructors receive this screen and could ask it
    // for its battle.
    mBattle = nullptr;
    mStage = KFRef<BattleStage>::adopt(new BattleStage(this));
    mConsole = KFRef<BattleConsole>::adopt(new BattleConsole(this));
    mStatusStrip = KFRef<BattleStatusStrip>::adopt(new BattleStatusStrip(this));
    mTargetSelection = KFRef<BattleTargetSelection>::adopt(new BattleTargetSelection(this, mConsole));
    // The menu takes the console, the strip and the target selection as arguments, so those three
    // must be made before it.
    mCommandMenu = KFRef<BattleCommandMenu>::adopt(
        new BattleCommandMenu(this, mConsole, mStatusStrip, mTargetSelection));
    // Closes the circle: the target selection was made before the menu existed and needs it to
    // deliver its answers.
    mTargetSelection->setCommandMenu(mCommandMenu);
    mMusic = KFRef<BattleMusic>::adopt(new BattleMusic());
    mEnding = KFRef<BattleEnding>::adopt(new BattleEnding(this));
}

BattleViewController* BattleViewController::sharedController() {
    if (!gSharedBattleScreen)
        gSharedBattleScreen = new BattleViewController("Battle.kinterface");
    return gSharedBattleScreen;
}

BattleViewController* BattleViewController::existingSharedController() {
    return gSharedBattleScreen;
}

void BattleViewController::setSharedController(BattleViewController* controller) {
    // Held by hand, not by a holder at namespace scope, whose end at the process's exit would
    // end the screen after the objects its end reaches.
    if (controller)
        controller->retain();
    // The old screen is released only after the new one is retained, so setting the screen that is
    // already shared never leaves it without a reference in between.
    if (gSharedBattleScreen)
        gSharedBattleScreen->release();
    gSharedBattleScreen = controller;
}

KUView* BattleViewController::viewWithObjectID(const char* objectID) const {
    // The cast lets a const lookup use the view calls. The view is asked for only when it is
    // already loaded, so a lookup does not cause it to load.
    BattleViewController* self = const_cast<BattleViewController*>(this);
    return self->isViewLoaded() ? self->view()->viewWithObjectID(objectID) : nullptr;
}

BattleCombatants* BattleViewController::battleCombatants() const {
    // Null while no battle is set, so callers must be ready for a screen without a roster.
    return mBattle ? mBattle->combatants() : nullptr;
}

BattleCommandHandler* BattleViewController::commandHandler() const {
    return mBattle ? mBattle->commandHandler() : nullptr;
}

TextboxOverlayViewController* BattleViewController::textbox() const {
    return mConsole->textbox();
}

void BattleViewController::setBackgroundImage(KGTexture* texture) {
    mStage->setBackgroundImage(texture);
}

bool BattleViewController::needsBattleMusic() const {
    return mMusic->needsBattleMusic();
}

// --- The roster ------------------------------------------------------------------------------

// A headless battle (no view loaded) has no field to lay out and no strip to refresh.
void BattleViewController::battleCombatantsDidChange(BattleCombatants* roster) {
    if (!isViewLoaded() || !roster) {
        return;
    }
    mStage->nameBackgroundForEnemies();
    // Whether the party can flee is stored on the battle, so it is worked out only when one is
    // set; the field and the strip follow the roster either way.
    if (mBattle) {
        markInescapable(roster);
        mStage->syncFieldGraphicsMode();
    }
    if (BattleFieldController* field = mStage->fieldController()) {
        field->battleCombatantsDidChange(roster);
    }
    mStatusStrip->refresh();
}

// One enemy that may not be fled from holds the whole party.
void BattleViewController::markInescapable(BattleCombatants* roster) {
    // Worked out afresh on each change, so an enemy that leaves stops counting. Three enemies
    // answering no, yes, no give true; once the second is gone the result is false, as it is for
    // an empty list.
    bool inescapable = false;
    const KFArray& enemies = roster->enemies();
    for (u32 i = 0; i < enemies.count(); i++) {
        inescapable = inescapable || static_cast<Combatant*>(enemies.objectAtIndex(i))->isInescapable();
    }
    mBattle->setInescapable(inescapable);
}

// The strip's points and the text box's look follow the party's health.
void BattleViewController::rosterPointsChanged() {
    mStatusStrip->refresh();
    updateTextboxImageSet();
}

void BattleViewController::battleCombatantStatusDidChange(BattleCombatants*, Combatant*, u32) {
    rosterPointsChanged();
}

void BattleViewController::battleCombatantHitPointsDidChange(BattleCombatants*, Combatant*, s32 change) {
    rosterPointsChanged();
    // The change is signed: -7 starts the damage animation, while +7 only refreshes the points. A
    // battle without a loaded view skips the animation.
    if (change < 0 && isViewLoaded()) {
        animator()->animateToState("playerDamaged");
    }
}

void BattleViewController::battleCombatantMagicPointsDidChange(BattleCombatants*, Combatant*, s32) {
    rosterPointsChanged();
}

// --- What the battle asks of its screen ------------------------------------------------------

void BattleViewController::setBattle(Battle* battle) {
    // Setting the same battle again must not detach its field and attach it anew.
    if (battle == mBattle) {
        return;
    }
    // The old battle is kept in a local because mBattle already names the new one while the old
    // one is being detached; a call back into the screen during that time sees the new battle.
    Battle* old = mBattle;
    mBattle = battle;
    if (old) {
        mStage->detachField(old);
        old->setViewController(nullptr);
    }
    if (battle) {
        // The field is given first, so the battle has one when it learns of its screen, and it is
        // attached last, once both sides know each other.
        mStage->giveField(battle);
        battle->setViewController(this);
        mStage->attachField();
    }
}

ScriptCaller* BattleViewController::scriptHandler() const {
    // The qualified name calls the base controller's version; without it this override would call
    // itself. The same holds for dismiss below.
    return ScriptableViewController::scriptHandler();
}

void BattleViewController::dismiss(bool animated) {
    ScriptableViewController::dismiss(animated);
}

bool BattleViewController::beginNextMemberInput() {
    return mCommandMenu->beginNextMemberInput();
}

void BattleViewController::endPartyInput() {
    mCommandMenu->endPartyInput();
}

void BattleViewController::highlightMember(Combatant* member) {
    mCommandMenu->highlightMember(member);
}

void BattleViewController::finishBattle() {
    mEnding->finishBattle();
}

void BattleViewController::showConsoleText(const KFString& text, float letterDuration, float autoAdvanceTime) {
    mConsole->showText(text, letterDuration, autoAdvanceTime);
}

bool BattleViewController::isConsoleFinished() const {
    return mConsole->isFinished();
}

void BattleViewController::showSkipMode() {
    mCommandMenu->showSkipMode();
}

KUViewController* BattleViewController::enemyController() {
    return mStage->enemyController();
}

BattleSurroundings* BattleViewController::surroundings() {
    return mEnding;
}

// --- Input -----------------------------------------------------------------------------------

void BattleViewController::performAction(KFObject* sender, u32 controlEvents) {
    mCommandMenu->performAction(sender, controlEvents);
}

void BattleViewController::keyDown(u32 keyCode, u32) {
    mCommandMenu->keyDown(keyCode);
}

bool BattleViewController::becomeFirstResponder() {
    KFArray* children = childViewControllers();
    KUResponder* taker = mCommandMenu->focusView();
    // A presented child goes before the command menu's focus, and among several children the last
    // in the list is taken. With neither a child nor a focus view the focus stays where it is.
    if (children->count() > 0) {
        taker = static_cast<KUResponder*>(children->objectAtIndex(children->count() - 1));
    }
    if (taker) {
        makeFirstResponder(taker);
    }
    // False in every case, as the screen passes the focus on and does not take it for itself.
    return false;
}

// --- The screen's life -----------------------------------------------------------------------

void BattleViewController::setAutoBattleTimeScale(float scale) {
    // With the cheat off the application's time scale is left as it is, whichever value is asked
    // for.
    if (KFSettings::sharedSettings()->boolForKey(KFString(kBattleAutoBattleKey))) {
        KolvexApplication::sharedApplication()->setTimeScale(scale);
    }
}

void BattleViewController::viewDidLoad() {
    // The base class goes first, so that the view is loaded when the collaborators look up their
    // parts in it.
    ScriptableViewController::viewDidLoad();
    mCommandMenu->load();
    mConsole->placeIn(viewWithObjectID("consoleView"));
    mStage->load();
}

void BattleViewController::viewDidUnload() {
    ScriptableViewController::viewDidUnload();
    // Whatever was taken from the view at load is let go here. The collaborators themselves and
    // the battle stay, ready for another load.
    mStage->unload();
    mCommandMenu->unload();
    mConsole->forgetPlace();
}

void BattleViewController::viewWillAppear(bool animated) {
    ScriptableViewController::viewWillAppear(animated);
    setAutoBattleTimeScale(kBattleAutoBattleTimeScale);
    mStage->place(true, animated);
    // The console is emptied before the battle writes its first line, which comes with the
    // introduction in viewDidAppear.
    mConsole->clear();
    showSkipMode();
    // The same screen serves one battle after another, so the ending must be made ready again each
    // time.
    mEnding->reset();
    mStage->placeBackButton();
    mStatusStrip->refresh();
    mMusic->playOpening();
}

void BattleViewController::viewDidAppear(bool animated) {
    ScriptableViewController::viewDidAppear(animated);
    // Takes back the lock set by viewWillDisappear, since the same view can be shown again.
    view()->setUserInputEnabled(true);
    if (mMusic->playEnemyMusic(battleCombatants())) {
        showSkipMode();
    }
    if (mBattle) {
        mBattle->showIntroduction();
    }
    // Input opens only after the introduction has been started, and the skip delay is reset at the
    // same point.
    mCommandMenu->setInputReady(true);
    mConsole->resetSkipDelay();
}

void BattleViewController::viewWillDisappear(bool animated) {
    ScriptableViewController::viewWillDisappear(animated);
    mStage->place(false, animated);
    view()->setUserInputEnabled(false);
    mMusic->stopSounds();
}

void BattleViewController::secondaryWindowDidAppear(KUWindow* window, bool animated) {
    ScriptableViewController::secondaryWindowDidAppear(window, animated);
    // Only a screen that has a parent lays its stage out again. The same call answers a window's
    // coming and its going, without animation.
    if (parentViewController()) {
        mStage->place(true, false);
    }
}

void BattleViewController::secondaryWindowDidDisappear(KUWindow* window, bool animated) {
    ScriptableViewController::secondaryWindowDidDisappear(window, animated);
    if (parentViewController()) {
        mStage->place(true, false);
    }
}

void BattleViewController::update(float elapsed) {
    ScriptableViewController::update(elapsed);
    mConsole->update(elapsed);
    mStage->update(elapsed);
}

// The screen's reference keeps nothing alive: the battle is held until it has ended.
void BattleViewController::endShownBattle() {
    if (KFRef<Battle> battle = mBattle) {
        // The order counts: the roster is emptied while the battle still has its screen, and end()
        // runs after setBattle has taken the screen and the field away.
        battle->combatants()->removeAllCombatants();
        battle->combatants()->setLocked(false);
        setBattle(nullptr);
        battle->end();
    }
}

void BattleViewController::viewDidDisappear(bool animated) {
    ScriptableViewController::viewDidDisappear(animated);
    setAutoBattleTimeScale(1.0f);
    mStage->takeAway();
    mMusic->resumeMapMusic();
    endShownBattle();
    // The text box, the selector and the cues outlast a single battle on a shared screen, so their
    // links are cut here before the next battle uses them.
    mConsole->textbox()->removeAllListeners();
    mTargetSelection->dropSelector();
    mCommandMenu->setInputReady(false);
    if (ScriptCaller* cues = scriptHandler())
        cues->removeAllFunctions();
}

KFString BattleViewController::className() const {
    return KFString("BattleViewController");
}

BattleViewController::~BattleViewController() {
    updateTextboxImageSet();
    // These steps run in the destructor's body because the collaborators still exist there; the
    // members are released only after it.
    mTargetSelection->dropSelector();
    // Detaches the field through mStage and clears the battle's pointer to this screen, which
    // would otherwise point at a destroyed object.
    setBattle(nullptr);
}

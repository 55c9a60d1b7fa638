/*
 * Shows a battle and connects it to the game around it. setBattle ties a battle to the screen, and
 * the field is attached once both the battle and the loaded view exist, whichever comes last.
 * Roster changes arrive through the listener methods and end in refreshStatusLabels; presses in
 * message mode go through continueOrSkip to the current command. The appearance methods must run
 * in their usual order: viewWillAppear places the top controller's view and allows a new finish,
 * viewDidAppear starts the introduction, and viewDidDisappear empties the roster and ends the
 * battle. mBattle may be null at any of these points.
 */
#include "game/rules/BattleViewController.h"

#include <cstdio>

#include "app/audio/AudioEngine.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameViewController.h"
#include "game/flow/ScriptHandler.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommand.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/rules/BattleFieldController.h"
#include "game/rules/BattleFinishCommand.h"
#include "game/rules/Combatant.h"
#include "game/rules/CombatantSelectorViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "ui/KUButton.h"
#include "game/rules/DuplicateView.h"
#include "game/world/Camera.h"
#include "graphics/KGTexture.h"
#include "ui/KUAnimator.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"

namespace {
// The member choosing a command is named in this colour.
const float kHighlight[4] = {249 / 255.0f, 175 / 255.0f, 20 / 255.0f, 1};
// Slots are numbered 0 to 3 in the label names; a fifth party member would get no labels.
const u32 kSlots = 4;
// A second skip press within this time is taken as the same press.
const float kSkipPause = 0.2f;
} // namespace

BattleViewController::BattleViewController()
    : ScriptableViewController(), mBattle(nullptr), mCurrentMember(nullptr), mFinishQueued(false),
      mInputReady(false), mSkipDelay(0), mTopController(nullptr), mBackgroundTexture(nullptr),
      mBackgroundView(nullptr), mEnemyViewContainer(nullptr), mCommandView(nullptr), mSkipButton(nullptr),
      mBackView(nullptr), mAttackButton(nullptr), mMagicButton(nullptr), mItemButton(nullptr),
      mDefendButton(nullptr), mRunButton(nullptr), mBackButton(nullptr), mTextboxContainer(nullptr),
      mTextbox(new TextboxOverlayViewController()), mSelector(nullptr) {}

BattleViewController::BattleViewController(const KFString& interfaceFile)
    : ScriptableViewController(interfaceFile), mBattle(nullptr), mCurrentMember(nullptr), mFinishQueued(false),
      mInputReady(false), mSkipDelay(0), mTopController(nullptr), mBackgroundTexture(nullptr),
      mBackgroundView(nullptr), mEnemyViewContainer(nullptr), mCommandView(nullptr), mSkipButton(nullptr),
      mBackView(nullptr), mAttackButton(nullptr), mMagicButton(nullptr), mItemButton(nullptr),
      mDefendButton(nullptr), mRunButton(nullptr), mBackButton(nullptr), mTextboxContainer(nullptr),
      mTextbox(new TextboxOverlayViewController()), mSelector(nullptr) {}

// Made on the first call and kept through a static pointer, so no destructor runs for it at exit.
BattleViewController* BattleViewController::sharedController() {
    static BattleViewController* shared = new BattleViewController("Battle.kinterface");
    return shared;
}

// A headless battle (no view loaded) has no field to lay out and no strip to refresh.
void BattleViewController::battleCombatantsDidChange(BattleCombatants* roster) {
    if (!isViewLoaded() || !roster) {
        return;
    }
    nameBackgroundForEnemies();
    // One inescapable enemy makes the whole battle inescapable. The flag is worked out afresh from
    // the present enemies at each change, so it falls again when the last such enemy leaves the
    // roster.
    bool inescapable = false;
    const KFArray& enemies = roster->enemies();
    for (u32 i = 0; i < enemies.count(); i++) {
        Combatant* enemy = static_cast<Combatant*>(enemies.objectAtIndex(i));
        inescapable = inescapable || enemy->isInescapable();
    }
    if (mBattle) {
        mBattle->setInescapable(inescapable);
        mBattle->fieldController()->battleCombatantsDidChange(roster);
    }
    refreshStatusLabels();
}

void BattleViewController::battleCombatantStatusDidChange(BattleCombatants*, Combatant*, u32) {
    refreshStatusLabels();
}

void BattleViewController::battleCombatantHitPointsDidChange(BattleCombatants*, Combatant*, s32 change) {
    refreshStatusLabels();
    // A gain in hit points plays nothing, and without a loaded view there is nothing to animate.
    if (change < 0 && isViewLoaded()) {
        animator()->animateToState("playerDamaged");
    }
}

void BattleViewController::battleCombatantMagicPointsDidChange(BattleCombatants*, Combatant*, s32) {
    refreshStatusLabels();
}

// Searches the view tree without loading it: isViewLoaded is asked first, and null comes back for
// a headless battle as well as for a missing object. Callers must check the result. The casts are
// needed because view() and isViewLoaded() are called here from a const method.
KUView* BattleViewController::lookUp(const char* objectID) const {
    KUView* root = const_cast<BattleViewController*>(this)->isViewLoaded()
                       ? const_cast<BattleViewController*>(this)->view()
                       : nullptr;
    return root ? root->viewWithObjectID(objectID) : nullptr;
}

// Both labels of a status slot, or false when the interface lacks one.
bool BattleViewController::slotLabels(u32 slot, KULabel** nameLabel, KULabel** statusLabel) const {
    // 32 bytes hold the longest name: 9 letters, up to 10 digits and the 11 letters of
    // "StatusLabel" make 30, and the closing zero makes 31.
    char name[32];
    char status[32];
    snprintf(name, sizeof(name), "combatant%uNameLabel", slot);
    snprintf(status, sizeof(status), "combatant%uStatusLabel", slot);
    *nameLabel = dynamic_cast<KULabel*>(lookUp(name));
    *statusLabel = dynamic_cast<KULabel*>(lookUp(status));
    return *nameLabel && *statusLabel;
}

// Rewrites each slot from the roster instead of tracking single changes, so it can be called after
// any event and any number of times. A slot beyond the party's size gets empty texts, which clears
// a member who has left.
void BattleViewController::refreshStatusLabels() {
    BattleCombatants* roster = battleCombatants();
    if (!roster || !isViewLoaded()) {
        return;
    }
    const KFArray& members = roster->partyMembers();
    for (u32 i = 0; i < kSlots; i++) {
        KULabel* nameLabel = nullptr;
        KULabel* statusLabel = nullptr;
        if (!slotLabels(i, &nameLabel, &statusLabel)) {
            continue;
        }
        Combatant* member = i < members.count() ? static_cast<Combatant*>(members.objectAtIndex(i)) : nullptr;
        nameLabel->setText(member ? member->displayName() : KFString(""));
        statusLabel->setText(member ? KFString::stringWithFormat("H:%d\nM:%d", member->hitPoints(),
                                                                 member->magicPoints())
                                    : KFString(""));
    }
    if (KUView* strip = lookUp("statusView")) {
        // Each member takes 52 units and the margins 16 in all, so a party of three gives a strip
        // 52 * 3 + 16 = 172 wide.
        strip->setSize(52.0f * members.count() + 16, 48);
    }
}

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
    // Set before the handler is looked up: further calls do nothing, even when this one found no
    // handler. viewWillAppear clears it for the next battle.
    mFinishQueued = true;
    BattleCommandHandler* handler = commandHandler();
    if (!handler) {
        return;
    }
    // Waiting commands are dropped first, so no leftover turn runs ahead of the finish.
    handler->removeAllCommands();
    // mBattle is used without a check because commandHandler() above yields a handler only when a
    // battle is set; an override must keep to that. The second argument is 1 for a defeated party
    // and 0 otherwise.
    BattleCommand* finish = new BattleFinishCommand(handler, mBattle->combatants()->isPartyDefeated() ? 1 : 0);
    handler->addCommand(finish);
    finish->release();
}

// The game around the battle.

bool BattleViewController::hasGameViewController() const {
    return GameViewController::sharedController() != nullptr;
}

// This and the operations below ask for the running game on each call. Without one, the questions
// are answered with null and the requests do nothing, so a battle can go on with no game around
// it.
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
    GameViewController* game = GameViewController::sharedController();
    return game ? game->map() : nullptr;
}

void BattleViewController::addCompanionActor(Actor* actor) {
    GameViewController* game = GameViewController::sharedController();
    if (game && actor) {
        game->addActor(actor);
        game->addCompanionActor(actor);
    }
}

void BattleViewController::listenToCapturedMonster(Combatant* monster) {
    GameViewController* game = GameViewController::sharedController();
    if (game && monster) {
        game->listenToCombatant(monster);
    }
}

void BattleViewController::killPlayer() {
    GameViewController* game = GameViewController::sharedController();
    if (game) {
        game->playerDied();
    }
}

// A null member takes the mark from everyone. The member is remembered even when there is no view
// to colour, so currentMember() also answers in a headless battle.
void BattleViewController::highlightMember(Combatant* member) {
    mCurrentMember = member;
    BattleCombatants* roster = battleCombatants();
    if (!roster || !isViewLoaded()) {
        return;
    }
    const KFArray& members = roster->partyMembers();
    for (u32 i = 0; i < kSlots; i++) {
        KULabel* nameLabel = nullptr;
        KULabel* statusLabel = nullptr;
        if (!slotLabels(i, &nameLabel, &statusLabel)) {
            continue;
        }
        // The index is checked before the array is read, since a party may fill fewer than four
        // slots. The comparison is by identity, so two members of the same name are not both
        // marked.
        bool marked = member && i < members.count() && members.objectAtIndex(i) == member;
        for (KULabel* label : {nameLabel, statusLabel}) {
            if (marked) {
                label->setForegroundColor(kHighlight[0], kHighlight[1], kHighlight[2], kHighlight[3]);
            } else {
                // Every other slot goes back to white, which removes the previous member's mark
                // without having to remember it.
                label->setForegroundColor(1, 1, 1, 1);
            }
        }
    }
}

// Alpha and input change together, so that a view which cannot be seen does not take presses meant
// for the one shown in its place.
void BattleViewController::setViewShown(KUView* view, bool shown) {
    if (view) {
        view->setUserInputEnabled(shown);
        view->setAlpha(shown ? 1 : 0);
    }
}

// Message mode: the commands are hidden and the skip button takes the presses.
void BattleViewController::showSkipMode() {
    // Done before the view check, because the field belongs to the battle and not to this view.
    if (mBattle) {
        mBattle->fieldController()->setEnemyViewUserInputEnabled(false);
    }
    if (!isViewLoaded()) {
        return;
    }
    setViewShown(mBackView, false);
    setViewShown(mCommandView, false);
    setViewShown(mSkipButton, true);
    makeFirstResponder(this);
}

void BattleViewController::continueOrSkip() {
    if (mSkipDelay > 0) {
        return;
    }
    // The pause starts even when the command cannot be skipped. With 0.2 seconds, a press 0.1
    // seconds after the last accepted one is ignored and does not lengthen the wait; update counts
    // the time down.
    mSkipDelay = kSkipPause;
    BattleCommandHandler* handler = commandHandler();
    BattleCommand* current = handler ? handler->currentCommand() : nullptr;
    if (current && current->canSkip()) {
        current->skip();
    }
}

KUViewController* BattleViewController::enemyController() {
    // Called for its effect: asking for the view loads it, and viewDidLoad makes mTopController.
    // Without a top controller the screen itself stands in.
    view();
    return mTopController ? static_cast<KUViewController*>(mTopController) : this;
}

void BattleViewController::setBackgroundImage(KGTexture* texture) {
    // The new texture is retained before the old one is released, so setting the same texture
    // again cannot destroy it in between.
    if (texture) {
        texture->retain();
    }
    if (mBackgroundTexture) {
        mBackgroundTexture->release();
    }
    mBackgroundTexture = texture;
    // Before the view has loaded the texture is just kept; viewDidLoad puts it into the image view
    // later.
    if (mBackgroundView) {
        nameBackgroundForEnemies();
        mBackgroundView->setImage(texture);
    }
}

// The bestiary remembers where each enemy was met.
void BattleViewController::nameBackgroundForEnemies() {
    BattleCombatants* roster = battleCombatants();
    if (!roster || !mBackgroundTexture) {
        return;
    }
    const KFArray& enemies = roster->enemies();
    for (u32 i = 0; i < enemies.count(); i++) {
        static_cast<Combatant*>(enemies.objectAtIndex(i))->setBackgroundImageName(mBackgroundTexture->name());
    }
}

// The field lays its enemies out in the top controller's "battleView-enemy" and plays its
// animations through the top controller.
void BattleViewController::attachFieldToView() {
    // Called both from setBattle and from viewDidLoad. The earlier of the two finds its
    // counterpart missing and returns, and the later one does the work.
    if (!mBattle || !isViewLoaded()) {
        return;
    }
    KUViewController* controller = enemyController();
    BattleFieldController* field = mBattle->fieldController();
    field->setViewController(controller);
    field->setEnemyView(controller->view()->viewWithObjectID("battleView-enemy"));
}

void BattleViewController::viewDidLoad() {
    ScriptableViewController::viewDidLoad();
    mTopController = new ScriptableViewController("BattleTop");
    // The top controller's view lies over part of the screen, so it takes no input itself.
    mTopController->view()->setUserInputEnabled(false);
    mEnemyViewContainer = lookUp("enemyViewContainer");
    mCommandView = lookUp("commandView");
    mSkipButton = lookUp("skipButton");
    mAttackButton = lookUp("attackButton");
    mBackView = lookUp("backView");
    mMagicButton = dynamic_cast<KUButton*>(lookUp("magicButton"));
    mItemButton = lookUp("itemButton");
    mDefendButton = lookUp("defendButton");
    mRunButton = lookUp("runButton");
    mBackButton = mBackView ? mBackView->viewWithObjectID("backButton") : nullptr;
    placeTextbox();
    // The background is part of the top controller's tree, so lookUp, which searches this screen's
    // own tree, is not used for it.
    mBackgroundView = dynamic_cast<KUImageView*>(mTopController->view()->viewWithObjectID("battleView-background"));
    if (mBackgroundView && mBackgroundTexture) {
        mBackgroundView->setImage(mBackgroundTexture);
    }
    if (mBackView) {
        mBackView->setAlpha(0);
        mBackView->setUserInputEnabled(false);
    }
    // Comes after the top controller has been made, because the field looks for its enemy view
    // there.
    attachFieldToView();
}

void BattleViewController::viewDidUnload() {
    ScriptableViewController::viewDidUnload();
    if (mTopController) {
        if (mBattle) {
            // The field lets go of its enemy view before the tree holding that view is released.
            mBattle->fieldController()->setEnemyView(nullptr);
        }
        mTopController->view()->removeFromSuperview();
        mTopController->release();
        mTopController = nullptr;
    }
    mBackgroundView = nullptr;
    // These point into the unloaded tree without owning anything, so each must be cleared;
    // viewDidLoad looks them up again.
    mEnemyViewContainer = mCommandView = mSkipButton = mAttackButton = mBackView = nullptr;
    mItemButton = mDefendButton = mRunButton = mBackButton = mTextboxContainer = nullptr;
    mMagicButton = nullptr;
}

// The enemy row stays in the top controller's tree, hidden, where the field's animations act
// on it; a duplicate in the floating container draws it above the screen's other views.
void BattleViewController::placeBattleTop(bool attach, bool animated) {
    if (!mTopController) {
        return;
    }
    KUView* top = mTopController->view();
    KUView* host = mEnemyViewContainer ? mEnemyViewContainer : view();
    KUView* floating = lookUp("floatingEnemyViewContainer");
    KUView* enemies = top->viewWithObjectID("enemyContainer");
    if (floating) {
        // This runs both on appearing and on disappearing, so the earlier duplicate goes first and
        // one at most remains.
        floating->removeAllSubviews();
    }
    if (enemies && floating) {
        enemies->setHidden(true);
        DuplicateView* duplicate = new DuplicateView(enemies);
        duplicate->setFollowsSourceFrame(true);
        floating->addSubview(duplicate);
        duplicate->release();
    }
    if (attach) {
        top->setOrigin(0, 0);
        top->setSize(host->size().width, host->size().height);
        if (top->superview() != host) {
            top->removeFromSuperview();
            host->addSubview(top);
        }
        if (animated) {
            // The disappear state is set first so that appear starts from it, whatever state the
            // last battle left behind.
            mTopController->animator()->playState("disappear", false);
            mTopController->animator()->playState("appear", true);
        }
    } else if (animated) {
        // The view stays in the tree while the animation plays; viewDidDisappear takes it out
        // afterwards.
        mTopController->animator()->playState("disappear", true);
    } else {
        top->removeFromSuperview();
    }
    mTopController->setParent(this);
}

void BattleViewController::setBattle(Battle* battle) {
    if (battle == mBattle) {
        return;
    }
    Battle* old = mBattle;
    // The member changes before the old battle is told, so a call back into the screen during the
    // detaching already sees the new battle, or none.
    mBattle = battle;
    if (old) {
        old->setViewController(nullptr);
    }
    if (battle) {
        battle->setViewController(this);
        attachFieldToView();
    }
}

void BattleViewController::viewWillAppear(bool animated) {
    ScriptableViewController::viewWillAppear(animated);
    placeBattleTop(true, animated);
    showSkipMode();
    mFinishQueued = false;
    // On a wide window the back button stands in a corner square of its own.
    KUView* back = lookUp("backContainer");
    if (back && back->superview() && back->superview()->size().width > 288) {
        back->setOrigin(0, back->superview()->size().height);
        back->setSize(48, 48);
    }
    refreshStatusLabels();
}

void BattleViewController::viewDidAppear(bool animated) {
    ScriptableViewController::viewDidAppear(animated);
    // Input opens here and closes in viewWillDisappear, so presses during a transition do not
    // reach the screen.
    view()->setUserInputEnabled(true);
    BattleCombatants* roster = battleCombatants();
    if (roster && roster->enemies().count() > 0) {
        // The first enemy in the roster decides the music for the whole group.
        Combatant* first = static_cast<Combatant*>(roster->enemies().objectAtIndex(0));
        AudioEngine::sharedEngine()->playMusic(first->battleMusic());
        showSkipMode();
    }
    if (mBattle) {
        mBattle->showIntroduction();
    }
    mInputReady = true;
    mSkipDelay = 0;
}

void BattleViewController::viewWillDisappear(bool animated) {
    ScriptableViewController::viewWillDisappear(animated);
    placeBattleTop(false, animated);
    view()->setUserInputEnabled(false);
    AudioEngine::sharedEngine()->stopAllSounds();
}

// The screen drives its top controller, which is never presented.
void BattleViewController::update(float elapsed) {
    ScriptableViewController::update(elapsed);
    if (mTopController) {
        mTopController->update(elapsed);
    }
    // The rest of the pause is set to exactly 0 once it is used up, so it cannot turn negative:
    // 0.2 less a frame of 0.05 leaves 0.15, and a frame of 0.3 leaves 0.
    mSkipDelay = mSkipDelay < elapsed ? 0 : mSkipDelay - elapsed;
}

void BattleViewController::viewDidDisappear(bool animated) {
    ScriptableViewController::viewDidDisappear(animated);
    if (mTopController) {
        mTopController->view()->removeFromSuperview();
    }
    if (Battle* battle = mBattle) {
        // The screen's reference keeps nothing alive: hold the battle until it has ended.
        battle->retain();
        battle->combatants()->removeAllCombatants();
        battle->combatants()->setLocked(false);
        // The battle is detached before end() is called, so it no longer has this screen as its
        // view controller while it ends. The roster is emptied earlier, while battleCombatants()
        // still answers.
        setBattle(nullptr);
        battle->end();
        battle->release();
    }
    // The member may be gone along with the roster, so the plain pointer must not outlast it.
    mCurrentMember = nullptr;
    mInputReady = false;
    scriptHandler()->removeAllFunctions();
}

KFString BattleViewController::className() const {
    return KFString("BattleViewController");
}

BattleViewController::~BattleViewController() {
    dropSelector();
    // Detaches the battle, which would otherwise keep a pointer to a destroyed screen.
    setBattle(nullptr);
    // Releases the texture by way of the setter. It must come before the top controller is
    // released, because the setter still writes to mBackgroundView in that controller's tree.
    setBackgroundImage(nullptr);
    if (mTopController) {
        mTopController->release();
    }
    mTextbox->release();
}

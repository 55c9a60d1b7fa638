#include "game/menus/BattleViewController.h"

#include <cstdio>

#include "app/KolvexApplication.h"
#include "app/audio/AudioEngine.h"
#include "app/input/Controller.h"
#include "foundation/KFSettings.h"
#include "game/rules/Battle.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/BattleCommand.h"
#include "game/rules/BattleCommandHandler.h"
#include "game/menus/BattleFieldController.h"
#include "game/rules/BattleFinishCommand.h"
#include "game/rules/Combatant.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/menus/MenuHost.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/world/ScriptCaller.h"
#include "ui/KUButton.h"
#include "game/menus/DuplicateView.h"
#include "game/rules/TextboxImageSet.h"
#include "game/world/Camera.h"
#include "game/world/Map.h"
#include "graphics/KGTexture.h"
#include "ui/KUAnimator.h"
#include "ui/KUImageView.h"
#include "ui/KULabel.h"
#include "ui/KUWindow.h"

namespace {
// The member choosing a command is named in this colour.
const float kBattleHighlight[4] = {249 / 255.0f, 175 / 255.0f, 20 / 255.0f, 1};
const u32 kBattleStatusSlots = 4;
// A second skip press within this time is taken as the same press.
const float kBattleSkipPause = 0.2f;
// The auto-battle cheat runs the game this much faster while a battle is on screen.
const char* const kBattleAutoBattleKey = "cheatAutoBattle";
const float kBattleAutoBattleTimeScale = 4.0f;
// A map that already plays this keeps it through its battles.
const char* const kBattleScreenMapMusic = "Battle.mp3";
// The button states whose title colours the controller interface sets.
const u32 kBattleButtonNormalState = 0;
const u32 kBattleButtonHighlightedState = 2;
const u32 kBattleButtonSelectedState = 4;
// The menus' dark blue, as behind the combatant list.
const KFColor kFieldlessBackdrop = {0.02f, 0.02f, 0.1f, 1.0f};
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

namespace {
BattleViewController* gSharedBattleScreen = nullptr;
} // namespace

BattleViewController* BattleViewController::sharedController() {
    if (!gSharedBattleScreen)
        gSharedBattleScreen = new BattleViewController("Battle.kinterface");
    return gSharedBattleScreen;
}

BattleViewController* BattleViewController::existingSharedController() {
    return gSharedBattleScreen;
}

void BattleViewController::setSharedController(BattleViewController* controller) {
    if (controller)
        controller->retain();
    if (gSharedBattleScreen)
        gSharedBattleScreen->release();
    gSharedBattleScreen = controller;
}

void BattleViewController::clearImageBackgrounds(KUView* view) {
    if (KUButton* button = dynamic_cast<KUButton*>(view)) {
        button->backgroundImageView()->setBackgroundColor(0, 0, 0, 0);
        button->foregroundImageView()->setBackgroundColor(0, 0, 0, 0);
    }
}

// A headless battle (no view loaded) has no field to lay out and no strip to refresh.
void BattleViewController::battleCombatantsDidChange(BattleCombatants* roster) {
    if (!isViewLoaded() || !roster) {
        return;
    }
    nameBackgroundForEnemies();
    bool inescapable = false;
    const KFArray& enemies = roster->enemies();
    for (u32 i = 0; i < enemies.count(); i++) {
        Combatant* enemy = static_cast<Combatant*>(enemies.objectAtIndex(i));
        inescapable = inescapable || enemy->isInescapable();
    }
    if (mBattle) {
        mBattle->setInescapable(inescapable);
        syncFieldGraphicsMode();
    }
    if (BattleFieldController* field = fieldController()) {
        field->battleCombatantsDidChange(roster);
    }
    refreshStatusLabels();
}

void BattleViewController::battleCombatantStatusDidChange(BattleCombatants*, Combatant*, u32) {
    refreshStatusLabels();
    updateTextboxImageSet();
}

void BattleViewController::battleCombatantHitPointsDidChange(BattleCombatants*, Combatant*, s32 change) {
    refreshStatusLabels();
    updateTextboxImageSet();
    if (change < 0 && isViewLoaded()) {
        animator()->animateToState("playerDamaged");
    }
}

void BattleViewController::battleCombatantMagicPointsDidChange(BattleCombatants*, Combatant*, s32) {
    refreshStatusLabels();
    updateTextboxImageSet();
}

KUView* BattleViewController::lookUp(const char* objectID) const {
    KUView* root = const_cast<BattleViewController*>(this)->isViewLoaded()
                       ? const_cast<BattleViewController*>(this)->view()
                       : nullptr;
    return root ? root->viewWithObjectID(objectID) : nullptr;
}

// Both labels of a status slot, or false when the interface lacks one.
bool BattleViewController::slotLabels(u32 slot, KULabel** nameLabel, KULabel** statusLabel) const {
    char name[32];
    char status[32];
    snprintf(name, sizeof(name), "combatant%uNameLabel", slot);
    snprintf(status, sizeof(status), "combatant%uStatusLabel", slot);
    *nameLabel = dynamic_cast<KULabel*>(lookUp(name));
    *statusLabel = dynamic_cast<KULabel*>(lookUp(status));
    return *nameLabel && *statusLabel;
}

void BattleViewController::refreshStatusLabels() {
    BattleCombatants* roster = battleCombatants();
    if (!roster || !isViewLoaded()) {
        return;
    }
    const KFArray& members = roster->partyMembers();
    for (u32 i = 0; i < kBattleStatusSlots; i++) {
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
        strip->setSize(52.0f * members.count() + 16, 48);
    }
}

KUView* BattleViewController::statusPlaceOfMember(Combatant* member) const {
    BattleCombatants* roster = battleCombatants();
    if (!roster || !member || !isViewLoaded()) {
        return nullptr;
    }
    u32 slot = roster->partyMembers().indexOfObject(member);
    KULabel* nameLabel = nullptr;
    KULabel* statusLabel = nullptr;
    if (slot >= kBattleStatusSlots || !slotLabels(slot, &nameLabel, &statusLabel)) {
        return nullptr;
    }
    return nameLabel;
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

// The screen's own cue table and dismissal, which the battle reaches through its screen.

ScriptCaller* BattleViewController::scriptHandler() const {
    return ScriptableViewController::scriptHandler();
}

void BattleViewController::dismiss(bool animated) {
    ScriptableViewController::dismiss(animated);
}

// The game around the battle.

bool BattleViewController::hasGameViewController() const {
    return MenuHost::currentHost() != nullptr;
}

Actor* BattleViewController::playerActor() const {
    MenuHost* game = MenuHost::currentHost();
    return game ? game->playerActor() : nullptr;
}

void BattleViewController::moveCameraToActor(Actor* actor, float seconds) {
    MenuHost* game = MenuHost::currentHost();
    if (game && actor) {
        game->camera()->moveToActor(actor, seconds, true);
    }
}

Map* BattleViewController::currentMap() const {
    MenuHost* game = MenuHost::currentHost();
    return game ? game->map() : nullptr;
}

void BattleViewController::addCompanionActor(Actor* actor) {
    MenuHost* game = MenuHost::currentHost();
    if (game && actor) {
        game->addActor(actor);
        game->addCompanionActor(actor);
    }
}

void BattleViewController::listenToCapturedMonster(Combatant* monster) {
    MenuHost* game = MenuHost::currentHost();
    if (game && monster) {
        game->listenToCombatant(monster);
    }
}

void BattleViewController::killPlayer() {
    MenuHost* game = MenuHost::currentHost();
    if (game) {
        game->playerDied();
    }
}

void BattleViewController::highlightMember(Combatant* member) {
    mCurrentMember = member;
    BattleCombatants* roster = battleCombatants();
    if (!roster || !isViewLoaded()) {
        return;
    }
    const KFArray& members = roster->partyMembers();
    for (u32 i = 0; i < kBattleStatusSlots; i++) {
        KULabel* nameLabel = nullptr;
        KULabel* statusLabel = nullptr;
        if (!slotLabels(i, &nameLabel, &statusLabel)) {
            continue;
        }
        bool marked = member && i < members.count() && members.objectAtIndex(i) == member;
        for (KULabel* label : {nameLabel, statusLabel}) {
            if (marked) {
                label->setForegroundColor(kBattleHighlight[0], kBattleHighlight[1], kBattleHighlight[2],
                                          kBattleHighlight[3]);
            } else {
                label->setForegroundColor(1, 1, 1, 1);
            }
        }
    }
}

void BattleViewController::setViewShown(KUView* view, bool shown) {
    if (view) {
        view->setUserInputEnabled(shown);
        view->setAlpha(shown ? 1 : 0);
    }
}

// Message mode: the commands are hidden and the skip button takes the presses.
void BattleViewController::showSkipMode() {
    if (BattleFieldController* field = fieldController()) {
        field->setEnemyViewUserInputEnabled(false);
    }
    if (!isViewLoaded()) {
        return;
    }
    setViewShown(mBackView, false);
    setViewShown(mCommandView, false);
    setViewShown(mSkipButton, true);
    makeFirstResponder(this);
}

bool BattleViewController::becomeFirstResponder() {
    KFArray* children = childViewControllers();
    KUResponder* taker = mSkipButton;
    if (children->count() > 0) {
        taker = static_cast<KUResponder*>(children->objectAtIndex(children->count() - 1));
    } else if (mCommandView && mCommandView->alpha() > 0) {
        taker = mAttackButton;
    }
    if (taker) {
        makeFirstResponder(taker);
    }
    return false;
}

// A press first completes what the console shows; once all of it is read, it skips.
void BattleViewController::continueOrSkip() {
    if (mSkipDelay > 0) {
        return;
    }
    if (!mTextbox->isFinished()) {
        mTextbox->advance();
        return;
    }
    mSkipDelay = kBattleSkipPause;
    BattleCommandHandler* handler = commandHandler();
    BattleCommand* current = handler ? handler->currentCommand() : nullptr;
    if (current && current->canSkip()) {
        current->skip();
    }
}

bool BattleViewController::needsBattleMusic() const {
    Map* map = currentMap();
    return !(map && map->backgroundMusic().isEqualToCString(kBattleScreenMapMusic));
}

// The music of the map comes back; a map without music stays silent.
void BattleViewController::resumeMapMusic() {
    if (!hasGameViewController()) {
        return;
    }
    Map* map = currentMap();
    KFString music = map ? map->backgroundMusic() : KFString("");
    if (music.length() > 0) {
        AudioEngine::sharedEngine()->playMusic(music);
    } else {
        AudioEngine::sharedEngine()->stopMusic();
    }
}

void BattleViewController::setAutoBattleTimeScale(float scale) {
    if (KFSettings::sharedSettings()->boolForKey(KFString(kBattleAutoBattleKey))) {
        KolvexApplication::sharedApplication()->setTimeScale(scale);
    }
}

KUViewController* BattleViewController::enemyController() {
    view();
    return mTopController ? static_cast<KUViewController*>(mTopController) : this;
}

void BattleViewController::setBackgroundImage(KGTexture* texture) {
    if (texture) {
        texture->retain();
    }
    if (mBackgroundTexture) {
        mBackgroundTexture->release();
    }
    mBackgroundTexture = texture;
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

// The battle's field as this screen lays it out; null without a battle, or for a battle that
// plays on a field of another kind.
static BattleFieldController* fieldOf(Battle* battle) {
    return battle ? dynamic_cast<BattleFieldController*>(battle->fieldController()) : nullptr;
}

BattleFieldController* BattleViewController::fieldController() const {
    return fieldOf(mBattle);
}

// A battle shown for the first time gets its field here, and keeps it from then on: its
// commands play on it on whichever screen shows it.
void BattleViewController::giveField(Battle* battle) {
    if (!battle->fieldController()) {
        BattleFieldController* field = new BattleFieldController(battle);
        battle->setFieldController(field);
        field->release();
    }
}

// A battle this screen no longer shows keeps its field, with no enemy view and no controller
// of this screen's to play under.
void BattleViewController::detachField(Battle* battle) {
    if (BattleFieldController* field = fieldOf(battle)) {
        field->setEnemyView(nullptr);
        field->setViewController(nullptr);
    }
}

// The field lays its enemies out in the top controller's "battleView-enemy" and plays its
// animations through the top controller; until the view is loaded it has no enemy view and
// stands under the screen itself.
void BattleViewController::attachFieldToView() {
    BattleFieldController* field = fieldController();
    if (!field) {
        return;
    }
    if (!isViewLoaded()) {
        field->setViewController(this);
        return;
    }
    KUViewController* controller = enemyController();
    syncFieldGraphicsMode();
    field->setViewController(controller);
    field->setEnemyView(controller->view()->viewWithObjectID("battleView-enemy"));
}

// An enemy falls the way the game draws: faded in 16-bit graphics, blinked away in 8-bit.
void BattleViewController::syncFieldGraphicsMode() {
    MenuHost* game = MenuHost::currentHost();
    BattleFieldController* field = fieldController();
    if (field && game) {
        field->set16BitEnabled(game->is16BitEnabled());
    }
}

// With a game controller the focus shows in the titles: white, gold on the selected button.
void BattleViewController::colourCommandTitles() {
    if (!usesControllerInterface()) {
        return;
    }
    KFColor white = KFMakeColor(1, 1, 1, 1);
    KFColor gold = KFMakeColor(0.976f, 0.686f, 0.078f, 1.0f);
    for (KUView* view : {mAttackButton, static_cast<KUView*>(mMagicButton), mItemButton, mDefendButton, mRunButton}) {
        if (KUButton* button = dynamic_cast<KUButton*>(view)) {
            button->setTitleColor(white, kBattleButtonNormalState);
            button->setTitleColor(white, kBattleButtonHighlightedState);
            button->setTitleColor(gold, kBattleButtonSelectedState);
        }
    }
}

void BattleViewController::viewDidLoad() {
    ScriptableViewController::viewDidLoad();
    mTopController = new ScriptableViewController("BattleTop");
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
    mBackgroundView = dynamic_cast<KUImageView*>(mTopController->view()->viewWithObjectID("battleView-background"));
    if (mBackgroundView && mBackgroundTexture) {
        mBackgroundView->setImage(mBackgroundTexture);
    }
    if (mBackView) {
        mBackView->setAlpha(0);
        mBackView->setUserInputEnabled(false);
    }
    clearImageBackgrounds(mSkipButton);
    colourCommandTitles();
    attachFieldToView();
}

void BattleViewController::viewDidUnload() {
    ScriptableViewController::viewDidUnload();
    if (mTopController) {
        if (BattleFieldController* field = fieldController()) {
            field->setEnemyView(nullptr);
        }
        mTopController->view()->removeFromSuperview();
        mTopController->release();
        mTopController = nullptr;
    }
    mBackgroundView = nullptr;
    mEnemyViewContainer = mCommandView = mSkipButton = mAttackButton = mBackView = nullptr;
    mItemButton = mDefendButton = mRunButton = mBackButton = mTextboxContainer = nullptr;
    mMagicButton = nullptr;
}

// The enemy row stays in the top controller's tree, hidden, where the field's animations act
// on it; a duplicate in the floating container draws it above the screen's other views.
// While a second window shows this screen (or the screen has no place for the field), the
// field stands in the game view on the main screen, its row drawn where it is.
KUView* BattleViewController::fieldHost() {
    MenuHost* game = MenuHost::currentHost();
    if (game && (secondaryWindow() || !mEnemyViewContainer)) {
        return game->menuGameController()->view();
    }
    return mEnemyViewContainer ? mEnemyViewContainer : view();
}

void BattleViewController::placeBattleTop(bool attach, bool animated) {
    if (!mTopController) {
        return;
    }
    KUView* top = mTopController->view();
    KUView* host = fieldHost();
    KUView* floating = lookUp("floatingEnemyViewContainer");
    // With the field on the main screen this screen holds nothing behind its panels: a backdrop
    // keeps what lies under it (the second screen's mini map) from showing between them.
    if (mEnemyViewContainer) {
        mEnemyViewContainer->setBackgroundColor(kFieldlessBackdrop.r, kFieldlessBackdrop.g, kFieldlessBackdrop.b,
                                                host == mEnemyViewContainer ? 0.0f : 1.0f);
    }
    KUView* enemies = top->viewWithObjectID("enemyContainer");
    if (floating) {
        floating->removeAllSubviews();
    }
    if (enemies && secondaryWindow()) {
        enemies->setHidden(false);
    } else if (enemies && floating) {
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
            mTopController->animator()->playState("disappear", false);
            mTopController->animator()->playState("appear", true);
        }
    } else if (animated) {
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
    mBattle = battle;
    if (old) {
        detachField(old);
        old->setViewController(nullptr);
    }
    if (battle) {
        giveField(battle);
        battle->setViewController(this);
        attachFieldToView();
    }
}

void BattleViewController::viewWillAppear(bool animated) {
    ScriptableViewController::viewWillAppear(animated);
    setAutoBattleTimeScale(kBattleAutoBattleTimeScale);
    placeBattleTop(true, animated);
    if (mTextboxContainer) {
        mTextboxContainer->setUserInputEnabled(false);
    }
    mTextbox->clearText();
    showSkipMode();
    mFinishQueued = false;
    // On a wide window the back button stands in a corner square of its own.
    KUView* back = lookUp("backContainer");
    if (back && back->superview() && back->superview()->size().width > 288) {
        back->setOrigin(0, back->superview()->size().height);
        back->setSize(48, 48);
    }
    refreshStatusLabels();
    if (needsBattleMusic()) {
        AudioEngine::sharedEngine()->stopMusic();
        AudioEngine::sharedEngine()->playSound(KFString("BattleBegin"));
    }
}

void BattleViewController::viewDidAppear(bool animated) {
    ScriptableViewController::viewDidAppear(animated);
    view()->setUserInputEnabled(true);
    BattleCombatants* roster = battleCombatants();
    if (roster && roster->enemies().count() > 0) {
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

void BattleViewController::secondaryWindowDidAppear(KUWindow* window, bool animated) {
    ScriptableViewController::secondaryWindowDidAppear(window, animated);
    if (parentViewController()) {
        placeBattleTop(true, false);
    }
}

void BattleViewController::secondaryWindowDidDisappear(KUWindow* window, bool animated) {
    ScriptableViewController::secondaryWindowDidDisappear(window, animated);
    if (parentViewController()) {
        placeBattleTop(true, false);
    }
}

// The screen drives its console and its top controller, neither of which is presented.
void BattleViewController::update(float elapsed) {
    ScriptableViewController::update(elapsed);
    mTextbox->update(elapsed);
    if (mTopController) {
        mTopController->update(elapsed);
    }
    mSkipDelay = mSkipDelay < elapsed ? 0 : mSkipDelay - elapsed;
}

void BattleViewController::viewDidDisappear(bool animated) {
    ScriptableViewController::viewDidDisappear(animated);
    setAutoBattleTimeScale(1.0f);
    if (mTopController) {
        mTopController->view()->removeFromSuperview();
    }
    resumeMapMusic();
    if (Battle* battle = mBattle) {
        // The screen's reference keeps nothing alive: hold the battle until it has ended.
        battle->retain();
        battle->combatants()->removeAllCombatants();
        battle->combatants()->setLocked(false);
        setBattle(nullptr);
        battle->end();
        battle->release();
    }
    mTextbox->removeAllListeners();
    dropSelector();
    mCurrentMember = nullptr;
    mInputReady = false;
    if (ScriptCaller* cues = scriptHandler())
        cues->removeAllFunctions();
}

KFString BattleViewController::className() const {
    return KFString("BattleViewController");
}

BattleViewController::~BattleViewController() {
    updateTextboxImageSet();
    dropSelector();
    setBattle(nullptr);
    setBackgroundImage(nullptr);
    if (mTopController) {
        mTopController->release();
    }
    mTextbox->release();
}

#include "game/menus/CombatantSelectorViewController.h"

#include <cmath>

#include "app/audio/AudioEngine.h"
#include "app/input/Controller.h"
#include "foundation/KFEnvironment.h"
#include "foundation/KFRef.h"
#include "game/menus/BattleConsole.h"
#include "game/menus/BattleStage.h"
#include "game/menus/BattleStatusStrip.h"
#include "game/menus/BattleTargetSelection.h"
#include "game/menus/BattleViewController.h"
#include "game/menus/CombatantListOverlayDelegate.h"
#include "game/menus/CombatantSelectorButton.h"
#include "game/rules/BattleCombatants.h"
#include "game/rules/Combatant.h"
#include "game/rules/RuleTables.h"
#include "game/world/Actor.h"
#include "game/world/ScriptCaller.h"
#include "game/world/Sprite.h"
#include "graphics/KGTexture.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUTableCell.h"
#include "ui/KUWindow.h"

namespace {
const float kSelectorRowHeight = 40;
const float kSelectorButtonFade = 0.375f;
const float kSelectorButtonStagger = 0.075f;
const u32 kSelectorPoisonBit = 1;
// How far the list and its Back button keep from the selector's edges: a screen shown in a
// framed part of the window (the lower screen of a tall window) has its frame's line there.
const float kSelectorEdge = 4;
const char* const kSelectorCellIdentifier = "CombatantCell";

void playSelectorSound() {
    AudioEngine::sharedEngine()->playSound("sfxMenuSelect");
}

bool selectorRectContains(const KFRect& region, KFPoint p) {
    return p.x >= region.origin.x && p.y >= region.origin.y && p.x < region.origin.x + region.size.width &&
           p.y < region.origin.y + region.size.height;
}

// A map actor hidden behind the battle (itself, or a view above it hidden or clear) is no
// place to point at: the party is then chosen from the list.
bool isSeenBySelector(const KUView* view) {
    for (; view; view = view->superview()) {
        if (view->isHidden() || view->alpha() == 0.0f) {
            return false;
        }
    }
    return true;
}

float selectorHitPointRatio(Combatant* combatant) {
    s32 maximum = combatant->maximumHitPoints();
    return maximum > 0 ? (float)combatant->hitPoints() / (float)maximum : 0.0f;
}
} // namespace

CombatantSelectorViewController::CombatantSelectorViewController(const KFArray& candidates,
                                                                 BattleViewController* battleViewController,
                                                                 bool acceptsPartyMembers,
                                                                 bool acceptsEnemies)
    : ScriptableViewController("CombatantList"), mBattleViewController(battleViewController),
      mSavedSelectorParent(nullptr), mFieldInputWasEnabled(false), mFieldTakesTaps(false),
      mCombatantSelectorView(nullptr), mCombatantListView(nullptr), mCombatantTableView(nullptr),
      mCurrentCombatantButton(nullptr), mDismissButton(nullptr), mHeaderLabel(nullptr),
      mCandidates(candidates), mAcceptsPartyMembers(acceptsPartyMembers), mAcceptsEnemies(acceptsEnemies),
      mIncludesDead(false), mShowsStats(false), mListShown(false), mArrangement(Unarranged),
      mHeaderText("Which party member?"), mHighlightRegion(), mHasHighlightRegion(false),
      mChosenCombatant(nullptr), mDelegate(nullptr) {
    rebuildShownCombatants();
    if (mBattleViewController && mBattleViewController->battleCombatants()) {
        mBattleViewController->battleCombatants()->addListener(this);
    }
}

void CombatantSelectorViewController::rebuildShownCombatants() {
    mShownCombatants.removeAllObjects();
    for (u32 i = 0; i < mCandidates.count(); i++) {
        Combatant* candidate = static_cast<Combatant*>(mCandidates.objectAtIndex(i));
        if (mIncludesDead || candidate->isAlive()) {
            mShownCombatants.addObject(candidate);
        }
    }
}

void CombatantSelectorViewController::battleCombatantsDidChange(BattleCombatants* roster) {
    const KFArray& all = roster->allCombatants();
    for (u32 i = 0; i < all.count(); i++) {
        Combatant* combatant = static_cast<Combatant*>(all.objectAtIndex(i));
        bool accepted = (mAcceptsPartyMembers && roster->isPartyMember(combatant)) ||
                        (mAcceptsEnemies && roster->isEnemy(combatant));
        if (accepted && mCandidates.indexOfObject(combatant) == KFNotFound) {
            mCandidates.addObject(combatant);
        }
    }
    if (mCombatantSelectorView) {
        buildButtons();
    }
}

void CombatantSelectorViewController::setDelegate(CombatantListOverlayDelegate* delegate) {
    mDelegate = delegate;
}

CombatantListOverlayDelegate* CombatantSelectorViewController::delegate() const {
    return mDelegate;
}

KFRef<KFDictionary> CombatantSelectorViewController::combatantButtons() const {
    return KFRef<KFDictionary>::adopt(new KFDictionary(mButtons));
}

void CombatantSelectorViewController::setHeaderText(const KFString& text) {
    mHeaderText = text;
    if (mHeaderLabel) {
        mHeaderLabel->setText(text);
    }
}

KFString CombatantSelectorViewController::headerText() const {
    return mHeaderText;
}

void CombatantSelectorViewController::setShowsStats(bool shows) {
    if (shows == mShowsStats) {
        return;
    }
    mShowsStats = shows;
    if (mCombatantTableView) {
        mCombatantTableView->reloadData(false);
    }
}

bool CombatantSelectorViewController::showsStats() const {
    return mShowsStats;
}

void CombatantSelectorViewController::setIncludesDead(bool includes) {
    mIncludesDead = includes;
    rebuildShownCombatants();
}

bool CombatantSelectorViewController::includesDead() const {
    return mIncludesDead;
}

void CombatantSelectorViewController::setHighlightRegion(const KFRect* region) {
    mHasHighlightRegion = region != nullptr;
    mHighlightRegion = region ? *region : KFRect();
}

const KFRect* CombatantSelectorViewController::highlightRegion() const {
    return mHasHighlightRegion ? &mHighlightRegion : nullptr;
}

KFRef<KFArray> CombatantSelectorViewController::allButtons() const {
    auto buttons = KFRef<KFArray>::adopt(new KFArray());
    KFArray keys = mButtons.allKeys();
    for (u32 i = 0; i < keys.count(); i++) {
        buttons->addObject(mButtons.objectForKey(keys.objectAtIndex(i)));
    }
    return buttons;
}

KFRef<KFArray> CombatantSelectorViewController::buttonsInRegion(KFRect region) const {
    auto result = KFRef<KFArray>::adopt(new KFArray());
    KFRef<KFArray> buttons = allButtons();
    for (u32 i = 0; i < buttons->count(); i++) {
        KUView* button = static_cast<KUView*>(buttons->objectAtIndex(i));
        KFPoint p = button->origin();
        if (selectorRectContains(region, p)) {
            result->addObject(button);
        }
    }
    return result;
}

KFString CombatantSelectorViewController::descriptionForCombatant(Combatant* combatant) const {
    KFString name = combatant->displayName();
    u32 sameName = 0;
    for (u32 i = 0; i < mCandidates.count(); i++) {
        if (static_cast<Combatant*>(mCandidates.objectAtIndex(i))->displayName().isEqualToString(name)) {
            sameName++;
        }
    }
    u32 index = mCandidates.indexOfObject(combatant);
    if (sameName > 1 && index != KFNotFound && index < 26) {
        name = KFString::stringWithFormat("%s %c", name.cString(), 'A' + (int)index);
    }
    KFRef<KFArray> names = statusNamesFromFlags(combatant->status());
    if (combatant->isInDanger()) {
        names->insertObjectAtIndex(KFString("Beat Up"), 0);
    }
    if (names->count() == 0) {
        return name;
    }
    return KFString::stringWithFormat("%s (%s)", name.cString(), names->componentsJoinedByString(", ").cString());
}

KFString CombatantSelectorViewController::statusText(Combatant* combatant) const {
    KFString text = KFString::stringWithFormat("HP:%d/%d\nMP:%d/%d", combatant->hitPoints(),
                                               combatant->maximumHitPoints(), combatant->magicPoints(),
                                               combatant->maximumMagicPoints());
    if (combatant->status() & kSelectorPoisonBit) {
        text = text.stringByAppendingString("\nPoisoned");
    }
    return text;
}

// Every shown candidate needs a place on screen: a member's place in the status strip, an
// enemy's figure on the field, or else an actor's sprite that the player can see.
bool CombatantSelectorViewController::canShowButtons() const {
    if (!mBattleViewController || !mBattleViewController->battleCombatants()) {
        return false;
    }
    for (u32 i = 0; i < mShownCombatants.count(); i++) {
        Combatant* combatant = static_cast<Combatant*>(mShownCombatants.objectAtIndex(i));
        KUView* figure = nullptr;
        KFPoint point;
        if (!figureOf(combatant, &figure, &point)) {
            return false;
        }
    }
    return true;
}

// Where the player sees a candidate, and the point of that view (in its superview) the arrow
// stands on. A member is pointed at above the name in the status strip; an enemy at the centre
// line of its figure, at the bottom edge of the enemy row, whether the battle was drawn from the
// region or a monster on the map brought it: that monster's actor stands on the map behind the
// battle's picture. Only a candidate drawn nowhere else is pointed at on the map.
bool CombatantSelectorViewController::figureOf(Combatant* combatant, KUView** figure, KFPoint* point) const {
    BattleCombatants* roster = mBattleViewController ? mBattleViewController->battleCombatants() : nullptr;
    if (!roster) {
        return false;
    }
    if (KUView* place = mBattleViewController->statusStrip()->placeOfMember(combatant)) {
        KFRect frame = place->frame();
        *figure = place;
        *point = KFMakePoint(frame.origin.x + frame.size.width / 2, frame.origin.y);
        return place->superview() != nullptr;
    }
    if (KUView* view = roster->viewForCombatant(combatant)) {
        *figure = view;
        *point = KFMakePoint(view->origin().x, view->superview() ? view->superview()->size().height : 0);
        return view->superview() != nullptr;
    }
    Actor* actor = roster->actorForCombatant(combatant);
    Sprite* sprite = actor ? actor->sprite() : nullptr;
    if (!sprite || !sprite->superview() || !actor->isOnScreen() || !isSeenBySelector(sprite)) {
        return false;
    }
    *figure = sprite;
    *point = sprite->origin();
    return true;
}

bool CombatantSelectorViewController::positionForCombatant(Combatant* combatant, KFPoint* position) const {
    KUView* figure = nullptr;
    KFPoint point;
    if (!mCombatantSelectorView || !figureOf(combatant, &figure, &point)) {
        return false;
    }
    *position = mCombatantSelectorView->convertPointFromView(point, figure->superview());
    return true;
}

KUButton* CombatantSelectorViewController::buttonForCombatant(Combatant* combatant) const {
    return static_cast<KUButton*>(mButtons.objectForKey(combatant));
}

Combatant* CombatantSelectorViewController::combatantForButton(const KUButton* button) const {
    s32 tag = button->tag();
    return tag >= 0 && (u32)tag < mShownCombatants.count()
               ? static_cast<Combatant*>(mShownCombatants.objectAtIndex((u32)tag))
               : nullptr;
}

// The arrow stands where the candidate is pointed at, and takes taps on the candidate's figure
// too when the player sees the figure on the arrow's screen. An arrow on another screen than its
// candidate (a member named on the second screen while the arrows stand on the field) would
// point at nothing: it is not shown, and the list there offers the member.
void CombatantSelectorViewController::placeButton(KUButton* button, Combatant* combatant, KFPoint position) const {
    button->setOrigin(position.x, position.y);
    CombatantSelectorButton* arrow = dynamic_cast<CombatantSelectorButton*>(button);
    KUView* figure = nullptr;
    KFPoint point;
    if (!arrow) {
        return;
    }
    bool seen = figureOf(combatant, &figure, &point) && figure->window() && figure->window() == arrow->window();
    arrow->setHidden(!seen && arrow->window());
    if (!seen) {
        arrow->setFigureArea(KFRect());
        return;
    }
    KFSize size = figure->size();
    arrow->setFigureArea(arrow->convertRectFromView(KFMakeRect(0, 0, size.width, size.height), figure));
}

// Buttons appear one after another, each fading and growing in.
void CombatantSelectorViewController::buildButtons() {
    if (!mCombatantSelectorView) {
        return;
    }
    rebuildShownCombatants();
    float delay = 0;
    for (u32 i = 0; i < mShownCombatants.count(); i++) {
        Combatant* combatant = static_cast<Combatant*>(mShownCombatants.objectAtIndex(i));
        KFPoint position;
        if (buttonForCombatant(combatant) || !positionForCombatant(combatant, &position)) {
            continue;
        }
        KGTexture* normal = KGTexture::textureNamed("BattleSelectorNormal.png");
        auto button = KFRef<CombatantSelectorButton>::adopt(new CombatantSelectorButton());
        button->setName(KFString::stringWithFormat("Enemy%dButton", (int)i));
        button->setForegroundImage(normal, 0);
        button->setForegroundImage(KGTexture::textureNamed("BattleSelectorHighlighted.png"), 2);
        button->setForegroundImage(KGTexture::textureNamed("BattleSelectorSelected.png"), 4);
        KFSize size = normal ? normal->size() : KFMakeSize(0, 0);
        button->setSize(size.width, size.height);
        // The tip, the middle of the lower edge, stands on the point: the arrow never hangs over
        // what lies under the point (a member's name, the status strip under the enemies' row).
        button->setAnchor(0.5f, 1.0f);
        button->setOrigin(position.x, position.y);
        button->setTag((s32)i);
        BattleStage::clearImageBackgrounds(button);
        button->setAlpha(0);
        button->setTransform(matrixWithScale(0.5f, 0.5f, 1));
        button->animateAlpha(1, kSelectorButtonFade, delay, easingEaseOut, nullptr);
        button->animateTransform(KFMatrix(), kSelectorButtonFade, delay, easingEaseOut, nullptr);
        mCombatantSelectorView->addSubview(button);
        placeButton(button, combatant, position);
        mButtons.setObjectForKey(button, combatant);
        delay += kSelectorButtonStagger;
    }
}

void CombatantSelectorViewController::removeButtons() {
    KFRef<KFArray> buttons = allButtons();
    for (u32 i = 0; i < buttons->count(); i++) {
        static_cast<KUView*>(buttons->objectAtIndex(i))->removeFromSuperview();
    }
    mButtons.removeAllObjects();
}

void CombatantSelectorViewController::viewDidLoad() {
    ScriptableViewController::viewDidLoad();
    KUView* root = view();
    mCombatantSelectorView = root->viewWithObjectID("combatantSelectorView");
    mCombatantListView = root->viewWithObjectID("combatantListView");
    mCombatantTableView = dynamic_cast<KUTableView*>(root->viewWithObjectID("combatantTableView"));
    mCurrentCombatantButton = dynamic_cast<KUButton*>(root->viewWithObjectID("currentCombatantButton"));
    mDismissButton = dynamic_cast<KUButton*>(root->viewWithObjectID("dismissButton"));
    mHeaderLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("headerLabel"));
    BattleStage::clearImageBackgrounds(mCurrentCombatantButton);
    if (mHeaderLabel) {
        mHeaderLabel->setText(mHeaderText);
    }
}

void CombatantSelectorViewController::viewWillAppear(bool animated) {
    ScriptableViewController::viewWillAppear(animated);
    view()->setUserInputEnabled(false);
    arrangeForScreen();
    focusInitialCandidate();
}

// On the second screen the buttons stand over the enemies on the main screen, and the list
// offers the same choice here; on one screen the buttons alone stand over the battle.
// Where the selector stands now: the list alone, the buttons alone, or both on the second screen.
CombatantSelectorViewController::Arrangement CombatantSelectorViewController::wantedArrangement() const {
    if (!canShowButtons()) {
        return ListAlone;
    }
    KUView* root = const_cast<CombatantSelectorViewController*>(this)->view();
    return secondaryWindow() && root->window() == secondaryWindow() ? ButtonsAndList : ButtonsAlone;
}

void CombatantSelectorViewController::arrangeForScreen() {
    mArrangement = wantedArrangement();
    if (mArrangement == ListAlone) {
        if (mCombatantSelectorView) {
            mCombatantSelectorView->setHidden(true);
        }
        removeButtons();
        showList();
        return;
    }
    bool onSecondScreen = mArrangement == ButtonsAndList;
    if (onSecondScreen) {
        placeButtonViewOnField();
    } else {
        returnButtonView();
    }
    showButtons();
    if (onSecondScreen) {
        showList();
    } else {
        hideList();
    }
}

// The selector is moved with the second screen's views while it stands (a display plugged in or
// taken away): it is arranged again for the screen it is on now, the same candidate chosen, and
// the focus on what offers the choice there.
void CombatantSelectorViewController::secondaryWindowDidAppear(KUWindow* window, bool animated) {
    ScriptableViewController::secondaryWindowDidAppear(window, animated);
    arrangeAgain();
}

void CombatantSelectorViewController::secondaryWindowDidDisappear(KUWindow* window, bool animated) {
    ScriptableViewController::secondaryWindowDidDisappear(window, animated);
    arrangeAgain();
}

void CombatantSelectorViewController::arrangeAgain() {
    // A selector being presented hears of the window it goes to before it is arranged there.
    if (!isViewLoaded() || !parentViewController() || mChosenCombatant || mArrangement == Unarranged ||
        wantedArrangement() == mArrangement) {
        return;
    }
    Combatant* candidate = focusedCandidate();
    bool takesInput = view()->isUserInputEnabled();
    arrangeForScreen();
    setFieldTakesTaps(takesInput);
    // The new buttons show at once: the battle is back whole, not fading in.
    KFRef<KFArray> buttons = allButtons();
    for (u32 i = 0; i < buttons->count(); i++) {
        KUView* button = static_cast<KUView*>(buttons->objectAtIndex(i));
        if (KFDictionary* running = button->animators()) {
            running->removeObjectForKey(KFString("_KUView_alpha"));
            running->removeObjectForKey(KFString("_KUView_transform"));
        }
        button->setAlpha(1);
        button->setTransform(KFMatrix());
    }
    if (!candidate) {
        focusInitialCandidate();
        return;
    }
    focusCombatant(candidate);
    KUButton* button = buttonForCombatant(candidate);
    if (mListShown && mCombatantTableView) {
        makeFirstResponder(mCombatantTableView);
        // As the list opens: only a game controller's selection rests on a row without choosing it.
        if (usesControllerInterface()) {
            selectRowOf(candidate);
        }
    } else if (button) {
        button->setSelected(true);
        makeFirstResponder(button);
    }
}

// The candidate whose button is selected, else the one of the list's selected row.
Combatant* CombatantSelectorViewController::focusedCandidate() const {
    KFRef<KFArray> buttons = allButtons();
    for (u32 i = 0; i < buttons->count(); i++) {
        KUButton* button = static_cast<KUButton*>(buttons->objectAtIndex(i));
        if (button->isSelected()) {
            return combatantForButton(button);
        }
    }
    if (mListShown && mCombatantTableView && mCombatantTableView->numberOfSelectedCoordinates() > 0) {
        s32 row = mCombatantTableView->selectedCoordinateAtIndex(0).row;
        if (row >= 0 && u32(row) < mShownCombatants.count()) {
            return static_cast<Combatant*>(mShownCombatants.objectAtIndex(u32(row)));
        }
    }
    return nullptr;
}

void CombatantSelectorViewController::showButtons() {
    if (mCombatantSelectorView) {
        mCombatantSelectorView->setHidden(false);
    }
    if (mDelegate) {
        mDelegate->combatantListWillAppear(this);
    }
    buildButtons();
    // A tap on the battle's text box confirms the focused candidate.
    KUView* console = mBattleViewController ? mBattleViewController->console()->consoleView() : nullptr;
    if (mCurrentCombatantButton && console && console->superview()) {
        KFRect rect = view()->convertRectFromView(console->frame(), console->superview());
        mCurrentCombatantButton->setAnchor(0, 0);
        mCurrentCombatantButton->setOrigin(rect.origin.x, rect.origin.y);
        mCurrentCombatantButton->setSize(console->size().width, console->size().height);
    }
}

void CombatantSelectorViewController::placeButtonViewOnField() {
    KUViewController* field = mBattleViewController ? mBattleViewController->enemyController() : nullptr;
    if (!mCombatantSelectorView || !field || mSavedSelectorParent) {
        return;
    }
    mSavedSelectorParent = mCombatantSelectorView->superview();
    KFRef<KUView> held(mCombatantSelectorView);
    mCombatantSelectorView->removeFromSuperview();
    field->view()->addSubview(mCombatantSelectorView);
    // Drawn on the field, the arrows still answer to the selector: their taps and the keys while
    // one has the focus go up to it, not to the field's controller.
    mCombatantSelectorView->setParent(mSavedSelectorParent);
}

// The field only shows the battle and lets taps through; while the selector takes input and its
// arrows stand on the field, a tap on an arrow or a figure must reach them.
void CombatantSelectorViewController::setFieldTakesTaps(bool takes) {
    KUView* field = mSavedSelectorParent && mCombatantSelectorView ? mCombatantSelectorView->superview() : nullptr;
    if (!field || takes == mFieldTakesTaps) {
        return;
    }
    if (takes) {
        mFieldInputWasEnabled = field->isUserInputEnabled();
    }
    field->setUserInputEnabled(takes || mFieldInputWasEnabled);
    mFieldTakesTaps = takes;
}

void CombatantSelectorViewController::returnButtonView() {
    if (!mSavedSelectorParent || !mCombatantSelectorView) {
        return;
    }
    setFieldTakesTaps(false);
    {
        KFRef<KUView> held(mCombatantSelectorView);
        mCombatantSelectorView->removeFromSuperview();
        mSavedSelectorParent->addSubview(mCombatantSelectorView);
    }
    mSavedSelectorParent = nullptr;
}

void CombatantSelectorViewController::hideList() {
    mListShown = false;
    if (mCombatantListView) {
        mCombatantListView->setHidden(true);
    }
    if (KUView* backdrop = view()->viewWithObjectID("combatantListBackdrop")) {
        backdrop->setHidden(true);
    }
}

// Only whole rows: the list shrinks by rows until it fits in its superview.
void CombatantSelectorViewController::showList() {
    mListShown = true;
    if (mDelegate) {
        mDelegate->combatantListWillShowList(this);
    }
    if (!mCombatantListView || !mCombatantTableView) {
        return;
    }
    mCombatantListView->setHidden(false);
    // The list may open over another menu, whose title and buttons must not show around it.
    if (KUView* backdrop = view()->viewWithObjectID("combatantListBackdrop")) {
        backdrop->setHidden(false);
    }
    mCombatantTableView->setDataSource(this);
    mCombatantTableView->setDelegate(this);
    mCombatantTableView->reloadData(true);
    float chrome = mCombatantListView->size().height - mCombatantTableView->size().height;
    float rows = kSelectorRowHeight * mShownCombatants.count();
    float room = mCombatantListView->superview()
                     ? mCombatantListView->superview()->size().height - 2 * kSelectorEdge
                     : chrome + rows;
    while (rows > 0 && chrome + rows > room) {
        rows -= kSelectorRowHeight;
    }
    mCombatantListView->setSize(mCombatantListView->size().width, chrome + rows);
    keepInsideSelector(mCombatantListView);
    keepInsideSelector(mDismissButton);
}

// A host that gives the selector less height than the screen (a menu's page) would otherwise
// leave the centred list and its Back button hanging over the host's title bar, and a part that
// touches the screen's edge would lie under a framed screen's line.
void CombatantSelectorViewController::keepInsideSelector(KUView* part) {
    if (!part || part->superview() != view()) {
        return;
    }
    KFRect frame = part->frame();
    KFSize room = view()->size();
    float left = std::fmax(kSelectorEdge, std::fmin(frame.origin.x, room.width - kSelectorEdge - frame.size.width));
    float top = std::fmax(kSelectorEdge, std::fmin(frame.origin.y, room.height - kSelectorEdge - frame.size.height));
    part->setOrigin(part->origin().x + (left - frame.origin.x), part->origin().y + (top - frame.origin.y));
}

// The living candidate in the worst shape first; the first wins ties.
void CombatantSelectorViewController::focusInitialCandidate() {
    Combatant* weakest = nullptr;
    for (u32 i = 0; i < mShownCombatants.count(); i++) {
        Combatant* candidate = static_cast<Combatant*>(mShownCombatants.objectAtIndex(i));
        if (candidate->isAlive() && (!weakest || selectorHitPointRatio(candidate) < selectorHitPointRatio(weakest))) {
            weakest = candidate;
        }
    }
    if (!weakest) {
        return;
    }
    if (KUButton* button = buttonForCombatant(weakest)) {
        button->setSelected(true);
        makeFirstResponder(button);
    }
    if (mListShown && mCombatantTableView) {
        makeFirstResponder(mCombatantTableView);
        if (usesControllerInterface()) {
            selectRowOf(weakest);
        }
    }
}

// With a game controller the list opens on the focused candidate's row.
void CombatantSelectorViewController::selectRowOf(Combatant* combatant) {
    u32 row = mShownCombatants.indexOfObject(combatant);
    if (row == KFNotFound) {
        return;
    }
    KUTableCoordinate at;
    at.row = (s32)row;
    at.column = 0;
    mCombatantTableView->selectCoordinateAndScroll(at, 0, false, KUTableSelectionReplace);
}

void CombatantSelectorViewController::viewDidAppear(bool animated) {
    ScriptableViewController::viewDidAppear(animated);
    view()->setUserInputEnabled(true);
    setFieldTakesTaps(true);
}

void CombatantSelectorViewController::viewWillDisappear(bool animated) {
    ScriptableViewController::viewWillDisappear(animated);
    view()->setUserInputEnabled(false);
    setFieldTakesTaps(false);
    KFRef<KFArray> buttons = allButtons();
    for (u32 i = 0; i < buttons->count(); i++) {
        KUView* button = static_cast<KUView*>(buttons->objectAtIndex(i));
        button->animateAlpha(0, kSelectorButtonFade, 0, easingEaseIn, nullptr);
        button->animateTransform(matrixWithScale(0.5f, 0.5f, 1), kSelectorButtonFade, 0, easingEaseIn, nullptr);
    }
}

// The delegate is cleared before it hears the answer: it may release the selector.
void CombatantSelectorViewController::viewDidDisappear(bool animated) {
    ScriptableViewController::viewDidDisappear(animated);
    removeButtons();
    if (CombatantListOverlayDelegate* former = mDelegate) {
        mDelegate = nullptr;
        former->combatantSelected(this, mChosenCombatant);
    }
    returnButtonView();
}

// Buttons follow their candidates.
void CombatantSelectorViewController::update(float elapsed) {
    ScriptableViewController::update(elapsed);
    for (u32 i = 0; i < mShownCombatants.count(); i++) {
        Combatant* combatant = static_cast<Combatant*>(mShownCombatants.objectAtIndex(i));
        KUButton* button = buttonForCombatant(combatant);
        KFPoint position;
        if (button && positionForCombatant(combatant, &position)) {
            placeButton(button, combatant, position);
            button->setForegroundImageColor(buttonColor(button, position));
        }
    }
}

// White, or pulsing from gold to white inside the highlight region while not selected.
KFColor CombatantSelectorViewController::buttonColor(KUButton* button, KFPoint position) const {
    if (!mHasHighlightRegion || button->isSelected() || !selectorRectContains(mHighlightRegion, position)) {
        return KFMakeColor(1, 1, 1, 1);
    }
    float f = 0.5f * std::sin(4.0f * (float)KFEnvironment::sharedEnvironment()->currentTime()) + 0.5f;
    return KFMakeColor((249 + 6 * f) / 255, (175 + 80 * f) / 255, (20 + 235 * f) / 255, 1);
}

void CombatantSelectorViewController::focusCombatant(Combatant* combatant) {
    if (mDelegate) {
        mDelegate->combatantHighlighted(this, combatant);
    }
    CombatantListOverlayDelegate* screen = mBattleViewController ? mBattleViewController->targetSelection() : nullptr;
    if (screen && screen != mDelegate) {
        screen->combatantHighlighted(this, combatant);
    }
    for (u32 i = 0; i < mShownCombatants.count(); i++) {
        Combatant* candidate = static_cast<Combatant*>(mShownCombatants.objectAtIndex(i));
        if (KUButton* button = buttonForCombatant(candidate)) {
            if (button->isSelected() != (candidate == combatant)) {
                button->setSelected(candidate == combatant);
            }
        }
    }
}

// A script answering a cue may drop the last reference to the selector, and to the combatant
// it hands on: both are held until the selector has asked to leave.
void CombatantSelectorViewController::finishWith(Combatant* combatant) {
    KFRef<CombatantSelectorViewController> self(this);
    KFRef<Combatant> held(combatant);
    mChosenCombatant = combatant;
    if (!combatant) {
        if (ScriptCaller* cues = scriptHandler())
            cues->callFunctionForCue("onCancel", false, nullptr, false);
    }
    if (ScriptCaller* cues = scriptHandler())
        cues->callFunctionForCue("onDismiss", false, nullptr, false);
    if (mDelegate) {
        mDelegate->combatantChosen(this, mChosenCombatant);
    }
    dismiss(true);
}

void CombatantSelectorViewController::deselectAllButtons() {
    KFRef<KFArray> buttons = allButtons();
    for (u32 i = 0; i < buttons->count(); i++) {
        static_cast<KUButton*>(buttons->objectAtIndex(i))->setSelected(false);
    }
}

void CombatantSelectorViewController::performAction(KFObject* sender, u32 controlEvents) {
    KUView* view = dynamic_cast<KUView*>(sender);
    KUButton* button = dynamic_cast<KUButton*>(sender);
    bool inButtonView = view && mCombatantSelectorView && view->superview() == mCombatantSelectorView;
    // The direction keys move the focus from arrow to arrow: the arrow with the focus is the
    // candidate, so the name shown and the target follow it.
    if ((controlEvents & KUControlEventFocusedChanged) && button && inButtonView && button->isFocused() &&
        !button->isSelected()) {
        deselectAllButtons();
        button->setSelected(true);
        return;
    }
    if ((controlEvents & KUControlEventSelectedChanged) && button && inButtonView && button->isSelected()) {
        focusCombatant(combatantForButton(button));
        return;
    }
    if (!(controlEvents & KUControlEventPerformAction) || !view) {
        ScriptableViewController::performAction(sender, controlEvents);
        return;
    }
    if (view == mDismissButton) {
        finishWith(nullptr);
    } else if (view == mCurrentCombatantButton) {
        KFRef<KFArray> buttons = allButtons();
        for (u32 i = 0; i < buttons->count(); i++) {
            KUButton* selected = static_cast<KUButton*>(buttons->objectAtIndex(i));
            if (selected->isSelected()) {
                playSelectorSound();
                finishWith(combatantForButton(selected));
                return;
            }
        }
    } else if (mCombatantTableView && view->superview() == mCombatantTableView) {
        s32 row = view->tag();
        playSelectorSound();
        if (row >= 0 && (u32)row < mShownCombatants.count()) {
            finishWith(static_cast<Combatant*>(mShownCombatants.objectAtIndex((u32)row)));
        }
    } else if (button && inButtonView) {
        playSelectorSound();
        if (button->isSelected()) {
            finishWith(combatantForButton(button));
        } else {
            deselectAllButtons();
            button->setSelected(true);
        }
    } else {
        ScriptableViewController::performAction(sender, controlEvents);
    }
}

void CombatantSelectorViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    if (isNegativeAction(keyCode, false)) {
        playSelectorSound();
        finishWith(nullptr);
        return;
    }
    bool up = isKeyForAction(keyCode, "left");
    bool down = isKeyForAction(keyCode, "right");
    if ((up || down) && mCombatantTableView && mCombatantTableView->numberOfSelectedCoordinates() > 0) {
        KUTableCoordinate at = mCombatantTableView->selectedCoordinateAtIndex(0);
        s32 last = (s32)mShownCombatants.count() - 1;
        at.row = up ? (at.row > 0 ? at.row - 1 : 0) : (at.row < last ? at.row + 1 : last);
        mCombatantTableView->selectCoordinate(at, 0);
        return;
    }
    ScriptableViewController::keyDown(keyCode, modifierFlags);
}

s32 CombatantSelectorViewController::numberOfRows(KUTableView*) {
    rebuildShownCombatants();
    return (s32)mShownCombatants.count();
}

float CombatantSelectorViewController::widthOfColumn(KUTableView* table, s32) {
    return table->size().width;
}

KUTableCell* CombatantSelectorViewController::cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    if (coordinate.row < 0 || (u32)coordinate.row >= mShownCombatants.count()) {
        return nullptr;
    }
    KUTableCell* cell = table->dequeueReusableCellWithIdentifier(kSelectorCellIdentifier);
    if (!cell) {
        cell = new KUTableCell(kSelectorCellIdentifier, table, "CombatantCell");
    }
    Combatant* combatant = static_cast<Combatant*>(mShownCombatants.objectAtIndex((u32)coordinate.row));
    KULabel* nameLabel = dynamic_cast<KULabel*>(cell->viewWithObjectID("nameLabel"));
    KULabel* statusLabel = dynamic_cast<KULabel*>(cell->viewWithObjectID("statusLabel"));
    KULabel* enemyLabel = dynamic_cast<KULabel*>(cell->viewWithObjectID("enemyLabel"));
    KFString description = descriptionForCombatant(combatant);
    if (nameLabel) {
        nameLabel->setText(mShowsStats ? description : KFString(""));
    }
    if (statusLabel) {
        statusLabel->setTextAlignment(17);
        statusLabel->setText(mShowsStats ? statusText(combatant) : KFString(""));
    }
    if (enemyLabel) {
        enemyLabel->setText(mShowsStats ? KFString("") : description);
    }
    cell->setTag(coordinate.row);
    return cell;
}

// A tap on a row chooses it at once; with a game controller moving the selection only
// focuses, and the confirm input chooses.
void CombatantSelectorViewController::tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    if (coordinate.row < 0 || (u32)coordinate.row >= mShownCombatants.count()) {
        return;
    }
    Combatant* combatant = static_cast<Combatant*>(mShownCombatants.objectAtIndex((u32)coordinate.row));
    // Held: choosing may end the last reference the shown list had.
    KFRef<Combatant> held(combatant);
    if (!usesControllerInterface() && table && table->numberOfSelectedCoordinates() > 0) {
        if (KUTableCell* cell = table->selectedCellAtIndex(0)) {
            cell->activate();
        }
    }
    focusCombatant(combatant);
}

void CombatantSelectorViewController::setUserInfo(KFObject* userInfo) {
    mUserInfo = userInfo;
}

KFObject* CombatantSelectorViewController::userInfo() const {
    return mUserInfo;
}

KFString CombatantSelectorViewController::className() const {
    return KFString("CombatantSelectorViewController");
}

CombatantSelectorViewController::~CombatantSelectorViewController() {
    if (mBattleViewController && mBattleViewController->battleCombatants()) {
        mBattleViewController->battleCombatants()->removeListener(this);
    }
    setUserInfo(nullptr);
}

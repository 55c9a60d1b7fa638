/*
 * Shows one combatant's spells in a table and hands the picked one to the delegate; nothing is
 * cast here. The table asks this object for its rows and cells, which come straight from the
 * combatant's spells() at each call, while performAction sends an activated row through castRow's
 * checks before the delegate hears of it. setCombatant also moves the listener registration, so
 * changed points come back through refresh(false) and rewrite the labels alone. The views are
 * known from viewDidLoad on, so setters that touch them test for null first. Combatant, party and
 * delegate are plain pointers and have to stay valid while they are set.
 */
#include "game/menus/SpellListViewController.h"

#include <cmath>

#include "app/audio/AudioEngine.h"
#include "foundation/KFEasingFunction.h"
#include "foundation/KFRef.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/menus/PageDesign.h"
#include "game/menus/SpellCell.h"
#include "game/menus/SpellListViewControllerDelegate.h"
#include "game/menus/TextboxPresentation.h"
#include "game/rules/Combatant.h"
#include "game/rules/Party.h"
#include "game/rules/Spell.h"
#include "graphics/KGFont.h"
#include "ui/KUButton.h"
#include "ui/KUControl.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

namespace {
const char* const kCellIdentifier = "SpellCell";
// A bit of status() that only picks the wording of a refusal in castRow; whether the spell can be
// cast is canCastSpell's answer.
const u32 kMuteStatus = 4;
// The game controller's L2 and R2 buttons.
const u32 kPreviousTriggerKey = 0x10000A;
const u32 kNextTriggerKey = 0x10000B;
const float kFadeSeconds = 0.5f;

void playSound(const char* name) {
    AudioEngine::sharedEngine()->playSound(KFString(name));
}

void showRefusal(const KFString& text) {
    playSound("sfxMenuInvalid");
    showCenteredTextbox(text, true, true, KFString("Textbox.kinterface"), 160, 32);
}
// A selector this screen opened may still be leaving when the screen goes: it must not
// answer a screen that is gone.
void forgetSelectors(KUViewController* screen) {
    KFArray* children = screen->childViewControllers();
    for (u32 i = 0; children && i < children->count(); i++) {
        auto* selector = dynamic_cast<CombatantSelectorViewController*>(children->objectAtIndex(i));
        // Both sides are compared as CombatantListOverlayDelegate pointers, because under multiple
        // inheritance that base may lie at another address than the screen itself. The cast needs
        // the screen's most derived part still standing, which holds when the destructor's body
        // makes this call.
        if (selector && selector->delegate() == dynamic_cast<CombatantListOverlayDelegate*>(screen)) {
            selector->setDelegate(nullptr);
        }
    }
}
} // namespace

// mCombatant has to be null before the body runs, or setCombatant would try to leave a member that
// was never joined. A virtual call made in a constructor reaches this class's own setCombatant,
// even where a derived class overrides it.
SpellListViewController::SpellListViewController(Combatant* combatant)
    : ScriptableViewController(KFString("SpellList.kinterface")), mListTableView(nullptr), mDismissButton(nullptr),
      mDescriptionLabel(nullptr), mCombatantNameLabel(nullptr), mCombatantStatusLabel(nullptr),
      mEmptyButton(nullptr), mPreviousCombatantButton(nullptr), mNextCombatantButton(nullptr),
      mAllowsCombatantSwitching(false), mUsableSpellTypes(kFieldSpells), mBattleViewController(nullptr),
      mCombatant(nullptr), mParty(nullptr), mDelegate(nullptr), mClosing(false) {
    setCombatant(combatant);
}

// The old member is left before the new one is joined, so setting the same member twice does not
// add a second registration on top of the first. Null only leaves. A member must not be destroyed
// while it is set here, since the next call, or the destructor, still calls removeListener on it.
void SpellListViewController::setCombatant(Combatant* combatant) {
    if (mCombatant) {
        mCombatant->removeListener(this);
    }
    if (combatant) {
        combatant->addListener(this);
    }
    mCombatant = combatant;
}

// The labels alone are rewritten: refresh(true) would reload the rows and throw the selection back
// to the first one.
void SpellListViewController::combatantHitPointsDidChange(Combatant*, s32) {
    refresh(false);
}

void SpellListViewController::combatantMagicPointsDidChange(Combatant*, s32) {
    refresh(false);
}

void SpellListViewController::setDelegate(SpellListViewControllerDelegate* delegate) {
    mDelegate = delegate;
}

SpellListViewControllerDelegate* SpellListViewController::delegate() const {
    return mDelegate;
}

void SpellListViewController::setUsableSpellTypes(u32 types) {
    mUsableSpellTypes = types;
}

u32 SpellListViewController::usableSpellTypes() const {
    return mUsableSpellTypes;
}

void SpellListViewController::setBattleViewController(BattleViewController* controller) {
    mBattleViewController = controller;
}

BattleViewController* SpellListViewController::battleViewController() const {
    return mBattleViewController;
}

// Before the view is loaded only the flag is kept; viewDidLoad applies it once the buttons have
// been found.
void SpellListViewController::setAllowsCombatantSwitching(bool allows) {
    mAllowsCombatantSwitching = allows;
    if (isViewLoaded()) {
        showMemberButtons();
    }
}

bool SpellListViewController::allowsCombatantSwitching() const {
    return mAllowsCombatantSwitching;
}

// Unlike refresh(true), this selects no row after the reload. Without a party castRow and
// stepMember do nothing.
void SpellListViewController::setParty(Party* party) {
    mParty = party;
    if (mListTableView) {
        mListTableView->reloadData(true);
    }
}

Party* SpellListViewController::party() const {
    return mParty;
}

Combatant* SpellListViewController::combatant() const {
    return mCombatant;
}

void SpellListViewController::previousCombatant() {
    stepMember(-1);
}

void SpellListViewController::nextCombatant() {
    stepMember(1);
}

// A member who has left the active party (or none) has no neighbours: the first active
// member takes the list.
void SpellListViewController::stepMember(s32 direction) {
    // This guard also covers the keys: keyDown calls in here whether or not the member buttons are
    // shown.
    if (!mAllowsCombatantSwitching || !mParty) {
        return;
    }
    const KFArray& members = mParty->activeCombatants();
    u32 count = members.count();
    if (count == 0) {
        return;
    }
    playSound("sfxMenuSelect");
    u32 index = mCombatant ? members.indexOfObject(mCombatant) : KFNotFound;
    u32 next = 0;
    if (index < count) {
        // The ends are tested before the arithmetic because index is unsigned and 0 - 1 would wrap
        // to a huge number. With four members, going back from 0 gives 3 and going on from 3 gives
        // 0; a party of one comes back to the same member.
        next = direction < 0 ? (index == 0 ? count - 1 : index - 1) : (index + 1 == count ? 0 : index + 1);
    }
    setCombatant(static_cast<Combatant*>(members.objectAtIndex(next)));
    // setCombatant leaves the views as they are, so the rows, the selection and the labels are
    // brought up to date here.
    refresh(true);
}

void SpellListViewController::refresh(bool reloadTable) {
    if (reloadTable && mListTableView) {
        mListTableView->reloadData(true);
        // An empty table has no row 0 to select.
        if (mListTableView->numberOfRows() > 0) {
            mListTableView->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionReplace);
        }
    }
    if (!mCombatant) {
        return;
    }
    if (mCombatantNameLabel) {
        mCombatantNameLabel->setText(mCombatant->displayName());
    }
    if (mCombatantStatusLabel) {
        // A width of three keeps the figures in columns: 7 of 120 hit points reads "H:  7/120".
        // Larger numbers widen the column and are not cut.
        mCombatantStatusLabel->setText(KFString::stringWithFormat(
            "H:%3d/%3d\nM:%3d/%3d", mCombatant->hitPoints(), mCombatant->maximumHitPoints(),
            mCombatant->magicPoints(), mCombatant->maximumMagicPoints()));
    }
}

// No combatant, or one without a spell array, counts as no rows. The two methods below rely on
// this: a row that passes their range check proves that mCombatant and its spells exist, so they
// use both without a further test.
s32 SpellListViewController::numberOfRows(KUTableView*) {
    KFArray* spells = mCombatant ? mCombatant->spells() : nullptr;
    return spells ? s32(spells->count()) : 0;
}

s32 SpellListViewController::numberOfColumns(KUTableView*) {
    return 1;
}

float SpellListViewController::heightOfRow(KUTableView*, s32) {
    return 20.0f;
}

float SpellListViewController::widthOfColumn(KUTableView* table, s32) {
    return table ? table->size().width : 0.0f;
}

KUTableCell* SpellListViewController::cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    if (coordinate.row < 0 || coordinate.row >= numberOfRows(table)) {
        return nullptr;
    }
    SpellCell* cell = dynamic_cast<SpellCell*>(table->dequeueReusableCellWithIdentifier(KFString(kCellIdentifier)));
    if (!cell) {
        cell = new SpellCell(KFString(kCellIdentifier), table);
    }
    Spell* spell = static_cast<Spell*>(mCombatant->spells()->objectAtIndex(u32(coordinate.row)));
    // A reused cell still carries the spell and the shade of the row it showed before, so both are
    // set for new and reused cells alike.
    cell->setSpell(spell);
    // One shared bit is enough. Under the field mask 256, a spell of type 768 (256 + 512) leaves
    // 256 and is shown as usable, while one of type 512 leaves 0 and is shown grey.
    cell->setEnabled((spell->type() & mUsableSpellTypes) != 0);
    return cell;
}

// Selecting only highlights: the description changes and the delegate is told. Casting waits until
// the row is activated and reaches performAction.
void SpellListViewController::tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    if (coordinate.row < 0 || coordinate.row >= numberOfRows(table)) {
        return;
    }
    Spell* spell = static_cast<Spell*>(mCombatant->spells()->objectAtIndex(u32(coordinate.row)));
    if (mDescriptionLabel) {
        mDescriptionLabel->setText(spell->spellDescription());
    }
    if (mDelegate) {
        mDelegate->spellHighlighted(this, spell);
    }
}

void SpellListViewController::combatantListWillAppear(CombatantSelectorViewController*) {
    // The view is faded and not dismissed, so that combatantSelected can bring the same list back.
    view()->animateAlpha(0, kFadeSeconds, 0, easingEaseInOut, nullptr);
}

void SpellListViewController::combatantSelected(CombatantSelectorViewController* selector, Combatant* combatant) {
    // The selector has to carry the Spell itself as its userInfo; an object of another type casts
    // to null and is treated as no choice.
    Spell* spell = selector ? dynamic_cast<Spell*>(selector->userInfo()) : nullptr;
    if (combatant && spell && mDelegate) {
        mDelegate->spellChosen(this, spell, combatant);
        // After a real choice the view stays faded out, and what happens next is up to the
        // delegate. Only a cancelled or incomplete choice fades the list back in.
        return;
    }
    view()->animateAlpha(1, kFadeSeconds, 0, easingEaseInOut, nullptr);
}

KUView* SpellListViewController::lookUp(const char* objectID) const {
    return const_cast<SpellListViewController*>(this)->view()->viewWithObjectID(objectID);
}

void SpellListViewController::layOutPage() {
    layOutPageDesign(view());
    KUView* panel = mListTableView ? mListTableView->superview() : nullptr;
    if (!panel) {
        return;
    }
    // Measured from the panel each time, so that folding and unfolding never drift.
    float row = heightOfRow(mListTableView, 0);
    float room = panel->size().height - mListTableView->frame().origin.y;
    // Rounded down to whole rows, and at least one. A panel 150 high with the table starting at 8
    // leaves 142, which at 20 a row gives 7 rows and a table 140 high.
    float rows = std::fmax(1.0f, std::floor(room / row));
    KFRect frame = mListTableView->frame();
    KFPoint anchor = mListTableView->anchor();
    mListTableView->setSize(frame.size.width, rows * row);
    // The position passed is that of the anchor: the old corner plus the anchor's share of the new
    // size. With a corner at y 8, an anchor of 0.5 and a height of 140 it is 78. The frame is read
    // before setSize, so the corner stays put even if resizing around the anchor moves it.
    mListTableView->setOrigin(frame.origin.x + anchor.x * frame.size.width, frame.origin.y + anchor.y * rows * row);
}

void SpellListViewController::viewDidLoad() {
    ScriptableViewController::viewDidLoad();
    mListTableView = dynamic_cast<KUTableView*>(lookUp("listTableView"));
    // The table is looked up first because layOutPage sizes it; with mListTableView still null it
    // would stop after the page design.
    layOutPage();
    mDismissButton = dynamic_cast<KUButton*>(lookUp("dismissButton"));
    mDescriptionLabel = dynamic_cast<KULabel*>(lookUp("descriptionLabel"));
    mCombatantNameLabel = dynamic_cast<KULabel*>(lookUp("combatantNameLabel"));
    mCombatantStatusLabel = dynamic_cast<KULabel*>(lookUp("combatantStatusLabel"));
    mPreviousCombatantButton = dynamic_cast<KUButton*>(lookUp("previousCombatantButton"));
    mNextCombatantButton = dynamic_cast<KUButton*>(lookUp("nextCombatantButton"));
    if (mDescriptionLabel) {
        mDescriptionLabel->setText(KFString(""));
    }
    if (mListTableView) {
        mListTableView->setDataSource(this);
        mListTableView->setDelegate(static_cast<KUTableViewDelegate*>(this));
    }
    showMemberButtons();
    makeEmptyButton();
}

// A member without spells shows one full-size "Empty" button that closes the list.
void SpellListViewController::makeEmptyButton() {
    auto button = KFRef<KUButton>::adopt(new KUButton(0, 0, 480, 320));
    mEmptyButton = button;
    mEmptyButton->setTitle(KFString("Empty"), 0);
    if (KULabel* title = mEmptyButton->titleLabel()) {
        title->setTextAlignment(0x11);
        title->setTextColor(0.5f, 0.5f, 0.5f, 1);
        title->setShadowColor(0, 0, 0, 0.5f);
        title->setShadowOffset(0, 1);
        title->setFont(KGFont::fontNamed(KFString("pixChicago"), 8));
    }
    if (mListTableView) {
        mListTableView->setEmptyView(mEmptyButton);
    }
    // The list keeps it; the screen only refers to it.
    if (!mListTableView) {
        // The local reference ends with this function, so without a table to keep the button the
        // plain pointer would be left dangling.
        mEmptyButton = nullptr;
    }
}

void SpellListViewController::showMemberButtons() {
    for (KUButton* button : {mPreviousCombatantButton, mNextCombatantButton}) {
        if (button) {
            button->setHidden(!mAllowsCombatantSwitching);
        }
    }
}

void SpellListViewController::viewWillAppear(bool animated) {
    ScriptableViewController::viewWillAppear(animated);
    if (mListTableView) {
        // Undoes what the cancel key did in keyDown, together with mClosing below, so a screen
        // shown a second time takes input and casts again.
        mListTableView->setUserInputEnabled(true);
    }
    mClosing = false;
    refresh(true);
}

bool SpellListViewController::becomeFirstResponder() {
    if (mListTableView) {
        // The focus is passed on to the table, and the false returned below says that the screen
        // did not take it for itself.
        makeFirstResponder(mListTableView);
    }
    return false;
}

void SpellListViewController::close() {
    // Dismissal can drop the parent's hold on this screen; the extra reference keeps it alive
    // until the delegate has been told.
    KFRef<SpellListViewController> self(this);
    playSound("sfxMenuSelect");
    if (KUViewController* parent = parentViewController()) {
        parent->dismissViewController(this, true);
    }
    if (mDelegate) {
        mDelegate->spellListDismissed(this);
    }
}

void SpellListViewController::castRow(KUTableCell* cell) {
    SpellCell* spellCell = dynamic_cast<SpellCell*>(cell);
    Spell* spell = spellCell ? spellCell->spell() : nullptr;
    // mClosing drops a pick that arrives while the list is on its way out after the cancel key. A
    // missing party, member or spell ends here too, without a sound.
    if (mClosing || !spell || !mParty || !mCombatant) {
        return;
    }
    bool usableHere = (spell->type() & mUsableSpellTypes) != 0;
    // The place is judged before the caster, so a mute member picking a battle spell in the field
    // reads "Can't use here!" and not that he is mute.
    if (!usableHere) {
        showRefusal(KFString("Can't use here!"));
    } else if (!mCombatant->canCastSpell(spell)) {
        showRefusal((mCombatant->status() & kMuteStatus) != 0
                        ? KFString::stringWithFormat("%s is mute!", mCombatant->displayName().cString())
                        : KFString("Not enough MP!"));
    } else {
        playSound("sfxMenuSelect");
        if (mDelegate) {
            // The null target leaves it to the delegate to decide whether one is needed;
            // StatusOverlayViewController::spellChosen then opens a selector.
            mDelegate->spellChosen(this, spell, nullptr);
        }
    }
}

void SpellListViewController::performAction(KFObject* sender, u32 controlEvents) {
    // Both event tests compare the whole value, so an event combined with other bits is ignored.
    if (controlEvents == KUViewDidResizeEvent && isViewLoaded() && sender == view()) {
        layOutPage();
        return;
    }
    if (controlEvents != KUControlEventPerformAction || !sender) {
        return;
    }
    // sender is known not to be null here, so a button that the layout lacks cannot match it.
    if (sender == mDismissButton || (mEmptyButton && sender == mEmptyButton)) {
        close();
        return;
    }
    KUTableCell* cell = dynamic_cast<KUTableCell*>(sender);
    // A cell belonging to some other table is not a pick from this list.
    if (cell && mListTableView && cell->tableView() == mListTableView) {
        castRow(cell);
    } else if (sender == mPreviousCombatantButton) {
        previousCombatant();
    } else if (sender == mNextCombatantButton) {
        nextCombatant();
    }
}

void SpellListViewController::keyDown(u32 keyCode, u32) {
    if (isKeyForAction(keyCode, KFString("negative"))) {
        // While the dismiss button takes no input, the cancel key is ignored as well.
        if (mDismissButton && !mDismissButton->isUserInputEnabled()) {
            return;
        }
        if (mListTableView) {
            mListTableView->setUserInputEnabled(false);
        }
        // Set before close(), because the dismissal is animated and row actions may still arrive
        // during it.
        mClosing = true;
        close();
    } else if (isKeyForAction(keyCode, KFString("left")) || keyCode == kPreviousTriggerKey) {
        previousCombatant();
    } else if (isKeyForAction(keyCode, KFString("right")) || keyCode == kNextTriggerKey) {
        nextCombatant();
    }
}

KFString SpellListViewController::className() const {
    return KFString("SpellListViewController");
}

SpellListViewController::~SpellListViewController() {
    // Everything that could still call this screen lets go of it here: selectors first, then the
    // member it listens to, then the table, which may outlive the screen for a moment.
    forgetSelectors(this);
    setCombatant(nullptr);
    if (mListTableView) {
        mListTableView->setDataSource(nullptr);
        mListTableView->setDelegate(static_cast<KUTableViewDelegate*>(nullptr));
    }
}

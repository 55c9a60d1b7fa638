/*
 * Turns a row chosen in the item table into a use or an equip, and leaves the consequences to the
 * delegate. The table calls itemChosen; a consumable then finds its target, directly or through a
 * combatant selector that answers in combatantSelected, while other items are put on the set
 * member. The owner configures the usable type, member, party and enemies, since these decide what
 * a choice can do. Delegate calls may end in the screen being closed, which is why they come last
 * or run under a held reference.
 */
#include "game/menus/InventoryViewController.h"

#include "app/audio/AudioEngine.h"
#include "app/input/Controller.h"
#include "foundation/KFEasingFunction.h"
#include "foundation/KFRef.h"
#include "game/menus/CombatantSelectorViewController.h"
#include "game/menus/InventoryViewControllerDelegate.h"
#include "game/menus/ItemTableController.h"
#include "game/menus/PageDesign.h"
#include "game/menus/TextboxPresentation.h"
#include "game/rules/Combatant.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "game/rules/Spell.h"
#include "ui/KUButton.h"
#include "ui/KUControl.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"
#include "ui/KUTableView.h"

namespace {
// The item type that is used up on a target; any other usable type is treated as something to
// wear.
const s32 kConsumable = 0;
// Spells of this type bit may aim at the fallen.
const u32 kTargetsDead = 4096;
const float kFadeSeconds = 0.5f;

void playSound(const char* name) {
    AudioEngine::sharedEngine()->playSound(KFString(name));
}

// The width is fixed and the caller picks the height: 32 for the short messages, 64 for the longer
// one naming both member and item.
void showRefusal(const KFString& text, float height) {
    playSound("sfxMenuInvalid");
    showCenteredTextbox(text, true, true, KFString("Textbox.kinterface"), 160, height);
}
// A selector this screen opened may still be leaving when the screen goes: it must not
// answer a screen that is gone.
void forgetSelectors(KUViewController* screen) {
    KFArray* children = screen->childViewControllers();
    for (u32 i = 0; children && i < children->count(); i++) {
        auto* selector = dynamic_cast<CombatantSelectorViewController*>(children->objectAtIndex(i));
        // The delegate is another base of the same object, so the screen is cast across to it
        // before comparing. That works only while the screen's own destructor body runs; from a
        // base destructor the cast would give null and nothing would be cleared.
        if (selector && selector->delegate() == dynamic_cast<CombatantListOverlayDelegate*>(screen)) {
            selector->setDelegate(nullptr);
        }
    }
}
} // namespace

InventoryViewController::InventoryViewController(Inventory* inventory)
    : ScriptableViewController(KFString("Inventory.kinterface")), mListTableView(nullptr),
      mDismissButton(nullptr), mDescriptionLabel(nullptr), mItemStatsView(nullptr), mItemStatsLabel(nullptr),
      mBattleViewController(nullptr), mCombatant(nullptr), mParty(nullptr),
      mItemTable(KFRef<ItemTableController>::adopt(new ItemTableController())), mClosing(false),
      mDelegate(nullptr) {
    mItemTable->setDelegate(this);
    mItemTable->setInventory(inventory);
}

void InventoryViewController::setDelegate(InventoryViewControllerDelegate* delegate) {
    mDelegate = delegate;
}

InventoryViewControllerDelegate* InventoryViewController::delegate() const {
    return mDelegate;
}

Inventory* InventoryViewController::inventory() const {
    return mItemTable->inventory();
}

void InventoryViewController::setItemTypeFilter(s32 type) {
    mItemTable->setItemTypeFilter(type);
}

s32 InventoryViewController::itemTypeFilter() const {
    return mItemTable->itemTypeFilter();
}

void InventoryViewController::setUsableItemType(s32 type) {
    mItemTable->setUsableItemType(type);
}

s32 InventoryViewController::usableItemType() const {
    return mItemTable->usableItemType();
}

void InventoryViewController::setBattleViewController(BattleViewController* controller) {
    mBattleViewController = controller;
}

BattleViewController* InventoryViewController::battleViewController() const {
    return mBattleViewController;
}

void InventoryViewController::setParty(Party* party) {
    mParty = party;
    mItemTable->reloadItems();
}

Party* InventoryViewController::party() const {
    return mParty;
}

void InventoryViewController::setCombatant(Combatant* combatant) {
    mCombatant = combatant;
}

Combatant* InventoryViewController::combatant() const {
    return mCombatant;
}

void InventoryViewController::setEnemies(const KFArray& enemies) {
    // The new list replaces the old one, so enemies from an earlier call do not remain as targets.
    mEnemies.removeAllObjects();
    mEnemies.addObjectsFromArray(enemies, false);
}

const KFArray& InventoryViewController::enemies() const {
    return mEnemies;
}

void InventoryViewController::setShowsUnequipHeader(bool shows) {
    mItemTable->setShowsUnequipHeader(shows);
}

bool InventoryViewController::showsUnequipHeader() const {
    return mItemTable->showsUnequipHeader();
}

void InventoryViewController::setShowsOrganizeHeader(bool shows) {
    mItemTable->setShowsOrganizeHeader(shows);
}

bool InventoryViewController::showsOrganizeHeader() const {
    return mItemTable->showsOrganizeHeader();
}

void InventoryViewController::reloadItems() {
    mItemTable->reloadItems();
}

// An item of another type than the usable one, or one the member may not use, is passed
// over without a sound.
void InventoryViewController::itemChosen(ItemTableController* table, Item* item) {
    // The owner may veto an item before any other test. Without an owner, the tests below decide
    // alone.
    if (!item || (mDelegate && !mDelegate->canChooseItem(this, item))) {
        return;
    }
    // With no member set, only the type is tested.
    if (item->type() != table->usableItemType() || (mCombatant && !mCombatant->canUseItem(item))) {
        return;
    }
    // The type equals the usable type by now, so the owner's setting decides the branch: 0 leads
    // to a use, 3 to an equip.
    if (item->type() == kConsumable) {
        useConsumable(item);
    } else {
        equipItem(item);
    }
}

void InventoryViewController::useConsumable(Item* item) {
    playSound("sfxMenuSelect");
    auto candidates = KFRef<KFArray>::adopt(new KFArray());
    if (item->targetsEnemies()) {
        candidates->addObjectsFromArray(mEnemies, false);
    } else if (mParty) {
        candidates->addObjectsFromArray(mParty->activeCombatants(), false);
    }
    // This is the case for an item aimed at enemies when none were set, or for one aimed at the
    // own side without a party.
    if (candidates->count() == 0) {
        showRefusal(KFString("Can't use here!"), 32);
        return;
    }
    // No choice is needed when the item takes no target or only one candidate exists. The owner
    // then gets the first candidate: for an untargeted item and three members, that is member 0,
    // and covering the others is up to the owner.
    if (mDelegate && (!item->needsTarget() || candidates->count() == 1)) {
        // The owner may drop the screen while it answers.
        KFRef<InventoryViewController> self(this);
        mDelegate->itemUsed(this, item, static_cast<Combatant*>(candidates->objectAtIndex(0)));
        return;
    }
    auto selector = KFRef<CombatantSelectorViewController>::adopt(
        new CombatantSelectorViewController(*candidates, mBattleViewController, false, false));
    selector->setShowsStats(true);
    Spell* spell = item->spell();
    // A bit test, so other type bits do not matter: 4100 contains 4096 and admits the fallen, 4
    // does not. An item without a spell does not admit them.
    selector->setIncludesDead(spell && (spell->type() & kTargetsDead) != 0);
    // The item travels with the selector and is read back in combatantSelected, so this screen
    // keeps no pending item of its own.
    selector->setUserInfo(item);
    selector->setDelegate(this);
    presentViewController(selector, true);
}

void InventoryViewController::equipItem(Item* item) {
    if (!mCombatant) {
        return;
    }
    // Whether the member can wear the piece is asked before the room in the bag, so a piece that
    // is wrong for the member is refused for that reason even when the bag is full.
    if (!mCombatant->canEquip(item)) {
        showRefusal(KFString::stringWithFormat("%s is unable to equip the %s!", mCombatant->displayName().cString(),
                                               item->name().cString()),
                    64);
        return;
    }
    if (!mCombatant->hasRoomToEquip(item)) {
        refuseForFullBag(mCombatant->wornItemOfType(item->type()));
        return;
    }
    playSound("sfxMenuSelect");
    mCombatant->equip(item);
    if (mDelegate) {
        // Must stay the last step: the equipment page answers by dismissing this list. The member
        // already wears the piece when the owner hears of it.
        mDelegate->itemEquipped(this, item, mCombatant);
    }
}

// What comes off goes back into the bag: one holding the most it can of it would lose it.
void InventoryViewController::refuseForFullBag(Item* worn) {
    // A null piece leaves the name blank.
    showRefusal(KFString::stringWithFormat("No room in the bag for %s!", worn ? worn->name().cString() : ""), 32);
}

void InventoryViewController::organizeItems(ItemTableController* table) {
    if (Inventory* items = table->inventory()) {
        items->sortItems();
    }
}

void InventoryViewController::unequipItems(ItemTableController* table) {
    if (!mCombatant) {
        return;
    }
    // The table's usable type names the place to empty, so it must be set to an equipment type
    // before the unequip header is shown.
    Item* worn = mCombatant->wornItemOfType(table->usableItemType());
    Party* party = mCombatant->party();
    // Asked before anything comes off, so a refusal leaves the member unchanged. With nothing
    // worn, or a member without a party, there is no room to check.
    if (worn && party && !party->inventory()->hasRoomFor(worn)) {
        refuseForFullBag(worn);
        return;
    }
    mCombatant->unequipItemOfType(table->usableItemType());
    if (mDelegate) {
        // A null item tells the owner that the place was emptied. It is sent even if nothing was
        // worn, so the owner can close the list either way.
        mDelegate->itemEquipped(this, nullptr, mCombatant);
    }
}

void InventoryViewController::combatantListWillAppear(CombatantSelectorViewController*) {
    // Only the opacity changes; the list stays loaded and combatantSelected can fade it back in.
    view()->animateAlpha(0, kFadeSeconds, 0, easingEaseInOut, nullptr);
}

void InventoryViewController::combatantSelected(CombatantSelectorViewController* selector, Combatant* combatant) {
    Item* item = selector ? dynamic_cast<Item*>(selector->userInfo()) : nullptr;
    // After a use the list is not faded back in here, and what follows is up to the owner. A
    // selection without a combatant, item or owner brings the list back.
    if (combatant && item && mDelegate) {
        mDelegate->itemUsed(this, item, combatant);
        return;
    }
    view()->animateAlpha(1, kFadeSeconds, 0, easingEaseInOut, nullptr);
}

void InventoryViewController::viewDidLoad() {
    ScriptableViewController::viewDidLoad();
    KUView* root = view();
    layOutPageDesign(root);
    mListTableView = dynamic_cast<KUTableView*>(root->viewWithObjectID("listTableView"));
    mDismissButton = dynamic_cast<KUButton*>(root->viewWithObjectID("dismissButton"));
    mDescriptionLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("descriptionLabel"));
    mItemStatsView = root->viewWithObjectID("itemStatsView");
    mItemStatsLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("itemStatsLabel"));
    if (mDescriptionLabel) {
        mDescriptionLabel->setText(KFString(""));
    }
    // The table controller fills these views itself. It has existed since the constructor, so
    // settings made before the view was loaded are already in it.
    mItemTable->setTableView(mListTableView);
    mItemTable->setStatsView(mItemStatsView);
    mItemTable->setStatsLabel(mItemStatsLabel);
    mItemTable->setDescriptionLabel(mDescriptionLabel);
}

void InventoryViewController::viewWillAppear(bool animated) {
    ScriptableViewController::viewWillAppear(animated);
    mItemTable->prepareForDisplay();
    if (usesControllerInterface()) {
        mClosing = false;
    }
}

bool InventoryViewController::becomeFirstResponder() {
    if (mListTableView) {
        makeFirstResponder(mListTableView);
    }
    return false;
}

void InventoryViewController::close() {
    // The dismissal may release the last reference, and the delegate call after it still needs
    // this object.
    KFRef<InventoryViewController> self(this);
    playSound("sfxMenuSelect");
    if (KUViewController* parent = parentViewController()) {
        parent->dismissViewController(this, true);
    }
    // The owner is told even when there was no parent to dismiss from.
    if (mDelegate) {
        mDelegate->inventoryDismissed(this);
    }
}

void InventoryViewController::performAction(KFObject* sender, u32 controlEvents) {
    // The page is laid out again when its own view changes size; a resize reported by another view
    // is ignored.
    if (controlEvents == KUViewDidResizeEvent && isViewLoaded() && sender == view()) {
        layOutPageDesign(view());
        return;
    }
    if (controlEvents == KUControlEventPerformAction && sender && sender == mDismissButton) {
        close();
    }
}

void InventoryViewController::keyDown(u32 keyCode, u32) {
    if (!isKeyForAction(keyCode, KFString("negative"))) {
        return;
    }
    // While the dismiss button takes no input, the key is locked too.
    if (mDismissButton && !mDismissButton->isUserInputEnabled()) {
        return;
    }
    if (mListTableView) {
        // Stops rows from being chosen while the screen is on its way out.
        mListTableView->setUserInputEnabled(false);
    }
    // Set before closing, so an owner asking isClosing during inventoryDismissed already gets
    // true. The dismiss button does not set it.
    mClosing = true;
    close();
}

KFString InventoryViewController::className() const {
    return KFString("InventoryViewController");
}

InventoryViewController::~InventoryViewController() {
    forgetSelectors(this);
    // The table controller is reference counted and may outlive this screen, so its pointers to
    // the view and to this delegate are cleared.
    mItemTable->setTableView(nullptr);
    mItemTable->setDelegate(nullptr);
}

/*
 * Shows one member's worn pieces and changes them, driven by a single table of places whose index
 * also selects the button and label of each place. Changes come either from optimizing here or
 * from the inventory list opened over the page, which reports back through itemEquipped; both
 * routes then reread the labels from the member. The member and the party are plain pointers that
 * must outlive the page. Views are looked up by ID once the interface is loaded, and one that is
 * not found stays null and is skipped.
 */
#include "game/menus/EquipmentViewController.h"

#include "app/audio/AudioEngine.h"
#include "foundation/KFRef.h"
#include "game/menus/InventoryViewController.h"
#include "game/menus/MemberStepping.h"
#include "game/rules/Combatant.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "ui/KUButton.h"
#include "ui/KUInputActions.h"
#include "ui/KULabel.h"

namespace {

// The four places in the order they are shown and optimized: the worn piece, the inventory's
// best candidate, and the value that decides between them.
struct PlaceKind {
    // Compared with Item::type() by the opened list, so only pieces for this place can be chosen
    // there; it also tells that list which piece "unequip" takes off.
    s32 itemType;
    const char* buttonID;
    const char* labelID;
    Item* (*worn)(Combatant*);
    Item* (*best)(Inventory*, Combatant*);
    // Reads the item without a null check, so callers must test the piece first.
    s32 (*value)(Item*);
};
s32 attackOf(Item* item) {
    return item->attackPower();
}
s32 defenseOf(Item* item) {
    return item->defense();
}
// The index is shared with mPlaces and openPlace, and loops run to kPlaceCount, so a new entry
// needs the enum raised with it. Entry 0 is also the button that gets the keys when the page
// opens. Weapons compare by attack power, the other three by defense.
const PlaceKind kPlaceKinds[] = {
    {2, "weaponButton", "weaponLabel", [](Combatant* c) { return c->weapon(); },
     [](Inventory* i, Combatant* c) { return i->bestWeaponFor(c); }, attackOf},
    {3, "armorButton", "armorLabel", [](Combatant* c) { return c->armor(); },
     [](Inventory* i, Combatant* c) { return i->bestArmorFor(c); }, defenseOf},
    {4, "shieldButton", "shieldLabel", [](Combatant* c) { return c->shield(); },
     [](Inventory* i, Combatant* c) { return i->bestShieldFor(c); }, defenseOf},
    {5, "helmetButton", "helmetLabel", [](Combatant* c) { return c->helmet(); },
     [](Inventory* i, Combatant* c) { return i->bestHelmetFor(c); }, defenseOf},
};

void playSelectSound() {
    AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
}

} // namespace

EquipmentViewController::EquipmentViewController(Combatant* combatant)
    : KUViewController(KFString("Equipment")), mCombatant(combatant), mParty(nullptr),
      mPreviousCombatantButton(nullptr), mNextCombatantButton(nullptr), mDismissButton(nullptr),
      mCombatantNameLabel(nullptr), mCombatantStatusLabel(nullptr), mPlaces{}, mOptimizeButton(nullptr) {}

void EquipmentViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    KUView* root = view();
    mPreviousCombatantButton = dynamic_cast<KUButton*>(root->viewWithObjectID("previousCombatantButton"));
    mNextCombatantButton = dynamic_cast<KUButton*>(root->viewWithObjectID("nextCombatantButton"));
    mDismissButton = dynamic_cast<KUButton*>(root->viewWithObjectID("dismissButton"));
    mCombatantNameLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("combatantNameLabel"));
    mCombatantStatusLabel = dynamic_cast<KULabel*>(root->viewWithObjectID("combatantStatusLabel"));
    for (u32 i = 0; i < kPlaceCount; i++) {
        mPlaces[i].button = dynamic_cast<KUButton*>(root->viewWithObjectID(kPlaceKinds[i].buttonID));
        mPlaces[i].label = dynamic_cast<KULabel*>(root->viewWithObjectID(kPlaceKinds[i].labelID));
    }
    mOptimizeButton = dynamic_cast<KUButton*>(root->viewWithObjectID("optimizeButton"));
}

void EquipmentViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    // The labels are filled here because a refresh asked for before the view was loaded does
    // nothing.
    refreshEquipment();
}

void EquipmentViewController::setParty(Party* party) {
    mParty = party;
    refreshEquipment();
}

Party* EquipmentViewController::party() const {
    return mParty;
}

Combatant* EquipmentViewController::combatant() const {
    return mCombatant;
}

void EquipmentViewController::refreshEquipment() {
    // setParty may run before the interface is loaded, when there are no labels to fill yet.
    if (!isViewLoaded() || !mCombatant)
        return;
    for (u32 i = 0; i < kPlaceCount; i++) {
        if (!mPlaces[i].label)
            continue;
        Item* worn = kPlaceKinds[i].worn(mCombatant);
        mPlaces[i].label->setText(worn ? worn->name() : KFString("none"));
    }
    if (mCombatantNameLabel)
        mCombatantNameLabel->setText(mCombatant->name());
    // The width of 2 keeps the numbers aligned: an attack of 7 gives "ATK: 7" and one of 12 gives
    // "ATK:12".
    if (mCombatantStatusLabel)
        mCombatantStatusLabel->setText(
            KFString::stringWithFormat("ATK:%2d\nDEF:%2d", mCombatant->attackPower(), mCombatant->defense()));
}

void EquipmentViewController::optimizeEquipment() {
    Inventory* inventory = mParty ? mParty->inventory() : nullptr;
    if (!inventory || !mCombatant)
        return;
    // A better piece whose worn one the bag has no room for stays off; the player hears of the
    // first such piece.
    Item* kept = nullptr;
    for (const PlaceKind& place : kPlaceKinds) {
        Item* candidate = place.best(inventory, mCombatant);
        Item* worn = place.worn(mCombatant);
        // A tie keeps the worn piece: with defense 5 worn, a candidate of 5 is skipped and one of
        // 6 is tried. An empty place takes any candidate, whatever its value.
        if (!candidate || (worn && place.value(candidate) <= place.value(worn)))
            continue;
        // A failed equip does not say why, so the room is asked about afterwards: only a full bag
        // is reported, and any other refusal passes silently. The loop goes on either way, so one
        // blocked place does not stop the rest.
        if (!mCombatant->equip(candidate) && !mCombatant->hasRoomToEquip(candidate) && !kept)
            kept = worn;
    }
    refreshEquipment();
    // Told after the loop and the refresh, so at most one box appears and the labels under it are
    // already current.
    if (kept)
        InventoryViewController::refuseForFullBag(kept);
}

InventoryViewController* EquipmentViewController::openPlace(u32 place) {
    Inventory* inventory = mParty ? mParty->inventory() : nullptr;
    // The index is unsigned, so this one comparison rejects everything outside 0 to 3.
    if (place >= kPlaceCount || !inventory || !mCombatant)
        return nullptr;
    auto list = KFRef<InventoryViewController>::adopt(new InventoryViewController(inventory));
    list->setDelegate(this);
    list->setParty(mParty);
    list->setCombatant(mCombatant);
    // Place 1, the armor, makes type 3 usable: rows of other types are passed over when chosen.
    list->setUsableItemType(kPlaceKinds[place].itemType);
    list->setShowsUnequipHeader(true);
    presentViewController(list, true);
    // The local reference ends with this method and the returned pointer carries none, so the list
    // is handed out only once this page is its parent.
    bool presented = list->parentViewController() == this;
    return presented ? list : nullptr;
}

void EquipmentViewController::itemEquipped(InventoryViewController*, Item*, Combatant*) {
    // Called from inside the list's own equip or unequip, when the member has already changed. The
    // item is null after an unequip, which makes no difference here because the labels are read
    // from the member.
    refreshEquipment();
    dismissAllViewControllers(true);
}

void EquipmentViewController::previousCombatant() {
    stepMember(-1);
}

void EquipmentViewController::nextCombatant() {
    stepMember(1);
}

void EquipmentViewController::stepMember(s32 step) {
    playSelectSound();
    // With no member to step to, the page stays as it is, though the sound has played. Otherwise
    // only the pointer changes and the same views are refilled.
    if (Combatant* member = steppedMember(mParty, mCombatant, step)) {
        mCombatant = member;
        refreshEquipment();
    }
}

void EquipmentViewController::close() {
    dismiss(true);
}

// The list of a place, while it is up, keeps the keys: handed to the weapon button under it
// (a refusal's box gone over the menu asks this page again), they would stay where nobody sees.
bool EquipmentViewController::becomeFirstResponder() {
    KUViewController* list = topChildViewController();
    if (list && list->acceptsFirstResponder())
        makeFirstResponder(list);
    else if (mPlaces[0].button)
        makeFirstResponder(mPlaces[0].button);
    // The keys have been handed to a list or a button, so the page does not claim them itself.
    return false;
}

void EquipmentViewController::performAction(KFObject* sender, u32 controlEvents) {
    // The null test matters: a button missing from the interface is a null pointer, and a null
    // sender would match it below.
    if (!(controlEvents & KUControlEventPerformAction) || !sender)
        return;
    if (sender == mPreviousCombatantButton) {
        previousCombatant();
    } else if (sender == mNextCombatantButton) {
        nextCombatant();
    } else if (sender == mOptimizeButton) {
        playSelectSound();
        optimizeEquipment();
    } else if (sender == mDismissButton) {
        playSelectSound();
        close();
    } else {
        for (u32 i = 0; i < kPlaceCount; i++) {
            if (mPlaces[i].button && sender == mPlaces[i].button) {
                playSelectSound();
                openPlace(i);
            }
        }
    }
}

void EquipmentViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    (void)modifierFlags;
    if (isKeyForAction(keyCode, KFString("negative"))) {
        // The key obeys the same lock as the button: while the button takes no input, the key does
        // not close the page either. A missing button locks nothing.
        if (mDismissButton && !mDismissButton->isUserInputEnabled())
            return;
        playSelectSound();
        close();
        return;
    }
    // A step of 0 means the key is not one for stepping, and it is ignored.
    if (s32 step = memberStepForKey(keyCode))
        stepMember(step);
}

KFString EquipmentViewController::className() const {
    return "EquipmentViewController";
}

// An inventory still leaving must not report to a page that is gone.
EquipmentViewController::~EquipmentViewController() {
    KFArray* children = childViewControllers();
    for (u32 i = 0; children && i < children->count(); i++) {
        // Other kinds of children are passed over, and so is a list that already reports to
        // someone else.
        auto* list = dynamic_cast<InventoryViewController*>(children->objectAtIndex(i));
        if (list && list->delegate() == this)
            list->setDelegate(nullptr);
    }
}

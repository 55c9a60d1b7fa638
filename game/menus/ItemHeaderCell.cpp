/*
 * Routes the buttons of a list's top row to the item table controller and keeps the focus in step
 * with the row's selection. Buttons report through performAction: a selection change records the
 * button as last used, a press organizes, unequips or changes the filter. Selecting the row
 * focuses the recorded button if it is still shown; deselecting it clears the buttons and gives
 * the focus back to the superview.
 */
#include "game/menus/ItemHeaderCell.h"

#include <initializer_list>

#include "foundation/KFRef.h"
#include "game/menus/ItemTableController.h"
#include "ui/KUButton.h"
#include "ui/KUControl.h"

const char* const ItemHeaderCell::ReuseIdentifier = "ItemHeaderCell";

namespace {

const char* const kFilterButtonIDs[] = {"filterAnyButton",   "filterConsumableButton", "filterWeaponButton",
                                        "filterArmorButton", "filterShieldButton",     "filterHelmetButton"};

bool isShown(KUButton* button) {
    return button && !button->isHidden();
}

} // namespace

ItemHeaderCell::ItemHeaderCell(KUTableView* tableView)
    : KUTableCell(ReuseIdentifier, tableView, "ItemHeaderCell"),
      mFilterButtons(KFRef<KFArray>::adopt(new KFArray())), mLastSelectedButton(nullptr), mMode(0),
      mItemTableController(nullptr), mHandingFocusBack(false) {
    mOrganizeButton = dynamic_cast<KUButton*>(viewWithObjectID("organizeButton"));
    mUnequipButton = dynamic_cast<KUButton*>(viewWithObjectID("unequipButton"));
    // A button the interface lacks is left out, so the array holds no null and its entries can be
    // cast to KUButton without a test.
    for (const char* objectID : kFilterButtonIDs) {
        if (KUButton* button = dynamic_cast<KUButton*>(viewWithObjectID(objectID)))
            mFilterButtons->addObject(button);
    }
    setMode(0);
}

void ItemHeaderCell::deselectAllButtons() {
    for (KUButton* button : {mOrganizeButton, mUnequipButton}) {
        if (button)
            button->setSelected(false);
    }
    for (u32 i = 0; i < mFilterButtons->count(); i++)
        static_cast<KUButton*>(mFilterButtons->objectAtIndex(i))->setSelected(false);
}

void ItemHeaderCell::setMode(u32 mode) {
    mMode = mode;
    if (mOrganizeButton)
        mOrganizeButton->setHidden(false);
    if (mUnequipButton)
        mUnequipButton->setHidden(mode == 0);
}

u32 ItemHeaderCell::mode() const {
    return mMode;
}

void ItemHeaderCell::setItemTableController(ItemTableController* controller) {
    mItemTableController = controller;
}

ItemTableController* ItemHeaderCell::itemTableController() const {
    return mItemTableController;
}

// The last used button may have been hidden since: if it was the unequip button and the mode is 0
// again, the organize button takes the focus. The first filter button is the last resort, and with
// no buttons at all the result is null.
KUButton* ItemHeaderCell::focusTarget() const {
    if (isShown(mLastSelectedButton))
        return mLastSelectedButton;
    if (isShown(mOrganizeButton))
        return mOrganizeButton;
    if (isShown(mUnequipButton))
        return mUnequipButton;
    return mFilterButtons->count() ? static_cast<KUButton*>(mFilterButtons->objectAtIndex(0)) : nullptr;
}

bool ItemHeaderCell::isListHeader() const {
    return true;
}

void ItemHeaderCell::setSelected(bool selected) {
    KUTableCell::setSelected(selected);
    if (selected) {
        if (KUButton* target = focusTarget())
            makeFirstResponder(target);
        return;
    }
    deselectAllButtons();
    KUResponder* focused = firstResponder();
    // The focus is given back only when it lies on this row or inside it; held elsewhere, it is
    // left alone.
    if (focused && (focused == this || containsResponder(focused)) && superview()) {
        // The button giving up the focus hears the release of the key that is moving the
        // table off this row; passed on, it would reach the table halfway through its step,
        // with nothing selected, and put the selection back on this row.
        mHandingFocusBack = true;
        makeFirstResponder(superview());
        mHandingFocusBack = false;
    }
}

void ItemHeaderCell::keyUp(u32 keyCode, u32 modifierFlags) {
    if (mHandingFocusBack)
        return;
    KUTableCell::keyUp(keyCode, modifierFlags);
}

void ItemHeaderCell::prepareForReuse() {
    KUTableCell::prepareForReuse();
    deselectAllButtons();
}

// Compares pointers only, which is what makes the casts to KUButton in performAction valid. Null
// is refused first because a missing organize or unequip button is null too and would match.
bool ItemHeaderCell::ownsButton(KFObject* sender) const {
    if (!sender)
        return false;
    if (sender == mOrganizeButton || sender == mUnequipButton)
        return true;
    for (u32 i = 0; i < mFilterButtons->count(); i++) {
        if (mFilterButtons->objectAtIndex(i) == sender)
            return true;
    }
    return false;
}

void ItemHeaderCell::performAction(KFObject* sender, u32 controlEvents) {
    if (controlEvents == KUControlEventSelectedChanged && ownsButton(sender)) {
        KUButton* button = static_cast<KUButton*>(sender);
        // Only a button becoming selected is recorded. Deselection is ignored, so
        // deselectAllButtons does not erase the memory focusTarget relies on.
        if (button->isSelected())
            mLastSelectedButton = button;
        return;
    }
    // Presses of the row's own buttons end here even when no controller is set; events from other
    // senders go on to the base class.
    if (controlEvents == KUControlEventPerformAction && ownsButton(sender)) {
        if (!mItemTableController)
            return;
        if (sender == mOrganizeButton)
            mItemTableController->organizeItems();
        else if (sender == mUnequipButton)
            mItemTableController->unequipItems();
        else
            mItemTableController->setItemTypeFilter(sender->tag());
        return;
    }
    KUTableCell::performAction(sender, controlEvents);
}

KFString ItemHeaderCell::className() const {
    return "ItemHeaderCell";
}

ItemHeaderCell::~ItemHeaderCell() = default;

/*
 * Serves a table view with the items of an inventory and keeps a stats panel in step with the
 * highlighted row. reloadItems is the centre: it filters the inventory into mItems, reloads the
 * table, then restores the selection and the panel. The table asks back for row counts and cells;
 * its selection notices and the cells' action events arrive here and go on to the delegate. With a
 * header shown, row 0 is the header and the items start at row 1, so row numbers and indexes into
 * mItems differ by one.
 */
#include "game/menus/ItemTableController.h"

#include "app/input/Controller.h"
#include "foundation/KFEasingFunction.h"
#include "foundation/KFRef.h"
#include "game/menus/ItemCell.h"
#include "game/menus/ItemHeaderCell.h"
#include "game/menus/ItemTableControllerDelegate.h"
#include "game/rules/Combatant.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "game/rules/Party.h"
#include "game/world/Sprite.h"
#include "graphics/KGFont.h"
#include "ui/KUControl.h"
#include "ui/KULabel.h"

namespace {

const float kStatsFade = 0.5f;
const u32 kMemberSlots = 4;
const float kSpriteInset = 8.0f;
const KFColor kBetter = {157.0f / 255.0f, 223.0f / 255.0f, 0.0f, 1.0f};
const KFColor kWorse = {1.0f, 55.0f / 255.0f, 77.0f / 255.0f, 1.0f};
const KFColor kEqual = {109.0f / 255.0f, 109.0f / 255.0f, 109.0f / 255.0f, 1.0f};

void fadeTo(KUView* view, float alpha) {
    view->animateAlpha(alpha, kStatsFade, 0.0f, easingFunctionNamed("easeInOut"), nullptr);
}

// True for a kind of item that can be worn, whether or not a member is wearing it.
bool isWorn(const Item* item) {
    return item->isWeapon() || item->isArmor() || item->isShield() || item->isHelmet();
}

// The one number two pieces are compared by. An empty place counts as 0, so a weapon of attack 12
// against no weapon gives a difference of 12.
s32 power(const Item* item) {
    if (!item)
        return 0;
    return item->isWeapon() ? item->attackPower() : item->defense();
}

// What the member wears in the item's place, or null.
Item* wornInPlaceOf(Combatant* member, const Item* item) {
    if (item->isWeapon())
        return member->weapon();
    if (item->isArmor())
        return member->armor();
    if (item->isShield())
        return member->shield();
    // Called only for items that pass isWorn, so what is left here is a helmet.
    return member->helmet();
}

// The format must hold exactly one integer placeholder, for the slot. The result is null when the
// view has no such label.
KULabel* labelIn(KUView* view, const char* format, u32 slot) {
    return dynamic_cast<KULabel*>(view->viewWithObjectID(KFString::stringWithFormat(format, slot)));
}

// The label comes back with its creation reference, which the caller has to adopt.
KULabel* emptyListLabel() {
    KULabel* label = new KULabel(0.0f, 0.0f, 480.0f, 320.0f);
    label->setText("Empty");
    label->setTextColor(0.5f, 0.5f, 0.5f, 1.0f);
    label->setBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    label->setTextAlignment(0x11);
    label->setFont(KGFont::fontNamed(KFString("pixChicago"), 8.0f));
    return label;
}

void showPanelFor(Item* item, KULabel* statsLabel, KUView* statsView, s32 usableItemType) {
    // The panel needs both a usable type and a worn kind. With −1 as the usable type, a shield of
    // defense 4 reads "4 DEF"; an item failing either test fades the panel out.
    bool usable = usableItemType == -1 || usableItemType == item->type();
    if (usable && isWorn(item)) {
        fadeTo(statsView, 1.0f);
        statsLabel->setText(item->isWeapon() ? KFString::stringWithFormat("%d ATK", item->attackPower())
                                             : KFString::stringWithFormat("%d DEF", item->defense()));
        return;
    }
    fadeTo(statsView, 0.0f);
    statsLabel->setText("");
}

// The member's sprite, made once and kept for later items; shown faint when the member cannot
// wear the item.
void showMemberSprite(KUView* parent, Combatant* member, bool canWear) {
    // An empty parent is the sign that no sprite was made yet. This runs for each item shown, so
    // without the test sprites would pile up. A member without an actor name gets none.
    if (parent->subviews().count() == 0 && member->actor().length() > 0) {
        auto sprite = KFRef<Sprite>::adopt(new Sprite(member->actor()));
        sprite->setAnimationNamed("walkSouth", -1, false);
        sprite->setOrigin(kSpriteInset, kSpriteInset);
        parent->addSubview(sprite);
        parent->setClipsToBounds(true);
    }
    parent->setAlpha(canWear ? 1.0f : 0.5f);
}

void compareForMember(KUView* statsView, KULabel* statsLabel, u32 slot, Item* item) {
    KULabel* label = labelIn(statsView, "combatant%dRelativeStatsLabel", slot);
    if (!label)
        return;
    Party* party = Party::sharedParty();
    // Slots past the end of the party are blanked: with two active members, slots 2 and 3 show
    // nothing.
    if (!party || party->activeCombatants().count() < slot + 1) {
        label->setText("");
        return;
    }
    Combatant* member = static_cast<Combatant*>(party->activeCombatants().objectAtIndex(slot));
    s32 difference = 0;
    if (isWorn(item)) {
        difference = power(item) - power(wornInPlaceOf(member, item));
        // A negative number brings its own minus, so only the other two cases need a sign: 12
        // against 15 reads "-3", 15 against 12 "+3", equal pieces "=0".
        const char* sign = difference > 0 ? "+" : difference == 0 ? "=" : "";
        label->setText(KFString::stringWithFormat("%s%d", sign, difference));
    } else {
        statsLabel->setText("");
    }
    bool canWear = member->canEquip(item);
    if (KUView* spriteParent = statsView->viewWithObjectID(KFString::stringWithFormat("combatant%dSpriteParentView", slot)))
        showMemberSprite(spriteParent, member, canWear);
    if (canWear) {
        const KFColor& colour = difference > 0 ? kBetter : difference < 0 ? kWorse : kEqual;
        label->setTextColor(colour.r, colour.g, colour.b, 1.0f);
    } else if (isWorn(item)) {
        // Replaces the difference written above: a member who cannot wear the piece gets a grey
        // dash instead of a number.
        label->setTextColor(kEqual.r, kEqual.g, kEqual.b, 1.0f);
        label->setText(" - ");
    } else {
        label->setText("");
    }
}

} // namespace

ItemTableController::ItemTableController()
    : mTableView(nullptr), mStatsView(nullptr), mStatsLabel(nullptr), mDescriptionLabel(nullptr),
      mMode(ModeCount), mItemTypeFilter(-1), mUsableItemType(0), mShowsUnequipHeader(false),
      mShowsOrganizeHeader(false), mInventory(nullptr), mItems(KFRef<KFArray>::adopt(new KFArray())),
      mDelegate(nullptr) {}

void ItemTableController::setMode(u32 mode) {
    mMode = mode;
    reloadItems();
}

u32 ItemTableController::mode() const {
    return mMode;
}

void ItemTableController::setInventory(Inventory* inventory) {
    mInventory = inventory;
}

Inventory* ItemTableController::inventory() const {
    return mInventory;
}

// The old table is detached before the new one is attached, and null only detaches, which is how
// the destructor uses it.
void ItemTableController::setTableView(KUTableView* tableView) {
    if (mTableView) {
        mTableView->setDataSource(nullptr);
        mTableView->setDelegate(static_cast<KUTableViewDelegate*>(nullptr));
        mTableView->setParent(mTableView->superview());
    }
    if (tableView) {
        tableView->setDataSource(this);
        tableView->setDelegate(this);
        tableView->setParent(this);
        // Events travel from the table to this controller and on to the table's superview. That
        // superview is read once, here, so the table should already be in its place in the view
        // tree.
        setParent(tableView->superview());
        auto empty = KFRef<KULabel>::adopt(emptyListLabel());
        tableView->setEmptyView(empty);
    }
    mTableView = tableView;
}

KUTableView* ItemTableController::tableView() const {
    return mTableView;
}

void ItemTableController::setStatsView(KUView* view) {
    mStatsView = view;
}

KUView* ItemTableController::statsView() const {
    return mStatsView;
}

void ItemTableController::setStatsLabel(KULabel* label) {
    mStatsLabel = label;
}

KULabel* ItemTableController::statsLabel() const {
    return mStatsLabel;
}

void ItemTableController::setDescriptionLabel(KULabel* label) {
    mDescriptionLabel = label;
}

KULabel* ItemTableController::descriptionLabel() const {
    return mDescriptionLabel;
}

void ItemTableController::setItemTypeFilter(s32 type) {
    mItemTypeFilter = type;
    reloadItems();
}

s32 ItemTableController::itemTypeFilter() const {
    return mItemTypeFilter;
}

void ItemTableController::setUsableItemType(s32 type) {
    mUsableItemType = type;
    reloadItems();
}

s32 ItemTableController::usableItemType() const {
    return mUsableItemType;
}

// Clearing this flag leaves the other one as it is. mItems does not depend on the header, so the
// table alone is reloaded, without filtering again.
void ItemTableController::setShowsUnequipHeader(bool shows) {
    mShowsUnequipHeader = shows;
    if (shows)
        mShowsOrganizeHeader = false;
    if (mTableView)
        mTableView->reloadData(false);
}

bool ItemTableController::showsUnequipHeader() const {
    return mShowsUnequipHeader;
}

void ItemTableController::setShowsOrganizeHeader(bool shows) {
    mShowsOrganizeHeader = shows;
    if (shows)
        mShowsUnequipHeader = false;
    if (mTableView)
        mTableView->reloadData(false);
}

bool ItemTableController::showsOrganizeHeader() const {
    return mShowsOrganizeHeader;
}

u32 ItemTableController::numberOfItems() const {
    return mItems->count();
}

void ItemTableController::setDelegate(ItemTableControllerDelegate* delegate) {
    mDelegate = delegate;
}

ItemTableControllerDelegate* ItemTableController::delegate() const {
    return mDelegate;
}

void ItemTableController::prepareForDisplay() {
    reloadItems();
    if (mTableView && usesControllerInterface()) {
        // The reload above comes first so that the rows exist. With a header shown, row 1 is the
        // first item, which puts the selection on the list rather than on the buttons.
        mTableView->selectCoordinate(KUMakeTableCoordinate(1, 0), KUTableSelectionReplace);
        mTableView->setUserInputEnabled(true);
    }
}

void ItemTableController::organizeItems() {
    if (mDelegate)
        mDelegate->organizeItems(this);
    // Has to follow the delegate: mItems is a separate list and shows the inventory's changes only
    // once it is filled again.
    reloadItems();
}

void ItemTableController::unequipItems() {
    if (mDelegate)
        mDelegate->unequipItems(this);
    reloadItems();
}

void ItemTableController::fillItems() {
    // Emptied before the inventory is tested, so a controller without an inventory shows an empty
    // list, not the previous one. Items keep the inventory's order.
    mItems->removeAllObjects();
    if (!mInventory)
        return;
    const KFArray& held = mInventory->items();
    for (u32 i = 0; i < held.count(); i++) {
        Item* item = static_cast<Item*>(held.objectAtIndex(i));
        if (mItemTypeFilter == -1 || item->type() == mItemTypeFilter)
            mItems->addObject(item);
    }
}

void ItemTableController::fadeOutStats() {
    if (mStatsView)
        fadeTo(mStatsView, 0.0f);
    if (mStatsLabel)
        mStatsLabel->setText("");
}

// Runs after every change of mode, filter or usable type. The panel is faded out first and filled
// again only if a selected item row remains.
void ItemTableController::reloadItems() {
    fillItems();
    fadeOutStats();
    if (!mTableView)
        return;
    // Read before the reload, which can itself move the selection.
    bool hadSelection = mTableView->numberOfSelectedCoordinates() > 0;
    KUTableCoordinate remembered = hadSelection ? mTableView->selectedCoordinateAtIndex(0) : KUMakeTableCoordinate(0, 0);
    mTableView->reloadData(false);
    // Laid out at once, so that the selection and the cell lookup below work on the new rows.
    mTableView->layoutIfNeeded();
    // Counts items, not rows: a header may still be there, but there is no item to describe, so
    // the description is cleared along with the panel.
    if (mItems->count() == 0) {
        showItemStats(nullptr, mDescriptionLabel, mStatsLabel, mStatsView, mUsableItemType);
        return;
    }
    if (!hadSelection)
        return;
    // The remembered row may lie past the new end (the last of an item used up): the new last
    // row takes the selection, whose notice updates the panel.
    s32 rows = mTableView->numberOfRows();
    // With a header and three items, the last item is row 3. Once it is used up there are 3 rows,
    // 3 >= 3 holds, and row 2 is selected.
    if (remembered.row >= rows) {
        // The table has already moved the selection there itself; selected anew, the row's
        // notice reaches the panel and the owner.
        mTableView->deselectAll();
        mTableView->selectCoordinate(KUMakeTableCoordinate(rows - 1, 0), KUTableSelectionReplace);
        return;
    }
    mTableView->selectCoordinate(remembered, KUTableSelectionReplace);
    // The remembered row may hold a different item now, so the panel is filled from the cell as it
    // stands. On a header row the cast gives null and the panel stays faded.
    ItemCell* cell = dynamic_cast<ItemCell*>(mTableView->cellAtCoordinate(remembered, false));
    if (cell)
        showItemStats(cell->item(), mDescriptionLabel, mStatsLabel, mStatsView, mUsableItemType);
}

// Works from its arguments alone and reads no controller state. The description is set even when
// the stats label or view is missing; the rest needs both.
void ItemTableController::showItemStats(Item* item, KULabel* descriptionLabel, KULabel* statsLabel, KUView* statsView,
                                        s32 usableItemType) {
    if (descriptionLabel)
        descriptionLabel->setText(item ? item->itemDescription() : KFString(""));
    if (!statsLabel || !statsView)
        return;
    if (!item) {
        fadeTo(statsView, 0.0f);
        statsLabel->setText("");
        for (u32 slot = 0; slot < kMemberSlots; slot++) {
            if (KULabel* label = labelIn(statsView, "combatant%dRelativeStatsLabel", slot))
                label->setText("");
        }
        return;
    }
    // The item's own figure goes first, then one comparison per slot. The slots are compared even
    // for an item whose type is not the usable one, though the panel holding them is fading out.
    showPanelFor(item, statsLabel, statsView, usableItemType);
    for (u32 slot = 0; slot < kMemberSlots; slot++)
        compareForMember(statsView, statsLabel, slot, item);
}

Item* ItemTableController::itemAtRow(s32 row) const {
    // With a header, row 3 is index 2 and the header row becomes −1, which gives null like a row
    // past the end.
    s32 index = showsHeader() ? row - 1 : row;
    return index >= 0 && u32(index) < mItems->count() ? static_cast<Item*>(mItems->objectAtIndex(u32(index))) : nullptr;
}

s32 ItemTableController::numberOfRows(KUTableView*) {
    // An empty list under a header still counts one row, so its buttons stay within reach.
    return s32(mItems->count()) + (showsHeader() ? 1 : 0);
}

s32 ItemTableController::numberOfColumns(KUTableView*) {
    return 1;
}

float ItemTableController::heightOfRow(KUTableView*, s32) {
    return kRowHeight;
}

float ItemTableController::widthOfColumn(KUTableView* table, s32) {
    return table->size().width;
}

KUTableCell* ItemTableController::headerCell(KUTableView* table) {
    ItemHeaderCell* cell = dynamic_cast<ItemHeaderCell*>(table->dequeueReusableCellWithIdentifier(ItemHeaderCell::ReuseIdentifier));
    if (!cell)
        cell = new ItemHeaderCell(table);
    // Set for reused cells as well as new ones, since a reused header can carry the mode from
    // before the flags changed.
    cell->setMode(mShowsUnequipHeader ? 1 : 0);
    cell->setItemTableController(this);
    return cell;
}

KUTableCell* ItemTableController::itemCell(KUTableView* table, s32 index) {
    ItemCell* cell = dynamic_cast<ItemCell*>(table->dequeueReusableCellWithIdentifier(ItemCell::ReuseIdentifier));
    if (!cell)
        cell = new ItemCell(table);
    // An index past the end gives a row without an item.
    Item* item = index < s32(mItems->count()) ? static_cast<Item*>(mItems->objectAtIndex(u32(index))) : nullptr;
    cell->setInventory(mInventory);
    cell->setItem(item);
    if (mMode == ModePriced) {
        // Without a delegate or an item the price is 0. The cell then shows the item's own buying
        // price, while the test below disables the row.
        u32 price = mDelegate && item ? mDelegate->priceForItem(this, item) : 0;
        cell->setDisplayMode(ItemCell::DisplayPrice);
        // This setter asks for no layout itself; the calls around it do.
        cell->setPrice(price);
        Party* party = Party::sharedParty();
        // Without a party the gold is 0, which disables every priced row. With 25 gold, a price of
        // 25 is enabled and one of 30 is not.
        s32 gold = party ? s32(party->gold()) : 0;
        // A price of 0 is no offer: the row is dimmed like one the gold cannot cover.
        cell->setEnabled(price > 0 && s32(price) <= gold);
    } else if (mMode == ModeCount) {
        cell->setDisplayMode(mShowsUnequipHeader ? ItemCell::DisplayEquipmentCount : ItemCell::DisplayCount);
        // With −1 each row is enabled, even one without an item; otherwise the item's type has to
        // match exactly.
        cell->setEnabled(mUsableItemType == -1 || (item && item->type() == mUsableItemType));
    }
    return cell;
}

KUTableCell* ItemTableController::cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    // Only a shown header can make this negative, for row 0, and that is what picks the kind of
    // cell.
    s32 index = showsHeader() ? coordinate.row - 1 : coordinate.row;
    return index < 0 ? headerCell(table) : itemCell(table, index);
}

void ItemTableController::tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    ItemCell* cell = dynamic_cast<ItemCell*>(table->cellAtCoordinate(coordinate, true));
    // The header row is no ItemCell: selecting it leaves the panel on the last item and tells the
    // delegate nothing.
    if (!cell)
        return;
    showItemStats(cell->item(), mDescriptionLabel, mStatsLabel, mStatsView, mUsableItemType);
    if (mDelegate)
        mDelegate->itemHighlighted(this, cell->item());
}

void ItemTableController::performAction(KFObject* sender, u32 controlEvents) {
    if (controlEvents != KUControlEventPerformAction || !mTableView)
        return;
    ItemCell* cell = dynamic_cast<ItemCell*>(sender);
    // Only cells lying directly in this controller's table count, so an action passed up from
    // another list is not taken for a choice here. A row without an item chooses nothing.
    if (!cell || cell->superview() != mTableView || !cell->item())
        return;
    if (mDelegate)
        mDelegate->itemChosen(this, cell->item());
}

KFString ItemTableController::className() const {
    return "ItemTableController";
}

ItemTableController::~ItemTableController() {
    // The table is not owned and may outlive this object: detaching it clears its data source and
    // delegate and takes the controller out of the responder chain.
    setTableView(nullptr);
}

/*
 * Fills one row of an item table from an item, an inventory and a display mode. Most setters store
 * their value and ask for a new layout; layoutSubviews then writes both labels from whatever is
 * stored, so their order before a layout does not matter. The text on the right is chosen by mode,
 * and its label is then widened leftwards at the expense of the name.
 */
#include "game/menus/ItemCell.h"

#include <cmath>
#include <initializer_list>

#include "foundation/KFRef.h"
#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "graphics/KGFont.h"
#include "ui/KULabel.h"

const char* const ItemCell::ReuseIdentifier = "ItemCell";

namespace {

template <class T> void replaceRetained(KFRef<T>& slot, T* value) {
    slot = value;
}

} // namespace

ItemCell::ItemCell(KUTableView* tableView)
    : KUTableCell(ReuseIdentifier, tableView, "ItemCell"), mItem(nullptr), mPrice(0), mInventory(nullptr),
      mEnabled(false), mDisplayMode(DisplayCount) {
    mNameLabel = dynamic_cast<KULabel*>(viewWithObjectID("nameLabel"));
    mCostLabel = dynamic_cast<KULabel*>(viewWithObjectID("costLabel"));
    // Saved before anything is resized: fitCostLabel measures from these frames, so a reused row
    // goes back to its designed widths instead of adding to earlier growth.
    mNameFrame = mNameLabel ? mNameLabel->frame() : KFMakeRect(0, 0, 0, 0);
    mCostFrame = mCostLabel ? mCostLabel->frame() : KFMakeRect(0, 0, 0, 0);
}

void ItemCell::setItem(Item* item) {
    replaceRetained(mItem, item);
    setNeedsLayout();
}

Item* ItemCell::item() const {
    return mItem;
}

void ItemCell::setInventory(Inventory* inventory) {
    replaceRetained(mInventory, inventory);
    setNeedsLayout();
}

Inventory* ItemCell::inventory() const {
    return mInventory;
}

void ItemCell::setEnabled(bool enabled) {
    mEnabled = enabled;
    setNeedsLayout();
}

bool ItemCell::isEnabled() const {
    return mEnabled;
}

void ItemCell::setDisplayMode(u32 mode) {
    mDisplayMode = mode;
    setNeedsLayout();
}

u32 ItemCell::displayMode() const {
    return mDisplayMode;
}

void ItemCell::setPrice(u32 price) {
    mPrice = price;
}

u32 ItemCell::price() const {
    return mPrice;
}

void ItemCell::layoutSubviews() {
    KUTableCell::layoutSubviews();
    float grey = mEnabled ? 1.0f : 0.5f;
    for (KULabel* label : {mNameLabel, mCostLabel}) {
        if (label)
            label->setTextColor(grey, grey, grey, 1.0f);
    }
    if (!mItem)
        return;
    if (mNameLabel)
        mNameLabel->setText(mItem->name());
    if (!mCostLabel)
        return;
    // Tested before the mode: the counts are read from the inventory, and without one even a plain
    // price stays blank.
    if (!mInventory) {
        mCostLabel->setText("");
        return;
    }
    // A null text keeps what the label shows, but the label is still fitted to it.
    KFString cost = costText();
    if (!cost.isNull())
        mCostLabel->setText(cost);
    fitCostLabel();
}

void ItemCell::fitCostLabel() {
    KFString text = mCostLabel->text();
    KGFont* font = mCostLabel->font();
    // A point spare: a label wraps a text that fills it to the last pixel.
    float needed = font && text.length() > 0 ? font->widthOfString(text, KFMakeRange(0, text.length()), false) + 1 : 0;
    // The right edge stays put. With a designed frame at x 200, 40 wide, and a text needing 65,
    // the label spans 175 to 240; a name starting at 30 then has 145 left.
    float width = needed > mCostFrame.size.width ? needed : mCostFrame.size.width;
    float right = mCostFrame.origin.x + mCostFrame.size.width;
    mCostLabel->setSize(width, mCostLabel->size().height);
    KFRect frame = mCostLabel->frame();
    mCostLabel->setOrigin(mCostLabel->origin().x + (right - width - frame.origin.x), mCostLabel->origin().y);
    if (mNameLabel) {
        // Only a grown label takes room from the name: the design lets the two meet.
        float room = width > mCostFrame.size.width ? right - width - mNameFrame.origin.x : mNameFrame.size.width;
        // The room turns negative when the cost reaches past the start of the name, hence the
        // floor of 0; the name never exceeds its designed width.
        mNameLabel->setSize(std::fmax(0.0f, std::fmin(room, mNameFrame.size.width)), mNameLabel->size().height);
    }
}

// The null string for a mode that leaves the label as it is.
KFString ItemCell::costText() const {
    switch (mDisplayMode) {
    case DisplayCount:
    case DisplayEquipmentCount:
        return KFString::stringWithFormat("x%d", mInventory->countOfItem(mItem));
    case DisplayPrice:
        return KFString::stringWithFormat("%dG", mPrice ? s32(mPrice) : mItem->buyPrice());
    case DisplayPriceAndCount:
        // A price of 0 falls back to the selling price here, but to the buying price in the mode
        // above: selling at 50 with three held reads "50G  x3".
        return KFString::stringWithFormat("%dG  x%d", mPrice ? s32(mPrice) : mItem->sellPrice(),
                                          mInventory->countOfItem(mItem));
    default:
        return KFString();
    }
}

void ItemCell::prepareForReuse() {
    KUTableCell::prepareForReuse();
    setItem(nullptr);
    setInventory(nullptr);
    setEnabled(true);
    setDisplayMode(DisplayCount);
}

KFString ItemCell::className() const {
    return "ItemCell";
}

ItemCell::~ItemCell() {
    replaceRetained(mItem, static_cast<Item*>(nullptr));
    replaceRetained(mInventory, static_cast<Inventory*>(nullptr));
}

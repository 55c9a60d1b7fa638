#include "game/menus/ItemCell.h"

#include <initializer_list>

#include "game/rules/Inventory.h"
#include "game/rules/Item.h"
#include "ui/KULabel.h"

const char* const ItemCell::ReuseIdentifier = "ItemCell";

namespace {

template <class T> void replaceRetained(T*& slot, T* value) {
    if (value)
        value->retain();
    if (slot)
        slot->release();
    slot = value;
}

} // namespace

ItemCell::ItemCell(KUTableView* tableView)
    : KUTableCell(ReuseIdentifier, tableView, "ItemCell"), mItem(nullptr), mPrice(0), mInventory(nullptr),
      mEnabled(false), mDisplayMode(DisplayCount) {
    mNameLabel = dynamic_cast<KULabel*>(viewWithObjectID("nameLabel"));
    mCostLabel = dynamic_cast<KULabel*>(viewWithObjectID("costLabel"));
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
    if (!mInventory) {
        mCostLabel->setText("");
        return;
    }
    KFString cost = costText();
    if (!cost.isNull())
        mCostLabel->setText(cost);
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

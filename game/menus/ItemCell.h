#pragma once
// ItemCell: one row of an item list: the item's name and, on the right, its count in the
// inventory, its price, or both. A disabled row is drawn at half grey.
#include "foundation/KFRef.h"
#include "ui/KUTableCell.h"

class Inventory;
class Item;
class KULabel;

class ItemCell : public KUTableCell {
public:
    static const char* const ReuseIdentifier;

    // Count list, the count list of an equipment screen, price, price and count.
    enum DisplayMode : u32 { DisplayCount = 0, DisplayEquipmentCount = 1, DisplayPrice = 2, DisplayPriceAndCount = 3 };

    // Made from "ItemCell.kinterface"; the table owns it (see KUTableCell).
    explicit ItemCell(KUTableView* tableView);
    ItemCell(const ItemCell&) = delete;
    ItemCell& operator=(const ItemCell&) = delete;

    // Retained.
    virtual void setItem(Item* item);
    virtual Item* item() const;
    // Retained.
    virtual void setInventory(Inventory* inventory);
    virtual Inventory* inventory() const;
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const;
    virtual void setDisplayMode(u32 mode);
    virtual u32 displayMode() const;
    // Shown at the next layout another setter asks for; 0 shows the item's own price.
    virtual void setPrice(u32 price);
    virtual u32 price() const;

    void layoutSubviews() override;
    void prepareForReuse() override;
    KFString className() const override;

    KULabel* nameLabel() const { return mNameLabel; }
    KULabel* costLabel() const { return mCostLabel; }

    ~ItemCell() override;

private:
    KFString costText() const;
    // The cost label grows leftwards to hold its whole text on one line (a count of 2147483647
    // included), and the name gives way to it.
    void fitCostLabel();

    KFRef<Item> mItem;
    u32 mPrice;
    KULabel* mNameLabel;
    KULabel* mCostLabel;
    // The labels' frames as the interface made them.
    KFRect mNameFrame;
    KFRect mCostFrame;
    KFRef<Inventory> mInventory;
    bool mEnabled;
    u32 mDisplayMode;
};

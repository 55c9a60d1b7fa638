#pragma once
// What the owner of an item table hears: the price of a row in a priced list, the header's
// organize and unequip buttons, a row activated and the highlighted row changed.
#include "foundation/KFTypes.h"

class Item;
class ItemTableController;

class ItemTableControllerDelegate {
public:
    virtual u32 priceForItem(ItemTableController* table, Item* item) = 0;
    virtual void organizeItems(ItemTableController* table) = 0;
    virtual void unequipItems(ItemTableController* table) = 0;
    virtual void itemChosen(ItemTableController* table, Item* item) = 0;
    virtual void itemHighlighted(ItemTableController* table, Item* item) = 0;
    virtual ~ItemTableControllerDelegate() = default;
};

#pragma once
// InventoryDelegate: told of an inventory's changes; each operation does nothing unless
// overridden. The party is the delegate of its own inventory.
class Inventory;
class Item;

class InventoryDelegate {
public:
    virtual void inventoryDidAddItem(Inventory*, Item*) {}
    virtual void inventoryDidRemoveItem(Inventory*, Item*) {}
    virtual void inventoryDidRemoveAllItems(Inventory*) {}

    virtual ~InventoryDelegate() {}
};

#pragma once
// InventoryViewControllerDelegate: the owner of an inventory screen carries out what the
// player picks there: it may refuse an item first, hears a piece put on (or a place emptied)
// and a consumable used on its target, and learns when the screen has closed itself.
class Combatant;
class InventoryViewController;
class Item;

class InventoryViewControllerDelegate {
public:
    virtual bool canChooseItem(InventoryViewController*, Item*) { return true; }
    virtual void itemEquipped(InventoryViewController* inventory, Item* item, Combatant* combatant) = 0;
    virtual void itemUsed(InventoryViewController* inventory, Item* item, Combatant* target) = 0;
    virtual void inventoryDismissed(InventoryViewController* inventory) = 0;
    virtual ~InventoryViewControllerDelegate() = default;
};

#pragma once
// Party: the player's side. This is the least form the combatant needs: the shared
// inventory that members carry and equipment moves through. Members, gold, crafting and the
// saved form join it with the party's own rules.
#include "foundation/KFObject.h"
#include "game/rules/InventoryDelegate.h"

class Inventory;

class Party : public KFObject, public InventoryDelegate {
public:
    // An empty inventory whose delegate is the party.
    Party();
    Party(const Party&) = delete;
    Party& operator=(const Party&) = delete;

    Inventory* inventory() const { return mInventory; }

    ~Party() override;

private:
    Inventory* mInventory;
};

#include "game/rules/Party.h"

#include "game/rules/Inventory.h"

Party::Party() : mInventory(new Inventory()) {
    mInventory->setDelegate(this);
}

Party::~Party() {
    mInventory->setDelegate(nullptr);
    mInventory->release();
}

#pragma once
// EquipmentViewController: the status menu's page of one member's equipment: the four worn
// pieces with the member's attack and defense, a button that puts on the best pieces of the
// party inventory, and stepping through the party's active members. A place's button opens the
// party inventory for that place, to put another piece on or take the worn one off.
#include "game/menus/InventoryViewControllerDelegate.h"
#include "ui/KUViewController.h"

class Combatant;
class Item;
class KUButton;
class KULabel;
class Party;

class EquipmentViewController : public KUViewController, public InventoryViewControllerDelegate {
public:
    // "Equipment.kinterface"; the member is not retained (the party keeps it).
    explicit EquipmentViewController(Combatant* combatant);
    EquipmentViewController(const EquipmentViewController&) = delete;
    EquipmentViewController& operator=(const EquipmentViewController&) = delete;

    // Not retained; supplies the inventory and the members to step through. Refreshes.
    virtual void setParty(Party* party);
    virtual Party* party() const;
    virtual Combatant* combatant() const;
    virtual void previousCombatant();
    virtual void nextCombatant();
    virtual void close();
    // The worn pieces' names ("none" for an empty place), the member's name, attack and defense.
    virtual void refreshEquipment();
    // Each place gets the inventory's best candidate when it beats the worn piece strictly.
    virtual void optimizeEquipment();
    // The party inventory over this page, its rows of the place's type usable, with "unequip".
    virtual InventoryViewController* openPlace(u32 place);

    // A piece put on, or the place emptied: the labels follow and the inventory closes.
    void itemEquipped(InventoryViewController* inventory, Item* item, Combatant* combatant) override;
    void itemUsed(InventoryViewController*, Item*, Combatant*) override {}
    void inventoryDismissed(InventoryViewController*) override {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool becomeFirstResponder() override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    KFString className() const override;

    ~EquipmentViewController() override;

    enum { kPlaceCount = 4 };

private:
    struct Place {
        KUButton* button;
        KULabel* label;
    };
    void stepMember(s32 step);

    Combatant* mCombatant;
    Party* mParty;
    KUButton* mPreviousCombatantButton;
    KUButton* mNextCombatantButton;
    KUButton* mDismissButton;
    KULabel* mCombatantNameLabel;
    KULabel* mCombatantStatusLabel;
    Place mPlaces[kPlaceCount];
    KUButton* mOptimizeButton;
};

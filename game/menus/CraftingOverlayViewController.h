#pragma once
// CraftingOverlayViewController: the crafting bench a script opens with "showCrafting": a
// list of the recipes the party knows beside the chosen recipe's ingredients and the
// product's stats. Choosing a recipe crafts it when the party holds the ingredients; the
// overlay stays for the next craft. With a "crafting_replicator" in the bag, an extra row
// lets the player copy any item of the inventory at the cost of one replicator. Every craft
// counts in the game variable "craftedItemCount" and towards the crafting achievements.
#include "game/menus/InventoryViewControllerDelegate.h"
#include "game/menus/ListOverlayViewController.h"

class CraftingRecipe;
class KULabel;
class Party;

class CraftingOverlayViewController : public ListOverlayViewController, public InventoryViewControllerDelegate {
public:
    // Over "Crafting.kinterface", the party's known recipes taken now; the party is not retained.
    explicit CraftingOverlayViewController(Party* party);
    CraftingOverlayViewController(const CraftingOverlayViewController&) = delete;
    CraftingOverlayViewController& operator=(const CraftingOverlayViewController&) = delete;

    // "Use Replicator" while the bag holds a replicator, else no extra row.
    virtual void refreshExtraItems();
    // A product (null: nothing could be crafted) joins the bag and is counted; a bag that
    // holds the most it can of it says so and counts nothing.
    virtual void craftResult(Item* item);
    virtual void clearRecipeDetails(s32 index, bool animated);
    virtual void showRecipeAtIndex(s32 index, bool animated);
    virtual void focusList();
    virtual void showRecipe(CraftingRecipe* recipe);
    // Where a count's achievements go; the game's achievements by default.
    virtual void reportAchievement(const KFString& name);

    bool canChooseItem(InventoryViewController* inventory, Item* item) override;
    void itemEquipped(InventoryViewController*, Item*, Combatant*) override {}
    void itemUsed(InventoryViewController*, Item*, Combatant*) override {}
    void inventoryDismissed(InventoryViewController*) override { focusList(); }

    void extraItemChosen(s32 row) override;
    void configureExtraItemCell(KUTableCell*, s32) override {}
    void extraItemHighlighted(KUTableCell* cell, s32 row) override;
    void configureEntryCell(KUTableCell* cell, s32 entryIndex) override;
    void entryHighlighted(KUTableCell* cell, s32 entryIndex) override;
    void reloadData() override;
    // Crafts the recipe: no sound, no cue, the overlay stays.
    void chooseEntry(s32 entryIndex) override;

    bool becomeFirstResponder() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    KFString className() const override;

private:
    CraftingRecipe* recipeAt(s32 index) const;
    void sayBagIsFull(Item* item);

    KUView* mContentView;
    KULabel* mDescriptionLabel;
    KUView* mItemStatsView;
    KULabel* mItemStatsLabel;
    Party* mParty;
};

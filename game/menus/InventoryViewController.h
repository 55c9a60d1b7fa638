#pragma once
// InventoryViewController: the party's items over an item table. The status menu opens it to
// use items in the field, the battle screen to use one in a turn, the equipment screen to pick
// the piece for one place and the crafting overlay to pick an item to copy. The screen decides
// what the chosen item may do, picks the target (through the combatant selector when one must
// be chosen) and hands the result to its owner, who carries it out.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "game/menus/CombatantListOverlayDelegate.h"
#include "game/menus/ItemTableControllerDelegate.h"
#include "game/world/ScriptableViewController.h"

class BattleViewController;
class Combatant;
class Inventory;
class InventoryViewControllerDelegate;
class ItemTableController;
class KUButton;
class KULabel;
class KUTableView;
class Party;

class InventoryViewController : public ScriptableViewController,
                                public CombatantListOverlayDelegate,
                                public ItemTableControllerDelegate {
public:
    // Over "Inventory.kinterface", listing the inventory.
    explicit InventoryViewController(Inventory* inventory);
    InventoryViewController(const InventoryViewController&) = delete;
    InventoryViewController& operator=(const InventoryViewController&) = delete;

    // Not retained.
    virtual void setDelegate(InventoryViewControllerDelegate* delegate);
    virtual InventoryViewControllerDelegate* delegate() const;
    virtual Inventory* inventory() const;
    virtual void setItemTypeFilter(s32 type);
    virtual s32 itemTypeFilter() const;
    virtual void setUsableItemType(s32 type);
    virtual s32 usableItemType() const;
    // Not retained; given to the combatant selector.
    virtual void setBattleViewController(BattleViewController* controller);
    virtual BattleViewController* battleViewController() const;
    // Not retained; its active members are the targets of items for the own side.
    virtual void setParty(Party* party);
    virtual Party* party() const;
    // Not retained: who uses or wears the chosen item.
    virtual void setCombatant(Combatant* combatant);
    virtual Combatant* combatant() const;
    // The targets of items for the other side; the combatants are not retained.
    virtual void setEnemies(const KFArray& enemies);
    virtual const KFArray& enemies() const;
    virtual void setShowsUnequipHeader(bool shows);
    virtual bool showsUnequipHeader() const;
    virtual void setShowsOrganizeHeader(bool shows);
    virtual bool showsOrganizeHeader() const;
    virtual void reloadItems();

    u32 priceForItem(ItemTableController*, Item*) override { return 0; }
    void itemChosen(ItemTableController* table, Item* item) override;
    void organizeItems(ItemTableController* table) override;
    void unequipItems(ItemTableController* table) override;
    void itemHighlighted(ItemTableController*, Item*) override {}
    // The list gives way to the battle field while the target is picked there.
    void combatantListWillAppear(CombatantSelectorViewController* selector) override;
    void combatantSelected(CombatantSelectorViewController* selector, Combatant* combatant) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool becomeFirstResponder() override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    KFString className() const override;

    ItemTableController* itemTable() const { return mItemTable; }
    KUTableView* listTableView() const { return mListTableView; }
    KUButton* dismissButton() const { return mDismissButton; }
    bool isClosing() const { return mClosing; }

    // Tells the player that a piece taken off could not go back into the bag: it holds the most
    // it can of it. The equipment page says the same.
    static void refuseForFullBag(Item* worn);

    ~InventoryViewController() override;

private:
    void useConsumable(Item* item);
    void equipItem(Item* item);
    void close();

    KUTableView* mListTableView;
    KUButton* mDismissButton;
    KULabel* mDescriptionLabel;
    KUView* mItemStatsView;
    KULabel* mItemStatsLabel;
    BattleViewController* mBattleViewController;
    Combatant* mCombatant;
    Party* mParty;
    KFArray mEnemies;
    KFRef<ItemTableController> mItemTable;
    bool mClosing;
    InventoryViewControllerDelegate* mDelegate;
};

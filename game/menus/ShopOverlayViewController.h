#pragma once
// ShopOverlayViewController: the shop a script opens. A mode selector (buy or sell), one item
// list per mode over one list view, a purchase and a sale panel each with a quantity picker,
// and a panel offering to equip a purchase some active member can wear. Gold and items change
// in the shared party; the script hears "onPurchase" and "onDismiss".
#include "foundation/KFRef.h"
#include "game/menus/AmountViewDelegate.h"
#include "game/menus/CombatantListOverlayDelegate.h"
#include "game/menus/ItemTableControllerDelegate.h"
#include "game/world/ScriptableViewController.h"

class AmountView;
class Inventory;
class Item;
class ItemTableController;
class KUButton;
class KULabel;
class KUTableView;

class ShopOverlayViewController : public ScriptableViewController,
                                  public CombatantListOverlayDelegate,
                                  public AmountViewDelegate,
                                  public ItemTableControllerDelegate {
public:
    // The most one purchase may take, so that the picker's rows (maximum + 1) stay countable.
    static constexpr u32 kLargestAmountLimit = 2147483646u;

    ShopOverlayViewController();
    ShopOverlayViewController(const ShopOverlayViewController&) = delete;
    ShopOverlayViewController& operator=(const ShopOverlayViewController&) = delete;

    // Items or item keys; unknown keys are skipped.
    virtual void setItems(const KFArray& list);
    // Reloads the list when the view is loaded.
    virtual void setPriceMultiplier(float multiplier);
    virtual float priceMultiplier() const;
    virtual void setAmountLimit(u32 limit);
    virtual u32 amountLimit() const;

    // Gold, within [0, 2147483647]: trunc(multiplier × buy price) for one item, and
    // trunc(count × (multiplier × buy price)) for several, in single precision.
    s32 unitPrice(const Item* item) const;
    s32 totalPrice(const Item* item, s32 count) const;
    // The most of the item one purchase may take with the gold: at most the amount limit and
    // the room left in the bag for it; 0 when the unit price is 0 (not for sale).
    s32 largestPurchase(const Item* item, s32 gold) const;
    // The most of the item one sale may take: the pieces held, and no more than the purse has
    // room to pay for.
    s32 largestSale(const Item* item) const;

    void amountDidChange(AmountView* amountView) override;
    u32 priceForItem(ItemTableController* table, Item* item) override;
    void organizeItems(ItemTableController* table) override;
    void unequipItems(ItemTableController*) override {}
    void itemChosen(ItemTableController* table, Item* item) override;
    void itemHighlighted(ItemTableController* table, Item* item) override;
    void combatantSelected(CombatantSelectorViewController* selector, Combatant* combatant) override;

    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    KFString className() const override;

    Inventory* stock() const { return mStock; }
    ItemTableController* buyTable() const { return mBuyTable; }
    ItemTableController* sellTable() const { return mSellTable; }
    bool isShowingSellList() const { return mShowingSellList; }
    Item* selectedItem() const { return mSelectedItem; }
    AmountView* purchaseAmountView() const { return mPurchaseAmountView; }
    AmountView* saleAmountView() const { return mSaleAmountView; }

    ~ShopOverlayViewController() override;

private:
    enum Panel { PanelModeSelector, PanelList, PanelPurchase, PanelSale, PanelEquip };
    enum Selection { SelectFirst, KeepSelection };

    void lookUpViews();
    void makeAmountViews();
    void hidePanels();
    void showPanel(Panel panel);
    void showList(bool sellList, Selection selection);
    void restoreSelection(Selection selection);
    // The focus goes to the mode button of the list left, "Buy" when none was shown.
    void showModeSelector();
    void goBack();
    void openPurchasePanel(Item* item);
    void openSalePanel(Item* item);
    void buy();
    void sell();
    void equip();
    static bool isChoicePanel(Panel panel);
    KUButton* cancelButton(Panel panel) const;
    void answerNo();
    void putOn(Combatant* wearer, Item* item);
    void updateMoneyLabel();
    void updatePriceLabel(AmountView* picker);
    KFRef<KFArray> wearers(Item* item) const;
    void sayNotEnoughGold();
    void sayNoRoomInTheBag(Item* item);
    void sayNoRoomInThePurse();
    void sayNotForSale(Item* item);
    void saySoldOut(Item* item);
    s32 heldCount(const Item* item) const;

    KFRef<Inventory> mStock;
    float mPriceMultiplier;
    u32 mAmountLimit;
    bool mShowingSellList;
    KFRef<ItemTableController> mBuyTable;
    KFRef<ItemTableController> mSellTable;
    Item* mSelectedItem;
    Panel mPanel;
    KUTableView* mListView;
    KULabel* mMoneyLabel;
    KULabel* mDescriptionLabel;
    KUView* mStatsView;
    KULabel* mStatsLabel;
    KUButton* mDoneButton;
    KUView* mModeSelectorView;
    KUButton* mBuyItemsButton;
    KUButton* mSellItemsButton;
    KUView* mPurchaseView;
    KULabel* mPurchaseLabel;
    KUView* mPurchaseAmountParentView;
    KULabel* mPurchasePriceLabel;
    KUButton* mPurchaseButton;
    KUButton* mPurchaseCancelButton;
    KUView* mSellView;
    KULabel* mSellLabel;
    KUView* mSellAmountParentView;
    KULabel* mSellPriceLabel;
    KUButton* mSellButton;
    KUButton* mSellCancelButton;
    KUView* mEquipView;
    KUButton* mEquipButton;
    KUButton* mNotNowButton;
    AmountView* mPurchaseAmountView;
    AmountView* mSaleAmountView;
    // Held while it is up, so that a shop gone first can stop it calling back.
    KFRef<CombatantSelectorViewController> mSelector;
};

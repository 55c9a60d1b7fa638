#pragma once
// ItemTableController: turns a table view into the game's item list. It lists the items of an
// inventory, filtered by item type, one ItemCell a row with the count or the price, can put an
// ItemHeaderCell row on top (organize, unequip, filters), and drives the item-stats panel:
// the highlighted item's description, its attack or defense, and for each active party member
// how it compares with what the member wears. It sits in the responder chain right after its
// table view, so the cells' action events reach it. The owner hears through its delegate.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "ui/KUTableView.h"

class Inventory;
class Item;
class ItemTableControllerDelegate;
class KULabel;
class KUView;

class ItemTableController : public KUResponder, public KUTableViewDataSource, public KUTableViewDelegate {
public:
    enum Mode : u32 { ModeCount = 0, ModePriced = 1 };
    static constexpr float kRowHeight = 20.0f;

    ItemTableController();
    ItemTableController(const ItemTableController&) = delete;
    ItemTableController& operator=(const ItemTableController&) = delete;

    // Reloads.
    virtual void setMode(u32 mode);
    virtual u32 mode() const;
    // Not retained; the owner reloads.
    virtual void setInventory(Inventory* inventory);
    virtual Inventory* inventory() const;
    // Not retained. Takes the table's data source, delegate and place in the responder chain,
    // and gives it the "Empty" view; the table before gets its superview back as its parent.
    virtual void setTableView(KUTableView* tableView);
    virtual KUTableView* tableView() const;
    // Not retained, like the two labels.
    virtual void setStatsView(KUView* view);
    virtual KUView* statsView() const;
    virtual void setStatsLabel(KULabel* label);
    virtual KULabel* statsLabel() const;
    virtual void setDescriptionLabel(KULabel* label);
    virtual KULabel* descriptionLabel() const;
    // An item type, −1 for all. Reloads.
    virtual void setItemTypeFilter(s32 type);
    virtual s32 itemTypeFilter() const;
    // The type whose rows are enabled and whose power the panel shows, −1 for all. Reloads.
    virtual void setUsableItemType(s32 type);
    virtual s32 usableItemType() const;
    // At most one header flag is set; setting one clears the other. The table reloads in place.
    virtual void setShowsUnequipHeader(bool shows);
    virtual bool showsUnequipHeader() const;
    virtual void setShowsOrganizeHeader(bool shows);
    virtual bool showsOrganizeHeader() const;
    virtual u32 numberOfItems() const;
    // Not retained.
    virtual void setDelegate(ItemTableControllerDelegate* delegate);
    virtual ItemTableControllerDelegate* delegate() const;
    // Reloads; under the controller interface row 1 is selected and the table takes input.
    virtual void prepareForDisplay();
    // The header's buttons: the delegate first, then the list rebuilt.
    virtual void organizeItems();
    virtual void unequipItems();
    virtual void reloadItems();

    // The stats panel for an item (null: cleared). Missing views are skipped.
    static void showItemStats(Item* item, KULabel* descriptionLabel, KULabel* statsLabel, KUView* statsView,
                              s32 usableItemType);

    const KFArray& items() const { return *mItems; }
    Item* itemAtRow(s32 row) const;

    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidDeselectCoordinate(KUTableView*, KUTableCoordinate) override {}

    void performAction(KFObject* sender, u32 controlEvents) override;
    KFString className() const override;

    ~ItemTableController() override;

private:
    bool showsHeader() const { return mShowsUnequipHeader || mShowsOrganizeHeader; }
    void fillItems();
    void fadeOutStats();
    KUTableCell* headerCell(KUTableView* table);
    KUTableCell* itemCell(KUTableView* table, s32 index);

    KUTableView* mTableView;
    KUView* mStatsView;
    KULabel* mStatsLabel;
    KULabel* mDescriptionLabel;
    u32 mMode;
    s32 mItemTypeFilter;
    s32 mUsableItemType;
    bool mShowsUnequipHeader;
    bool mShowsOrganizeHeader;
    Inventory* mInventory;
    KFRef<KFArray> mItems;
    ItemTableControllerDelegate* mDelegate;
};

#pragma once
// WarpOverlayViewController: where the warp spell may carry the party: the towns it has
// visited (game variable "visited<Town>", or the town's older key "visited<TownNN>"). Choosing
// one opens the world map at that town's entrance through the map script's "openMap"; leaving
// without choosing gives back the one item spent on casting it, whichever way the list goes
// (its done button, "negative", or being taken down by a map change or a death).
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "game/world/ScriptableViewController.h"
#include "ui/KUTableView.h"

class Item;
class KUButton;

class WarpOverlayViewController : public ScriptableViewController,
                                  public KUTableViewDataSource,
                                  public KUTableViewDelegate {
public:
    static constexpr u32 kTownCount = 7;
    static constexpr float kRowHeight = 20.0f;
    static constexpr s32 kLabelTag = 1001;

    // The town key at a table index, "DerwentVillage" first; null past the end.
    static const char* townKey(u32 index);

    WarpOverlayViewController();
    WarpOverlayViewController(const WarpOverlayViewController&) = delete;
    WarpOverlayViewController& operator=(const WarpOverlayViewController&) = delete;

    // Retained; the item spent on the spell, or null.
    virtual void setItem(Item* item);
    virtual Item* item() const { return mItem; }
    // The town keys offered, built as the list is about to appear.
    virtual const KFArray* destinations() const { return mDestinations; }
    KUTableView* tableView() const { return mTableView; }
    KUButton* doneButton() const { return mDoneButton; }

    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidDeselectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;

    bool becomeFirstResponder() override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    KFString className() const override;

    ~WarpOverlayViewController() override;

private:
    void rebuildDestinations();
    void choose(u32 index);
    void leave();
    // Puts the spent item back once; a chosen destination keeps it spent.
    void returnItem();

    KFRef<KFArray> mDestinations;
    KFRef<Item> mItem;
    KUTableView* mTableView;
    KUButton* mDoneButton;
    // Set once the list is on its way out (left or a destination chosen): later input is ignored.
    bool mClosing;
    // A destination was taken: the item stays spent even as the map change takes the list down.
    bool mChosen;
};

#pragma once
// ListOverlayViewController: a titled list from which the player picks one entry. Scripts
// open it through "showList" and hear the 1-based number of the chosen entry (or -1) through
// the "onDismiss" cue; native owners hear it through a ListOverlayDelegate. Rows above the
// entries ("extra items") and the hooks below let a subclass such as the crafting overlay
// add rows of its own and follow the highlight. A list answers once: whatever comes after
// the first choice or cancel while it leaves (a second tap, a key repeat, an owner's
// cancel) changes nothing.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "game/world/ScriptableViewController.h"
#include "ui/KUTableView.h"

class KUButton;
class KUTableCell;
class ListOverlayDelegate;

class ListOverlayViewController : public ScriptableViewController,
                                  public KUTableViewDataSource,
                                  public KUTableViewDelegate {
public:
    // Over "List.kinterface".
    ListOverlayViewController(const KFString& title, const KFArray& items);
    ListOverlayViewController(const KFString& title, const KFArray& items, const KFString& interfaceFile);
    ListOverlayViewController(const ListOverlayViewController&) = delete;
    ListOverlayViewController& operator=(const ListOverlayViewController&) = delete;

    // Hooks for subclasses; the list itself does nothing in them.
    virtual void extraItemChosen(s32 row);
    virtual void configureExtraItemCell(KUTableCell* cell, s32 row);
    virtual void extraItemHighlighted(KUTableCell* cell, s32 row);
    virtual void configureEntryCell(KUTableCell* cell, s32 entryIndex);
    virtual void entryHighlighted(KUTableCell* cell, s32 entryIndex);
    // The rows above the entries, shown by their description; null empties them.
    virtual void setExtraItems(const KFArray* items);
    virtual const KFArray& extraItems() const;
    // Not retained.
    virtual void setDelegate(ListOverlayDelegate* delegate);
    virtual ListOverlayDelegate* delegate() const;
    // -1 when the selected row is not of that kind, or nothing is selected.
    virtual s32 selectedExtraItemIndex() const;
    virtual s32 selectedEntryIndex() const;
    // Rebuilds the rows and keeps the selected row selected.
    virtual void reloadData();
    // The delegate hears the cancel, "onDismiss" fires with -1 and the list leaves.
    virtual void cancel();
    // "sfxMenuSelect", the delegate, "onDismiss" with entryIndex + 1, and the list leaves.
    virtual void chooseEntry(s32 entryIndex);

    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidDeselectCoordinate(KUTableView*, KUTableCoordinate) override {}

    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void setUserInfo(KFObject* userInfo) override;
    KFObject* userInfo() const override;
    KFString className() const override;

    KUTableView* listView() const { return mListView; }
    KUButton* dismissButton() const { return mDismissButton; }
    const KFString& listTitle() const { return mTitle; }
    const KFArray& entries() const { return mEntries; }
    // Whether the list has given its one answer (and is leaving).
    bool hasAnswered() const { return mAnswered; }

    ~ListOverlayViewController() override;

protected:
    // Claims the one answer: false when the list has answered already.
    bool takeAnswer();
    void fireDismissCue(s32 number);

private:
    void setUpViews();
    void fitPanel();

    KUTableView* mListView;
    KUView* mPanel;
    // The panel's height as the interface draws it.
    float mPanelHeight;
    KUButton* mDismissButton;
    KFString mTitle;
    KFArray mExtraItems;
    KFArray mEntries;
    ListOverlayDelegate* mDelegate;
    KFRef<KFObject> mUserInfo;
    bool mAnswered;
    // While the list reselects its row after a reload, the selection is no tap.
    bool mReselecting;
};

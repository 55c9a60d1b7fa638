#pragma once
// KUTableCell: one cell of a table view — every row of every list in the game's menus. Three
// stacked subviews (background, selected background, content), a reuse identifier by which
// its table recycles it, the coordinate it shows and a selected flag. A cell made for a table
// belongs to that table from its construction on.
#include "ui/KUView.h"

class KUTableView;

// A place in a table: row, then column.
struct KUTableCoordinate {
    s32 row;
    s32 column;
    bool operator==(const KUTableCoordinate& other) const { return row == other.row && column == other.column; }
    bool operator!=(const KUTableCoordinate& other) const { return !(*this == other); }
};

inline KUTableCoordinate KUMakeTableCoordinate(s32 row, s32 column) {
    KUTableCoordinate coordinate = {row, column};
    return coordinate;
}

// The control event a cell sends up the responder chain when it is activated.
enum : u32 { KUTableCellActivatedEvent = 0x2000 };

class KUTableCell : public KUView {
public:
    // With a table view the table takes the cell into its reusable set and owns it: the
    // pointer the caller gets back is not a reference of its own.
    KUTableCell(const KFString& reuseIdentifier, KUTableView* tableView);
    KUTableCell(const KFString& reuseIdentifier, KUTableView* tableView, const KFString& interfaceFile);
    // From an archive: no table and no identifier.
    explicit KUTableCell(KFDictionary* dictionary);

    KFString description() const override;
    void restoreState(KFDictionary* state) override;
    KFDictionary stateDictionary() const override;
    KFString className() const override;
    bool becomeFirstResponder() override;
    // In a table a tap selects the cell and a tap on the selected cell activates it (control
    // toggles, shift extends); a sideways move reports a swipe. Without a table, touches go on
    // up the chain.
    void touchMoved(KUTouch* touch) override;
    void touchEnded(KUTouch* touch) override;
    void touchCancelled(KUTouch* touch) override;

    virtual void setSelectedBackgroundView(KUView* view);
    virtual KUView* contentView() const;
    virtual KUView* backgroundView() const;
    virtual KUView* selectedBackgroundView() const;
    // The selected background (a chosen row's frame) ends this many points short of its own
    // right end, its left edge staying put; 0 gives it back whole. Its table leaves this room
    // for the scroll bar while the bar shows, which would otherwise cover the frame's right side.
    virtual void setSelectionRoomOnRight(float width);
    float selectionRoomOnRight() const { return mSelectionRoomOnRight; }
    virtual KFString reuseIdentifier() const;
    virtual void setSelectionEnabled(bool enabled);
    virtual bool isSelectionEnabled() const;
    virtual void setSelected(bool selected);
    virtual bool isSelected() const;
    // A row of the list's own buttons above its items: the first key on a list with nothing
    // framed passes over it to the first item. The base cell is an item.
    virtual bool isListHeader() const;
    // Hooks for cells that react to a sideways swipe; the base cell ignores them.
    virtual void setSwiped(bool swiped);
    virtual bool isSwiped() const;
    virtual void setCoordinate(KUTableCoordinate coordinate);
    // Sends KUTableCellActivatedEvent to the parent responder.
    virtual void activate();
    virtual void prepareForReuse();

    // Whether "KUTableCellSelectedBackgroundImage.png" exists is looked up once per run; tests
    // that mount or unmount it forget the answer.
    static void forgetSelectedBackgroundLookup();

    // Row in the low 32 bits, column in the high 32 bits.
    u64 coordinate() const;
    KUTableCoordinate tableCoordinate() const { return mCoordinate; }
    KUTableView* tableView() const { return mTableView; }

    ~KUTableCell() override;

private:
    void buildViews();
    void takeViewsFromTree();
    void joinTable(const KFString& reuseIdentifier, KUTableView* tableView);
    // The selection mode a tap's modifier keys ask for.
    static u32 selectionModeForFlags(u32 modifierFlags);
    // Gives the selected background `width` points less than it had, its left edge kept.
    static void narrowKeepingLeft(KUView* view, float width);

    KUTableCoordinate mCoordinate;
    bool mSelected;
    KFString mReuseIdentifier;
    KFRef<KUView> mContentView;
    KFRef<KUView> mBackgroundView;
    KFRef<KUView> mSelectedBackgroundView;
    float mSelectionRoomOnRight;
    bool mSelectionEnabled;
    KUTableView* mTableView;
};

#pragma once
// ItemHeaderCell: the row above an item list with the organize button, the unequip button
// (equipment screens only) and one filter button per item type, each tagged with the type it
// shows (−1 for every type). Selecting the row hands the focus to the button last used.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "ui/KUTableCell.h"

class ItemTableController;
class KUButton;

class ItemHeaderCell : public KUTableCell {
public:
    static const char* const ReuseIdentifier;

    // Made from "ItemHeaderCell.kinterface"; the table owns it (see KUTableCell).
    explicit ItemHeaderCell(KUTableView* tableView);
    ItemHeaderCell(const ItemHeaderCell&) = delete;
    ItemHeaderCell& operator=(const ItemHeaderCell&) = delete;

    virtual void deselectAllButtons();
    // 0 shows the organize button alone, 1 the unequip button beside it.
    virtual void setMode(u32 mode);
    virtual u32 mode() const;
    // Not retained.
    virtual void setItemTableController(ItemTableController* controller);
    virtual ItemTableController* itemTableController() const;

    void setSelected(bool selected) override;
    bool isListHeader() const override;
    void prepareForReuse() override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    // While the focus goes back to the table, the release its buttons hear stops here.
    void keyUp(u32 keyCode, u32 modifierFlags) override;
    KFString className() const override;

    KUButton* organizeButton() const { return mOrganizeButton; }
    KUButton* unequipButton() const { return mUnequipButton; }
    const KFArray& filterButtons() const { return *mFilterButtons; }

    ~ItemHeaderCell() override;

private:
    bool ownsButton(KFObject* sender) const;
    KUButton* focusTarget() const;

    KUButton* mOrganizeButton;
    KUButton* mUnequipButton;
    KFRef<KFArray> mFilterButtons;
    KUButton* mLastSelectedButton;
    u32 mMode;
    ItemTableController* mItemTableController;
    bool mHandingFocusBack;
};

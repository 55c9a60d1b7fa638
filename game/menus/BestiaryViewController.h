#pragma once
// BestiaryViewController: the status menu's bestiary page: one numbered row per kind of enemy
// of the story being played ("Bestiary.plist"), how many of each the party slew, and the share
// of kinds defeated at least once. A kind the party has met opens its entry page.
#include "foundation/KFArray.h"
#include "ui/KUTableView.h"
#include "ui/KUViewController.h"

class KUButton;
class KULabel;

class BestiaryViewController : public KUViewController, public KUTableViewDataSource, public KUTableViewDelegate {
public:
    // "Bestiary.kinterface"; the list is read once, here, for the current story.
    BestiaryViewController();
    BestiaryViewController(const BestiaryViewController&) = delete;
    BestiaryViewController& operator=(const BestiaryViewController&) = delete;

    const KFArray& combatants() const { return mCombatants; }
    s32 defeatedKindCount() const { return mDefeatedKindCount; }
    // Kinds defeated as a whole percentage of all kinds (0 for none).
    u32 defeatedPercentage() const;
    KUTableView* tableView() const { return mTableView; }
    KULabel* headerLabel() const { return mHeaderLabel; }
    bool isDismissing() const { return mDismissing; }

    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidSelectCoordinate(KUTableView*, KUTableCoordinate) override {}
    void tableViewDidDeselectCoordinate(KUTableView*, KUTableCoordinate) override {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool becomeFirstResponder() override;
    void performAction(KFObject* sender, u32 controlEvents) override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    KFString className() const override;

    ~BestiaryViewController() override;

private:
    void loadCombatants();
    void openEntry(KFObject* sender);

    KFArray mCombatants;
    s32 mDefeatedKindCount;
    KUButton* mDismissButton;
    KULabel* mHeaderLabel;
    KUTableView* mTableView;
    bool mDismissing;
};

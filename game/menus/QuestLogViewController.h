#pragma once
// QuestLogViewController: the status menu's quest log page: the quest titles in one table and
// the steps of the selected quest in a second, newest first, every step but the newest ticked
// (all of them once the quest is complete). It shows the records as they were when it opened
// and never changes them; "left" and "right" move between the two tables.
#include "foundation/KFArray.h"
#include "foundation/KFRef.h"
#include "ui/KUTableView.h"
#include "ui/KUViewController.h"

class KFDictionary;

class QuestLogViewController : public KUViewController, public KUTableViewDataSource, public KUTableViewDelegate {
public:
    // "QuestLog.kinterface"; holds the same records as the list given, or one "<none>" record
    // when it is empty.
    explicit QuestLogViewController(const KFArray& quests);
    QuestLogViewController(const QuestLogViewController&) = delete;
    QuestLogViewController& operator=(const QuestLogViewController&) = delete;

    // The quests table's selected row, 0x7fffffff with none, 0 before the view loads.
    virtual u32 selectedQuestIndex();

    s32 numberOfRows(KUTableView* table) override;
    s32 numberOfColumns(KUTableView* table) override;
    float heightOfRow(KUTableView* table, s32 row) override;
    float widthOfColumn(KUTableView* table, s32 column) override;
    KUTableCell* cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate coordinate) override;
    void tableViewDidDeselectCoordinate(KUTableView*, KUTableCoordinate) override {}

    const KFArray& quests() const { return mQuests; }
    KUTableView* questsTableView() const { return mQuestsTableView; }
    KUTableView* tasksTableView() const { return mTasksTableView; }
    bool isDismissing() const { return mDismissing; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool becomeFirstResponder() override;
    void keyDown(u32 keyCode, u32 modifierFlags) override;
    void keyUp(u32, u32) override {}
    KFString className() const override;

    ~QuestLogViewController() override;

private:
    KFDictionary* quest(u32 index) const;
    // The quest's title, or the empty string when it is missing or not a string.
    static KFString titleOf(KFDictionary* quest);
    // The quest's steps that are strings; a "steps" that is not an array reads as none.
    static KFRef<KFArray> stepsOf(KFDictionary* quest);
    static bool isComplete(KFDictionary* quest);
    KFRef<KFArray> selectedSteps();

    KFArray mQuests;
    KUTableView* mQuestsTableView;
    KUTableView* mTasksTableView;
    bool mDismissing;
};

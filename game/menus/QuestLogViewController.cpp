/*
 * Feeds two linked tables from one list of quest records. The selected row of the quests table is
 * the only link between them: the rows, heights and ticks of the tasks table are worked out from
 * it on each request, so a new selection just reloads that table. Records are read defensively,
 * and a missing or wrongly typed entry turns into an empty title, no steps or an incomplete quest.
 * The keys move the focus between the tables or dismiss the page.
 */
#include "game/menus/QuestLogViewController.h"

#include "app/audio/AudioEngine.h"
#include "app/input/Controller.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFRef.h"
#include "game/menus/QuestCell.h"
#include "game/menus/TaskCell.h"
#include "ui/KUInputActions.h"

namespace {
// Larger than any real list, so quest() answers null for it and the tasks table comes out empty.
const u32 kNoSelection = 0x7fffffff;
const float kOtherRowHeight = 32;
} // namespace

QuestLogViewController::QuestLogViewController(const KFArray& quests)
    : KUViewController(KFString("QuestLog")), mQuests(quests), mQuestsTableView(nullptr), mTasksTableView(nullptr),
      mDismissing(false) {
    if (mQuests.count() == 0) {
        auto placeholder = KFRef<KFDictionary>::adopt(new KFDictionary());
        placeholder->setStringForKey(KFString("<none>"), KFString("title"));
        mQuests.addObject(placeholder);
    }
}

void QuestLogViewController::viewDidLoad() {
    KUViewController::viewDidLoad();
    mQuestsTableView = dynamic_cast<KUTableView*>(view()->viewWithObjectID("questsTableView"));
    mTasksTableView = dynamic_cast<KUTableView*>(view()->viewWithObjectID("tasksTableView"));
    for (KUTableView* table : {mQuestsTableView, mTasksTableView}) {
        if (!table)
            continue;
        // The data source and delegate must be in place before the reload, which asks them for the
        // rows.
        table->setDataSource(this);
        table->setDelegate(this);
        table->reloadData(true);
    }
}

void QuestLogViewController::viewWillAppear(bool animated) {
    KUViewController::viewWillAppear(animated);
    if (!usesControllerInterface() || !mQuestsTableView)
        return;
    mQuestsTableView->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionReplace);
    mQuestsTableView->setUserInputEnabled(true);
    mDismissing = false;
}

// The page passes the focus on to its quests table and returns false, as it does not take the
// focus itself.
bool QuestLogViewController::becomeFirstResponder() {
    if (mQuestsTableView)
        makeFirstResponder(mQuestsTableView);
    return false;
}

u32 QuestLogViewController::selectedQuestIndex() {
    if (!isViewLoaded() || !mQuestsTableView)
        return 0;
    if (mQuestsTableView->numberOfSelectedCoordinates() == 0)
        return kNoSelection;
    return (u32)mQuestsTableView->selectedCoordinateAtIndex(0).row;
}

KFDictionary* QuestLogViewController::quest(u32 index) const {
    // This one check also covers kNoSelection and negative rows: -1 cast to u32 is 4294967295,
    // beyond any count.
    if (index >= mQuests.count())
        return nullptr;
    KFObject* record = mQuests.objectAtIndex(index);
    return record && record->objectType() == KFObjectTypeDictionary ? static_cast<KFDictionary*>(record) : nullptr;
}

KFString QuestLogViewController::titleOf(KFDictionary* quest) {
    KFObject* title = quest ? quest->objectForKey("title") : nullptr;
    return title && title->objectType() == KFObjectTypeString ? *static_cast<KFString*>(title) : KFString("");
}

// Entries that are not strings are dropped here, which is why the callers may cast each step to
// KFString unchecked and why the row count has no gaps.
KFRef<KFArray> QuestLogViewController::stepsOf(KFDictionary* quest) {
    auto steps = KFRef<KFArray>::adopt(new KFArray());
    KFObject* list = quest ? quest->objectForKey("steps") : nullptr;
    if (!list || list->objectType() != KFObjectTypeArray)
        return steps;
    const KFArray* array = static_cast<const KFArray*>(list);
    for (u32 i = 0; i < array->count(); i++) {
        KFObject* step = array->objectAtIndex(i);
        if (step && step->objectType() == KFObjectTypeString)
            steps->addObject(step);
    }
    return steps;
}

bool QuestLogViewController::isComplete(KFDictionary* quest) {
    KFObject* complete = quest ? quest->objectForKey("complete") : nullptr;
    return complete && complete->boolValue();
}

KFRef<KFArray> QuestLogViewController::selectedSteps() {
    return stepsOf(quest(selectedQuestIndex()));
}

s32 QuestLogViewController::numberOfRows(KUTableView* table) {
    if (table == mQuestsTableView)
        return (s32)mQuests.count();
    if (table == mTasksTableView)
        return (s32)selectedSteps()->count();
    return 0;
}

s32 QuestLogViewController::numberOfColumns(KUTableView*) {
    return 1;
}

float QuestLogViewController::widthOfColumn(KUTableView* table, s32) {
    return table->size().width;
}

float QuestLogViewController::heightOfRow(KUTableView* table, s32 row) {
    if (table == mQuestsTableView)
        return QuestCell::heightForText(titleOf(quest((u32)row)), table->size().width);
    if (table == mTasksTableView) {
        KFRef<KFArray> steps = selectedSteps();
        // Steps are stored oldest first and shown newest first: with three steps, row 0 reads
        // index 2 and row 2 reads index 0. cellForCoordinate() must use the same mapping, or
        // heights would belong to other texts.
        if (row >= 0 && (u32)row < steps->count())
            return TaskCell::heightForText(*static_cast<KFString*>(steps->objectAtIndex(steps->count() - 1 - (u32)row)),
                                           table->size().width);
    }
    return kOtherRowHeight;
}

KUTableCell* QuestLogViewController::cellForCoordinate(KUTableView* table, KUTableCoordinate coordinate) {
    if (table == mQuestsTableView) {
        // A reused cell still carries its last quest, so both the text and the dimming are set
        // every time.
        QuestCell* cell = dynamic_cast<QuestCell*>(table->dequeueReusableCellWithIdentifier(KFString("QuestCell")));
        if (!cell)
            cell = new QuestCell(table);
        KFDictionary* record = quest((u32)coordinate.row);
        cell->setText(titleOf(record));
        cell->setDimmed(isComplete(record));
        return cell;
    }
    // Any table other than the quests table gets task cells.
    TaskCell* cell = dynamic_cast<TaskCell*>(table->dequeueReusableCellWithIdentifier(KFString("TaskCell")));
    if (!cell)
        cell = new TaskCell(table);
    KFDictionary* record = quest(selectedQuestIndex());
    KFRef<KFArray> steps = stepsOf(record);
    u32 row = (u32)coordinate.row;
    // The newest step on top; every older one is done, and all of them once the quest is.
    cell->setText(row < steps->count() ? *static_cast<KFString*>(steps->objectAtIndex(steps->count() - 1 - row))
                                      : KFString(""));
    // With three steps in an open quest, row 0 stays unticked while rows 1 and 2 are ticked.
    cell->setChecked(row >= 1 || isComplete(record));
    return cell;
}

void QuestLogViewController::tableViewDidSelectCoordinate(KUTableView* table, KUTableCoordinate) {
    // Only a selection in the quests table changes which steps are shown; one in the tasks table
    // needs no reload.
    if (table == mQuestsTableView && mTasksTableView)
        mTasksTableView->reloadData(true);
}

void QuestLogViewController::keyDown(u32 keyCode, u32 modifierFlags) {
    (void)modifierFlags;
    // The dismissal is animated, so keys can still arrive during it; ignoring them prevents a
    // second dismissal.
    if (mDismissing)
        return;
    if (isKeyForAction(keyCode, KFString("right")) && mTasksTableView) {
        makeFirstResponder(mTasksTableView);
        // The step list starts at its newest entry whenever the focus moves to it.
        mTasksTableView->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionReplace);
    } else if (isKeyForAction(keyCode, KFString("left")) && mQuestsTableView) {
        makeFirstResponder(mQuestsTableView);
        // Clearing the selection leaves only the quests table showing one.
        if (mTasksTableView)
            mTasksTableView->deselectAll();
    } else if (isKeyForAction(keyCode, KFString("negative"))) {
        AudioEngine::sharedEngine()->playSound(KFString("sfxMenuSelect"));
        mDismissing = true;
        if (KUViewController* parent = parentViewController())
            parent->dismissViewController(this, true);
    } else {
        KUViewController::keyDown(keyCode, modifierFlags);
    }
}

KFString QuestLogViewController::className() const {
    return "QuestLogViewController";
}

QuestLogViewController::~QuestLogViewController() = default;

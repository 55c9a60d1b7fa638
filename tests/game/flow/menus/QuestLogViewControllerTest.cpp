// The quest log page over the demo village: the save's quest of three steps, newest first with
// the older steps ticked, completion through the map script, an empty log, records that are not
// what they should be, and leaving once.
#include "game/menus/QuestLogViewController.h"

#include "game/flow/GameScriptBridge.h"
#include "game/flow/QuestLog.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/QuestCell.h"
#include "game/menus/TaskCell.h"
#include "support/RulesTestSupport.h"
#include "support/StatusMenuTestSupport.h"
#include "ui/KUImageView.h"

namespace {

using menutest::Owned;
using menutest::text;

// The helpers take the log as an argument instead of finding it through the menu, so they serve
// both a log the menu opened and one a test built from its own array.
class QuestLogScreenTest : public menutest::VillageMenuTest {
protected:
    QuestLogViewController* openLog() {
        // Null tells the caller that the menu never opened, which is why the tests that use this
        // assert on the result first.
        if (!openMenu())
            return nullptr;
        QuestLogViewController* log = menu()->openQuestLog();
        step(30);
        return log;
    }
    static TaskCell* task(QuestLogViewController* log, s32 row) {
        // A missing cell and a cell of another class both come back as null, so a null check on
        // the result covers the two cases.
        return dynamic_cast<TaskCell*>(log->tasksTableView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true));
    }
    static QuestCell* quest(QuestLogViewController* log, s32 row) {
        return dynamic_cast<QuestCell*>(log->questsTableView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true));
    }
    static void selectFirstQuest(QuestLogViewController* log) {
        log->questsTableView()->selectCoordinate(KUMakeTableCoordinate(0, 0), KUTableSelectionReplace);
    }
    // The village's entrance notes quests of its own: the well keeper's is found by its title.
    static s32 selectWellQuest(QuestLogViewController* log) {
        // The selection made here also fills the steps table, so tests call this before they read
        // any step row.
        for (s32 row = 0; row < log->questsTableView()->numberOfRows(); row++) {
            QuestCell* cell = quest(log, row);
            if (cell && text(cell->titleLabel()->text()) == "The Well Keeper's Bucket") {
                log->questsTableView()->selectCoordinate(KUMakeTableCoordinate(row, 0), KUTableSelectionReplace);
                return row;
            }
        }
        // This records the failure without ending the test: the caller goes on with row 0, and
        // nothing has been selected.
        ADD_FAILURE() << "no well quest in the log";
        return 0;
    }
};

TEST_F(QuestLogScreenTest, TheNewestStepIsOnTopUncheckedAndTheOlderOnesChecked) {
    QuestLogViewController* log = openLog();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->view()->superview(), menu()->pageView());
    s32 well = selectWellQuest(log);
    ASSERT_EQ(log->tasksTableView()->numberOfRows(), 3);
    // Listed in display order, so the last step the quest noted is index 0 and the only one not
    // ticked.
    const struct {
        const char* text;
        bool checked;
    } rows[] = {
        {"Brought the bucket back to the well keeper.", false},
        {"Found a dented bucket in the grass by the old road.", true},
        {"The well keeper lost her bucket somewhere near the old road.", true},
    };
    for (s32 row = 0; row < 3; row++) {
        SCOPED_TRACE(row);
        TaskCell* cell = task(log, row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(text(cell->titleLabel()->text()), rows[row].text);
        EXPECT_EQ(cell->isChecked(), rows[row].checked);
        // Both shades, 0.5 and 1.0, are exact as floats, so plain equality is enough.
        EXPECT_EQ(cell->titleLabel()->textColor().r, rows[row].checked ? 0.5f : 1.0f);
        EXPECT_EQ(cell->completedImageView()->image(),
                  KGTexture::textureNamed(KFString(rows[row].checked ? "Checked.png" : "Unchecked.png")));
    }
    // The quest's title stays bright as long as the quest is not marked complete, whatever its
    // older steps show.
    EXPECT_FALSE(quest(log, well)->isDimmed());
}

TEST_F(QuestLogScreenTest, AfterTheQuestIsCompleteEveryStepIsCheckedAndTheTitleGrey) {
    ASSERT_NE(openMenu(), nullptr);
    // The quest is marked before the log is opened, so the log is built from the finished record.
    // The title must match the one selectWellQuest looks for.
    mGame->scriptBridge()->markQuestComplete(KFString("The Well Keeper's Bucket"));
    QuestLogViewController* log = menu()->openQuestLog();
    step(30);
    s32 well = selectWellQuest(log);
    // Row 0 is the telling one: the newest step is unticked in an open quest and ticked only by
    // completion.
    for (s32 row = 0; row < 3; row++)
        EXPECT_TRUE(task(log, row)->isChecked()) << row;
    QuestCell* title = quest(log, well);
    EXPECT_TRUE(title->isDimmed());
    EXPECT_EQ(title->titleLabel()->textColor().g, 0.5f);
}

TEST_F(QuestLogScreenTest, TheVillageQuestRunsItsThreeStepsThroughTheMapScript) {
    ASSERT_NE(openMenu(), nullptr);
    Map* village = mGame->mapActors()->map();
    ASSERT_NE(village, nullptr);
    ASSERT_NE(village->scriptHandler(), nullptr);
    // The order matters. The early returnBucket runs before the bucket is found and must add
    // nothing; the next three calls add one step each, so 3 + 0 + 3 gives 6, and a count of 7
    // would mean the early call was noted.
    for (const char* function : {"returnBucket", "askAboutBucket", "findBucket", "returnBucket"})
        village->scriptHandler()->callFunction(KFString(function), nullptr, nullptr, false);
    KFRef<KFArray> quests = mGame->scriptBridge()->questLog()->quests();
    ASSERT_GE(quests->count(), 1u);
    // Index 0 is the newest quest, so the well quest has to stand ahead of those the village
    // entrance notes.
    auto* newest = static_cast<KFDictionary*>(quests->objectAtIndex(0));
    EXPECT_EQ(text(*static_cast<KFString*>(newest->objectForKey("title"))), "The Well Keeper's Bucket");
    auto* steps = static_cast<KFArray*>(newest->objectForKey("steps"));
    // The save's three steps, then the script's: returning before finding added nothing.
    ASSERT_EQ(steps->count(), 6u);
    EXPECT_TRUE(newest->objectForKey("complete")->boolValue());
}

TEST_F(QuestLogScreenTest, WithNoQuestsTheLogShowsNoneAndNoSteps) {
    Owned<QuestLogViewController> log(new QuestLogViewController(KFArray()));
    // The result is dropped: the view is asked for here so that it exists before the tables are
    // read.
    log->view();
    // An empty log still has one row, a placeholder that can be selected but has no steps behind
    // it.
    ASSERT_EQ(log->questsTableView()->numberOfRows(), 1);
    EXPECT_EQ(text(quest(log.get(), 0)->titleLabel()->text()), "<none>");
    selectFirstQuest(log.get());
    EXPECT_EQ(log->tasksTableView()->numberOfRows(), 0);
}

TEST_F(QuestLogScreenTest, RecordsOfTheWrongKindReadAsEmpty) {
    // Both fields hold the wrong kind, a number for the title and a string for the steps, so each
    // must fall back to empty by itself.
    Owned<KFDictionary> odd(rulestest::dictionaryFromText("{\"title\": 7, \"steps\": \"not a list\"}"));
    Owned<KFDictionary> mixed(rulestest::dictionaryFromText("{\"title\": \"Mixed\", \"steps\": [\"one\", 2, \"three\"]}"));
    KFArray quests;
    quests.addObject(odd.get());
    quests.addObject(mixed.get());
    quests.addObject(KFString("not a record"));
    Owned<QuestLogViewController> log(new QuestLogViewController(quests));
    log->view();
    // A bad record keeps its row instead of being skipped, so table rows still match array
    // indexes: 0 is odd, 1 is mixed, 2 is the bare string.
    ASSERT_EQ(log->questsTableView()->numberOfRows(), 3);
    EXPECT_EQ(text(quest(log.get(), 0)->titleLabel()->text()), "");
    EXPECT_EQ(text(quest(log.get(), 2)->titleLabel()->text()), "");
    selectFirstQuest(log.get());
    EXPECT_EQ(log->tasksTableView()->numberOfRows(), 0);
    log->questsTableView()->selectCoordinate(KUMakeTableCoordinate(1, 0), KUTableSelectionReplace);
    // Of "one", 2 and "three" the number is dropped, leaving two rows. The record runs oldest
    // first, so "three" comes out on row 0.
    ASSERT_EQ(log->tasksTableView()->numberOfRows(), 2);
    EXPECT_EQ(text(task(log.get(), 0)->titleLabel()->text()), "three");
}

TEST_F(QuestLogScreenTest, NegativeClosesTheLogOnceAndASecondIsIgnored) {
    QuestLogViewController* log = openLog();
    ASSERT_NE(log, nullptr);
    menutest::SoundCounter sounds({"sfxMenuSelect"});
    makeFirstResponder(log);
    log->keyDown(keyForAction("negative", true, false), 0);
    EXPECT_TRUE(log->isDismissing());
    // The second press arrives with no steps run in between, while the log is still on its way
    // out; a sound count of 1 shows that it did nothing.
    log->keyDown(keyForAction("negative", true, false), 0);
    EXPECT_EQ(sounds.played(), 1u);
    // Leaving takes time, so the menu's children are counted only after these steps.
    step(30);
    EXPECT_EQ(menu()->childViewControllers()->count(), 0u);
}

TEST_F(QuestLogScreenTest, RightAndLeftMoveBetweenTheTables) {
    QuestLogViewController* log = openLog();
    ASSERT_NE(log, nullptr);
    // A quest has to be selected first, or the steps table would have no row to move onto.
    selectFirstQuest(log);
    makeFirstResponder(log);
    EXPECT_TRUE(log->questsTableView()->containsFirstResponder());
    log->keyDown(keyForAction("right", true, false), 0);
    EXPECT_TRUE(log->tasksTableView()->containsFirstResponder());
    // Moving right also selects a step, and moving left clears it again, so a step is selected
    // only while the steps table has the keys.
    EXPECT_EQ(log->tasksTableView()->numberOfSelectedCoordinates(), 1u);
    log->keyDown(keyForAction("left", true, false), 0);
    EXPECT_TRUE(log->questsTableView()->containsFirstResponder());
    EXPECT_EQ(log->tasksTableView()->numberOfSelectedCoordinates(), 0u);
}

} // namespace

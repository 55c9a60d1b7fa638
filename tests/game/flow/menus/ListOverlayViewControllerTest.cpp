/*
 * Presents a ListOverlayViewController on a host window and checks what one answer sets off: the
 * script cues, the delegate's notice, the sound and the dismissal. The fixture builds the list,
 * records the cues "onDismiss" and "onCancel" through the list's script handler and steps until
 * the list has appeared; the tests then tap rows, press keys or use the dismiss button. Cues
 * number the entries from 1 and use -1 for no choice, whereas the delegate gets an index from 0. A
 * test that looks at the list after an answer and further steps retains it first, since the host
 * lets go of it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFDictionary.h"
#include "game/flow/ScriptHandler.h"
#include "game/menus/ListOverlayDelegate.h"
#include "game/menus/ListOverlayViewController.h"
#include "support/MenuTestSupport.h"
#include "support/OverlayTestSupport.h"
#include "support/RulesTestSupport.h"
#include "ui/KUButton.h"
#include "ui/KULabel.h"
#include "ui/KUTableView.h"

using namespace overlaytest;
using menutest::SoundCheck;

namespace {

// Writes both notices into one log, so the tests also see that a choice does not come with a
// cancel, nor a cancel with a choice.
class RecordingListDelegate : public ListOverlayDelegate {
public:
    void listOverlayDidSelectIndex(ListOverlayViewController*, s32 index) override {
        calls.push_back("select:" + std::to_string(index));
    }
    void listOverlayDidCancel(ListOverlayViewController*) override { calls.push_back("cancel"); }
    std::vector<std::string> calls;
};

// Holds the host, the delegate and the sound log that the tests share; mSounds is emptied after
// each presentation.
class ListOverlayTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        mHost = openHostWindow();
        makeFirstResponder(mHost);
    }
    void TearDown() override {
        // Takes down, without animation, whatever list a test has left open, before the window
        // goes.
        mHost->dismissAllViewControllers(false);
        OverlayTest::TearDown();
    }

    // A list of the names, presented on the host and stepped until it has appeared; the cues
    // "onDismiss" and "onCancel" are recorded.
    ListOverlayViewController* present(std::vector<const char*> names) {
        KFArray entries;
        for (const char* name : names) {
            entries.addObject(KFString(name));
        }
        return presentList(new ListOverlayViewController(KFString("Pick one"), entries));
    }
    // Takes over the reference the caller got from new: it is released once the host holds the
    // list. The pointer returned is therefore borrowed.
    ListOverlayViewController* presentList(ListOverlayViewController* list) {
        list->setDelegate(&mDelegate);
        menutest::defineRecorder(list->scriptHandler());
        for (const char* cue : {"onDismiss", "onCancel"}) {
            KFArray* stored = new KFArray();
            // The third letter tells the cues apart: "onDismiss" has a D there, "onCancel" a C.
            // The word is stored as an argument of its own and logged after the cue's number, as
            // in "3,dismiss;".
            stored->addObject(KFString(cue[2] == 'D' ? "dismiss" : "cancel"));
            list->scriptHandler()->setFunctionForCue(KFString("record"), KFString(cue), stored);
            stored->release();
        }
        mHost->presentViewController(list, true);
        list->release();
        stepFor(0.5f);
        // Forgets the sounds of the presentation, so that a test sees those of its own actions.
        mSounds.clear();
        return list;
    }
    static std::string cues(ListOverlayViewController* list) { return menutest::log(list->scriptHandler()); }
    static std::string cellText(ListOverlayViewController* list, s32 row) {
        KUTableCell* cell = list->listView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true);
        KULabel* label = cell ? dynamic_cast<KULabel*>(cell->viewWithObjectID("nameLabel")) : nullptr;
        return label ? text(label->text()) : "<none>";
    }
    static void activateRow(ListOverlayViewController* list, s32 row) {
        list->listView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true)->activate();
    }
    bool stillPresented(ListOverlayViewController* list) {
        return mHost->childViewControllers()->containsObject(list);
    }

    HostController* mHost = nullptr;
    RecordingListDelegate mDelegate;
    SoundCheck mSounds;
};

} // namespace

TEST_F(ListOverlayTest, ChoosingTheThirdEntryFiresOnDismissWithThree) {
    ListOverlayViewController* list = present({"Oak", "Ash", "Elm", "Yew"});
    ASSERT_TRUE(list->listView());
    EXPECT_EQ(text(dynamic_cast<KULabel*>(list->view()->viewWithObjectID("headerLabel"))->text()), "Pick one");
    list->retain();
    activateRow(list, 2);
    // Row 2 is the third entry: the script is told 3, the delegate 2.
    EXPECT_EQ(cues(list), "3,dismiss;");
    EXPECT_EQ(mDelegate.calls, std::vector<std::string>{"select:2"});
    EXPECT_EQ(mSounds.played(), std::vector<std::string>{"sfxMenuSelect"});
    // The answer is given at once, but the list leaves with an animation, so it is gone only after
    // some steps.
    stepFor(0.5f);
    EXPECT_FALSE(stillPresented(list));
    list->release();
}

TEST_F(ListOverlayTest, TheDismissButtonAndNegativeLeaveWithMinusOneInTheirOwnWays) {
    struct Case {
        bool byButton;
        const char* cues;
        std::vector<std::string> delegateCalls;
        std::vector<std::string> sounds;
    } cases[] = {
        {true, "-1,dismiss;", {"cancel"}, {}},
        {false, "cancel;-1,dismiss;", {}, {"sfxMenuSelect"}},
    };
    for (const Case& row : cases) {
        mDelegate.calls.clear();
        ListOverlayViewController* list = present({"Oak", "Ash"});
        list->retain();
        if (row.byButton) {
            list->dismissButton()->sendActionsForControlEvents(KUTableCellActivatedEvent);
        } else {
            // The key goes to whatever has the focus, so the press would prove nothing if the list
            // did not hold it.
            ASSERT_EQ(firstResponder(), list->listView());
            press("negative");
        }
        EXPECT_EQ(cues(list), row.cues) << row.byButton;
        EXPECT_EQ(mDelegate.calls, row.delegateCalls) << row.byButton;
        EXPECT_EQ(mSounds.played(), row.sounds) << row.byButton;
        stepFor(0.5f);
        EXPECT_FALSE(stillPresented(list)) << row.byButton;
        list->release();
    }
}

// An owner that cancels from inside its choice notice, a second tap and a repeated key all
// come after the one answer.
TEST_F(ListOverlayTest, AListAnswersOnceAndIgnoresEverythingAfter) {
    ListOverlayViewController* list = present({"Oak", "Ash", "Elm"});
    list->retain();
    activateRow(list, 0);
    // Drops the sound of the accepted choice; any sound heard later would come from an ignored
    // action.
    mSounds.clear();
    activateRow(list, 1);
    list->cancel();
    list->dismissButton()->sendActionsForControlEvents(KUTableCellActivatedEvent);
    // Sent straight to the list, so it arrives whatever has the focus by now.
    list->keyDown(keyForAction("negative", true, false), 0);
    // The four later tries add no cue and no notice: the first answer stands alone.
    EXPECT_EQ(cues(list), "1,dismiss;");
    EXPECT_EQ(mDelegate.calls, std::vector<std::string>{"select:0"});
    EXPECT_TRUE(mSounds.played().empty());
    EXPECT_TRUE(list->hasAnswered());
    stepFor(0.5f);
    EXPECT_FALSE(stillPresented(list));
    list->release();
}

TEST_F(ListOverlayTest, RowsShowExtraItemsFirstThenEntriesByKind) {
    KFArray entries;
    entries.addObject(KFString("Plain"));
    // The empty display name makes the row fall back on the name, "Harlo Lv 3"; the other entry
    // shows its display name and not "mira".
    KFDictionary* unnamed = rulestest::dictionaryFromText(R"({"name": "Harlo", "displayName": "", "level": 3})");
    KFDictionary* named = rulestest::dictionaryFromText(R"({"name": "mira", "displayName": "Mira", "level": 12})");
    entries.addObject(unnamed);
    entries.addObject(named);
    unnamed->release();
    named->release();
    ListOverlayViewController* list = presentList(new ListOverlayViewController(KFString("Party"), entries));
    KFArray extras;
    extras.addObject(KFString("Use Replicator"));
    // Set after the list has appeared, so the rows must be rebuilt: one extra and three entries
    // make four.
    list->setExtraItems(&extras);
    ASSERT_EQ(list->listView()->numberOfRows(), 4);
    struct Row {
        const char* text;
        u32 alignment;
    } rows[] = {{"Use Replicator", 0x11}, {"Plain", 0x10}, {"Harlo Lv 3", 0x10}, {"Mira Lv 12", 0x10}};
    for (s32 i = 0; i < 4; i++) {
        EXPECT_EQ(cellText(list, i), rows[i].text) << i;
        KUTableCell* cell = list->listView()->cellAtCoordinate(KUMakeTableCoordinate(i, 0), true);
        EXPECT_EQ(dynamic_cast<KULabel*>(cell->viewWithObjectID("nameLabel"))->textAlignment(), rows[i].alignment) << i;
    }
    // The extra row is no entry: activating it chooses nothing.
    activateRow(list, 0);
    EXPECT_EQ(cues(list), "");
    // Row 3 less the one extra row is entry 2, which the script hears as 3.
    activateRow(list, 3);
    EXPECT_EQ(cues(list), "3,dismiss;") << "entries are numbered without the extra rows";
}

TEST_F(ListOverlayTest, WithAControllerTheHighlightMovesWithoutChoosingAndWithoutOneATapChooses) {
    {
        // The controller counts as present until the end of this block; the second half of the
        // test runs without it.
        menutest::ScopedController pad;
        ListOverlayViewController* list = present({"Oak", "Ash", "Elm"});
        EXPECT_EQ(list->selectedEntryIndex(), 0) << "the first row is selected on appearing";
        press("down");
        EXPECT_EQ(list->selectedEntryIndex(), 1);
        EXPECT_EQ(cues(list), "");
        press("positive");
        EXPECT_EQ(cues(list), "2,dismiss;");
        // Lets the first list leave before the second is presented.
        stepFor(0.5f);
    }
    ListOverlayViewController* list = present({"Oak", "Ash", "Elm"});
    // Without a controller nothing is selected at the start, and selecting a row is already the
    // choice.
    EXPECT_EQ(list->selectedEntryIndex(), -1);
    list->retain();
    list->listView()->selectCoordinate(KUMakeTableCoordinate(2, 0), KUTableSelectionReplace);
    EXPECT_EQ(cues(list), "3,dismiss;");
    list->release();
}

// A player on keys or a pad sees which row Return takes, from the moment the list opens: the
// selected row's background shows, the others' does not, and it follows the highlight.
TEST_F(ListOverlayTest, TheSelectedRowShowsItsBackgroundFromTheStart) {
    menutest::ScopedController pad;
    ListOverlayViewController* list = present({"Quick save", "Quit without save"});
    // A background counts as shown when it exists, is not hidden, is fully opaque and has a colour
    // that is not transparent.
    auto shown = [list](s32 row) {
        KUTableCell* cell = list->listView()->cellAtCoordinate(KUMakeTableCoordinate(row, 0), true);
        KUView* background = cell ? cell->selectedBackgroundView() : nullptr;
        return background && !background->isHidden() && background->alpha() == 1.0f &&
               background->backgroundColor().a > 0.0f;
    };
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(1));
    press("down");
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(shown(1));
}

TEST_F(ListOverlayTest, ReloadingKeepsTheSelectionWithoutChoosingAgain) {
    ListOverlayViewController* list = present({"Oak", "Ash", "Elm"});
    {
        // The controller is there just for the selection, which would otherwise answer the list.
        // The reload runs without it, so a reload that selected the row as a tap does would be
        // seen as a choice.
        menutest::ScopedController pad;
        list->listView()->selectCoordinate(KUMakeTableCoordinate(1, 0), KUTableSelectionReplace);
    }
    list->reloadData();
    EXPECT_EQ(list->selectedEntryIndex(), 1);
    EXPECT_EQ(cues(list), "");
}

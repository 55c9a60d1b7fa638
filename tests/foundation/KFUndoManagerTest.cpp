/*
 * Drives the undo manager through its public calls and judges it by what comes out: the text of
 * the objects, the group counts, the action names and the logs. TextHolder stands for objects
 * saved as snapshots, LoggedAction for actions that undo and redo themselves, and
 * RecordingObserver for listeners that may call back into the manager. A snapshot is taken at
 * registration, so the tests register an object first and change its text afterwards. Undoing a
 * group records an inverse group for redo, and redoing records one for undo, so steps can go back
 * and forth without loss.
 */
#include "foundation/KFUndoManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFData.h"
#include "foundation/KFDictionary.h"
#include "foundation/KFString.h"
#include "foundation/KFUndoManagerObserver.h"
#include "foundation/KFUndoableAction.h"
#include "foundation/KFUndoableActionDelegate.h"
#include "support/ContainerTestSupport.h"

namespace {

// A text object whose saved state is its text, as a text field's is.
class TextHolder : public KFObject {
public:
    explicit TextHolder(const char* text) : mText(text) {}
    // The key "text" has to match the one restoreState looks up.
    KFDictionary stateDictionary() const override {
        KFDictionary state;
        state.setStringForKey(KFString(mText.c_str()), KFString("text"));
        return state;
    }
    // A missing entry, or one that is not a string, gives "<no text>" instead of keeping the old
    // text, so a damaged snapshot shows up in the text comparisons.
    void restoreState(KFDictionary* state) override {
        KFString* text = dynamic_cast<KFString*>(state->objectForKey("text"));
        mText = text ? textOf(*text) : "<no text>";
        restoreCount++;
    }
    std::string mText;
    // Counts the restores made by undo and redo alike, so undo, redo, undo gives 3.
    int restoreCount = 0;
};

// Records every call made on it, in one shared log.
class LoggedAction : public KFUndoableAction, public KFUndoableActionDelegate {
public:
    // The log is borrowed. The tests declare it before the manager, so it is still there when the
    // manager and its history are destroyed.
    LoggedAction(const char* label, std::vector<std::string>* log, bool merges = false)
        : mLabel(label), mLog(log), mMerges(merges) {}
    void undo() override { mLog->push_back("undo " + mLabel); }
    void redo() override { mLog->push_back("redo " + mLabel); }
    // Called on the newer action with the older one as argument. Null means the two stay separate
    // entries. Only the newer action's mMerges is asked, so the older one cannot refuse.
    KFUndoableAction* actionByMergingWithPreviousAction(KFUndoableAction* previous) override {
        LoggedAction* before = dynamic_cast<LoggedAction*>(previous);
        if (!mMerges || !before) {
            return nullptr;
        }
        // Labels join oldest first: "2" merging with a previous "1" gives "1+2". The result is a
        // new object that the tests do not release, so its first reference is left to the manager.
        // It merges in turn, so a third action could join it.
        return new LoggedAction((before->mLabel + "+" + mLabel).c_str(), mLog, true);
    }
    // The four delegate calls log under this object's own label. An action set as its own delegate
    // therefore shows its callbacks around its own undo or redo line.
    void undoableActionWillUndo(KFUndoableAction*) override { mLog->push_back("will-undo " + mLabel); }
    void undoableActionDidUndo(KFUndoableAction*) override { mLog->push_back("did-undo " + mLabel); }
    void undoableActionWillRedo(KFUndoableAction*) override { mLog->push_back("will-redo " + mLabel); }
    void undoableActionDidRedo(KFUndoableAction*) override { mLog->push_back("did-redo " + mLabel); }
    std::string mLabel;
    std::vector<std::string>* mLog;
    // Open to the tests, so that merging can be switched on after the actions are already
    // recorded.
    bool mMerges;
};

// Logs one word for each event, and can ask for an undo or redo from inside a notification to test
// re-entry.
class RecordingObserver : public KFUndoManagerObserver {
public:
    void undoManagerDidCloseGroup(KFUndoManager* manager) override { note("close", manager); }
    void undoManagerDidUndo(KFUndoManager* manager) override { note("undo", manager); }
    void undoManagerDidRedo(KFUndoManager* manager) override { note("redo", manager); }
    // The event is logged before the nested call, so events caused by a nested replay would come
    // after it in the log. With nestedUndoOn and nestedRedoOn left unset, no event matches and the
    // observer only listens.
    void note(const char* what, KFUndoManager* manager) {
        log.push_back(what);
        if (nestedUndoOn == what) {
            manager->undo();
        }
        if (nestedRedoOn == what) {
            manager->redo();
        }
    }
    std::vector<std::string> log;
    std::string nestedUndoOn;
    std::string nestedRedoOn;
};

// Gives no snapshot for one chosen object, as when its state has no stored form.
class PickyUndoManager : public KFUndoManager {
public:
    // Compared by identity. While it is null, each real object gets the normal snapshot.
    KFObject* unserialisable = nullptr;

protected:
    // A null result tells the manager that this object cannot be saved; all other objects go on to
    // the base class.
    KFData* snapshotOfObject(KFObject* object) override {
        return object == unserialisable ? nullptr : KFUndoManager::snapshotOfObject(object);
    }
};

class KFUndoManagerTest : public LeakCheckedTest {};

// Puts a separator before each line except the first, so a whole log can be checked against one
// string and the order of events counts too.
std::string joinedLog(const std::vector<std::string>& log) {
    std::string text;
    for (const std::string& line : log) {
        text += (text.empty() ? "" : ", ") + line;
    }
    return text;
}

TEST_F(KFUndoManagerTest, UndoRestoresTheSnapshotAndRedoBringsTheChangeBack) {
    TextHolder* field = new TextHolder("before");
    {
        // The inner scope destroys the manager, and with it the history's hold on the field,
        // before the test ends.
        KFUndoManager manager;
        // The snapshot holds "before", since the change comes only on the next line.
        manager.registerObjectState("Typing", field);
        field->mText = "after";
        EXPECT_EQ(textOf(manager.undoActionName()), "Typing");
        EXPECT_EQ(textOf(manager.redoActionName()), "");

        // Undo must save the present text before restoring the old one; without that, the redo
        // below could not reach "after".
        manager.undo();
        EXPECT_EQ(field->mText, "before");
        EXPECT_EQ(textOf(manager.undoActionName()), "");
        EXPECT_EQ(textOf(manager.redoActionName()), "Typing");

        manager.redo();
        EXPECT_EQ(field->mText, "after");
        EXPECT_EQ(textOf(manager.undoActionName()), "Typing");
        EXPECT_EQ(textOf(manager.redoActionName()), "");

        manager.undo();
        EXPECT_EQ(field->mText, "before");
        // Two undos and one redo, each going through restoreState once.
        EXPECT_EQ(field->restoreCount, 3);
        // The history holds the object: it outlives its creator's reference.
        field->release();
        EXPECT_EQ(field->mText, "before");
    }
}

TEST_F(KFUndoManagerTest, StepsUndoNewestFirstAcrossSeveralGroups) {
    TextHolder* field = new TextHolder("a");
    KFUndoManager manager;
    const char* texts[] = {"ab", "abc", "abcd"};
    const char* names[] = {"First", "Second", "Third"};
    // The snapshots hold "a", "ab" and "abc", each taken just before its change, while the field
    // itself ends as "abcd". Undoing "Third" therefore gives "abc".
    for (int i = 0; i < 3; i++) {
        manager.registerObjectState(names[i], field);
        field->mText = texts[i];
    }
    // Each row is one step and the state expected after it; the rows build on each other, so their
    // order matters. The fourth and the last row step past the end of the history, and must leave
    // the text and both names as they were.
    struct Row {
        bool undo;
        const char* text;
        const char* undoName;
        const char* redoName;
    } rows[] = {
        {true, "abc", "Second", "Third"}, {true, "ab", "First", "Second"},  {true, "a", "", "First"},
        {true, "a", "", "First"},         {false, "ab", "First", "Second"}, {false, "abc", "Second", "Third"},
        {false, "abcd", "Third", ""},     {false, "abcd", "Third", ""},
    };
    for (const Row& row : rows) {
        row.undo ? manager.undo() : manager.redo();
        EXPECT_EQ(field->mText, row.text);
        EXPECT_EQ(textOf(manager.undoActionName()), row.undoName);
        EXPECT_EQ(textOf(manager.redoActionName()), row.redoName);
    }
    // Gives up only the test's own reference. The history still holds the field until the manager
    // is destroyed at the end of the scope.
    field->release();
}

// One edit of the field from "one" to "two", undone: one group waits to be redone.
void editAndUndo(KFUndoManager& manager, TextHolder* field) {
    // Taken while the text is still "one", so the undo below returns the field to that.
    manager.registerObjectState("Edit", field);
    field->mText = "two";
    manager.undo();
    // ASSERT_EQ returns from the function it stands in, which is why this helper is void. A
    // failure ends the helper, not the calling test.
    ASSERT_EQ(manager.redoGroupCount(), 1u);
}

TEST_F(KFUndoManagerTest, ANewRecordingAfterUndoEmptiesTheRedoStack) {
    TextHolder* field = new TextHolder("one");
    KFUndoManager manager;
    editAndUndo(manager, field);

    // Recording alone ends the redo history; the text need not change. The field still reads "one"
    // here.
    manager.registerObjectState("Other edit", field);
    EXPECT_EQ(manager.redoGroupCount(), 0u);
    EXPECT_EQ(textOf(manager.redoActionName()), "");
    // With the redo stack empty this must not bring back "two".
    manager.redo();
    EXPECT_EQ(field->mText, "one");
    field->release();
}

TEST_F(KFUndoManagerTest, AGroupedChangeAlsoEndsTheRedoHistory) {
    TextHolder* field = new TextHolder("one");
    KFUndoManager manager;
    editAndUndo(manager, field);

    manager.beginGroup();
    // The group's own name wins over the names passed with the registrations inside it, as the
    // check on "Grouped" shows.
    manager.setActionName("Grouped");
    manager.registerObjectState("ignored inside a group", field);
    EXPECT_EQ(manager.redoGroupCount(), 1u) << "nothing is final before the group closes";
    // Closing the outermost group is the moment the change becomes final and the redo stack is
    // emptied.
    manager.endGroup(false);
    EXPECT_EQ(manager.redoGroupCount(), 0u);
    EXPECT_EQ(textOf(manager.undoActionName()), "Grouped");
    field->release();
}

TEST_F(KFUndoManagerTest, UndoAndRedoWithEmptyStacksDoNothing) {
    RecordingObserver observer;
    KFUndoManager manager;
    manager.addObserver(&observer);
    manager.undo();
    manager.redo();
    // An empty replay must be silent as well: observers hear neither a close nor an undo or redo.
    EXPECT_TRUE(observer.log.empty());
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());
}

TEST_F(KFUndoManagerTest, AnUndoOrRedoAskedForFromAnObserverDuringAReplayIsIgnored) {
    // Each row names the event during which the observer calls back, and which of the two calls it
    // makes.
    struct Row {
        const char* nestedOn;
        bool nestedIsUndo;
    } rows[] = {{"close", true}, {"undo", true}, {"close", false}, {"undo", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.nestedOn) + (row.nestedIsUndo ? " nested undo" : " nested redo"));
        TextHolder* field = new TextHolder("v0");
        RecordingObserver observer;
        KFUndoManager manager;
        manager.registerObjectState("One", field);
        field->mText = "v1";
        manager.registerObjectState("Two", field);
        field->mText = "v2";
        // Leaves one group on each stack, so that a nested undo and a nested redo each have a
        // group waiting when the replay below starts.
        manager.undo();
        ASSERT_EQ(field->mText, "v1");

        // Added only now, so the log holds nothing but the events of the one undo under test.
        manager.addObserver(&observer);
        (row.nestedIsUndo ? observer.nestedUndoOn : observer.nestedRedoOn) = row.nestedOn;
        manager.undo();
        EXPECT_EQ(field->mText, "v0") << "exactly one step undone";
        EXPECT_EQ(manager.undoGroupCount(), 0u);
        EXPECT_EQ(manager.redoGroupCount(), 2u);
        // One close for the inverse group and one undo. A nested replay that really ran would add
        // events of its own.
        EXPECT_EQ(joinedLog(observer.log), "close, undo");
        field->release();
    }
}

TEST_F(KFUndoManagerTest, AGroupWithoutASnapshotIsNotPushed) {
    TextHolder* field = new TextHolder("kept");
    RecordingObserver observer;
    PickyUndoManager manager;
    manager.addObserver(&observer);
    // Set before registering, because the snapshot is asked for during registration.
    manager.unserialisable = field;
    manager.registerObjectState("Lost", field);
    // The group would have had no entry, so it is dropped: no step, no name and no close event. A
    // later undo is not wasted on an empty step.
    EXPECT_EQ(manager.undoGroupCount(), 0u);
    EXPECT_EQ(textOf(manager.undoActionName()), "");
    EXPECT_TRUE(observer.log.empty()) << "no group closed";

    manager.unserialisable = nullptr;
    // The failed attempt must not leave a group open. If it did, this registration would land
    // inside that group and the count would stay 0.
    manager.registerObjectState("Saved", field);
    EXPECT_EQ(manager.undoGroupCount(), 1u);
    EXPECT_EQ(joinedLog(observer.log), "close");
    field->release();
}

TEST_F(KFUndoManagerTest, ObserversHearClosesUndosAndRedosUntilRemoved) {
    TextHolder* field = new TextHolder("x");
    RecordingObserver first;
    RecordingObserver second;
    KFUndoManager manager;
    manager.addObserver(&first);
    // A second add of the same observer changes nothing: its log below has each event once.
    manager.addObserver(&first);
    manager.addObserver(&second);
    // Outside an explicit group a registration opens and closes a group of its own, which is the
    // first "close" in both logs.
    manager.registerObjectState("Edit", field);
    manager.undo();
    manager.removeObserver(&second);
    manager.redo();
    // A replay closes its inverse group before it reports the undo or redo.
    EXPECT_EQ(joinedLog(first.log), "close, close, undo, close, redo");
    // Removed before the redo, so the final "close, redo" is absent here.
    EXPECT_EQ(joinedLog(second.log), "close, close, undo");
    field->release();
}

TEST_F(KFUndoManagerTest, AGroupUndoesItsSnapshotsLastFirstAsOneStep) {
    TextHolder* a = new TextHolder("a0");
    TextHolder* b = new TextHolder("b0");
    KFUndoManager manager;
    manager.beginGroup();
    manager.setActionName("Both");
    // A nested beginGroup only deepens the group already open. Its entries join the outer one, and
    // only the matching outer endGroup makes a step of them.
    manager.beginGroup();
    manager.registerObjectState("inner", a);
    a->mText = "a1";
    manager.endGroup(false);
    EXPECT_EQ(manager.undoGroupCount(), 0u) << "the inner end does not close the group";
    manager.registerObjectState("inner", b);
    b->mText = "b1";
    // Records a for the second time, now holding "a1". Both entries are kept in one group, so the
    // order of replay decides which text a ends with.
    manager.registerObjectState("inner", a);
    a->mText = "a2";
    manager.endGroup(false);
    ASSERT_EQ(manager.undoGroupCount(), 1u);
    EXPECT_EQ(textOf(manager.undoActionName()), "Both");

    manager.undo();
    // Snapshots taken a0, b0, a1: replayed backwards, a's first snapshot is applied last.
    EXPECT_EQ(a->mText, "a0");
    EXPECT_EQ(b->mText, "b0");
    // The undo recorded its inverse as it went: a2, b1, a1. Redo runs that backwards too, so a
    // passes through "a1" and ends as "a2"; run forwards, it would stop at "a1".
    manager.redo();
    EXPECT_EQ(a->mText, "a2");
    EXPECT_EQ(b->mText, "b1");
    a->release();
    b->release();
}

TEST_F(KFUndoManagerTest, ActionsReplayThroughTheirDelegateInOrder) {
    std::vector<std::string> log;
    LoggedAction* first = new LoggedAction("1", &log);
    LoggedAction* second = new LoggedAction("2", &log);
    // The first action is its own delegate and the second has none, so only the first gets will
    // and did lines.
    first->setDelegate(first);
    KFUndoManager manager;
    manager.beginGroup();
    manager.registerAction("Move", first);
    manager.registerAction("Move", second);
    manager.endGroup(false);
    // Undo runs the group from the back, so "undo 2" comes first; the redo below restores the
    // original order.
    manager.undo();
    EXPECT_EQ(joinedLog(log), "undo 2, will-undo 1, undo 1, did-undo 1");
    log.clear();
    manager.redo();
    EXPECT_EQ(joinedLog(log), "will-redo 1, redo 1, did-redo 1, redo 2");
    // The group was opened by the caller and never named.
    EXPECT_EQ(textOf(manager.undoActionName()), "Action");
    first->release();
    second->release();
}

TEST_F(KFUndoManagerTest, AMergedActionReplacesTheGroupsLastEntry) {
    std::vector<std::string> log;
    LoggedAction* first = new LoggedAction("1", &log, true);
    LoggedAction* second = new LoggedAction("2", &log, true);
    KFUndoManager manager;
    manager.beginGroup();
    manager.registerAction("Type", first);
    // The manager offers the second action the first one to merge with, and the result takes the
    // first one's place, leaving a single entry labelled "1+2".
    manager.registerAction("Type", second);
    manager.endGroup(false);
    manager.undo();
    EXPECT_EQ(joinedLog(log), "undo 1+2");
    log.clear();
    // Goes forward and back once more, to show that the inverse groups carry the merged action and
    // not the two it was made from.
    manager.redo();
    manager.undo();
    EXPECT_EQ(joinedLog(log), "redo 1+2, undo 1+2");
    first->release();
    second->release();
}

TEST_F(KFUndoManagerTest, ReplayedActionsAreNeverMerged) {
    std::vector<std::string> log;
    // Neither action merges yet, so the group starts with two separate entries.
    LoggedAction* first = new LoggedAction("1", &log);
    LoggedAction* second = new LoggedAction("2", &log);
    KFUndoManager manager;
    manager.beginGroup();
    manager.registerAction("Type", first);
    manager.registerAction("Type", second);
    manager.endGroup(false);
    // From now on they would merge: the inverse group, recorded back to front, must not fuse them.
    first->mMerges = true;
    second->mMerges = true;
    manager.undo();
    // The inverse group was recorded as 2, then 1. Had merging been tried there, action 1 would
    // have fused with 2 and this redo would log "redo 2+1".
    manager.redo();
    manager.undo();
    EXPECT_EQ(joinedLog(log), "undo 2, undo 1, redo 1, redo 2, undo 2, undo 1");
    first->release();
    second->release();
}

TEST_F(KFUndoManagerTest, SwitchingBetweenSnapshotsAndActionsDiscardsTheHistory) {
    std::vector<std::string> log;
    TextHolder* field = new TextHolder("t");
    LoggedAction* action = new LoggedAction("a", &log);
    KFUndoManager manager;
    manager.registerAction("Act", action);
    // Each registration outside a group is a step of its own, so the same action can stand in the
    // history twice.
    manager.registerAction("Act again", action);
    ASSERT_EQ(manager.undoGroupCount(), 2u);
    // The first snapshot after actions throws away both action groups and leaves only its own.
    manager.registerObjectState("Snap", field);
    EXPECT_EQ(manager.undoGroupCount(), 1u);
    EXPECT_EQ(textOf(manager.undoActionName()), "Snap");

    manager.undo();
    ASSERT_EQ(manager.redoGroupCount(), 1u);
    // The same rule in the other direction: the snapshot group waiting for redo is gone, and the
    // single undo step is the new action.
    manager.registerAction("Act", action);
    EXPECT_EQ(manager.undoGroupCount(), 1u);
    EXPECT_EQ(manager.redoGroupCount(), 0u);
    EXPECT_EQ(textOf(manager.undoActionName()), "Act");
    field->release();
    action->release();
}

TEST_F(KFUndoManagerTest, AGroupOfSnapshotsAndActionsSurvivesItsOwnUndo) {
    std::vector<std::string> log;
    TextHolder* field = new TextHolder("old");
    LoggedAction* action = new LoggedAction("a", &log);
    KFUndoManager manager;
    manager.beginGroup();
    manager.setActionName("Mixed");
    manager.registerObjectState("Mixed", field);
    field->mText = "new";
    // Inside one open group the two kinds may stand side by side; the switch from snapshot to
    // action does not discard the entry before it.
    manager.registerAction("Mixed", action);
    manager.endGroup(false);

    manager.undo();
    EXPECT_EQ(field->mText, "old");
    EXPECT_EQ(joinedLog(log), "undo a");
    // The undo records an action and a snapshot into the inverse group. If that counted as a
    // switch of kind, part of the history would be lost here and the redo below would be
    // incomplete.
    EXPECT_EQ(manager.redoGroupCount(), 1u);
    manager.redo();
    EXPECT_EQ(field->mText, "new");
    EXPECT_EQ(joinedLog(log), "undo a, redo a");
    EXPECT_EQ(manager.undoGroupCount(), 1u);
    EXPECT_EQ(textOf(manager.undoActionName()), "Mixed");
    field->release();
    action->release();
}

TEST_F(KFUndoManagerTest, NothingIsRecordedWhileRegistrationIsDisabled) {
    TextHolder* field = new TextHolder("t");
    std::vector<std::string> log;
    LoggedAction* action = new LoggedAction("a", &log);
    KFUndoManager manager;
    manager.disableRegistration();
    // Disabling is counted, so two calls need two enables before anything is recorded again.
    manager.disableRegistration();
    manager.registerObjectState("Snap", field);
    manager.enableRegistration();
    // One enable has been made for two disables, so this action is still dropped.
    manager.registerAction("Act", action);
    EXPECT_EQ(manager.undoGroupCount(), 0u);
    manager.enableRegistration();
    manager.registerObjectState("Snap", field);
    EXPECT_EQ(manager.undoGroupCount(), 1u);
    field->release();
    action->release();
}

TEST_F(KFUndoManagerTest, ANullObjectOrActionIsIgnored) {
    KFUndoManager manager;
    manager.registerObjectState("Nothing", nullptr);
    manager.registerAction("Nothing", nullptr);
    // Neither call may leave an empty group behind, which would otherwise count as a step to undo.
    EXPECT_FALSE(manager.canUndo());
}

} // namespace

/*
 * Checks the tree of responders, the hand-over of first-responder status and the way unanswered
 * calls travel up the chain. A change of first responder goes through fixed stages: the new
 * responder must accept, the old one hears the release of its held keys and is asked to resign,
 * and then the new one is asked to become first. Each stage can fail, and the tests pin down who
 * holds the status afterwards. First responder, held keys and key observers are shared by the
 * whole process, so a test that switches input off must switch it on again.
 */
#include "ui/KUResponder.h"

#include <unistd.h>

#include "foundation/KFUndoManager.h"
#include "support/UITestSupport.h"
#include "ui/KUWindow.h"

namespace {

class KUResponderTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // Both accept the status from the start; a test that needs a refusal turns one of the
        // answers off. The fixture is built anew for each test, so such settings do not carry
        // over.
        holder.setAcceptsFirstResponder(true);
        other.setAcceptsFirstResponder(true);
    }
    // The holder becomes first responder and holds the keys down.
    void holdKeys(std::initializer_list<u32> codes) {
        // An empty list only makes the holder first responder. A failed assertion here leaves this
        // helper but not the test that called it.
        ASSERT_TRUE(makeFirstResponder(&holder));
        for (u32 code : codes) {
            press(code);
        }
    }
    RecordingResponder holder, other;

    // A main screen holding one window, which accepts first-responder status when asked.
    KUWindow* makeMainWindow(bool accepts) {
        // The returned pointer is borrowed: after the release, the main screen's reference keeps
        // the window alive.
        KUWindow* window = new Recording<KUWindow>();
        window->setAcceptsFirstResponder(accepts);
        screenNamed("mainScreen")->addSubview(window);
        window->release();
        return window;
    }
};

// Children are linked through themselves; moving one must leave both parents' lists whole,
// and a parent that goes first leaves its children without a parent.
TEST_F(KUResponderTest, ChildrenMoveBetweenParentsAndOutliveTheirParent) {
    // These are declared outside the block so that the first parent is destroyed while the others
    // still live.
    KUResponder second;
    KUResponder a;
    KUResponder b;
    KUResponder c;
    {
        KUResponder first;
        a.setParent(&first);
        b.setParent(&first);
        c.setParent(&first);
        // This child was added between the other two, so the move takes a link out of the middle
        // of the list.
        b.setParent(&second);
        EXPECT_EQ(first.childResponders()->count(), 2u);
        EXPECT_EQ(second.childResponders()->count(), 1u);
        c.setParent(&second);
        // Setting the same parent twice must not link the child twice; the count stays at 2.
        c.setParent(&second);
        EXPECT_EQ(first.childResponders()->count(), 1u);
        EXPECT_EQ(second.childResponders()->count(), 2u);
        // Moving back leaves two children with the first parent when the block ends, and one with
        // the second. Only those two may lose their parent.
        b.setParent(&first);
        EXPECT_EQ(first.childResponders()->count(), 2u);
    }
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), nullptr);
    EXPECT_EQ(c.nextResponder(), &second);
    EXPECT_EQ(second.childResponders()->count(), 1u);
}

TEST_F(KUResponderTest, MakingTheCurrentFirstResponderAgainGivesFalseAndPostsNothing) {
    RecordingResponder responder;
    responder.setAcceptsFirstResponder(true);
    ASSERT_TRUE(makeFirstResponder(&responder));
    // The counter starts after the first change, so it sees only what the repeated call posts.
    MessageCounter changes(KFMessageResponderChanged);
    EXPECT_FALSE(makeFirstResponder(&responder));
    EXPECT_EQ(changes.count, 0);
    changes.stop();
}

TEST_F(KUResponderTest, EveryChangePostsTheMessageOnce) {
    RecordingResponder a, b;
    a.setAcceptsFirstResponder(true);
    b.setAcceptsFirstResponder(true);
    MessageCounter changes(KFMessageResponderChanged);
    EXPECT_TRUE(makeFirstResponder(&a));
    EXPECT_EQ(changes.count, 1);
    // Here one responder resigns and another becomes first, yet the whole change counts as one
    // message.
    EXPECT_TRUE(makeFirstResponder(&b));
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(firstResponder(), &b);
    changes.stop();
}

TEST_F(KUResponderTest, NullFallsBackToTheMainScreensWindow) {
    KUWindow* window = makeMainWindow(true);
    // Gives the status to the holder first, so that the null request has to take it away from
    // somebody.
    holdKeys({});
    MessageCounter changes(KFMessageResponderChanged);
    EXPECT_TRUE(makeFirstResponder(nullptr));
    EXPECT_EQ(firstResponder(), window);
    EXPECT_EQ(changes.count, 1);
    changes.stop();
}

TEST_F(KUResponderTest, ARefusedFallbackDoesNotStopTheNextNullFromFallingBack) {
    KUWindow* window = makeMainWindow(false);
    holdKeys({});
    EXPECT_FALSE(makeFirstResponder(nullptr));
    EXPECT_EQ(firstResponder(), &holder);
    // The failed attempt must leave nothing behind: the same request succeeds as soon as the
    // window accepts.
    window->setAcceptsFirstResponder(true);
    EXPECT_TRUE(makeFirstResponder(nullptr));
    EXPECT_EQ(firstResponder(), window);
}

TEST_F(KUResponderTest, ARefusedResignKeepsTheStatusAfterTheHeldKeysWereReleased) {
    holdKeys({0x00, 0x0B});
    holder.resignAnswer = false;
    MessageCounter changes(KFMessageResponderChanged);
    EXPECT_FALSE(makeFirstResponder(&other));
    EXPECT_EQ(firstResponder(), &holder);
    // The releases are sent before the holder is asked to resign, so its refusal comes too late to
    // hold them back. It stays first responder but no longer has keys down.
    ASSERT_EQ(holder.ups.size(), 2u);
    // The order of the releases is left open, so the test compares the sum of the two codes.
    EXPECT_EQ(holder.ups[0].code + holder.ups[1].code, 0x00u + 0x0Bu);
    EXPECT_EQ(changes.count, 0);
    changes.stop();
}

// The held keys are walked over a copy: a release that turns key input off (which clears the
// held keys) does not cut the walk short.
TEST_F(KUResponderTest, TheOldFirstResponderHearsTheReleaseOfEveryKeyHeldWhenTheChangeBegan) {
    holdKeys({0x00, 0x0B, 0x01});
    holder.onKeyUp = [](u32, u32) { setKeyInputEnabled(false); };
    EXPECT_TRUE(makeFirstResponder(&other));
    // The very first release already clears the held keys, so a walk over the live set would miss
    // the other two.
    EXPECT_EQ(holder.ups.size(), 3u);
    EXPECT_EQ(pressedKeys().count(), 0u);
    // Key input is a global switch, and later tests need it on.
    setKeyInputEnabled(true);
}

TEST_F(KUResponderTest, ARefusedBecomeLeavesNoFirstResponder) {
    holdKeys({});
    other.becomeAnswer = false;
    // The holder has already resigned when the other responder refuses. It does not get the status
    // back, so nobody has it.
    EXPECT_FALSE(makeFirstResponder(&other));
    EXPECT_EQ(firstResponder(), nullptr);
}

TEST_F(KUResponderTest, AResponderThatDoesNotAcceptChangesNothing) {
    holdKeys({});
    other.setAcceptsFirstResponder(false);
    // Acceptance is checked before the holder is asked to resign, which is why this failure
    // changes nothing, unlike a refusal to become first.
    EXPECT_FALSE(makeFirstResponder(&other));
    EXPECT_EQ(firstResponder(), &holder);
}

TEST_F(KUResponderTest, ABecomeHookMayHandTheStatusOn) {
    RecordingResponder delegate, target;
    delegate.setAcceptsFirstResponder(true);
    target.setAcceptsFirstResponder(true);
    // The hook makes another responder first from inside the outer call and then refuses for
    // itself. The outer call reports false, but it must not clear the status that the inner call
    // has just given away.
    delegate.onBecome = [&] {
        makeFirstResponder(&target);
        return false;
    };
    EXPECT_FALSE(makeFirstResponder(&delegate));
    EXPECT_EQ(firstResponder(), &target);
}

TEST_F(KUResponderTest, ADestroyedFirstResponderPassesTheStatusToItsParentSilently) {
    RecordingResponder parent;
    RecordingResponder* child = new RecordingResponder();
    child->setParent(&parent);
    child->setAcceptsFirstResponder(true);
    ASSERT_TRUE(makeFirstResponder(child));
    MessageCounter changes(KFMessageResponderChanged);
    // The release destroys the child while it has the status. The parent receives it without any
    // request to accept, and no message is posted because no regular change took place.
    child->release();
    EXPECT_EQ(firstResponder(), &parent);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(parent.childResponders()->count(), 0u);
    changes.stop();
}

TEST_F(KUResponderTest, ADestroyedParentLeavesItsChildrenWithoutParent) {
    RecordingResponder child;
    RecordingResponder* parent = new RecordingResponder();
    child.setParent(parent);
    // A child does not keep its parent alive, so this destroys the parent. Its destructor has to
    // clear the child's link, which would otherwise dangle.
    parent->release();
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_EQ(child.nextResponder(), nullptr);
}

TEST_F(KUResponderTest, TheChainSkipsAncestorsThatAreNoEventTargets) {
    class Transparent : public KUResponder {
    public:
        bool isEventTarget() const override { return false; }
    };
    RecordingResponder top;
    Transparent middle;
    RecordingResponder bottom;
    middle.setParent(&top);
    bottom.setParent(&middle);
    EXPECT_EQ(bottom.nextResponder(), &top);
    EXPECT_EQ(bottom.rootResponder(), &top);
    // The qualified call bypasses the recording override and runs the base version, which passes
    // the key up the chain.
    bottom.KUResponder::keyDown(0x24, 0);
    EXPECT_EQ(top.downs, (std::vector<KeyEvent>{{0x24, 0}}));
    EXPECT_TRUE(top.containsResponder(&bottom));
    EXPECT_FALSE(bottom.containsResponder(&top));
}

TEST_F(KUResponderTest, TheEndOfTheChainAnswersTheDefaultCursorAndNoUndoManager) {
    RecordingResponder top, bottom;
    bottom.setParent(&top);
    EXPECT_EQ(bottom.cursorForTouch(nullptr), 11u);
    EXPECT_EQ(bottom.undoManager(), nullptr);
    EXPECT_EQ(bottom.contextMenuForTouch(nullptr), nullptr);
}

TEST_F(KUResponderTest, UndoGoesToTheNearestUndoManagerUpTheChain) {
    class Editor : public KUResponder {
    public:
        // The method is const but callers need to change the manager, hence the cast. The manager
        // is a member and lives as long as the editor.
        KFUndoManager* undoManager() const override { return const_cast<KFUndoManager*>(&manager); }
        KFUndoManager manager;
    };
    KFString state("before"); // outlives the manager, which holds it
    Editor editor;
    RecordingResponder field;
    field.setParent(&editor);
    editor.manager.registerObjectState("Typing", &state);
    ASSERT_TRUE(editor.manager.canUndo());
    // The field has no manager, so the call climbs to the editor. With one state registered, undo
    // empties the undo side and fills the redo side; redo reverses that.
    field.undo(nullptr);
    EXPECT_FALSE(editor.manager.canUndo());
    EXPECT_TRUE(editor.manager.canRedo());
    field.redo(nullptr);
    EXPECT_TRUE(editor.manager.canUndo());
}

// Each text action at the end of the chain takes its own name out of the origin.
TEST_F(KUResponderTest, TextActionsNobodyAnswersLoseTheirName) {
    struct Row {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so one loop can call
        // methods with different parameters.
        void (*send)(KUResponder*, KFObject*);
    };
    const Row rows[] = {
        {"deleteBackward", [](KUResponder* r, KFObject* o) { r->deleteBackward(o); }},
        {"deleteForward", [](KUResponder* r, KFObject* o) { r->deleteForward(o); }},
        {"insertNewLine", [](KUResponder* r, KFObject* o) { r->insertNewLine(o); }},
        {"insertText", [](KUResponder* r, KFObject* o) { r->insertText(o, "x"); }},
        {"moveLeft", [](KUResponder* r, KFObject* o) { r->moveLeft(o, false); }},
        {"moveRight", [](KUResponder* r, KFObject* o) { r->moveRight(o, false); }},
        {"moveUp", [](KUResponder* r, KFObject* o) { r->moveUp(o, false); }},
        {"moveDown", [](KUResponder* r, KFObject* o) { r->moveDown(o, true); }},
        {"moveToBeginningOfLine", [](KUResponder* r, KFObject* o) { r->moveToBeginningOfLine(o, false); }},
        {"moveToEndOfLine", [](KUResponder* r, KFObject* o) { r->moveToEndOfLine(o, false); }},
        {"moveToBeginningOfDocument", [](KUResponder* r, KFObject* o) { r->moveToBeginningOfDocument(o, false); }},
        {"moveToEndOfDocument", [](KUResponder* r, KFObject* o) { r->moveToEndOfDocument(o, false); }},
        {"moveWordLeft", [](KUResponder* r, KFObject* o) { r->moveWordLeft(o, false); }},
        {"moveWordRight", [](KUResponder* r, KFObject* o) { r->moveWordRight(o, false); }},
    };
    // Plain responders are used because neither of them answers a text action. Sending to the
    // lower one makes the action pass through a parent before it reaches the end.
    KUResponder top, bottom;
    bottom.setParent(&top);
    for (const Row& row : rows) {
        KUResponderEventOrigin* origin = new KUResponderEventOrigin();
        origin->actions().addObject(KFString(row.name));
        // The second name shows that only the action's own name is removed, not the whole list.
        origin->actions().addObject(KFString("other"));
        row.send(&bottom, origin);
        EXPECT_FALSE(origin->actions().containsObject(KFString(row.name))) << row.name;
        EXPECT_TRUE(origin->actions().containsObject(KFString("other"))) << row.name;
        origin->release();
    }
}

TEST_F(KUResponderTest, AnAnsweredTextActionKeepsItsName) {
    RecordingResponder top;
    top.handlesText = true;
    KUResponder bottom;
    bottom.setParent(&top);
    KUResponderEventOrigin* origin = new KUResponderEventOrigin();
    origin->actions().addObject(KFString("insertNewLine"));
    bottom.insertNewLine(origin);
    // A name that is still in the list tells the sender that somebody answered the action.
    EXPECT_TRUE(origin->actions().containsObject(KFString("insertNewLine")));
    EXPECT_EQ(top.actions, (std::vector<std::string>{"insertNewLine"}));
    origin->release();
}

TEST_F(KUResponderTest, ADestroyedKeyObserverHearsNoMoreKeys) {
    RecordingResponder first;
    first.setAcceptsFirstResponder(true);
    ASSERT_TRUE(makeFirstResponder(&first));
    RecordingResponder* observer = new RecordingResponder();
    addKeyObserver(observer);
    // The observer is destroyed while still registered. It has to leave the set by then, or the
    // next key would be sent to a dead object.
    observer->release();
    EXPECT_EQ(keyObserverSet().count(), 0u);
    tap(0x0B);
    EXPECT_EQ(first.downs.size(), 1u);
}

// The child process reports through its exit code: 0 only if the status is gone, a new request
// fails and all three kinds of input are off. Leaving with _exit skips destructors and exit
// handlers, which would otherwise run after the shutdown.
TEST_F(KUResponderTest, AfterShutDownNoResponderBecomesFirst) {
    // Shutting input down is for good, so this runs in a child process.
    EXPECT_EXIT(
        {
            RecordingResponder responder;
            responder.setAcceptsFirstResponder(true);
            makeFirstResponder(&responder);
            shutDownInput();
            bool refused = firstResponder() == nullptr && !makeFirstResponder(&responder) && !isKeyInputEnabled() &&
                           !isTouchInputEnabled() && !isActionMappingEnabled();
            _exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

// Windows: opening on a screen maximised or cascading, the restore frame, the minimum size,
// first-responder hand-over to the root view controller, the secondary window, the eight
// window messages, the frame autosave and, on a window with chrome from an interface file,
// the buttons, the resize cursors, dragging and edge resizing.
#include <string>
#include <vector>

#include "foundation/KFNumber.h"
#include "foundation/KFPropertyList.h"
#include "support/UITestSupport.h"
#include "ui/KUButton.h"
#include "ui/KULabel.h"
#include "ui/KUTouch.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

namespace {

// These tests drive real windows on named screens and read the outcome through a few probes:
// frameOf for geometry, WindowMessageLog for message order, savedEntry for stored frames and
// focusName for the keys. The window helpers return a window of which the caller owns one
// reference, while an open window is also held by its screen. Screens, settings, the message
// dispatcher and the first responder are shared between tests, so what a test leaves in them has
// to be taken out again.
const char* const kWindowMessages[] = {
    KFMessageWindowWillOpen,           KFMessageWindowDidOpen,
    KFMessageWindowWillClose,          KFMessageWindowDidClose,
    KFMessageWindowDidBecomeTopWindow, KFMessageWindowDidResignTopWindow,
    KFMessageWindowDidBecomeFocusWindow, KFMessageWindowDidResignFocusWindow,
};

// Records every window message as "name sender" in order.
class WindowMessageLog : public KFObject {
public:
    // The null sender means messages from whichever window posts them, so a log also hears windows
    // made after it. A test therefore creates the log just before the steps whose messages it
    // wants to compare.
    WindowMessageLog() {
        for (const char* name : kWindowMessages) {
            KFMessageDispatcher::sharedDispatcher()->addObserver(this, 0, nullptr, name);
        }
    }
    // Logs live on the stack, so each one has to leave the dispatcher as it goes out of scope; a
    // message posted later would otherwise reach a destroyed object.
    ~WindowMessageLog() override { KFMessageDispatcher::sharedDispatcher()->removeObserver(this); }
    // Cuts the common prefix so the expected lists stay readable: KFMessageWindowDidOpen from a
    // window named a is recorded as "DidOpen a". Two windows can be told apart only if they were
    // given different names before they posted.
    void handleMessage(s32, KFObject* sender, const KFString& name) override {
        std::string who = sender ? textOf(sender->name()) : "null";
        entries.push_back(textOf(name).substr(std::string("KFMessageWindow").size()) + " " + who);
    }
    std::vector<std::string> entries;
};

class KUWindowTest : public UITest {
protected:
    // Runs one chrome window through its life once, so that tables which grow on first use are not
    // counted against the first test that needs them. The screens go after the window's release
    // because the screen still holds the open window until then.
    void warm() override {
        // The dispatcher's tables for every window message, the interface file's classes and
        // the task system's sets of a view load, grown before the baseline.
        WindowMessageLog log;
        KUWindow* window = chromeWindow();
        window->openInScreen(nullptr);
        window->rootViewController(true);
        window->update(0);
        window->release();
        removeAllScreens();
        KFSettings::sharedSettings()->removeObjectForKey("_KUWindow_autosaveSettings");
    }
    // The saved frames sit in the shared settings, and a window given the same autosave name in a
    // later test would restore them. They are removed before the base class does its own
    // tear-down.
    void TearDown() override {
        KFSettings::sharedSettings()->removeObjectForKey("_KUWindow_autosaveSettings");
        UITest::TearDown();
    }

    // The name is set before opening so that the messages posted while opening already carry it. A
    // null screen means the main screen. The window stays maximised, which is how a new window
    // starts.
    static KUWindow* openWindow(const char* name, KUScreen* screen = nullptr) {
        KUWindow* window = new KUWindow();
        window->setName(name);
        window->openInScreen(screen);
        return window;
    }

    // A window of the given frame that is not maximised, opened on the main screen.
    static KUWindow* floatingWindow(const char* name, float x, float y, float w, float h) {
        KUWindow* window = new KUWindow();
        window->setName(name);
        window->setMaximized(false);
        window->openInScreen(nullptr);
        // Opening an unmaximised window gives it a cascade position of its own, so the wanted
        // frame is set afterwards to have the last word.
        window->setOrigin(x, y);
        window->setSize(w, h);
        return window;
    }

    // Builds the window from the "view" dictionary of the interface file. That dictionary belongs
    // to the root, which is released as soon as the window is constructed. As the tests below bear
    // out, the window is 400 x 300 with a resize margin of 8 on each side, which leaves a body of
    // 384 x 284.
    static KUWindow* chromeWindow() {
        std::string path = fixturePath("interfaces/ChromeWindow.kinterface");
        KFDictionary* root = dictionaryWithPropertyListFile(KFString(path.c_str()), false);
        EXPECT_TRUE(root);
        KUWindow* window = new KUWindow(static_cast<KFDictionary*>(root->objectForKey("view")));
        root->release();
        return window;
    }

    // Answers the stored entry for an autosave name, or null when nothing has been saved. The
    // entry still belongs to the settings, so the caller must not release it.
    static KFDictionary* savedEntry(const char* name) {
        KFObject* all = KFSettings::sharedSettings()->objectForKey("_KUWindow_autosaveSettings");
        // The settings can hold any kind of object under a key, so the type is checked before the
        // cast.
        if (!all || all->objectType() != KFObjectTypeDictionary) {
            return nullptr;
        }
        return static_cast<KFDictionary*>(static_cast<KFDictionary*>(all)->objectForKey(name));
    }
};

// Uses windowSize, the size on the screen, since size answers the content in logical units. The
// casts drop fractions, so 12.5 would read as 12; tests that care about fractions compare the
// floats themselves.
std::string frameOf(KUWindow* window) {
    KFPoint at = window->origin();
    KFSize size = window->windowSize();
    return std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + " " + std::to_string(int(size.width)) +
           "x" + std::to_string(int(size.height));
}

} // namespace

// Opening and geometry.

TEST_F(KUWindowTest, ANewWindowIsMaximisedAndFillsItsScreenThenFollowsItsSize) {
    KUScreen* screen = screenNamed("mainScreen");
    screen->setSize(300, 200);
    KUWindow* window = new KUWindow();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_FALSE(window->isOpen());
    window->openInScreen(nullptr);
    EXPECT_TRUE(window->isOpen());
    EXPECT_EQ(window->screen(), screen);
    EXPECT_EQ(window->superview(), screen);
    EXPECT_EQ(frameOf(window), "0,0 300x200");
    screen->setSize(320, 240);
    // The frame is read only after an update, so the test does not demand that the window follow
    // its screen at the very moment the screen changes.
    window->update(0.0f);
    EXPECT_EQ(frameOf(window), "0,0 320x240");
    EXPECT_EQ(window->window(), window);
    EXPECT_EQ(window->backgroundColor().a, 0.0f);
    window->release();
}

TEST_F(KUWindowTest, WindowsThatAreNotMaximisedCascadeFromTheFrontWindowAndStartOverAtTheEdge) {
    screenNamed("mainScreen")->setSize(100, 60);
    KUWindow* first = floatingWindow("first", 70, 30, 20, 20);
    KUWindow* second = new KUWindow();
    second->setMaximized(false);
    second->openInScreen(nullptr);
    // x: 70 + 16 = 86 stays below 100; y: 30 + 16 = 46 below 60.
    EXPECT_EQ(second->origin().x, 86.0f);
    EXPECT_EQ(second->origin().y, 46.0f);
    // The third window steps on from the second, now at the front, and not from the first: 86 + 16
    // = 102 and 46 + 16 = 62, both past the 100 x 60 screen.
    KUWindow* third = new KUWindow();
    third->setMaximized(false);
    third->openInScreen(nullptr);
    // 102 and 62 would reach the edges.
    EXPECT_EQ(third->origin().x, 0.0f);
    EXPECT_EQ(third->origin().y, 0.0f);
    EXPECT_EQ(topWindowOfScreen(screenNamed("mainScreen")), third);
    first->release();
    second->release();
    third->release();
}

// The fractions in the frame show that it comes back unrounded. 12.5 and 7.25 are exact as floats,
// so comparing for equality is sound.
TEST_F(KUWindowTest, UnmaximisingRestoresExactlyTheFrameBeforeMaximising) {
    KUWindow* window = floatingWindow("w", 12.5f, 7.25f, 123, 45);
    window->setMaximized(true);
    EXPECT_EQ(window->windowSize().width, float(renderWidth()));
    // Maximising twice must not store the maximised frame as the one to restore; if it did, the
    // step back below would leave the window as large as the screen.
    window->setMaximized(true);
    window->setMaximized(false);
    EXPECT_EQ(window->origin().x, 12.5f);
    EXPECT_EQ(window->origin().y, 7.25f);
    EXPECT_EQ(window->windowSize().width, 123.0f);
    EXPECT_EQ(window->windowSize().height, 45.0f);
    window->release();
}

// The minimum works on each axis by itself. Against 60 x 30, a window of 50 x 40 grows in width
// alone to 60 x 40, and a request for 10 x 10 ends at 60 x 30.
TEST_F(KUWindowTest, TheMinimumSizeHoldsAndGrowsTheWindow) {
    KUWindow* window = floatingWindow("w", 0, 0, 50, 40);
    window->setMinimumSize(KFMakeSize(60, 30));
    EXPECT_EQ(frameOf(window), "0,0 60x40");
    window->setSize(10, 10);
    EXPECT_EQ(frameOf(window), "0,0 60x30");
    EXPECT_EQ(window->minimumSize().width, 60.0f);
    window->release();
}

TEST_F(KUWindowTest, MinimisingHidesTheWindow) {
    KUWindow* window = openWindow("w");
    window->setMinimized(true);
    EXPECT_TRUE(window->isHidden());
    EXPECT_TRUE(window->isMinimized());
    window->setMinimized(false);
    EXPECT_FALSE(window->isHidden());
    window->release();
}

// The responder chain.

TEST_F(KUWindowTest, BecomingFirstResponderHandsTheStatusToTheRootViewController) {
    KUWindow* window = openWindow("w");
    // True has the window make a controller when it has none; the call with false further down
    // must find this same one. The names of the controller and its view are built from the
    // window's, so the window is named first.
    KUViewController* root = window->rootViewController(true);
    ASSERT_TRUE(root);
    EXPECT_EQ(textOf(root->view()->name()), "w_rootViewController_view");
    EXPECT_EQ(root->parent(), window);
    EXPECT_EQ(root->view()->superview(), window);
    // With no responder named, the status falls to the open window, which passes it on, so the
    // first responder afterwards is the root view controller and neither null nor the window.
    makeFirstResponder(nullptr);
    EXPECT_NE(firstResponder(), window);
    EXPECT_EQ(firstResponder(), root);
    EXPECT_EQ(window->rootViewController(false), root);
    window->release();
}

TEST_F(KUWindowTest, ARootViewControllerFillsTheContentAndReplacingItLetsTheOldOneGo) {
    KUWindow* window = openWindow("w");
    KUViewController* first = new KUViewController();
    KUViewController* second = new KUViewController();
    window->setRootViewController(first);
    KUView* firstView = first->view();
    EXPECT_EQ(firstView->size().width, window->size().width);
    EXPECT_EQ(firstView->autoresizingMask(), 18u);
    window->setRootViewController(second);
    EXPECT_EQ(firstView->superview(), nullptr);
    EXPECT_EQ(first->parent(), nullptr);
    // One reference is left, the test's own: the window has given up its hold on the replaced
    // controller. The test's reference is also what keeps firstView valid for the checks above.
    EXPECT_EQ(first->retainCount(), 1);
    // Setting the controller already in place must not take its view out of the window, as a plain
    // remove-the-old, add-the-new sequence could do.
    window->setRootViewController(second);
    EXPECT_EQ(second->view()->superview(), window);
    first->release();
    second->release();
    window->release();
}

TEST_F(KUWindowTest, TheFocusWindowIsTheFirstRespondersWindowElseTheMainScreensFront) {
    KUWindow* back = openWindow("back");
    KUWindow* front = openWindow("front");
    makeFirstResponder(front);
    EXPECT_EQ(focusWindow(), front);
    KUView* inside = new KUView(0, 0, 10, 10);
    inside->setAcceptsFirstResponder(true);
    back->addSubview(inside);
    inside->release();
    // The view lies in the rear window, so the focus window changes although the other window
    // stays in front.
    ASSERT_TRUE(makeFirstResponder(inside));
    EXPECT_EQ(focusWindow(), back);
    // The windows are listed from back to front, and the order is still that of opening: moving
    // the focus to the rear window has not raised it.
    KFArray windows = allWindows();
    ASSERT_EQ(windows.count(), 2u);
    EXPECT_EQ(windows.objectAtIndex(0), back);
    EXPECT_EQ(windows.objectAtIndex(1), front);
    back->release();
    front->release();
}

// The secondary window.

TEST_F(KUWindowTest, TheSecondaryWindowOpensOnItsOwnScreenAndLeavesWithIt) {
    // The main screen keeps this window after the release. It is opened first so that the main
    // screen exists and the counts below go from two screens back to one.
    openWindow("main")->release();
    KUWindow* window = new KUWindow();
    window->setName("secondary");
    setSecondaryWindow(window);
    EXPECT_EQ(secondaryWindow(), window);
    ASSERT_EQ(screenCount(), 2u);
    EXPECT_EQ(window->screen(), screenNamed("secondaryScreen"));
    // Started after the window has opened, so the log holds what follows and nothing of the
    // opening. Setting the same window again has to be silent; setting null closes the window and
    // removes its screen with it.
    WindowMessageLog log;
    setSecondaryWindow(window);
    EXPECT_TRUE(log.entries.empty());
    setSecondaryWindow(nullptr);
    EXPECT_EQ(secondaryWindow(), nullptr);
    EXPECT_EQ(window->superview(), nullptr);
    EXPECT_EQ(screenCount(), 1u);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"WillClose secondary", "DidClose secondary"}));
    window->release();
}

// The register of the secondary window must not keep answering a window that is gone, or callers
// would get a dangling pointer. Closing comes first because it takes the window off its screen,
// whose reference would otherwise keep it alive past the release.
TEST_F(KUWindowTest, ADestroyedSecondaryWindowIsNoLongerAnswered) {
    KUWindow* window = new KUWindow();
    setSecondaryWindow(window);
    window->close();
    window->release();
    EXPECT_EQ(secondaryWindow(), nullptr);
    removeAllScreens();
}

// Messages.

TEST_F(KUWindowTest, EachWindowMessageIsPostedOncePerChangeWithTheWindowAsSender) {
    WindowMessageLog log;
    KUWindow* a = openWindow("a");
    makeFirstResponder(a);
    // The second update in a row changes nothing, so a window that reported its state at each
    // update, and not just its changes, would show up here as repeated entries.
    a->update(0);
    a->update(0);
    KUWindow* b = openWindow("b");
    makeFirstResponder(b);
    // The former top window is updated before the new one, and the expected list follows that
    // order: a gives up top and focus before b reports gaining them.
    a->update(0);
    b->update(0);
    b->update(0);
    // Closing the top window posts WillClose and DidClose but no resign messages; the next entries
    // in the list are a becoming top and focus window again.
    b->close();
    EXPECT_TRUE(b->isOpen());
    makeFirstResponder(a);
    a->update(0);
    EXPECT_EQ(log.entries, (std::vector<std::string>{
                               "WillOpen a", "DidOpen a", "DidBecomeTopWindow a", "DidBecomeFocusWindow a",
                               "WillOpen b", "DidOpen b", "DidResignTopWindow a", "DidResignFocusWindow a",
                               "DidBecomeTopWindow b", "DidBecomeFocusWindow b", "WillClose b", "DidClose b",
                               "DidBecomeTopWindow a", "DidBecomeFocusWindow a"}));
    a->release();
    b->release();
}

// Autosave.

TEST_F(KUWindowTest, MaximisingWithAnAutosaveNameWritesTheEntry) {
    KUWindow* window = floatingWindow("w", 5, 6, 70, 80);
    window->setAutosaveName("saved");
    window->setMaximized(true);
    KFDictionary* entry = savedEntry("saved");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->boolForKey("isMaximized"));
    EXPECT_FALSE(entry->boolForKey("isMinimized"));
    KFSize size = sizeFromDictionary(static_cast<KFDictionary*>(entry->objectForKey("size")));
    EXPECT_EQ(size.width, float(renderWidth()));
    EXPECT_EQ(textOf(window->autosaveName()), "saved");
    window->release();
}

TEST_F(KUWindowTest, RestoringAnEntryAppliesItWithoutWritingTheSettings) {
    KFDictionary* entry = new KFDictionary();
    entry->setBoolForKey(false, "isMaximized");
    KFDictionary* origin = dictionaryWithPoint(KFMakePoint(30, 40));
    KFDictionary* size = dictionaryWithSize(KFMakeSize(110, 90));
    entry->setObjectForKey(origin, "origin");
    entry->setObjectForKey(size, "size");
    // A value of the wrong type among good ones: the origin, the size and the maximised flag
    // beside it must still be applied.
    entry->setStringForKey("not a bool", "isMinimized");
    KFDictionary* all = new KFDictionary();
    all->setObjectForKey(entry, "restored");
    KFSettings::sharedSettings()->setObjectForKey(all, "_KUWindow_autosaveSettings");

    KUWindow* window = openWindow("w");
    // Giving the name is what reads the entry, so the settings are filled beforehand. The window
    // was opened maximised, and the entry's false for isMaximized has to undo that for the saved
    // frame to show.
    window->setAutosaveName("restored");
    EXPECT_EQ(frameOf(window), "30,40 110x90");
    EXPECT_FALSE(window->isMaximized());
    // Nothing was written back: the entry still holds the very same values.
    EXPECT_EQ(entry->objectForKey("origin"), origin);
    // These checks compare addresses, not contents: a frame written back with equal numbers would
    // be another dictionary. The test keeps its own references until the end so that an address
    // cannot be reused in between.
    EXPECT_EQ(entry->objectForKey("size"), size);
    window->release();
    for (KFObject* object : {static_cast<KFObject*>(entry), static_cast<KFObject*>(origin),
                             static_cast<KFObject*>(size), static_cast<KFObject*>(all)}) {
        object->release();
    }
}

TEST_F(KUWindowTest, ClosingAWindowKeepsEverySavedFrame) {
    KUWindow* first = floatingWindow("first", 1, 2, 30, 40);
    first->setAutosaveName("first");
    KUWindow* second = floatingWindow("second", 3, 4, 50, 60);
    second->setAutosaveName("second");
    // A change of size alone updates the entry of a named window, which is why 31 is expected
    // below and not the 30 it had when it was named. Both entries live in one dictionary, so
    // closing the first window must not drop the second one's.
    first->setSize(31, 41);
    second->setSize(51, 61);
    first->close();
    ASSERT_TRUE(savedEntry("first"));
    ASSERT_TRUE(savedEntry("second"));
    KFSize kept = sizeFromDictionary(static_cast<KFDictionary*>(savedEntry("first")->objectForKey("size")));
    EXPECT_EQ(kept.width, 31.0f);
    first->release();
    second->release();
}

// Chrome.

TEST_F(KUWindowTest, AMaximisedWindowWithChromeCoversTheScreenWithItsBody) {
    // The body is what has to cover the screen, so the window is larger by a margin of 8 on each
    // side: 8 + 200 + 8 = 216 wide and 8 + 100 + 8 = 116 high, starting at -8,-8.
    screenNamed("mainScreen")->setSize(200, 100);
    KUWindow* window = chromeWindow();
    ASSERT_TRUE(window->bodyView() && window->resizeView() && window->contentView());
    window->openInScreen(nullptr);
    // Margins of 8 on every side lie outside the screen.
    EXPECT_EQ(frameOf(window), "-8,-8 216x116");
    EXPECT_TRUE(window->bodyView()->clipsToBounds());
    window->release();
}

TEST_F(KUWindowTest, TheChromeButtonsFollowTheFlagsAndActOnTheWindow) {
    KUWindow* window = chromeWindow();
    window->openInScreen(nullptr);
    KUButton* close = static_cast<KUButton*>(window->viewWithObjectID("closeButton"));
    KUButton* maximize = static_cast<KUButton*>(window->viewWithObjectID("maximizeButton"));
    KUButton* minimize = static_cast<KUButton*>(window->viewWithObjectID("minimizeButton"));
    EXPECT_FALSE(close->isEnabled());
    window->setClosable(true);
    window->setMaximizable(true);
    window->setMinimizable(true);
    EXPECT_TRUE(close->isEnabled() && maximize->isEnabled() && minimize->isEnabled());
    window->setTitle("Title");
    EXPECT_EQ(textOf(window->title()), "Title");

    // The window opened maximised, so the button's action takes it back to its normal size. The
    // flags were switched on above because the buttons start out disabled.
    window->performAction(maximize, KUControlEventPerformAction);
    EXPECT_FALSE(window->isMaximized());
    window->performAction(minimize, KUControlEventPerformAction);
    EXPECT_TRUE(window->isMinimized());
    // The close button acts on the perform-action event alone. The touch event sent here must
    // leave the window on its screen; the same button with the other event then takes it off.
    window->performAction(close, KUControlEventTouchUpInside);
    EXPECT_EQ(window->superview(), screenNamed("mainScreen"));
    window->performAction(close, KUControlEventPerformAction);
    EXPECT_EQ(window->superview(), nullptr);
    window->release();
}

TEST_F(KUWindowTest, TheResizeMarginShowsTheCursorOfTheEdgesUnderThePointer) {
    screenNamed("mainScreen")->setSize(1000, 1000);
    KUWindow* window = chromeWindow();
    window->setMaximized(false);
    window->openInScreen(nullptr);
    window->setOrigin(0, 0);
    window->setResizable(true);
    struct Case {
        float x, y;
        u32 cursor;
    } cases[] = {
        {2, 150, 7},   {398, 150, 7}, {200, 2, 8},   {200, 298, 8}, {2, 2, 5},
        {398, 298, 5}, {2, 298, 6},   {398, 2, 6},   {200, 150, 0},
    };
    // The points lie 2 inside the edges of the 400 x 300 window. Left and right share cursor 7,
    // top and bottom 8, the top left and bottom right corners 5, the other two corners 6, and the
    // middle answers 0. A tap count of 0 makes the touch a hover, with nothing pressed.
    for (const Case& c : cases) {
        KUTouch* hover = new KUTouch(window->resizeView(), 0, c.x, c.y);
        hover->setTapCount(0);
        EXPECT_EQ(window->cursorForTouch(hover), c.cursor) << c.x << "," << c.y;
        hover->release();
    }
    // The corner that gave 5 above answers 0 now: a maximised window offers no resizing even while
    // it is flagged resizable.
    window->setMaximized(true);
    KUTouch* hover = new KUTouch(window->resizeView(), 0, 2, 2);
    EXPECT_EQ(window->cursorForTouch(hover), 0u);
    hover->release();
    window->release();
}

TEST_F(KUWindowTest, DraggingTheEdgeResizesDownToTheMinimumAndKeepsTheGrabbedEdge) {
    screenNamed("mainScreen")->setSize(1000, 1000);
    KUWindow* window = chromeWindow();
    window->setMaximized(false);
    window->openInScreen(nullptr);
    window->setSize(400, 300);
    window->setOrigin(100, 100);
    window->setResizable(true);
    window->setMinimumSize(KFMakeSize(300, 200));
    // The left edge, pressed: the grabbed edges stay while the pointer leaves the margin.
    KUTouch* touch = new KUTouch(window->resizeView(), 0, 102, 250);
    touch->setTapCount(1);
    window->touchBegan(touch);
    EXPECT_EQ(window->resizeEdges(), 4u);
    // The pointer is now 22 in from the window's left edge, well past the margin of 8, and still
    // gets the edge's cursor. Moving it by 20 shifts the left edge from 100 to 120 and narrows the
    // window to 380, so the right edge stays at 500.
    touch->setLocation(true, 122, 250);
    EXPECT_EQ(window->cursorForTouch(touch), 7u);
    window->touchMoved(touch);
    EXPECT_EQ(frameOf(window), "120,100 380x300");
    // In all 200 to the right of the press, which would leave a width of 200; the minimum stops it
    // at 300.
    touch->setLocation(true, 302, 250);
    window->touchMoved(touch);
    EXPECT_EQ(window->windowSize().width, 300.0f);
    touch->release();
    window->release();
}

TEST_F(KUWindowTest, ADragThatLeavesTheBodyOffScreenSlidesBackInATenthOfASecond) {
    screenNamed("mainScreen")->setSize(500, 400);
    KUWindow* window = chromeWindow();
    window->setMaximized(false);
    window->openInScreen(nullptr);
    window->setSize(400, 300);
    window->setOrigin(50, 50);
    window->setMovable(true);
    KUView* body = window->bodyView();
    KUTouch* touch = new KUTouch(body, 0, 100, 60);
    window->touchBegan(touch);
    touch->setLocation(true, 300, 40);
    // The pointer went by +200,-20, and the window follows from 50,50 to 250,30. Its body then
    // ends at 250 + 8 + 384 = 642, beyond the screen's 500.
    window->touchMoved(touch);
    EXPECT_EQ(frameOf(window), "250,30 400x300");
    window->touchEnded(touch);
    // Not at once: the slide runs over 0.1 s.
    EXPECT_EQ(window->origin().x, 250.0f);
    // Half the slide's time. The window need only be somewhere between its two ends, so the test
    // does not fix the curve of the movement.
    window->update(0.05f);
    EXPECT_GT(window->origin().x, 108.0f);
    EXPECT_LT(window->origin().x, 250.0f);
    window->update(0.05f);
    // The body (8 in from the window) ends flush with the right edge: 500 - 384 - 8.
    EXPECT_EQ(window->origin().x, 108.0f);
    EXPECT_EQ(window->origin().y, 30.0f);

    // Time passing after the slide has ended must not carry the window further.
    window->update(0.05f);
    EXPECT_EQ(window->origin().x, 108.0f);

    // A drag that ends fully inside starts no slide.
    touch->setLocation(true, 280, 60);
    // Moves count from the touch's last location, 300,40: by -20,+20 the window goes from 108,30
    // to 88,50. The body then spans 96 to 480 and 58 to 342, inside the 500 x 400 screen, and an
    // update as long as a whole slide leaves it there.
    window->touchMoved(touch);
    window->touchEnded(touch);
    window->update(0.1f);
    EXPECT_EQ(frameOf(window), "88,50 400x300");
    touch->release();
    window->release();
}

TEST_F(KUWindowTest, AToolbarTakesItsHeightFromTheTopOfTheContent) {
    KUWindow* window = chromeWindow();
    KUView* toolbar = new KUView(0, 0, 10, 24);
    // The content starts at 20 and is 264 high. The toolbar's 24 are taken from the top, giving 44
    // and 240, and its width is stretched from 10 to the body's 384. A key observer is registered
    // while the toolbar is there and has to be gone once it is removed.
    window->setToolbarView(toolbar);
    EXPECT_EQ(window->toolbarView(), toolbar);
    EXPECT_EQ(window->contentView()->origin().y, 44.0f);
    EXPECT_EQ(window->contentView()->size().height, 240.0f);
    EXPECT_EQ(toolbar->size().width, 384.0f);
    EXPECT_EQ(keyObserverSet().count(), 1u);
    window->setToolbarView(nullptr);
    EXPECT_EQ(window->contentView()->origin().y, 20.0f);
    EXPECT_EQ(window->contentView()->size().height, 264.0f);
    EXPECT_EQ(keyObserverSet().count(), 0u);
    toolbar->release();
    window->release();
}

// The focus left where nobody sees it.

namespace {

// A screen that names the control it gives the keys to.
class NamingController : public KUViewController {
public:
    // Looks the control up when asked, so the controls can be added after the controller is made.
    // The view is found by the name focusableView gives it.
    KUResponder* initialFirstResponder() override {
        return view()->viewWithObjectID("named");
    }
};

// The parent holds the only reference left, so the pointer returned is good for as long as the
// view stays in its parent. A caller that takes the view out and goes on using it must retain it
// first.
KUView* focusableView(KUView* parent, const char* name, float y) {
    KUView* view = new KUView(0, y, 40, 10);
    view->setName(name);
    view->setAcceptsFirstResponder(true);
    parent->addSubview(view);
    view->release();
    return view;
}

std::string focusName() {
    KUResponder* focused = firstResponder();
    KUView* view = dynamic_cast<KUView*>(focused);
    if (!view) {
        if (KUViewController* controller = dynamic_cast<KUViewController*>(focused)) {
            view = controller->view();
        }
    }
    return view ? textOf(view->name()) : (focused ? "<responder>" : "<none>");
}

// The ways a row can affect the focused control. The last three present a second screen over it
// and differ in whether that screen names a control or takes no input at all.
enum class Leaving { Nothing, Hidden, PanelHidden, Removed, Covered, CoveredByANamingScreen, CoveredByANotice };

} // namespace

// Whatever takes the focused control out of sight (hidden, its panel hidden, taken out of the
// window, a screen presented over it), the focus goes to the top screen's first control, or to
// the one that screen names; a notice that takes no keys covers nothing, and a control in sight
// keeps the focus.
TEST_F(KUWindowTest, TheFocusLeavesAControlNobodySeesForTheTopScreensFirstControl) {
    const struct {
        const char* name;
        Leaving leaving;
        const char* focused;
        bool moved;
    } cases[] = {
        {"in sight", Leaving::Nothing, "chosen", false},
        {"hidden", Leaving::Hidden, "first", true},
        {"its panel hidden", Leaving::PanelHidden, "first", true},
        {"taken out of the window", Leaving::Removed, "first", true},
        {"under a screen", Leaving::Covered, "overlayFirst", true},
        {"under a screen that names its control", Leaving::CoveredByANamingScreen, "named", true},
        {"under a notice that takes no keys", Leaving::CoveredByANotice, "chosen", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        KUWindow* window = openWindow("w");
        KUViewController* root = new KUViewController();
        window->setRootViewController(root);
        root->release();
        // The screen's own view is no control: its first control is the first one inside.
        root->view()->setAcceptsFirstResponder(false);
        focusableView(root->view(), "first", 0);
        KUView* panel = new KUView(0, 20, 100, 40);
        root->view()->addSubview(panel);
        panel->release();
        KUView* chosen = focusableView(panel, "chosen", 0);
        // Taking the control out of its panel drops the panel's reference, so the test holds one
        // of its own to keep the pointer valid until the row is finished.
        chosen->retain();
        ASSERT_TRUE(makeFirstResponder(chosen));
        KUViewController* overlay = nullptr;
        switch (row.leaving) {
        case Leaving::Nothing:
            break;
        case Leaving::Hidden:
            chosen->setHidden(true);
            break;
        case Leaving::PanelHidden:
            panel->setHidden(true);
            break;
        case Leaving::Removed:
            chosen->removeFromSuperview();
            break;
        case Leaving::Covered:
        case Leaving::CoveredByANamingScreen:
        case Leaving::CoveredByANotice:
            overlay = row.leaving == Leaving::CoveredByANamingScreen ? new NamingController() : new KUViewController();
            overlay->view()->setAcceptsFirstResponder(false);
            focusableView(overlay->view(), "overlayFirst", 0);
            focusableView(overlay->view(), "named", 20);
            if (row.leaving == Leaving::CoveredByANotice) {
                // Switched-off input is what sets the notice apart from an ordinary screen: it
                // holds the same two controls, yet the focus below must stay where it is.
                overlay->view()->setUserInputEnabled(false);
            }
            root->presentViewController(overlay, false);
            // The screen came while the keys were elsewhere: they stayed on the control below.
            makeFirstResponder(chosen);
            ASSERT_EQ(firstResponder(), chosen);
            break;
        }
        // A control only hidden keeps the keys for a second of frames: its screen may be
        // switching panels and hand them on itself.
        bool moved = false;
        int calls = 0;
        // Each call stands for one frame. The limit is twice the 60 frames of grace, so the rows
        // that expect no move are watched well past the point where a hidden control would lose
        // the keys.
        for (; calls < 120 && !moved; calls++) {
            moved = keepFocusFramed();
        }
        EXPECT_EQ(moved, row.moved);
        bool onlyHidden = row.leaving == Leaving::Hidden || row.leaving == Leaving::PanelHidden;
        if (moved) {
            // The count includes the call that moved the focus: a control that is merely hidden
            // loses it on the 60th call, one removed or covered on the very first.
            EXPECT_EQ(calls, onlyHidden ? 60 : 1) << "frames the keys stayed";
        }
        EXPECT_EQ(focusName(), row.focused);
        EXPECT_TRUE(isFocusFramed(firstResponder()));
        if (overlay) {
            root->dismissViewController(overlay, false);
            overlay->release();
        }
        // The first responder outlives the row, so the keys are taken off its controls before
        // these are released, and the screens are removed so the next row starts with none.
        makeFirstResponder(nullptr);
        chosen->release();
        window->release();
        removeAllScreens();
    }
}

// A screen whose controls are all hidden for a moment (its panel still coming) keeps the keys
// itself, and hands them to its first control as soon as the panel shows.
TEST_F(KUWindowTest, AScreenGivenTheKeysWhileItsPanelIsHiddenHandsThemOnOnceItShows) {
    KUWindow* window = openWindow("w");
    KUViewController* root = new KUViewController();
    window->setRootViewController(root);
    root->release();
    root->view()->setAcceptsFirstResponder(false);
    KUView* panel = new KUView(0, 0, 100, 40);
    root->view()->addSubview(panel);
    panel->release();
    KUView* first = focusableView(panel, "first", 0);
    KUView* second = focusableView(panel, "second", 20);
    ASSERT_TRUE(makeFirstResponder(second));
    panel->setHidden(true);
    // Frames 1 to 59 must leave the keys alone; the call after the loop is the 60th and moves
    // them.
    for (int frame = 1; frame < 60; frame++) {
        ASSERT_FALSE(keepFocusFramed()) << "a second's grace, frame " << frame;
    }
    EXPECT_TRUE(keepFocusFramed());
    EXPECT_EQ(firstResponder(), root) << "nothing inside can take the keys yet";
    // The controller now has the keys while its panel is still hidden. That is a resting state, so
    // further calls must report no move.
    EXPECT_FALSE(keepFocusFramed());
    EXPECT_EQ(firstResponder(), root);
    // Once the panel shows there is no second wait: the next call passes the keys on, and to the
    // screen's first control, not to the second one that held them before.
    panel->setHidden(false);
    EXPECT_TRUE(keepFocusFramed());
    EXPECT_EQ(firstResponder(), first);
    EXPECT_FALSE(keepFocusFramed()) << "a control in sight keeps the keys";
    makeFirstResponder(nullptr);
    window->release();
    removeAllScreens();
}

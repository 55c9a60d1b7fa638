// The screen registry: screens by name in creation order, sized to the render size, and the
// root view controllers of every window told before and after a screen joins or leaves.
#include <string>
#include <vector>

#include "support/UITestSupport.h"
#include "ui/KUViewController.h"
#include "ui/KUWindow.h"

namespace {

// Notes each screen hook with the screen's name and the registry's size at the call.
class ScreenListener : public KUViewController {
public:
    explicit ScreenListener(std::vector<std::string>* log) : mLog(log) {}
    void willEnterDualScreen(KUScreen* screen) override { note("willEnterDualScreen", screen); }
    void didEnterDualScreen(KUScreen* screen) override { note("didEnterDualScreen", screen); }
    void willEnterSingleScreen(KUScreen* screen) override { note("willEnterSingleScreen", screen); }
    void didEnterSingleScreen(KUScreen* screen) override { note("didEnterSingleScreen", screen); }

private:
    void note(const char* hook, KUScreen* screen) {
        mLog->push_back(std::string(hook) + " " + textOf(screen->name()) + " " + std::to_string(screenCount()));
    }
    std::vector<std::string>* mLog;
};

class KUScreenTest : public UITest {
protected:
    // The task system's sets of a view load are made before the baseline.
    void warm() override {
        KUViewController* controller = new KUViewController();
        controller->view();
        controller->release();
    }
};

} // namespace

TEST_F(KUScreenTest, TheRegistryMakesEachNameOnceAtTheRenderSize) {
    EXPECT_EQ(screenCount(), 0u);
    KUScreen* main = screenNamed("mainScreen");
    EXPECT_EQ(screenCount(), 1u);
    EXPECT_EQ(screenNamed("mainScreen"), main);
    EXPECT_EQ(main->size().width, float(renderWidth()));
    EXPECT_EQ(main->size().height, float(renderHeight()));
    KUScreen* secondary = screenNamed("secondaryScreen");
    EXPECT_EQ(screenCount(), 2u);
    EXPECT_EQ(screenAtIndex(0), main);
    EXPECT_EQ(screenAtIndex(1), secondary);
    EXPECT_EQ(screenAtIndex(2), nullptr);
    KFArray screens = allScreens();
    ASSERT_EQ(screens.count(), 2u);
    EXPECT_EQ(screens.objectAtIndex(1), secondary);
}

TEST_F(KUScreenTest, RootViewControllersHearAScreenJoinAndLeaveAroundTheChange) {
    std::vector<std::string> log;
    KUWindow* window = new KUWindow();
    window->openInScreen(nullptr);
    ScreenListener* listener = new ScreenListener(&log);
    window->setRootViewController(listener);
    listener->release();
    // A window without a root view controller is not given one.
    KUWindow* bare = new KUWindow();
    bare->openInScreen(nullptr);

    KUScreen* secondary = screenNamed("secondaryScreen");
    removeScreen(secondary);

    EXPECT_EQ(log, (std::vector<std::string>{"willEnterDualScreen secondaryScreen 1",
                                             "didEnterDualScreen secondaryScreen 2",
                                             "willEnterSingleScreen secondaryScreen 2",
                                             "didEnterSingleScreen secondaryScreen 1"}));
    EXPECT_EQ(bare->rootViewController(false), nullptr);
    KFArray screens = allScreens();
    ASSERT_EQ(screens.count(), 1u);
    EXPECT_EQ(textOf(screens.objectAtIndex(0)->name()), "mainScreen");
    window->release();
    bare->release();
}

TEST_F(KUScreenTest, RemovingAScreenThatIsNotRegisteredTellsNobody) {
    std::vector<std::string> log;
    KUWindow* window = new KUWindow();
    window->openInScreen(nullptr);
    ScreenListener* listener = new ScreenListener(&log);
    window->setRootViewController(listener);
    listener->release();
    KUScreen* stray = new KUScreen("stray");
    removeScreen(stray);
    removeScreen(nullptr);
    EXPECT_TRUE(log.empty());
    stray->release();
    window->release();
}

TEST_F(KUScreenTest, WindowsOfAScreenAreItsWindowSubviewsBackToFront) {
    KUScreen* screen = screenNamed("mainScreen");
    EXPECT_EQ(topWindowOfScreen(screen), nullptr);
    KUWindow* back = new KUWindow();
    KUView* plain = new KUView(0, 0, 10, 10);
    KUWindow* front = new KUWindow();
    back->openInScreen(screen);
    screen->addSubview(plain);
    front->openInScreen(screen);
    KFArray windows = windowsOfScreen(screen);
    ASSERT_EQ(windows.count(), 2u);
    EXPECT_EQ(windows.objectAtIndex(0), back);
    EXPECT_EQ(windows.objectAtIndex(1), front);
    EXPECT_EQ(topWindowOfScreen(screen), front);
    EXPECT_EQ(windowForScreen(nullptr), front);
    back->release();
    plain->release();
    front->release();
}

// A window in front that only shows something over the others (a popup's) is not the screen's
// window: the fallback of the first responder and the screens opened for the player stay with
// the window behind it.
TEST_F(KUScreenTest, TheScreensWindowIsTheFrontWindowThatTakesTheFocus) {
    KUScreen* screen = screenNamed("mainScreen");
    KUWindow* back = new KUWindow();
    KUWindow* shows = new KUWindow();
    back->openInScreen(screen);
    shows->openInScreen(screen);
    shows->setShowsOnly(true);
    EXPECT_EQ(topWindowOfScreen(screen), shows) << "it is drawn in front";
    EXPECT_EQ(windowForScreen(nullptr), back);
    EXPECT_EQ(windowForScreen(screen), back);
    RecordingResponder* holder = new RecordingResponder();
    holder->setAcceptsFirstResponder(true);
    makeFirstResponder(holder);
    makeFirstResponder(nullptr);
    EXPECT_EQ(firstResponder(), back);
    holder->release();
    back->setShowsOnly(true);
    EXPECT_EQ(windowForScreen(screen), nullptr) << "no window there is more than a show";
    makeFirstResponder(nullptr);
    back->release();
    shows->release();
}

// The second screen's controller: moving between the second window and the main window with
// its overlays and the focus, the mini map's picture and fitting, the blinder, the per-frame
// input, container and indicator rules, the focus rule and the presentation notices the game
// on the main screen hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KFEnvironment.h"
#include "foundation/KFSettings.h"
#include "game/flow/GameViewController.h"
#include "game/menus/TextboxOverlayViewController.h"
#include "game/world/ControlView.h"
#include "game/world/ControlViewDelegate.h"
#include "game/world/TileMap.h"
#include "graphics/KGTexture.h"
#include "support/AppDrawingTestSupport.h"
#include "support/SecondScreenTestSupport.h"
#include "support/WorldTestSupport.h"
#include "ui/KUAnimator.h"
#include "ui/KUImageView.h"
#include "ui/KUNavigationController.h"
#include "ui/KUWindow.h"

using namespace worldtest;

namespace {

// One frame in seconds. Step counts below are chosen against it: 30 steps make half a second.
const float kStep = 1.0f / 60.0f;

// The game's place on the main screen: notes the presentation notices it is passed.
class MainScreenController : public KUViewController {
public:
    // The view and the animator are released straight after being handed over, which leaves this
    // controller as their holder.
    MainScreenController() {
        KUView* root = new KUView(0, 0, 240, 160);
        setView(root);
        root->release();
        // The navigation controller plays its poses on the screen change.
        KUAnimator* animator = new KUAnimator();
        setAnimator(animator);
        animator->release();
    }
    std::vector<std::string> notices;
    // Runs parallel to notices: entry i is the child that notice i was about. The pointers are not
    // retained and serve only to compare identity.
    std::vector<KUViewController*> children;

    void willPresentViewController(KUViewController* child, bool animated) override { note("willPresent", child, animated); }
    void didPresentViewController(KUViewController* child, bool animated) override { note("didPresent", child, animated); }
    void willDismissViewController(KUViewController* child, bool animated) override { note("willDismiss", child, animated); }
    void didDismissViewController(KUViewController* child, bool animated) override { note("didDismiss", child, animated); }

private:
    // An animated notice gets a suffix, so one comparison of the list checks the order and the
    // animation flag together.
    void note(const char* what, KUViewController* child, bool animated) {
        notices.push_back(std::string(what) + (animated ? " animated" : ""));
        children.push_back(child);
    }
};

// Builds an application with a 240 x 160 main window, a recording controller on its navigation
// stack and the second screen's controller lying over the window. A test starts without a second
// window and opens one when it needs it. The test holds its own references to both controllers and
// gives them up in TearDown.
class SecondaryViewControllerTest : public AppDrawingTest {
protected:
    void SetUp() override {
        AppDrawingTest::SetUp();
        KFSettings::sharedSettings()->setAutoSave(false);
        settleInterfaceState();
        mApplication = new SecondScreenApplication();
        KUWindow* main = mApplication->mainWindow();
        // The size is settled before the second screen's view is made, because that view is then
        // given the window's size.
        main->setLogicalSize(KFMakeSize(240, 160));
        main->layoutIfNeeded();
        mMainScreen = new MainScreenController();
        KUNavigationController* navigation =
            static_cast<KUNavigationController*>(mApplication->rootViewController());
        navigation->pushViewController(mMainScreen, false, nullptr);
        mSecondary = new TestSecondaryViewController(mApplication);
        mApplication->secondary = mSecondary;
        // As the game's application starts it: a clear layer over the main window.
        KUView* root = mSecondary->view();
        root->setBackgroundColor(0, 0, 0, 0);
        KFSize size = main->size();
        root->setSize(size.width, size.height);
        // Only the view goes into the main window; the controller gets no parent there. A null
        // parentViewController therefore marks this placement, and steps relies on it.
        main->addSubview(root);
    }
    void TearDown() override {
        // The focus is dropped before views are taken down, so it does not stay on one that is
        // about to go.
        makeFirstResponder(nullptr);
        if (secondaryWindow()) {
            // Closing moves the second screen's view back over the main window, so it must happen
            // while the controller still exists and the application still points to it.
            mApplication->closeSecondaryWindow();
        }
        GameViewController::setSharedController(nullptr);
        // The application's plain pointer is cleared before the controller is released, so nothing
        // can reach the controller through it afterwards.
        mApplication->secondary = nullptr;
        mSecondary->view()->removeFromSuperview();
        mSecondary->release();
        mMainScreen->release();
        mApplication->dispose();
        settleInterfaceState();
        AppDrawingTest::TearDown();
    }

    // The second screen at the test context's size, its window following it, as the main loop
    // lays screens out.
    void openSecondWindow() {
        // The window comes into being here, but its screen still needs a place and a size. The
        // single step at the end lets the window take them up, so tests can compare sizes straight
        // away.
        mApplication->setDualScreenEnabled(true, true);
        KUScreen* screen = screenNamed("secondaryScreen");
        screen->setOrigin(0, 0);
        // With the screen as large as the test context, a drawn frame fills the whole picture that
        // the pixel checks read.
        screen->setSize(GLTestContext::width, GLTestContext::height);
        steps(1);
    }
    void closeSecondWindow() { mApplication->setDualScreenEnabled(false, true); }
    // Application steps; over the main window the game's application steps the controller.
    void steps(int count) {
        for (int i = 0; i < count; i++) {
            mApplication->update(kStep);
            // In the second window the application's update already reaches the controller through
            // its parent, and another call would advance its fades twice as fast. The parent is
            // looked at anew in each pass, so a move between windows is followed.
            if (!mSecondary->parentViewController()) {
                mSecondary->update(kStep);
            }
        }
    }
    static KFColor background(KUView* view) { return view->backgroundColor(); }

    SecondScreenApplication* mApplication = nullptr;
    MainScreenController* mMainScreen = nullptr;
    TestSecondaryViewController* mSecondary = nullptr;
};

} // namespace

// Moving between windows.

TEST_F(SecondaryViewControllerTest, OpeningTheSecondWindowTakesTheViewAndItsOverlayOntoBlack) {
    Owned<NoticeRecordingOverlay> shop(new NoticeRecordingOverlay());
    mSecondary->presentViewController(shop.get(), false);
    KUView* shopFocus = shop->view();
    // A view has to accept the focus before it can be given it; the test needs a focus holder
    // inside the overlay to see whether it survives the move.
    shopFocus->setAcceptsFirstResponder(true);
    ASSERT_TRUE(makeFirstResponder(shopFocus));
    // Presenting has already left notices of its own; clearing them means the list compared at the
    // end holds just those of the move.
    shop->notices.clear();

    openSecondWindow();
    KUWindow* window = secondaryWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(mSecondary->view()->window(), window);
    EXPECT_EQ(mSecondary->parentViewController(), window->rootViewController(false));
    EXPECT_EQ(shop->view()->window(), window);
    EXPECT_TRUE(shop->view()->isDescendantOfView(mSecondary->overlayContainerView()));
    KFColor black = background(mSecondary->view());
    EXPECT_EQ(black.a, 1.0f);
    // The sum stands for three checks: colour parts are not negative, so it is zero only if each
    // part is.
    EXPECT_EQ(black.r + black.g + black.b, 0.0f);
    EXPECT_EQ(mSecondary->view()->size().width, window->size().width);
    EXPECT_EQ(mSecondary->view()->size().height, window->size().height);
    EXPECT_EQ(firstResponder(), shopFocus);
    // The move counts as one appearance. There is no "disappear" for leaving the main window,
    // which an overlay could take for being closed.
    EXPECT_EQ(shop->notices, std::vector<std::string>{"appear"});
}

TEST_F(SecondaryViewControllerTest, ClosingTheSecondWindowBringsThemBackOverTheMainWindowClear) {
    Owned<NoticeRecordingOverlay> shop(new NoticeRecordingOverlay());
    openSecondWindow();
    mSecondary->presentViewController(shop.get(), false);
    KUView* shopFocus = shop->view();
    shopFocus->setAcceptsFirstResponder(true);
    ASSERT_TRUE(makeFirstResponder(shopFocus));
    shop->notices.clear();

    closeSecondWindow();
    KUWindow* main = mApplication->mainWindow();
    EXPECT_EQ(secondaryWindow(), nullptr);
    // The view hangs directly in the window again, with no controller as parent, just as SetUp
    // placed it.
    EXPECT_EQ(mSecondary->view()->superview(), main);
    EXPECT_EQ(mSecondary->parentViewController(), nullptr);
    EXPECT_EQ(mSecondary->topChildViewController(), shop.get());
    EXPECT_EQ(shop->view()->window(), main);
    EXPECT_EQ(background(mSecondary->view()).a, 0.0f);
    EXPECT_EQ(mSecondary->view()->size().width, main->size().width);
    EXPECT_EQ(mSecondary->view()->size().height, main->size().height);
    EXPECT_EQ(firstResponder(), shopFocus);
    // The way back is told as a single "disappear", the counterpart of the "appear" on opening,
    // although the overlay is still presented and still visible.
    EXPECT_EQ(shop->notices, std::vector<std::string>{"disappear"});
    // Round trips leave one view in one place each time.
    openSecondWindow();
    closeSecondWindow();
    // Counts the view among the window's direct subviews. Zero would mean it was lost on a round
    // trip, two that it was added without being taken out first.
    u32 copies = 0;
    for (u32 i = 0; i < main->subviews().count(); i++) {
        copies += main->subviews().objectAtIndex(i) == mSecondary->view() ? 1 : 0;
    }
    EXPECT_EQ(copies, 1u);
    EXPECT_EQ(mSecondary->topChildViewController(), shop.get());
    EXPECT_EQ(firstResponder(), shopFocus);
}

TEST_F(SecondaryViewControllerTest, ADisplayConnectedWhileAShopIsOpenTakesTheShopAndGivesItBack) {
    Owned<TestScreenHandler> handler(new TestScreenHandler(mApplication, true));
    Owned<NoticeRecordingOverlay> shop(new NoticeRecordingOverlay());
    mSecondary->presentViewController(shop.get(), false);
    // The handler opens the second window by itself on this notice, so the test does not call
    // openSecondWindow. Both notices are given without a screen object.
    handler->screenDidConnect(nullptr);
    ASSERT_NE(secondaryWindow(), nullptr);
    EXPECT_EQ(shop->view()->window(), secondaryWindow());
    EXPECT_EQ(mSecondary->view()->window(), secondaryWindow());
    handler->screenDidDisconnect(nullptr);
    EXPECT_EQ(secondaryWindow(), nullptr);
    EXPECT_EQ(shop->view()->window(), mApplication->mainWindow());
    EXPECT_EQ(mSecondary->topChildViewController(), shop.get());
}

TEST_F(SecondaryViewControllerTest, OverFiveStepsItIsUpdatedOncePerStepInTheSecondWindow) {
    openSecondWindow();
    // Opening the window has already taken a step, so the count starts afresh here.
    mSecondary->updates = 0;
    for (int i = 0; i < 5; i++) {
        mApplication->update(kStep);
    }
    // The second window's root controller steps it; the application steps it only while it lies
    // over the main window, where nothing else does.
    EXPECT_EQ(mSecondary->updates, 5);
    closeSecondWindow();
    mSecondary->updates = 0;
    mApplication->update(kStep);
    // Zero is right here: over the main window the application's update does not reach the
    // controller, which is why steps makes that call itself.
    EXPECT_EQ(mSecondary->updates, 0);
}

// The mini map.

TEST_F(SecondaryViewControllerTest, AMiniMapTooLargeIsScaledDownAroundTheCentreOnce) {
    // Size given to the mini map, size expected after one update, and whether the controller
    // should say it had to fit it.
    struct Case {
        float width, height;
        float fittedWidth, fittedHeight;
        bool fitted;
    };
    const Case cases[] = {
        {300, 200, 240, 160, true},  // 0.8
        {480, 80, 240, 40, true},    // 0.5, by width alone
        {120, 320, 60, 160, true},   // 0.5, by height alone
        {240, 160, 240, 160, false}, // fits exactly
        {64, 48, 64, 48, false},
    };
    for (const Case& c : cases) {
        // A controller of its own for each case, so that no case starts out with a map already
        // marked as fitted.
        TestSecondaryViewController secondary(mApplication);
        KUView* root = secondary.view();
        // This is the room the map must fit into. The smaller of the two ratios wins: 480 x 80 has
        // 240/480 = 0.5 and 160/80 = 2, so it becomes 240 x 40. Maps that already fit are not
        // enlarged.
        root->setSize(240, 160);
        KUView* map = secondary.miniMapView();
        map->setSize(c.width, c.height);
        KFPoint before = map->origin();
        secondary.update(kStep);
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(secondary.isMiniMapFitted(), c.fitted);
        EXPECT_FLOAT_EQ(map->size().width, c.fittedWidth);
        EXPECT_FLOAT_EQ(map->size().height, c.fittedHeight);
        if (c.fitted) {
            EXPECT_EQ(map->origin().x, 120.0f);
            EXPECT_EQ(map->origin().y, 80.0f);
            EXPECT_EQ(map->anchor().x, 0.5f);
            // With the anchor at one half, the origin names the centre, so the left edge lies half
            // a width before it: 120 - 30 = 90 for the map that ends up 60 wide.
            EXPECT_EQ(map->frame().origin.x, 120.0f - c.fittedWidth / 2);
        } else {
            EXPECT_EQ(map->origin().x, before.x);
            EXPECT_EQ(map->origin().y, before.y);
        }
    }
}

TEST_F(SecondaryViewControllerTest, AFittedMiniMapInASecondWindowDrawsStraightIntoTheFrame) {
    openSecondWindow();
    // An update with the map at its normal size must leave the window's drawing mode alone;
    // otherwise the later check would prove nothing about fitting.
    mSecondary->update(kStep);
    EXPECT_FALSE(secondaryWindow()->neverUsesRenderTarget());
    mSecondary->miniMapView()->setSize(300, 200);
    mSecondary->update(kStep);
    EXPECT_TRUE(secondaryWindow()->neverUsesRenderTarget());
}

TEST_F(SecondaryViewControllerTest, TheEmptyNameHidesTheMiniMapAndALaterNameDoesNotShowIt) {
    KUView* map = mSecondary->miniMapView();
    // The test shows the map itself, since setting a name does not. Whoever gives a new name after
    // the map was hidden has to show it again as well.
    map->setHidden(false);
    mSecondary->setMiniMapImageName(KFString("WorldMapThumbnail.png"));
    EXPECT_FALSE(map->isHidden());
    EXPECT_EQ(text(mSecondary->miniMapImageName()), "WorldMapThumbnail.png");
    ASSERT_NE(mSecondary->miniMapImageView()->image(), nullptr);
    EXPECT_EQ(mSecondary->miniMapImageView()->image()->size().width, 64.0f);

    mSecondary->setMiniMapImageName(KFString(""));
    EXPECT_TRUE(map->isHidden());
    EXPECT_EQ(text(mSecondary->miniMapImageName()), "");
    // The picture goes along with the name, so showing the view again would not bring back the old
    // map.
    EXPECT_EQ(mSecondary->miniMapImageView()->image(), nullptr);

    mSecondary->setMiniMapImageName(KFString("DerwentVillageThumbnail.png"));
    EXPECT_TRUE(map->isHidden());
    EXPECT_EQ(text(mSecondary->miniMapImageName()), "DerwentVillageThumbnail.png");
}

TEST_F(SecondaryViewControllerTest, BeforeItsViewIsLoadedNoMiniMapNameIsKept) {
    TestSecondaryViewController secondary(mApplication);
    // The view is deliberately not asked for first. A name set this early is dropped and not kept
    // for later, and setting it does not load the view, so callers must load the view before
    // naming a map.
    secondary.setMiniMapImageName(KFString("WorldMapThumbnail.png"));
    EXPECT_FALSE(secondary.isViewLoaded());
    EXPECT_EQ(text(secondary.miniMapImageName()), "");
}

// The blinder and reset.

TEST_F(SecondaryViewControllerTest, TheBlinderFadesOverHalfASecondOrChangesAtOnce) {
    KUView* blinder = mSecondary->blinderView();
    ASSERT_NE(blinder, nullptr);
    EXPECT_EQ(blinder->alpha(), 0.0f);
    mSecondary->showBlinder(true);
    // 15 steps are a quarter of a second, half of the fade. The wide band around 0.5 leaves room
    // for an eased curve.
    steps(15);
    EXPECT_GT(blinder->alpha(), 0.3f);
    EXPECT_LT(blinder->alpha(), 0.7f);
    // Makes 31 steps in all, one more than half a second needs, so rounding in the step length
    // cannot leave the fade just short of its end.
    steps(16);
    EXPECT_EQ(blinder->alpha(), 1.0f);

    mSecondary->hideBlinder(false);
    EXPECT_EQ(blinder->alpha(), 0.0f);
    // At once also stops a fade still running.
    mSecondary->showBlinder(true);
    steps(5);
    mSecondary->hideBlinder(false);
    // Longer than a whole fade. Had the one begun above gone on running, the alpha would have
    // reached 1 by now.
    steps(40);
    EXPECT_EQ(blinder->alpha(), 0.0f);
}

TEST_F(SecondaryViewControllerTest, ResetDismissesEveryOverlayAtOnceAndClearsTheMiniMap) {
    Owned<NoticeRecordingOverlay> shop(new NoticeRecordingOverlay());
    Owned<NoticeRecordingOverlay> list(new NoticeRecordingOverlay());
    // Presented with animation and given no step afterwards, so reset meets a presentation still
    // under way as well as the finished one of the list.
    mSecondary->presentViewController(shop.get(), true);
    mSecondary->presentViewController(list.get(), false);
    mSecondary->setMiniMapImageName(KFString("WorldMapThumbnail.png"));
    mSecondary->reset();
    EXPECT_EQ(mSecondary->topChildViewController(), nullptr);
    // Checked without a step in between: both views must be out of the hierarchy when reset
    // returns.
    EXPECT_EQ(shop->view()->superview(), nullptr);
    EXPECT_EQ(list->view()->superview(), nullptr);
    EXPECT_EQ(text(mSecondary->miniMapImageName()), "");
}

// The frame's rules.

// A game driving the pad.
struct PadDelegate : ControlViewDelegate {
    // The one question answered with yes. The others are refused and the notices ignored, so the
    // delegate adds no behaviour of its own to a test.
    bool controlViewAcceptsInput() override { return true; }
    bool controlViewIsDemo() override { return false; }
    void controlViewRequestsExit(bool) override {}
    void controlViewRunPressed() override {}
    void controlViewRunReleased() override {}
    bool controlViewPrimaryAction(KUTouch*) override { return false; }
    void controlViewMenuPressed() override {}
    void controlViewShowStatus() override {}
    bool controlViewCanShowStatus() override { return false; }
};

TEST_F(SecondaryViewControllerTest, InputAndTheOverlayContainerFollowTheOverlaysAndThePadsDelegate) {
    PadDelegate pad;
    KUView* root = mSecondary->view();
    // The rules are applied in the update, so each change below needs a step before its effect can
    // be checked. Input is on for an overlay or a pad delegate; the container shows for an overlay
    // alone.
    steps(1);
    EXPECT_FALSE(root->isUserInputEnabled());
    EXPECT_TRUE(mSecondary->overlayContainerView()->isHidden());

    mSecondary->controlView()->setDelegate(&pad);
    steps(1);
    EXPECT_TRUE(root->isUserInputEnabled());
    EXPECT_TRUE(mSecondary->overlayContainerView()->isHidden());
    // Without this, the input found enabled below could still be the delegate's doing and not the
    // overlay's. It also lets go of a delegate that is local to this test.
    mSecondary->controlView()->setDelegate(nullptr);

    Owned<NoticeRecordingOverlay> shop(new NoticeRecordingOverlay());
    mSecondary->presentViewController(shop.get(), false);
    steps(1);
    EXPECT_TRUE(root->isUserInputEnabled());
    EXPECT_FALSE(mSecondary->overlayContainerView()->isHidden());
    mSecondary->dismissViewController(shop.get(), false);
    steps(1);
    EXPECT_FALSE(root->isUserInputEnabled());
    EXPECT_TRUE(mSecondary->overlayContainerView()->isHidden());
}

TEST_F(SecondaryViewControllerTest, TheMainScreenIndicatorShowsOnceWhileAnOverlayIsInTheSecondWindow) {
    // Made here but not yet set as the shared game, so the first part runs as if there were none.
    Owned<GameViewController> game(new GameViewController(fixture("MapScreen.kinterface")));
    Owned<NoticeRecordingOverlay> shop(new NoticeRecordingOverlay());
    // Without a game nothing is told.
    openSecondWindow();
    mSecondary->presentViewController(shop.get(), false);
    steps(3);
    EXPECT_TRUE(mSecondary->indicatorCalls.empty());
    mSecondary->dismissViewController(shop.get(), false);

    // From here on there is a game to tell. The overlay was dismissed first, so the next part
    // starts with nothing on show.
    GameViewController::setSharedController(game.get());
    // Over the main window an overlay shows no indicator.
    closeSecondWindow();
    mSecondary->presentViewController(shop.get(), false);
    steps(3);
    EXPECT_TRUE(mSecondary->indicatorCalls.empty());

    openSecondWindow();
    // Ten steps with the overlay open must give a single call: the indicator is told when its
    // state changes, not once a frame.
    steps(10);
    EXPECT_EQ(mSecondary->indicatorCalls, std::vector<bool>{true});
    EXPECT_TRUE(mSecondary->isIndicatorShown());
    mSecondary->dismissViewController(shop.get(), false);
    steps(10);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(mSecondary->indicatorCalls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(mSecondary->isIndicatorShown());
}

// Focus and the main screen.

TEST_F(SecondaryViewControllerTest, TheFocusGoesToItsOverlayElseATextBoxOverTheMapElseThePad) {
    // Without a game on the pad and no overlay, nothing here takes the focus.
    makeFirstResponder(mSecondary);
    // Claims no more than that the pad is passed over; where the focus ends up instead is left
    // open.
    EXPECT_NE(firstResponder(), mSecondary->controlView());
    // A game takes the pad: the focus is taken at once, before any update.
    PadDelegate game;
    mSecondary->controlView()->setDelegate(&game);
    makeFirstResponder(mSecondary);
    EXPECT_EQ(firstResponder(), mSecondary->controlView());

    // An overlay here comes first.
    Owned<NoticeRecordingOverlay> shop(new NoticeRecordingOverlay());
    shop->view()->setAcceptsFirstResponder(true);
    mSecondary->presentViewController(shop.get(), false);
    // The focus is taken away before asking again, so the answer is a new choice and not the
    // holder from the step before.
    makeFirstResponder(nullptr);
    makeFirstResponder(mSecondary);
    // Either is right: the overlay may hold the focus itself or pass it to its view.
    EXPECT_TRUE(firstResponder() == shop.get() || firstResponder() == shop->view());
    mSecondary->dismissViewController(shop.get(), false);

    // A text box over the map takes it (and keeps it while it shows).
    Owned<TextboxOverlayViewController> textBox(new TextboxOverlayViewController());
    mMainScreen->presentViewController(textBox.get(), false);
    makeFirstResponder(nullptr);
    makeFirstResponder(mSecondary);
    EXPECT_TRUE(textBox->containsFirstResponder());
    mMainScreen->dismissViewController(textBox.get(), false);

    // Any other overlay over the map leaves the focus with the pad, and so does a box that
    // declines it (a caption, which turns its pages by itself and lets the actors move): handed
    // to the box, the focus would go to nobody.
    Owned<NoticeRecordingOverlay> monologue(new NoticeRecordingOverlay());
    Owned<TextboxOverlayViewController> caption(new TextboxOverlayViewController());
    caption->setBlocksActorUpdates(false);
    caption->setAutoAdvanceTime(2.0f);
    // The casts give both overlays one pointer type, without which the braced list could not be
    // looped over.
    for (KUViewController* overlay : {static_cast<KUViewController*>(monologue.get()),
                                      static_cast<KUViewController*>(caption.get())}) {
        mMainScreen->presentViewController(overlay, false);
        makeFirstResponder(nullptr);
        makeFirstResponder(mSecondary);
        EXPECT_EQ(firstResponder(), mSecondary->controlView()) << textOf(overlay->className());
        mMainScreen->dismissViewController(overlay, false);
    }
    makeFirstResponder(nullptr);
    // The delegate is a local object, while the control view lives on until TearDown, so the link
    // is cut before the object goes.
    mSecondary->controlView()->setDelegate(nullptr);
}

TEST_F(SecondaryViewControllerTest, EveryPresentationNoticeGoesOnToTheMainScreensController) {
    Owned<NoticeRecordingOverlay> shop(new NoticeRecordingOverlay());
    mSecondary->presentViewController(shop.get(), false);
    mSecondary->dismissViewController(shop.get(), false);
    // The overlay was presented on the second screen's controller, yet the main screen's one hears
    // the four notices in order. None carries the "animated" suffix, as both calls asked for no
    // animation.
    EXPECT_EQ(mMainScreen->notices,
              (std::vector<std::string>{"willPresent", "didPresent", "willDismiss", "didDismiss"}));
    for (KUViewController* child : mMainScreen->children) {
        // The notices name the overlay itself as the child, not the second screen's controller
        // that passed them on.
        EXPECT_EQ(child, shop.get());
    }
}

// The shared controller.

TEST_F(SecondaryViewControllerTest, TheSharedControllerIsMadeOnlyWhenAskedToAndGoesWithItsLastReference) {
    // Creation can be observed only while no shared controller exists, and an earlier one in the
    // same process would spoil the test, so it is skipped then.
    if (SecondaryViewController::sharedController(false)) {
        GTEST_SKIP() << "the game's application made the shared controller earlier in this process";
    }
    SecondaryViewController* shared = SecondaryViewController::sharedController(true);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(SecondaryViewController::sharedController(true), shared);
    EXPECT_EQ(SecondaryViewController::sharedController(false), shared);
    EXPECT_EQ(text(shared->interfaceName()), "SecondaryView.kinterface");
    // The one reference came from the call that made the controller. The two lookups in between
    // added none, or this release would not end it.
    shared->release();
    EXPECT_EQ(SecondaryViewController::sharedController(false), nullptr);
}

// The picture.

TEST_F(SecondaryViewControllerTest, TheSecondWindowShowsThePadAndTheMiniMapAndTheBlinderCoversThem) {
    openSecondWindow();
    // As a game shows them: the pad, its status bar and the mini map.
    mSecondary->controlView()->setVirtualControllerVisible(true, false);
    mSecondary->controlView()->showStatus(false);
    mSecondary->miniMapView()->setHidden(false);
    mSecondary->setMiniMapImageName(KFString("WorldMapThumbnail.png"));
    // Two thirds of a second, enough for half-second fades to finish before the picture is taken.
    steps(40);
    KUView* pad = mSecondary->view()->viewWithObjectID(KFString("controlParentView"));
    clearFrame();
    mApplication->drawScreen(1);
    writeFrame("second-screen");
    // Scale 2: the pad's panel in its dark blue, the mini map at (82, 48) to (146, 96) with the
    // world's sea on its left edge and grass inside.
    Rgba panel = readPixel(8, 300);
    EXPECT_TRUE(pixelNear(8, 300, {20, 20, 31, 255}, 2)) << panel;
    // Point (83, 49), one in from the map's top left corner. The thumbnail is judged by which
    // colour part is stronger, so small changes in its shades do not matter.
    Rgba sea = readPixel(2 * 82 + 2, 2 * 48 + 2);
    Rgba grass = readPixel(2 * 94, 2 * 81);
    EXPECT_GT(sea.b, sea.g) << sea;
    EXPECT_GT(grass.g, grass.r) << grass;
    EXPECT_GT(grass.g, grass.b) << grass;

    // Without animation the blinder is opaque at once, so the frame can be drawn with no further
    // steps.
    mSecondary->showBlinder(false);
    clearFrame();
    mApplication->drawScreen(1);
    writeFrame("second-screen-blinded");
    // The whole picture must be black, which shows that the blinder lies above the pad and the
    // mini map and reaches every edge.
    EXPECT_TRUE(rectIs(0, 0, GLTestContext::width, GLTestContext::height, {0, 0, 0, 255}));
}

// The content.

TEST_F(SecondaryViewControllerTest, EveryMapNamesAThumbnailOfTheMiniMapsSize) {
    for (const char* file : {"WorldMap.ktilemap", "DerwentVillage.ktilemap", "LanternCavern.ktilemap"}) {
        SCOPED_TRACE(file);
        // The braces matter: with round brackets the line would declare a function named map that
        // takes a KFString called file.
        TileMap map{KFString(file)};
        KFObject* name = map.properties()->objectForKey("mapThumbnail");
        ASSERT_NE(name, nullptr);
        mSecondary->setMiniMapImageName(name->description());
        KGTexture* image = mSecondary->miniMapImageView()->image();
        // Guards the size checks below, and fails for a map whose thumbnail name leads to no
        // picture.
        ASSERT_NE(image, nullptr);
        // Equal sizes mean that the thumbnail fills the mini map without being stretched or
        // leaving a border.
        EXPECT_EQ(image->size().width, mSecondary->miniMapView()->size().width);
        EXPECT_EQ(image->size().height, mSecondary->miniMapView()->size().height);
    }
}

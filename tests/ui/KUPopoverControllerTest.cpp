// The popover controller: where the panel opens for an anchor, its arrow, the fades, closing
// by a touch outside, and giving the focus back.
#include "ui/KUPopoverController.h"

#include "support/ViewControllerTestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUTouch.h"

namespace {

// The delegate and the logging content write to the same list, so a comparison also checks the
// order in which the two are told.
typedef std::vector<std::string> Log;
const float kStep = 1.0f / 60.0f;

// Turns each callback into a line of the log. The log is borrowed and must outlive the delegate.
class DelegateLog : public KUPopoverControllerDelegate {
public:
    explicit DelegateLog(Log* log) : mLog(log) {}
    void popoverControllerWillAppear(KUPopoverController*, bool animated) override { note("willAppear", animated); }
    void popoverControllerDidAppear(KUPopoverController*, bool animated) override { note("didAppear", animated); }
    void popoverControllerWillDismiss(KUPopoverController*, bool animated) override {
        note("willDismiss", animated);
    }
    void popoverControllerDidDismiss(KUPopoverController*, bool animated) override {
        note("didDismiss", animated);
    }

private:
    // The suffix makes the flag part of the text, so comparing logs also checks whether each call
    // was reported as animated.
    void note(const char* what, bool animated) { mLog->push_back(std::string(what) + (animated ? "(animated)" : "")); }
    Log* mLog;
};

class KUPopoverControllerTest : public ViewControllerTest {
protected:
    void warm() override {
        ViewControllerTest::warm();
        // Has to come before the popover is made, whose images are looked up along these paths.
        useSearchPaths({fixturePath("interfaces"), std::string(KVX_SOURCE_DIR) + "/resources"});
        // The border, shadow and arrow images live in the texture cache.
        KUViewController content;
        KUPopoverController* popover = new KUPopoverController(&content);
        popover->release();
    }
    void SetUp() override {
        ViewControllerTest::SetUp();
        window = new KUWindow(0, 0, 960, 540);
        window->setAcceptsFirstResponder(true);
        // The anchor fills the window from its origin, so a point given in the anchor has the same
        // coordinates in the window.
        anchor = new KUView(0, 0, 960, 540);
        anchor->setBackgroundColor(0, 0, 0, 0);
        window->addSubview(anchor);
        anchor->release();
        makeFirstResponder(nullptr);
    }
    void TearDown() override {
        // The focus is cleared first, so that it does not stay on a view that goes away with the
        // window.
        makeFirstResponder(nullptr);
        window->release();
        ViewControllerTest::TearDown();
    }

    // A popover for a content of the given size; the caller releases both.
    KUPopoverController* makePopover(float width, float height, LoggingController** content) {
        *content = new LoggingController("C", &log, width, height);
        return new KUPopoverController(*content);
    }
    void stepFrames(int frames) {
        for (int i = 0; i < frames; i++) {
            // Stepping the window is enough, as a presented popover's view is a subview of it.
            window->update(kStep);
        }
    }

    Log log;
    KUWindow* window = nullptr;
    KUView* anchor = nullptr;
};

TEST_F(KUPopoverControllerTest, ThePanelOpensOnTheFirstPermittedSideWithRoomAndStaysInTheWindow) {
    struct Row {
        const char* what;
        float contentWidth, contentHeight;
        float anchorX, anchorY;
        // A set of bits: 1 lets the panel open below with its arrow up, 2 above with its arrow
        // down, 3 either way. The arrow field takes the same values, with 0 for no arrow.
        u32 permitted;
        u32 arrow;
        // The panel is the content plus 10 on each side, centred on the anchor and 12 away for the
        // arrow: 200 + 20 = 220, 400 - 110 = 290, 100 + 12 = 112. Above the anchor, y is 500 - 12
        // - 120 = 368.
        float x, y, width, height;
    };
    // Insets 10 from the border image; the up and down arrows are 24 × 12.
    const Row rows[] = {
        {"below the anchor", 200, 100, 400, 100, 15, 1, 290, 112, 220, 120},
        {"no room below: above", 200, 100, 400, 500, 15, 2, 290, 368, 220, 120},
        {"pushed left off the right edge", 200, 100, 950, 100, 1, 1, 730, 112, 220, 120},
        {"wider than the window", 1000, 100, 400, 100, 15, 1, 10, 112, 940, 120},
        {"no room anywhere: centred", 200, 500, 400, 270, 3, 0, 290, 10, 220, 520},
        {"halves away from zero", 201, 101, 400, 100, 15, 1, 290, 112, 221, 121},
    };
    // The panel keeps 10 from the window's sides: at anchor 950 it starts at 960 - 10 - 220 = 730
    // instead of 840, and a width of 1020 is cut to 940. A content 201 wide gives 400 - 110.5 =
    // 289.5, which rounds to 290.
    for (const Row& row : rows) {
        LoggingController* content = nullptr;
        KUPopoverController* popover = makePopover(row.contentWidth, row.contentHeight, &content);
        EXPECT_EQ(popover->borderInsets().width, 10.0f);
        popover->presentFromPoint(KFMakePoint(row.anchorX, row.anchorY), anchor, row.permitted, false);
        KFRect frame = popover->backgroundView()->frame();
        EXPECT_EQ(popover->arrowDirection(), row.arrow) << row.what;
        EXPECT_EQ(frame.origin.x, row.x) << row.what;
        EXPECT_EQ(frame.origin.y, row.y) << row.what;
        EXPECT_EQ(frame.size.width, row.width) << row.what;
        EXPECT_EQ(frame.size.height, row.height) << row.what;
        KUImageView* arrow = popover->arrowView();
        if (row.arrow == 0) {
            EXPECT_EQ(arrow, nullptr) << row.what;
        } else {
            ASSERT_NE(arrow, nullptr) << row.what;
            // The tip is on the anchor: the middle of the arrow's top (up) or bottom (down) edge.
            KFRect tip = arrow->frame();
            // The arrow stays on the anchor even where the panel was pushed aside, as in the row
            // with the anchor at 950.
            EXPECT_EQ(tip.origin.x + tip.size.width / 2, row.anchorX) << row.what;
            EXPECT_EQ(row.arrow == 1 ? tip.origin.y : tip.origin.y + tip.size.height, row.anchorY) << row.what;
        }
        KUView* contentView = content->view();
        EXPECT_EQ(contentView->superview(), popover->backgroundView());
        EXPECT_EQ(contentView->origin().x, 10.0f) << row.what;
        // The content follows the panel's final width: 1000 asked for becomes 940 - 20 = 920.
        EXPECT_EQ(contentView->size().width, row.width - 20) << row.what;
        popover->dismiss(false);
        popover->release();
        content->release();
    }
}

TEST_F(KUPopoverControllerTest, WithoutAnimationAppearingAndDismissingRunWithinTheCall) {
    LoggingController* content = nullptr;
    KUPopoverController* popover = makePopover(200, 100, &content);
    DelegateLog delegate(&log);
    popover->setDelegate(&delegate);
    log.clear();
    popover->presentFromView(anchor, 15, false);
    // No frame is stepped, so all four calls must have come before presentFromView returned. The
    // content hears of the start first, the delegate of the end.
    EXPECT_EQ(log, Log({"C.viewWillAppear", "willAppear", "didAppear", "C.viewDidAppear"}));
    EXPECT_EQ(popover->view()->superview(), window);
    EXPECT_EQ(popover->anchorPoint().x, 480.0f) << "the anchor view's centre";
    EXPECT_EQ(content->popoverController(), popover);
    EXPECT_EQ(content->presentationView(), window) << "overlays of the content go into the popover's window";
    log.clear();
    // Dismissing through the content closes the popover around it, and the delegate is told as
    // well.
    content->dismiss(false);
    EXPECT_EQ(log, Log({"C.viewWillDisappear", "willDismiss", "C.viewDidDisappear", "didDismiss"}));
    EXPECT_EQ(popover->view()->superview(), nullptr);
    EXPECT_FALSE(popover->isPresented());
    popover->release();
    content->release();
}

// A tap outside reaches the popover twice (touch began and ended): one fade, one dismissal.
TEST_F(KUPopoverControllerTest, ATapOutsideFadesThePopoverOutOnceAndGivesTheFocusBack) {
    RecordingView* previous = new RecordingView(0, 0, 10, 10);
    previous->setAcceptsFirstResponder(true);
    anchor->addSubview(previous);
    previous->release();
    // The focus has to be somewhere before the popover opens, or there would be nothing to give
    // back.
    ASSERT_TRUE(makeFirstResponder(previous));
    LoggingController* content = nullptr;
    KUPopoverController* popover = makePopover(200, 100, &content);
    DelegateLog delegate(&log);
    popover->setDelegate(&delegate);
    popover->presentFromPoint(KFMakePoint(400, 100), anchor, 15, true);
    popover->presentFromPoint(KFMakePoint(400, 100), anchor, 15, true);
    popover->release(); // the presentation holds it now
    EXPECT_EQ(popover->view()->alpha(), 0.0f);
    // 11 steps make 0.183 s, just short of the fade's 0.2 s. Two more reach 0.217 s, one step past
    // its end.
    stepFrames(11);
    EXPECT_LT(popover->view()->alpha(), 1.0f) << "still fading in";
    EXPECT_EQ(log.back(), "willAppear(animated)");
    // The fade lands at 0.2 s; the step after it tells the listeners.
    stepFrames(2);
    EXPECT_EQ(popover->view()->alpha(), 1.0f);
    EXPECT_EQ(log.back(), "C.viewDidAppear");
    // Moves the focus into the popover, so that finding it on the earlier view at the end means it
    // was handed back.
    ASSERT_TRUE(makeFirstResponder(content));

    log.clear();
    // The panel covers x 290 to 510 and y 112 to 232, so (900, 500) is well outside.
    KUTouch* touch = new KUTouch(popover->view(), 0, 900, 500);
    popover->view()->touchBegan(touch);
    popover->view()->touchEnded(touch);
    touch->release();
    EXPECT_EQ(log, Log({"C.viewWillDisappear(animated)", "willDismiss(animated)"}));
    stepFrames(13);
    // The calls at the end of the fade come without the animated mark, although the dismissal
    // itself was animated.
    EXPECT_EQ(log, Log({"C.viewWillDisappear(animated)", "willDismiss(animated)", "C.viewDidDisappear", "didDismiss"}));
    EXPECT_EQ(firstResponder(), previous) << "the popover is gone and the focus is back";
    // The popover is not released here: the test gave up its reference while the popover was
    // presented, and the pointer must not be used once the fade is over.
    content->release();
}

TEST_F(KUPopoverControllerTest, AViewInNoWindowPresentsNothing) {
    LoggingController* content = nullptr;
    KUPopoverController* popover = makePopover(200, 100, &content);
    KUView* loose = new KUView(0, 0, 50, 50);
    popover->presentFromView(loose, 15, false);
    EXPECT_FALSE(popover->isPresented());
    // Dismissing a popover that was not presented has to leave it as it is. No presentation took
    // hold of it, so the test still owns its reference and releases it.
    popover->dismiss(false);
    EXPECT_EQ(popover->view()->superview(), nullptr);
    loose->release();
    popover->release();
    content->release();
}

} // namespace

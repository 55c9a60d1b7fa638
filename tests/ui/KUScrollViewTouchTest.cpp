/*
 * Feeds hand-made touches to a scroll view under a controlled clock and checks which of them
 * scroll and which reach the content. A press is held back until movement, time or the lift
 * decides it; the content then gets a touch made by the scroll view, not the user's own. The
 * Scene's begin, move and end set the clock before delivering the event, and step sets it before
 * running update, which hands on a press that no event follows. Begin has to come first, as move
 * and end work on the touch it makes. The content view logs what arrives, and the root counts drag
 * offers that climb up to it.
 */
#include "ui/KUScrollView.h"

#include <string>
#include <vector>

#include "foundation/platform/KFPlatform.h"
#include "support/UITestSupport.h"
#include "ui/KUTouch.h"

namespace {

const float kStep = 1.0f / 60.0f;
const double kStart = 1000.0;

// A content view that records the touch events reaching it, and the touches they came with.
class TouchLogView : public KUView {
public:
    using KUView::KUView;
    // Filled in step with touchesSeen: entry i of one belongs to entry i of the other. The
    // pointers are kept without a reference, so they serve for comparing and not for use.
    std::vector<std::string> events;
    std::vector<KUTouch*> touchesSeen;
    bool startsDrag = false;
    void touchBegan(KUTouch* touch) override { record("began", touch); }
    void touchMoved(KUTouch* touch) override { record("moved", touch); }
    void touchEnded(KUTouch* touch) override { record("ended", touch); }
    void touchCancelled(KUTouch* touch) override { record("cancelled", touch); }
    void touchDidPassDragThreshold(KUTouch* touch) override {
        record("drag", touch);
        // The base class passes the offer up the chain, which is how it gets from the content to
        // the root.
        KUView::touchDidPassDragThreshold(touch);
    }

private:
    void record(const char* event, KUTouch* touch) {
        events.push_back(event);
        touchesSeen.push_back(touch);
    }
};

class DragRecorder : public KUView {
public:
    using KUView::KUView;
    int offers = 0;
    // Does not call the base class, so an offer ends here and the count is the number of times it
    // climbed this far.
    void touchDidPassDragThreshold(KUTouch*) override { offers++; }
};

// A vertical list: a 200 × 200 scroll view over content of 200 × 1000, one content view
// covering it all, in a recording root.
class KUScrollViewTouchTest : public UITest {
protected:
    void warm() override { KUScrollView view; }
    void SetUp() override {
        UITest::SetUp();
        // The clock stands still until a test moves it, so hold times such as 0.99 and 1.0 seconds
        // are exact and do not depend on how fast the test runs.
        KFPlatform::setTimeOverride(kStart);
    }
    void TearDown() override {
        KFPlatform::setTimeOverride(-1.0);
        UITest::TearDown();
    }

    struct Scene {
        DragRecorder root{0, 0, 480, 270};
        KUScrollView* view = new KUScrollView(0, 0, 200, 200);
        TouchLogView* content = new TouchLogView(0, 0, 200, 1000);
        KUTouch* touch = nullptr;
        Scene() {
            view->setAnchor(0, 0);
            view->setOrigin(0, 0);
            view->setContentSize(200, 1000);
            content->setAnchor(0, 0);
            content->setOrigin(0, 0);
            view->addSubview(content);
            content->release();
            root.addSubview(view);
            view->release();
        }
        ~Scene() {
            // Covers tests that finish with the finger still down; end clears the pointer, so a
            // touch is not released twice.
            if (touch) {
                touch->release();
            }
        }
        void begin(float x, float y, double at = kStart) {
            KFPlatform::setTimeOverride(at);
            // Overwrites the pointer, so an earlier touch has to be released first, by end or by
            // the test itself.
            touch = new KUTouch(view, 0, x, y);
            view->touchBegan(touch);
        }
        void move(float x, float y, double at) {
            KFPlatform::setTimeOverride(at);
            touch->setLocation(true, x, y);
            // Goes to the view the touch belongs to at that moment, which need not stay the scroll
            // view once a drag has been offered.
            touch->view()->touchMoved(touch);
        }
        void end(double at) {
            KFPlatform::setTimeOverride(at);
            touch->view()->touchEnded(touch);
            touch->release();
            touch = nullptr;
        }
        void step(double at) {
            KFPlatform::setTimeOverride(at);
            view->update(kStep);
        }
    };
};

typedef std::vector<std::string> Events;

TEST_F(KUScrollViewTouchTest, ATapThatEndsBeforeMovingAPointReachesTheContentAsBeganThenEnded) {
    Scene scene;
    scene.begin(50, 50);
    EXPECT_TRUE(scene.content->events.empty()) << "nothing decided at the touch-down";
    // The finger moves about 0.58 points, under the one point that would start a decision.
    scene.move(50.5f, 50.3f, kStart + 0.05);
    scene.end(kStart + 0.1);
    // Both events are delivered at the lift, since only then is the press known to be a tap.
    EXPECT_EQ(scene.content->events, (Events{"began", "ended"}));
    EXPECT_EQ(scene.view->forwardedTouch(), nullptr);
}

TEST_F(KUScrollViewTouchTest, APressHeldStillGoesToTheContentAfterASixthOrASecond) {
    {
        // Still for 1/6 s: the next move of under a point hands it on.
        Scene scene;
        scene.begin(50, 50);
        // 0.2 seconds is past the sixth of a second, about 0.167, and half a point is too little
        // to scroll. The content hears the press first and then this same move.
        scene.move(50, 50.5f, kStart + 0.2);
        EXPECT_EQ(scene.content->events, (Events{"began", "moved"}));
        EXPECT_EQ(scene.view->contentOffset().y, 0);
        ASSERT_NE(scene.view->forwardedTouch(), nullptr);
        EXPECT_EQ(scene.content->touchesSeen[0], scene.view->forwardedTouch());
        EXPECT_NE(scene.content->touchesSeen[0], scene.touch) << "a touch of its own";
        scene.end(kStart + 0.3);
        EXPECT_EQ(scene.content->events, (Events{"began", "moved", "ended"}));
    }
    {
        // Still for a second with no event: the update hands it on while the finger is down.
        Scene scene;
        scene.begin(50, 50);
        scene.step(kStart + 0.99);
        EXPECT_TRUE(scene.content->events.empty());
        // The bound is inclusive: 0.99 seconds is too early and exactly 1.0 is enough.
        scene.step(kStart + 1.0);
        EXPECT_EQ(scene.content->events, (Events{"began"}));
        scene.step(kStart + 1.5);
        EXPECT_EQ(scene.content->events.size(), 1u) << "handed on once";
        scene.end(kStart + 1.6);
        EXPECT_EQ(scene.content->events, (Events{"began", "ended"}));
    }
}

TEST_F(KUScrollViewTouchTest, AMoveMainlyAcrossTheOnlyScrollingAxisGoesToTheContent) {
    struct Row {
        float dx;
        float dy;
        bool toContent;
    };
    // With 10 across, 4 along goes to the content because 10 > 2 × 4, while 6 along scrolls
    // because 10 < 2 × 6, taking the offset from 100 to 94.
    const Row rows[] = {
        {10, 4, true},   // across more than twice along
        {10, 6, false},  // scrolls
        {0, -30, false}, // straight along
    };
    for (const Row& row : rows) {
        Scene scene;
        // Starting away from both edges lets either direction scroll by the full move, with no
        // halving.
        scene.view->setContentOffset(0, 100);
        scene.begin(50, 50);
        scene.move(50 + row.dx, 50 + row.dy, kStart + 0.05);
        EXPECT_EQ(!scene.content->events.empty(), row.toContent) << row.dx << ", " << row.dy;
        EXPECT_FLOAT_EQ(scene.view->contentOffset().y, row.toContent ? 100.0f : 100.0f - row.dy);
    }
}

TEST_F(KUScrollViewTouchTest, ADragFollowsTheFingerAndCoastsAfterTheLift) {
    Scene scene;
    scene.view->setContentOffset(0, 300);
    scene.begin(50, 100);
    for (int i = 1; i <= 3; i++) {
        // An update before each move gives the move one frame to be measured over: 10 points in
        // 1/60 second is 600. Three such moves take the offset from 300 to 330.
        scene.step(kStart + i * kStep);
        scene.move(50, 100 - 10 * i, kStart + i * kStep + 0.001);
    }
    EXPECT_FLOAT_EQ(scene.view->contentOffset().y, 330);
    EXPECT_EQ(scene.view->motionState(), KUScrollMotionTracking);
    EXPECT_FLOAT_EQ(scene.view->velocity().y, 600);
    scene.end(kStart + 0.06);
    EXPECT_EQ(scene.view->motionState(), KUScrollMotionCoasting);
    EXPECT_TRUE(scene.content->events.empty()) << "a scroll never reaches the content";
    scene.step(kStart + 0.07);
    EXPECT_GT(scene.view->contentOffset().y, 330);
}

TEST_F(KUScrollViewTouchTest, WithoutContentSizeADragMovesNothing) {
    Scene scene;
    // The scene has already given up its own reference, so the content may be gone after this and
    // is not touched again.
    scene.content->removeFromSuperview();
    scene.view->setContentSize(0, 0);
    scene.begin(50, 50);
    scene.move(50, 20, kStart + 0.05);
    EXPECT_EQ(scene.view->contentOffset().y, 0);
    EXPECT_EQ(scene.view->motionState(), KUScrollMotionIdle);
}

TEST_F(KUScrollViewTouchTest, ContentThatCannotScrollGetsThePressAtOnce) {
    Scene scene;
    // Content the size of the view leaves nothing to scroll, so there is nothing to wait for and
    // the press goes through at touch-down, without a move or an update.
    scene.view->setContentSize(200, 200);
    scene.begin(50, 50);
    EXPECT_EQ(scene.content->events, (Events{"began"}));
}

TEST_F(KUScrollViewTouchTest, ACancelledPressCancelsTheContentsTouchAndTheNextPressDecidesAnew) {
    Scene scene;
    scene.begin(50, 50);
    // A full second makes the update hand the press on, so there is a content touch for the cancel
    // to reach.
    scene.step(kStart + 1.0);
    ASSERT_EQ(scene.content->events, (Events{"began"}));
    scene.view->touchCancelled(scene.touch);
    EXPECT_EQ(scene.content->events, (Events{"began", "cancelled"}));
    EXPECT_EQ(scene.view->forwardedTouch(), nullptr);
    // The cancel bypasses the scene's end, so the touch is released and cleared here; otherwise
    // the next begin would lose it.
    scene.touch->release();
    scene.touch = nullptr;
    scene.begin(60, 60, kStart + 2.0);
    scene.end(kStart + 2.05);
    EXPECT_EQ(scene.content->events, (Events{"began", "cancelled", "began", "ended"}));
}

TEST_F(KUScrollViewTouchTest, ADragAcrossTheListIsOfferedToTheContentOnceWithTheUsersTouch) {
    Scene scene;
    scene.begin(50, 50);
    scene.touch->setDraggingEnabled(true);
    KFPlatform::setTimeOverride(kStart + 0.05);
    // Setting the location is enough: 12 points across with dragging enabled makes the touch offer
    // the drag itself, without a touchMoved call.
    scene.touch->setLocation(true, 62, 51);
    // The content heard the press, then the drag offer; its own passing on up the chain
    // reaches the root through the scroll view without coming back to the content.
    ASSERT_EQ(scene.content->events.size(), 2u);
    EXPECT_EQ(scene.content->events[0], "began");
    EXPECT_EQ(scene.content->events[1], "drag");
    EXPECT_EQ(scene.content->touchesSeen[1], scene.touch);
    // A second count here would mean the offer had been sent round through the content again.
    EXPECT_EQ(scene.root.offers, 1);
    EXPECT_EQ(scene.view->forwardedTouch(), nullptr) << "released when the drag is offered";
    EXPECT_EQ(scene.touch->view(), scene.view) << "the content did not start a drag";
}

TEST_F(KUScrollViewTouchTest, OtherViewsTouchesGoUpTheChain) {
    Scene scene;
    KUTouch* touch = new KUTouch(scene.content, 0, 10, 10);
    // The touch belongs to the content, so the scroll view must not treat it as a press of its own
    // and hand it back to where it came from.
    scene.view->touchBegan(touch);
    scene.view->touchEnded(touch);
    EXPECT_EQ(scene.view->forwardedTouch(), nullptr);
    EXPECT_TRUE(scene.content->events.empty());
    touch->release();
}

} // namespace

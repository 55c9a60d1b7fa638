/*
 * Drives a scroll view by hand, one fixed frame at a time, and checks the offset, velocity, motion
 * state, delegate calls and indicator bars that result. Most tests build a fresh Scene, which puts
 * the scroll view inside a root view and hangs a counting delegate on it. They then set a start
 * with setContentOffset, push the content with scrollBy, flick or an animated scroll, and call
 * update to let time pass. Time moves on through those update calls, so a frame count stands for
 * elapsed seconds. The expected numbers rest on the Scene's sizes: 1000 of content in a view of
 * 200 leaves a largest offset of 800.
 */
#include "ui/KUScrollView.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/KFSize.h"
#include "support/UITestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUViewClassRegistry.h"

namespace {

// Velocities in the tests follow from this step: 10 points moved in one frame make 10 × 60 = 600
// points a second.
const float kStep = 1.0f / 60.0f;

class KUScrollViewTest : public UITest {
protected:
    // The indicator bars stay in the texture cache once loaded.
    void warm() override { KUScrollView view; }
};

// Both counters start at zero with each Scene and are not reset, so a test compares totals since
// the Scene was made.
class Recorder : public KUScrollViewDelegate {
public:
    void scrollViewDidScroll(KUScrollView*) override { scrolls++; }
    void scrollViewDidEndScrolling(KUScrollView*) override { ends++; }
    int scrolls = 0;
    int ends = 0;
};

// A scroll view of 200 × 200 over content of 1000 × 1000 inside a 480 × 270 root, which the
// stop threshold of coasting is measured against.
struct Scene {
    KUView root{0, 0, 480, 270};
    // The constructor gives up its own reference after addSubview, so the root keeps the view
    // alive and this pointer is good for as long as the view stays in it.
    KUScrollView* view = new KUScrollView(0, 0, 200, 200);
    Recorder recorder;
    Scene() {
        // The view covers 0 to 200 of the root on both axes; the hit points and the indicator's
        // place along the right edge rely on that.
        view->setAnchor(0, 0);
        view->setOrigin(0, 0);
        view->setContentSize(1000, 1000);
        view->setDelegate(&recorder);
        root.addSubview(view);
        view->release();
    }
    // Moves the content as the wheel does, after one frame so the move has a duration.
    void flick(float dx, float dy) {
        view->update(kStep);
        KFPoint delta = KFMakePoint(dx, dy);
        // A delta of (0, 0) leaves the offset alone but still sets off what follows a scroll,
        // which is how tests start the spring back or the page settling from a chosen offset.
        view->scrollWheel(&delta);
    }
    // The limit, about 33 seconds of frames, keeps a view that fails to come to rest from hanging
    // the test. Reaching it is not reported, so callers check the offset or the end count
    // afterwards.
    int runUntilIdle(int limit = 2000) {
        int frames = 0;
        while (view->isScrollAnimating() && frames < limit) {
            view->update(kStep);
            frames++;
        }
        return frames;
    }
};

// The delegate hears changes of the offset, not calls of the setter: both repeats of the current
// offset leave the count as it was.
TEST_F(KUScrollViewTest, AnEqualOffsetCallsNoDelegateAndANewOneCallsItOnce) {
    Scene scene;
    scene.view->setContentOffset(0, 0);
    EXPECT_EQ(scene.recorder.scrolls, 0);
    scene.view->setContentOffset(10, 20);
    EXPECT_EQ(scene.recorder.scrolls, 1);
    EXPECT_EQ(scene.view->contentOffset().x, 10);
    EXPECT_EQ(scene.view->contentOffset().y, 20);
    scene.view->setContentOffset(10, 20);
    EXPECT_EQ(scene.recorder.scrolls, 1);
}

// The offset runs against the finger, so a positive dy lowers it. The half applies when the start
// already lies past the edge and the move goes further out: from -10 by 10 gives -10 - 10 / 2 =
// -15. With bounce off, 790 by -50 would be 840 and is held at 1000 - 200 = 800.
TEST_F(KUScrollViewTest, APullPastAnEdgeMovesHalfTheFingerAndBounceOffClamps) {
    struct Row {
        bool bounces;
        bool overscroll;
        float startY;
        float dy;
        float expectedY;
    };
    const Row rows[] = {
        {true, true, 0, 10, -10},       // from the edge: the whole move
        {true, true, -10, 10, -15},     // further past it: half
        {true, true, -10, -4, -6},      // back towards it: the whole move
        {true, true, 800, -10, 810},    // past the far edge (largest 800): half
        {false, true, 0, 10, 0},        // bounce off: clamped at 0
        {false, true, 790, -50, 800},   // and at content − view
        {true, false, 20, 50, 0},       // no overscroll asked
        {true, true, 100, 30, 70},      // inside: follows the finger
    };
    for (const Row& row : rows) {
        Scene scene;
        scene.view->setBounces(row.bounces);
        // setContentOffset takes a start past the edge, such as -10, without clamping it; the
        // overscroll rows need that.
        scene.view->setContentOffset(0, row.startY);
        scene.view->scrollBy(0, row.dy, false, row.overscroll);
        EXPECT_FLOAT_EQ(scene.view->contentOffset().y, row.expectedY)
            << "bounce " << row.bounces << " from " << row.startY << " by " << row.dy;
    }
}

TEST_F(KUScrollViewTest, AnAxisWithoutMoreContentThanViewStaysAtZero) {
    Scene scene;
    // A width of 150 in a view of 200 leaves nothing to scroll, so x stays at 0 even though bounce
    // is on and overscroll is asked for. The same move still takes y from 0 to 40.
    scene.view->setContentSize(150, 1000);
    scene.view->scrollBy(-40, -40, false, true);
    EXPECT_EQ(scene.view->contentOffset().x, 0);
    EXPECT_EQ(scene.view->contentOffset().y, 40);
}

TEST_F(KUScrollViewTest, ReleasePastAnEdgeSpringsBackAtFourTimesTheDistanceAndStopsUnsnapped) {
    Scene scene;
    scene.view->setContentOffset(0, -40);
    scene.flick(0, 0);
    // The update after the wheel is the one that finds the offset past the edge and starts
    // settling at 4 × 40 = 160 points a second towards 0.
    scene.view->update(kStep);
    ASSERT_EQ(scene.view->motionState(), KUScrollMotionSettling);
    EXPECT_FLOAT_EQ(scene.view->velocity().y, 160.0f);
    float previous = scene.view->contentOffset().y;
    scene.view->update(kStep);
    EXPECT_NEAR(scene.view->contentOffset().y - previous, 160.0f * kStep, 1e-4);
    scene.runUntilIdle();
    float rest = scene.view->contentOffset().y;
    // As the speed is a multiple of the distance left, each step shrinks with it and the offset
    // nears 0 without landing on it. The view stops once close enough and does not snap, hence the
    // check for a rest that is small but not zero.
    EXPECT_LT(std::fabs(rest), 0.25f);
    EXPECT_NE(rest, 0.0f);
    EXPECT_EQ(scene.recorder.ends, 1);
}

TEST_F(KUScrollViewTest, AFlickCoastsWithDecayingVelocityUntilBelowTheDiagonalOverFifty) {
    Scene scene;
    scene.view->setContentOffset(0, 300);
    scene.flick(0, -10);
    ASSERT_FLOAT_EQ(scene.view->velocity().y, 600.0f);
    ASSERT_EQ(scene.view->motionState(), KUScrollMotionCoasting);
    // The root's diagonal is about 550.7 points, which puts the stopping speed near 11.01 points a
    // second.
    float threshold = std::sqrt(480.0f * 480.0f + 270.0f * 270.0f) / 50.0f;
    float velocity = 600.0f;
    int frames = 0;
    while (scene.view->motionState() == KUScrollMotionCoasting && frames < 1000) {
        scene.view->update(kStep);
        // Read after the update that turns the view idle too, so the last value is the first one
        // below the threshold.
        velocity = scene.view->velocity().y;
        frames++;
    }
    EXPECT_EQ(scene.view->motionState(), KUScrollMotionIdle);
    EXPECT_LT(velocity, threshold);
    // One frame multiplies the velocity by 0.05^(1/60), about 0.951. The first value under the
    // threshold can therefore be no lower than about 10.48; anything less would mean the view
    // coasted a frame too long.
    EXPECT_GT(velocity, threshold * std::pow(0.05f, kStep) - 0.01f);
    // 600 × 0.05^t falls below ≈ 11.01 after about 1.34 s.
    EXPECT_NEAR(frames, 80, 2);
    EXPECT_EQ(scene.recorder.ends, 1);
}

TEST_F(KUScrollViewTest, PagesSettleToTheNearerPageBoundary) {
    struct Row {
        float start;
        float page;
    };
    // Halves go up: 149 is 1.49 pages and settles at 100, while 150 is 1.5 pages and settles at
    // 200.
    const Row rows[] = {{149, 100}, {150, 200}, {330, 300}, {351, 400}};
    for (const Row& row : rows) {
        Scene scene;
        scene.view->setPageSize(0, 100);
        scene.view->setContentOffset(0, row.start);
        scene.flick(0, 0);
        scene.runUntilIdle();
        // The tolerance matches the settling motion, which stops near its target without snapping
        // to it.
        EXPECT_NEAR(scene.view->contentOffset().y, row.page, 0.25f) << "from " << row.start;
    }
}

TEST_F(KUScrollViewTest, AnAnimatedScrollEasesToItsTargetAndAnnouncesTheEnd) {
    Scene scene;
    scene.view->setContentOffsetAnimated(0, 100, true);
    EXPECT_EQ(scene.view->contentOffset().y, 0);
    EXPECT_TRUE(scene.view->isScrollAnimating());
    for (int i = 0; i < 16; i++) {
        scene.view->update(kStep);
    }
    // Eased: a quarter of the way after half the time would be linear's 50.
    EXPECT_GT(scene.view->contentOffset().y, 20);
    EXPECT_LT(scene.view->contentOffset().y, 60);
    scene.runUntilIdle();
    // An animated scroll lands exactly on its target, unlike the spring back, so this compares
    // without a tolerance.
    EXPECT_EQ(scene.view->contentOffset().y, 100);
    EXPECT_EQ(scene.recorder.ends, 1);

    // With 0 as the last argument the offset is in place when the call returns, with no update
    // needed and nothing left animating.
    scene.view->scrollToContentOffset(0, 30, 0);
    EXPECT_EQ(scene.view->contentOffset().y, 30);
    EXPECT_FALSE(scene.view->isScrollAnimating());
}

TEST_F(KUScrollViewTest, ScrollToStartAndEndReachTheContentEdges) {
    Scene scene;
    scene.view->setContentOffset(120, 340);
    // Both axes jump to 1000 - 200 = 800 within the call, as no update runs here.
    scene.view->scrollToEnd(false);
    EXPECT_EQ(scene.view->contentOffset().x, 800);
    EXPECT_EQ(scene.view->contentOffset().y, 800);
    scene.view->scrollToStart(false);
    EXPECT_EQ(scene.view->contentOffset().x, 0);
    EXPECT_EQ(scene.view->contentOffset().y, 0);
}

TEST_F(KUScrollViewTest, IndicatorsAppearBesideTheViewAndLeaveOneSecondAfterMotion) {
    Scene scene;
    KUImageView* vertical = scene.view->verticalIndicator();
    KUImageView* horizontal = scene.view->horizontalIndicator();
    ASSERT_TRUE(vertical && horizontal);
    scene.view->setContentOffset(0, 200);
    // The bar is a sibling of the scroll view, not a child, so it does not move with the content
    // and its frame is in the root's coordinates.
    EXPECT_EQ(vertical->superview(), &scene.root);
    EXPECT_EQ(horizontal->superview(), nullptr) << "only the axis that moved";
    scene.view->update(kStep);
    // Length 200 × 200 / 1000, starting at 200 × 0.2, along the right edge.
    EXPECT_FLOAT_EQ(vertical->frame().size.height, 40);
    EXPECT_FLOAT_EQ(vertical->frame().origin.y, 40);
    EXPECT_FLOAT_EQ(vertical->frame().origin.x, 200 - vertical->frame().size.width);
    EXPECT_NEAR(vertical->alpha(), 4 * kStep, 1e-5);
    // Alpha rises by 4 / 60 a frame and is full after 15 frames, so 31 updates in all leave the
    // bar opaque with nearly half its second to go.
    for (int i = 0; i < 30; i++) {
        scene.view->update(kStep);
    }
    EXPECT_EQ(vertical->alpha(), 1.0f);
    // Under a quarter second left the bar fades at 4 × dt; gone once the second is over.
    for (int i = 31; i < 55; i++) {
        // Fading starts after about 45 frames. At 55 the bar has lost roughly two thirds of its
        // alpha but is still in the root.
        scene.view->update(kStep);
    }
    EXPECT_LT(vertical->alpha(), 1.0f);
    EXPECT_EQ(vertical->superview(), &scene.root);
    // Goes one frame past the full second of 60, so rounding in the summed steps cannot leave the
    // bar in place.
    for (int i = 55; i < 61; i++) {
        scene.view->update(kStep);
    }
    EXPECT_EQ(vertical->superview(), nullptr);
}

TEST_F(KUScrollViewTest, AViewWithoutSuperviewOrContentShowsNoIndicator) {
    // The bars go into the scroll view's superview, so without one they have nowhere to appear,
    // however much content there is.
    KUScrollView lone(0, 0, 100, 100);
    lone.setContentSize(500, 500);
    lone.setContentOffset(10, 10);
    lone.update(kStep);
    EXPECT_EQ(lone.verticalIndicator()->superview(), nullptr);

    Scene scene;
    // The bar's length and place are fractions of the content height; a height of zero must not
    // turn them into infinity or NaN.
    scene.view->setContentSize(0, 0);
    scene.view->setContentOffset(0, 10);
    scene.view->update(kStep);
    KFRect frame = scene.view->verticalIndicator()->frame();
    EXPECT_TRUE(std::isfinite(frame.origin.y) && std::isfinite(frame.size.height));
}

TEST_F(KUScrollViewTest, HitTestingAnswersTheScrollViewItselfNotItsContent) {
    Scene scene;
    KUView* content = new KUView(0, 0, 50, 50);
    scene.view->addSubview(content);
    content->release();
    // The scroll view takes the hit in place of its child because it first has to decide whether a
    // touch is a scroll or a press for the content.
    EXPECT_EQ(scene.view->hitTest(KFMakePoint(10, 10)), scene.view);
    EXPECT_EQ(scene.view->hitTest(KFMakePoint(250, 10)), nullptr);
    scene.view->setUserInputEnabled(false);
    EXPECT_EQ(scene.view->hitTest(KFMakePoint(10, 10)), nullptr);
}

TEST_F(KUScrollViewTest, TheArchiveKeepsBouncePageAndContentSize) {
    KUScrollView view(0, 0, 100, 100);
    KFDictionary defaults = view.stateDictionary();
    EXPECT_TRUE(defaults.boolForKey("scrollBounce"));
    KFSize content = sizeFromDictionary(static_cast<KFDictionary*>(defaults.objectForKey("contentSize")));
    EXPECT_EQ(content.width, 0);
    EXPECT_EQ(content.height, 0);

    view.setBounces(false);
    view.setPageSize(50, 60);
    view.setContentSize(300, 400);
    KFDictionary state = view.stateDictionary();
    // The registry picks the class to build from this entry.
    state.setStringForKey("KUScrollView", "class");
    KUView* made = createViewFromDictionary(&state);
    ASSERT_NE(made, nullptr);
    KUScrollView* copy = static_cast<KUScrollView*>(made);
    // The static_cast above checks nothing at run time; the class name confirms that a scroll view
    // was really built.
    EXPECT_STREQ(copy->className().cString(), "KUScrollView");
    EXPECT_FALSE(copy->bounces());
    EXPECT_EQ(copy->pageSize().height, 60);
    EXPECT_EQ(copy->contentSize().width, 300);
    made->release();
}

} // namespace

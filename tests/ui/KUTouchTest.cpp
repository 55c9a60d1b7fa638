/*
 * Checks a touch as an object: its locations, the view it is registered with, the distance at
 * which it reports a drag, and the drag itself with its image. A touch stays in its view's list
 * until it moves to another view, starts a drag or goes away. During a drag the image lives in the
 * window and follows the touch, and endDragging either removes it at once or lets it slide back.
 * Those animations run only as the tests step the window.
 */
#include "ui/KUTouch.h"

#include "graphics/KGTexture.h"
#include "support/ControlTestSupport.h"
#include "support/UIDrawingTestSupport.h"
#include "support/UITestSupport.h"
#include "ui/KUImageView.h"
#include "ui/KUWindow.h"

namespace {

class KUTouchTest : public UITest {};
class KUTouchDragTest : public UIDrawingTest {};

// Counts the touch reports that reach it.
class TouchCounter : public KUView {
public:
    using KUView::KUView;
    int thresholds = 0;
    int cancels = 0;
    void touchDidPassDragThreshold(KUTouch*) override { thresholds++; }
    void touchCancelled(KUTouch*) override { cancels++; }
};

TEST_F(KUTouchTest, TheDragThresholdIsEightAcrossOrFourDownTestedAlone) {
    struct Row {
        float dx, dy;
        bool passes;
    };
    // The axes are tested separately, not as a distance: 7.9 across with 3.9 down is about 8.8
    // points of travel and still does not pass, while 4 straight down does.
    const Row rows[] = {
        {7.9f, 3.9f, false}, {8, 0, true}, {0, 4, true}, {-8, 0, true}, {0, -4, true}, {-7.9f, -3.9f, false},
    };
    for (const Row& row : rows) {
        TouchCounter view(0, 0, 100, 100);
        KUTouch* touch = new KUTouch(&view, 0, 50, 50);
        touch->setDraggingEnabled(true);
        touch->setLocation(true, 50 + row.dx, 50 + row.dy);
        EXPECT_EQ(view.thresholds, row.passes ? 1 : 0) << row.dx << ", " << row.dy;
        // These moves go 40 points to either side. They bring the first report for the rows that
        // had not passed and must add none for those that had, so the count is 1 for both.
        touch->setLocation(true, 90, 90);
        touch->setLocation(true, 10, 10);
        EXPECT_EQ(view.thresholds, 1) << "reported once however far it goes";
        touch->release();
    }
    TouchCounter view(0, 0, 100, 100);
    KUTouch* plain = new KUTouch(&view, 0, 50, 50);
    plain->setLocation(true, 90, 90);
    EXPECT_EQ(view.thresholds, 0) << "a touch that may not drag never reports";
    KFString payload("payload");
    // Dragging was never enabled on this touch, so the call has no effect and the payload is not
    // taken.
    plain->beginDragging(&payload, nullptr, nullptr);
    EXPECT_FALSE(plain->isDragging());
    EXPECT_EQ(plain->draggedObject(), nullptr);
    plain->release();
}

TEST_F(KUTouchTest, LocationsPreviousAndStartInViewCoordinates) {
    KUView root(0, 0, 200, 200);
    KUView* inner = new KUView(30, 40, 50, 50);
    root.addSubview(inner);
    inner->release();
    KUTouch* touch = new KUTouch(inner, 1, 35, 45);
    EXPECT_EQ(touch->tapCount(), 1u);
    EXPECT_FALSE(touch->isPrimaryButton());
    touch->setLocation(true, 50, 60);
    touch->setLocation(true, 60, 70);
    // The second move made 50 the previous x. With false this one updates only the current
    // location, so previous stays at 50, which is 20 in the inner view at x 30; 60 would have
    // given 30. The move still counts as the third.
    touch->setLocation(false, 65, 75);
    KFPoint now = touch->locationInView(inner);
    KFPoint previous = touch->previousLocationInView(inner);
    KFPoint start = touch->startLocationInView(inner);
    EXPECT_EQ(now.x, 35.0f);
    EXPECT_EQ(now.y, 35.0f);
    EXPECT_EQ(previous.x, 20.0f) << "keepPrevious false left the previous location";
    EXPECT_EQ(start.x, 5.0f);
    EXPECT_EQ(touch->locationInView(nullptr).x, 65.0f) << "no view: screen coordinates";
    EXPECT_EQ(touch->moveCount(), 3u);
    touch->release();
}

TEST_F(KUTouchTest, ATouchIsRegisteredWithItsViewAndFollowsItsView) {
    KUView* a = new KUView(0, 0, 10, 10);
    KUView* b = new KUView(0, 0, 10, 10);
    KUTouch* touch = new KUTouch(a, 0, 1, 1);
    EXPECT_EQ(a->touches().count(), 1u);
    touch->setView(b);
    EXPECT_EQ(a->touches().count(), 0u);
    EXPECT_EQ(b->touches().count(), 1u);
    // The view's list does not keep the touch alive: giving up this one reference is enough to
    // empty it.
    touch->release();
    EXPECT_EQ(b->touches().count(), 0u);
    a->release();
    b->release();
}

TEST_F(KUTouchTest, DestroyingAViewThatHoldsTouchesLeavesThemWithoutAView) {
    TouchCounter parent(0, 0, 10, 10);
    KUTouch* first;
    KUTouch* second;
    {
        KUView view(0, 0, 10, 10);
        // Sets only the parent link and does not add a subview, so the local view's lifetime stays
        // with the block while its cancels can still climb to the counter.
        view.setParent(&parent);
        first = new KUTouch(&view, 0, 1, 1);
        second = new KUTouch(&view, 0, 2, 2);
        EXPECT_EQ(view.touches().count(), 2u);
    }
    // The touches outlive the view, so its pointer must be cleared for the releases below not to
    // reach a destroyed view.
    EXPECT_EQ(first->view(), nullptr);
    EXPECT_EQ(second->view(), nullptr);
    EXPECT_EQ(parent.cancels, 2) << "each cancel climbed the chain of the view going away";
    first->release();
    second->release();
}

// A window with a 40 x 40 view at (20, 20) whose touch starts at (30, 30).
// Steps the window's animations a twentieth of a second at a time.
void advance(KUView& window, float seconds) {
    // Repeated sums of 0.05 may end slightly below the target. The margin of 1e-4 keeps that from
    // adding a step, so half a second is ten steps.
    for (float done = 0; done < seconds - 1e-4f; done += 0.05f) {
        window.update(0.05f);
    }
}

struct DragScene {
    KUWindow window{0, 0, 200, 200};
    KUView* view;
    KUTouch* touch;
    DragScene() {
        window.setBackgroundColor(0, 0, 0, 0);
        view = new KUView(20, 20, 40, 40);
        window.addSubview(view);
        view->release();
        touch = new KUTouch(view, 0, 30, 30);
        touch->setDraggingEnabled(true);
    }
    // Runs before the members are destroyed, so the touch is gone before the window and the view
    // it refers to.
    ~DragScene() { touch->release(); }
    u32 windowViews() const { return window.subviews().count(); }
};

TEST_F(KUTouchDragTest, TheDragImageFollowsTheTouchAndAnUnacceptedDropSlidesBackFading) {
    DragScene scene;
    KFString payload("payload");
    KGTexture* image = KGTexture::textureNamed("white16.png");
    ASSERT_NE(image, nullptr);
    scene.touch->beginDragging(&payload, nullptr, image);
    ASSERT_TRUE(scene.touch->isDragging());
    EXPECT_EQ(scene.touch->draggingData(), scene.view) << "the touch's view is the source";
    EXPECT_EQ(scene.view->touches().count(), 0u) << "not held by the view during the drag";
    KUImageView* dragged = scene.touch->dragImage();
    EXPECT_EQ(scene.windowViews(), 2u);
    EXPECT_EQ(dragged->size().width, 16.0f);
    EXPECT_FALSE(dragged->isUserInputEnabled());
    advance(scene.window, 0.5f);
    // The image fades in to half strength, which the steps must have completed by now.
    EXPECT_NEAR(dragged->alpha(), 0.5f, 1e-3);

    scene.touch->setLocation(true, 70, 50);
    scene.touch->setLocation(true, 80, 60);
    // The picture is 16 points wide and high, so its corner lies 8 before the touch at (80, 60).
    KFRect frame = dragged->frame();
    EXPECT_EQ(frame.origin.x, 72.0f) << "centred under the finger";
    EXPECT_EQ(frame.origin.y, 52.0f);
    clearFrame();
    scene.window.draw();
    writeFrame("touch-drag");
    // The window behind is fully transparent, so white at alpha 0.5 leaves about 128 in all four
    // channels.
    EXPECT_TRUE(pixelNear(80, 60, Rgba{128, 128, 128, 128}, 2)) << "half-transparent white under the finger";
    EXPECT_TRUE(pixelNear(60, 60, Rgba{0, 0, 0, 0}, 0));

    // The window drops the image when the slide ends; this reference keeps it readable for the
    // checks after that.
    dragged->retain();
    scene.touch->endDragging(false);
    EXPECT_FALSE(scene.touch->isDragging());
    EXPECT_EQ(scene.touch->draggedObject(), nullptr);
    EXPECT_EQ(scene.view->touches().count(), 1u);
    advance(scene.window, 0.25f);
    EXPECT_EQ(dragged->superview(), &scene.window) << "still sliding back";
    EXPECT_GT(dragged->alpha(), 0.0f);
    EXPECT_GT(dragged->origin().x, 30.0f);
    advance(scene.window, 0.3f);
    // 30 is the x at which the touch started. The two advances make 0.55 seconds, enough to finish
    // both the slide and the fade.
    EXPECT_EQ(dragged->origin().x, 30.0f) << "back where the drag began";
    EXPECT_EQ(dragged->alpha(), 0.0f);
    EXPECT_EQ(dragged->superview(), nullptr) << "gone from the window once faded";
    dragged->release();
}

TEST_F(KUTouchDragTest, AnAcceptedDropLeavesAtOnceAndASourceSetsTheGrip) {
    DragScene scene;
    KFString payload("payload");
    KGTexture* image = KGTexture::textureNamed("white16.png");
    // With a source view the image keeps the point where it was grabbed: the touch at 30 is 10
    // into a view 40 wide, so the anchor is 0.25. Without a source it is centred.
    scene.touch->beginDragging(&payload, scene.view, image);
    KUImageView* dragged = scene.touch->dragImage();
    EXPECT_NEAR(dragged->anchor().x, 0.25f, 1e-6) << "grabbed a quarter of the way in";
    EXPECT_EQ(scene.touch->draggedObject(), &payload);
    scene.touch->endDragging(true);
    EXPECT_EQ(scene.windowViews(), 1u);
    // Without a window nothing starts.
    KUView loose(0, 0, 10, 10);
    KUTouch* outside = new KUTouch(&loose, 0, 1, 1);
    // Dragging is enabled here, so the missing window is the one reason left for the refusal.
    outside->setDraggingEnabled(true);
    outside->beginDragging(&payload, nullptr, image);
    EXPECT_FALSE(outside->isDragging());
    outside->release();
}

} // namespace

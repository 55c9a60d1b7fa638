/*
 * Checks a dial that turns under drags, spins on with friction, snaps to angles and hands touches
 * to its subviews. The dial takes every touch on itself first and passes it on only when it turns
 * out to be a tap or a long hold. Two clocks are involved: spins and animations advance by the
 * step given to update, while the hold time is read from the wall clock, so a test has to move
 * each one itself. Delegate and subview counters show which way the control went.
 */
#include "ui/KURotaryView.h"

#include <cmath>

#include "foundation/KFDictionary.h"
#include "foundation/platform/KFPlatform.h"
#include "support/UITestSupport.h"
#include "ui/KUTouch.h"
#include "ui/KUViewClassRegistry.h"

namespace {

const float kPi = 3.1415927f;
const float kStep = 1.0f / 60.0f;

// The wall clock is set by hand for the hand-over of touches.
class KURotaryViewTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        KFPlatform::setTimeOverride(1000.0);
    }
    void TearDown() override {
        // The override is static and would outlast this fixture if it were left at the test's
        // time.
        KFPlatform::setTimeOverride(-1.0);
        UITest::TearDown();
    }
};

// Counts the touches that the dial hands on, which shows whether a touch was treated as meant for
// the subview.
class TouchRecordingView : public KUView {
public:
    using KUView::KUView;
    int began = 0, moved = 0, ended = 0;
    void touchBegan(KUTouch*) override { began++; }
    void touchMoved(KUTouch*) override { moved++; }
    void touchEnded(KUTouch*) override { ended++; }
};

class StopCounter : public KURotaryViewDelegate {
public:
    int ended = 0, stopped = 0, rotated = 0;
    void rotaryViewDidEndTouch(KURotaryView*) override { ended++; }
    void rotaryViewDidStop(KURotaryView*) override { stopped++; }
    void rotaryViewDidRotate(KURotaryView*) override { rotated++; }
};

// A 200-point dial whose frame starts at the screen's origin, with a button at (10, 10).
struct Dial {
    KURotaryView* view = new KURotaryView();
    TouchRecordingView* button = new TouchRecordingView(10, 10, 40, 40);
    // After the release the dial's view alone owns the button, so the button pointer is good only
    // as long as this struct lives.
    Dial() {
        view->setSize(200, 200);
        view->setOrigin(100, 100);
        view->addSubview(button);
        button->release();
    }
    ~Dial() { view->release(); }
    // Advances the dial by sixtieths of a second without moving the wall clock.
    void step(int frames) {
        for (int i = 0; i < frames; i++) {
            view->update(kStep);
        }
    }
};

float angleOf(const KFMatrix& transform) {
    return matrixRotation(transform).z;
}

// The angle difference the short way round.
float angleBetween(float a, float b) {
    // The result lies between -π and π: 179° and -179° differ by 358° as plain numbers, but by -2°
    // here.
    return std::remainder(a - b, 2 * kPi);
}

TEST_F(KURotaryViewTest, ATapReachesTheButtonAndADragTurnsTheDial) {
    Dial dial;
    KUTouch* touch = new KUTouch(dial.view, 0, 20, 20);
    // The point lies on the button, yet the dial answers the hit test itself. This lets it see the
    // touch first and decide whose it is.
    EXPECT_EQ(dial.view->hitTest(KFMakePoint(20, 20)), dial.view);
    dial.view->touchBegan(touch);
    touch->setLocation(true, 20.5f, 20);
    // The touch ends half a point from where it began, which still counts as a tap. The button
    // gets its begin and its end together, only now.
    dial.view->touchEnded(touch);
    touch->release();
    EXPECT_EQ(dial.button->began, 1);
    EXPECT_EQ(dial.button->ended, 1);
    EXPECT_EQ(dial.view->forwardedTouch(), nullptr);

    touch = new KUTouch(dial.view, 0, 20, 20);
    dial.view->touchBegan(touch);
    // Two points of movement make it a drag. The button's count stays at 1 from the tap before,
    // and the dial turns instead.
    touch->setLocation(true, 22, 20);
    dial.view->touchMoved(touch);
    dial.view->touchEnded(touch);
    touch->release();
    EXPECT_EQ(dial.button->began, 1);
    EXPECT_NE(dial.view->rotationAngle(), 0.0f);
}

TEST_F(KURotaryViewTest, HoldingStillForASecondHandsTheTouchOver) {
    Dial dial;
    KUTouch* touch = new KUTouch(dial.view, 0, 20, 20);
    dial.view->touchBegan(touch);
    // The touch began at 1000.0, so 0.9 seconds are too short and exactly 1.0 is enough. The dial
    // looks at the clock during its update, so each change of time needs a step after it.
    KFPlatform::setTimeOverride(1000.9);
    dial.step(1);
    EXPECT_EQ(dial.button->began, 0);
    KFPlatform::setTimeOverride(1001.0);
    dial.step(1);
    EXPECT_EQ(dial.button->began, 1);
    touch->setLocation(true, 40, 40);
    dial.view->touchMoved(touch);
    // From the hand-over on, moves go to the button, and even a drag of 20 points each way leaves
    // the dial at rest.
    EXPECT_EQ(dial.button->moved, 1);
    EXPECT_EQ(dial.view->rotationAngle(), 0.0f);
    dial.view->touchEnded(touch);
    EXPECT_EQ(dial.button->ended, 1);
    touch->release();
}

TEST_F(KURotaryViewTest, FrictionSlowsASpinByAFifteenthPerStepUntilItRests) {
    Dial dial;
    StopCounter counter;
    dial.view->setDelegate(&counter);
    dial.view->setAngularVelocity(1.0f);
    float before = dial.view->angularVelocity();
    int steps = 0;
    // The speed starts at 1 and is about 0.0258 after 53 steps and 0.0241 after 54. The limit of
    // 1000 ends the loop should the dial never come to rest.
    while (dial.view->isRotating() && steps < 1000) {
        dial.step(1);
        steps++;
        // The ratio is checked only while the dial still turns, since it need not hold on the step
        // that stops it.
        if (dial.view->isRotating()) {
            EXPECT_NEAR(dial.view->angularVelocity() / before, 14.0f / 15.0f, 1e-3) << steps;
            before = dial.view->angularVelocity();
        }
    }
    // (14/15)^n < 0.025 first at n = 54.
    EXPECT_EQ(steps, 54);
    EXPECT_EQ(counter.stopped, 1);
    EXPECT_GT(counter.rotated, 50);
}

TEST_F(KURotaryViewTest, ASnapAngleSettlesOnTheNearerMultipleOrTowardZero) {
    struct Row {
        float startDegrees, restDegrees;
    };
    // The multiples are 90° apart. A positive start goes to the nearest one, 170 to 180 and 30 to
    // 0, while -170 goes toward zero, to -90.
    const Row rows[] = {{170, 180}, {-170, -90}, {100, 90}, {30, 0}};
    for (const Row& row : rows) {
        Dial dial;
        dial.view->setSnapAngle(kPi / 2);
        dial.view->rotateBy(row.startDegrees * kPi / 180, false);
        dial.step(1);
        // Under friction such a small push turns the dial by only about 0.0025 radians, so the
        // rest of the way is the work of the snapping. The 600 steps give it ten seconds.
        dial.view->setAngularVelocity(0.01f);
        dial.step(600);
        EXPECT_FALSE(dial.view->isRotating()) << row.startDegrees;
        EXPECT_NEAR(angleBetween(dial.view->rotationAngle(), row.restDegrees * kPi / 180), 0.0f, 0.01f)
            << row.startDegrees;
    }
}

TEST_F(KURotaryViewTest, TheMeasuredSpeedTakesTheShortWayAndIsCappedInOneDirection) {
    struct Row {
        float from, to, velocity;
    };
    // The speed is the change of angle times 60 with its sign reversed, and positive values stop
    // at π. From 0 to -0.5 would give 30 and is cut to π, while 0 to 0.5 gives the full -30. From
    // 3.1 to -3.1 the short way is 2π - 6.2 ≈ 0.083, which gives about -4.99.
    const Row rows[] = {
        {0, -0.5f, kPi}, {0, 0.5f, -30}, {-3.1f, 3.1f, kPi}, {3.1f, -3.1f, -(2 * kPi - 6.2f) * 60},
    };
    for (const Row& row : rows) {
        Dial dial;
        dial.view->setTransform(matrixWithRotation(row.from, 0, 0, 1));
        // A transform set before the first step counts as a starting position, not as movement.
        EXPECT_EQ(dial.view->angularVelocity(), 0.0f);
        dial.step(1);
        dial.view->setTransform(matrixWithRotation(row.to, 0, 0, 1));
        EXPECT_NEAR(dial.view->angularVelocity(), row.velocity, 0.05f) << row.from << " to " << row.to;
    }
}

TEST_F(KURotaryViewTest, CounterRotationKeepsSubviewsUpright) {
    Dial dial;
    dial.view->setSubviewCounterRotationEnabled(true);
    dial.view->rotateBy(0.7f, false);
    EXPECT_NEAR(angleOf(dial.button->transform()), -0.7f, 1e-4);
    // The extra transform is added to the counter-rotation and takes effect at once: -0.7 + 0.2 =
    // -0.5.
    dial.view->setCounterRotationTransform(matrixWithRotation(0.2f, 0, 0, 1));
    EXPECT_NEAR(angleOf(dial.button->transform()), -0.5f, 1e-4);
}

TEST_F(KURotaryViewTest, AnAnimatedTurnTakesThreeTenthsThenSettlesAndTheWheelTurnsByItsX) {
    Dial dial;
    StopCounter counter;
    dial.view->setDelegate(&counter);
    dial.view->rotateBy(kPi / 2, true);
    EXPECT_EQ(dial.view->rotationState(), u32(KURotaryView::KURotaryStateAnimating));
    // Nine steps are 0.15 seconds, half of the animation. The eleven that follow bring the total
    // to 20, past the 18 steps that 0.3 seconds take.
    dial.step(9);
    EXPECT_EQ(dial.view->rotationState(), u32(KURotaryView::KURotaryStateAnimating));
    dial.step(11);
    EXPECT_FALSE(dial.view->isRotating());
    EXPECT_EQ(counter.stopped, 1);
    EXPECT_NEAR(dial.view->rotationAngle(), kPi / 2, 1e-3);

    // Only x counts, added to the angle in radians; the much larger y must have no effect.
    KFPoint wheel = KFMakePoint(0.25f, 3.0f);
    dial.view->scrollWheel(&wheel);
    EXPECT_NEAR(dial.view->rotationAngle(), kPi / 2 + 0.25f, 1e-3);
    dial.view->resetRotation(false);
    EXPECT_NEAR(dial.view->rotationAngle(), 0.0f, 1e-5);
}

TEST_F(KURotaryViewTest, TheArchiveKeepsCounterRotation) {
    KFDictionary state;
    state.setBoolForKey(true, "isSubviewCounterRotationEnabled");
    state.setStringForKey("KURotaryView", "class");
    KUView* made = createViewFromDictionary(&state);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(static_cast<KURotaryView*>(made)->isSubviewCounterRotationEnabled());
    KFDictionary written = made->stateDictionary();
    EXPECT_TRUE(written.boolForKey("isSubviewCounterRotationEnabled"));
    // A copy has to carry the flag as well, and it is an object of its own that needs its own
    // release.
    KFObject* copied = made->copy();
    EXPECT_TRUE(static_cast<KURotaryView*>(copied)->isSubviewCounterRotationEnabled());
    copied->release();
    made->release();
}

} // namespace

// Touches on the application: the view under the finger gets them, one touch key for all of
// them, focus moving at a tap's end, fingers lifted while touch input is off, drags and drops
// between views, and a pointer passing over views.
#include <string>
#include <vector>

#include "app/MainLoop.h"
#include "app/input/PlatformInputBridge.h"
#include "foundation/KFEnvironment.h"
#include "graphics/KGTexture.h"
#include "support/AppTestSupport.h"
#include "ui/KUInputActions.h"
#include "ui/KUScreen.h"
#include "ui/KUTouch.h"
#include "ui/KUTouchAnimationHandler.h"
#include "ui/KUWindow.h"

namespace {

// Key code that a press on the application puts into pressedKeys(). The tests look for it there,
// and TearDown lifts it so that it does not stay held for the next test.
const u32 kTouchKey = 0x300000;

// Notes each touch and drag it gets, by name. A dragging view starts a drag of its name once
// the touch passes the drag threshold.
class TouchView : public KUView {
public:
    TouchView(const char* name, float x, float y, float width, float height, std::vector<std::string>* log)
        : KUView(x, y, width, height), mName(name), mLog(log) {}
    // Read in touchBegan, so a test has to set it before the touch starts for a drag to be
    // possible.
    bool drags = false;
    bool acceptsDrops = false;
    // The 99 in both fields is a value no test expects, so a later 0 or 1 proves that a callback
    // really wrote it.
    u32 lastTapCount = 99;
    u32 lastFlags = 99;

    void touchBegan(KUTouch* touch) override {
        mLog->push_back(mName + " began");
        lastTapCount = touch->tapCount();
        lastFlags = touch->modifierFlags();
        touch->setDraggingEnabled(drags);
    }
    // Both objects are created here, handed to the drag and then released, which gives up the
    // creating references. The payload is the view's own name, so a later drop can tell which view
    // the drag came from.
    void touchDidPassDragThreshold(KUTouch* touch) override {
        KGTexture* image = new KGTexture();
        KFString* payload = new KFString(mName.c_str());
        touch->beginDragging(payload, nullptr, image);
        payload->release();
        image->release();
    }
    void draggingEntered(KUTouch*) override { mLog->push_back(mName + " drag entered"); }
    void draggingUpdated(KUTouch*) override { mLog->push_back(mName + " drag moved"); }
    void draggingExited(KUTouch*) override { mLog->push_back(mName + " drag exited"); }
    // The cast gives null for a missing payload or one that is no KFString, and the log then says
    // "nothing". The suffix " here" shows that the touch already counts this view as its own when
    // the drop arrives, not the view where the drag started.
    void performDrop(KUTouch* touch) override {
        KFString* payload = dynamic_cast<KFString*>(touch->draggedObject());
        mLog->push_back(mName + " dropped " + (payload ? textOf(*payload) : "nothing") +
                        (touch->view() == this ? " here" : ""));
        // Without acceptsDrops the method only logs, and the drop counts as not taken.
        if (acceptsDrops) {
            touch->endDragging(true);
        }
    }
    void mouseMoved(KUTouch* touch) override {
        mLog->push_back(mName + " hovered");
        lastTapCount = touch->tapCount();
        lastFlags = touch->modifierFlags();
    }
    void touchMoved(KUTouch*) override { mLog->push_back(mName + " moved"); }
    void touchEnded(KUTouch*) override {
        // Focus is read at the moment of the call, so " focused" proves that the view became first
        // responder before it was told the touch ended, not afterwards.
        mLog->push_back(mName + " ended" + (firstResponder() == this ? " focused" : ""));
    }
    void touchCancelled(KUTouch*) override { mLog->push_back(mName + " cancelled"); }

private:
    std::string mName;
    // Borrowed from the fixture and shared by both views, so the entries of left and right stand
    // in the order in which they happened.
    std::vector<std::string>* mLog;
};

class KolvexApplicationTouchTest : public AppTest {
protected:
    // A drop that is not taken slides its image back through the shared animation handler.
    void warm() override {
        AppTest::warm();
        KUTouchAnimationHandler::sharedHandler();
    }
    // The views leave a gap: left covers x from 0 to 100 and right from 200 to 300, both with y
    // from 0 to 100. So (50, 50) hits left, (250, 50) hits right and x = 5000 hits neither. Only
    // right is made focusable.
    void SetUp() override {
        AppTest::SetUp();
        mApplication = startedApplication();
        KUWindow* window = mApplication->mainWindow();
        mLeft = add(new TouchView("left", 0, 0, 100, 100, &mLog), window);
        mRight = add(new TouchView("right", 200, 0, 100, 100, &mLog), window);
        mRight->setAcceptsFirstResponder(true);
    }
    // Undoes state that outlives a single test: the touch input switch, the held key and the first
    // responder are reached through free functions, not through the fixture's application. Focus
    // is cleared before the views go, since right may still have it.
    void TearDown() override {
        setTouchInputEnabled(true);
        // The range covers the touch keys the tests pass in, the highest being 9. Cancelling a key
        // that has no touch just returns false, so the loop need not know which ones are still
        // down.
        for (s64 key = 0; key < 16; key++) {
            mApplication->touchCancelled(key, 0);
        }
        handleKeyUp(kTouchKey, 0);
        makeFirstResponder(nullptr);
        mLeft->removeFromSuperview();
        // Null when a test has already removed the right view itself.
        if (mRight) {
            mRight->removeFromSuperview();
        }
        mApplication->dispose();
        removeAllScreens();
        AppTest::TearDown();
    }
    // After the release the parent's reference keeps the view alive, so the returned pointer is
    // only good while the view stays in its parent or someone else retains it.
    static TouchView* add(TouchView* view, KUView* parent) {
        parent->addSubview(view);
        view->release();
        return view;
    }
    static bool touchKeyHeld() { return pressedKeys().containsObject(static_cast<int>(kTouchKey)); }

    RecordingApplication* mApplication = nullptr;
    TouchView* mLeft = nullptr;
    TouchView* mRight = nullptr;
    std::vector<std::string> mLog;
};

TEST_F(KolvexApplicationTouchTest, TheViewUnderTheFingerGetsTheTouchFromBeginToEnd) {
    // The arguments used here are the touch key, the button, the tap count, a null, and the point.
    // The key 7 ties the later move and end to this touch, and the move hands back the same
    // object.
    KUTouch* touch = mApplication->touchBegan(7, 0, 1, nullptr, 50, 50);
    ASSERT_NE(nullptr, touch);
    EXPECT_EQ(mLeft, touch->view());
    EXPECT_EQ(touch, mApplication->touchMoved(7, 0, 60, 55));
    EXPECT_TRUE(mApplication->touchEnded(7, 0, 60, 55));
    EXPECT_EQ((std::vector<std::string>{"left began", "left moved", "left ended"}), mLog);
    EXPECT_EQ(0u, mApplication->touchCount());
}

TEST_F(KolvexApplicationTouchTest, KeysNeverBegunAreIgnored) {
    EXPECT_EQ(nullptr, mApplication->touchMoved(9, 0, 10, 10));
    EXPECT_FALSE(mApplication->touchEnded(9, 0, 10, 10));
    EXPECT_FALSE(mApplication->touchCancelled(9, 0));
    EXPECT_TRUE(mLog.empty());
}

TEST_F(KolvexApplicationTouchTest, EmptySpacePressesTheTouchKeyWithoutATouch) {
    EXPECT_EQ(nullptr, mApplication->touchBegan(1, 0, 1, nullptr, 5000, 5000));
    EXPECT_TRUE(touchKeyHeld());
    // False only says that no touch was found for the key. The call still has an effect, as the
    // touch key is up afterwards.
    EXPECT_FALSE(mApplication->touchEnded(1, 0, 5000, 5000));
    EXPECT_FALSE(touchKeyHeld());
}

TEST_F(KolvexApplicationTouchTest, TwoFingersOneUpLeavesOneTouchAndReleasesTheTouchKey) {
    mApplication->touchBegan(1, 0, 1, nullptr, 50, 50);
    mApplication->touchBegan(2, 0, 1, nullptr, 250, 50);
    EXPECT_TRUE(touchKeyHeld());
    // The touch key does not count fingers: the first lift releases it although finger 2 still has
    // its touch.
    mApplication->touchEnded(1, 0, 50, 50);
    EXPECT_EQ(1u, mApplication->touchCount());
    EXPECT_FALSE(touchKeyHeld());
}

TEST_F(KolvexApplicationTouchTest, ATapFocusesAFocusableViewAtItsEndNotItsStart) {
    mApplication->touchBegan(3, 0, 1, nullptr, 250, 50);
    EXPECT_NE(mRight, firstResponder());
    mApplication->touchEnded(3, 0, 250, 50);
    EXPECT_EQ(mRight, firstResponder());
    EXPECT_EQ("right ended focused", mLog.back());
}

TEST_F(KolvexApplicationTouchTest, ASecondaryButtonTapMovesNoFocus) {
    // The same tap as in the test before, but with button 1 instead of 0, which is all that keeps
    // the focus from moving.
    mApplication->touchBegan(3, 1, 1, nullptr, 250, 50);
    mApplication->touchEnded(3, 1, 250, 50);
    EXPECT_NE(mRight, firstResponder());
}

TEST_F(KolvexApplicationTouchTest, AFingerLiftedWhileTouchInputIsOffCancelsItsTouchAndReleasesTheKey) {
    mApplication->touchBegan(4, 0, 1, nullptr, 250, 50);
    setTouchInputEnabled(false);
    // True because the touch was found and removed, yet the view hears a cancel instead of an end,
    // and so the focus stays where it was.
    EXPECT_TRUE(mApplication->touchEnded(4, 0, 250, 50));
    EXPECT_FALSE(touchKeyHeld());
    EXPECT_EQ(0u, mApplication->touchCount());
    EXPECT_EQ("right cancelled", mLog.back());
    EXPECT_NE(mRight, firstResponder());
    setTouchInputEnabled(true);
    // The key was forgotten with the cancel, so turning input on again does not bring the touch
    // back.
    EXPECT_FALSE(mApplication->touchEnded(4, 0, 250, 50));
}

TEST_F(KolvexApplicationTouchTest, NoTouchBeginsWhileTouchInputIsOff) {
    setTouchInputEnabled(false);
    EXPECT_EQ(nullptr, mApplication->touchBegan(5, 0, 1, nullptr, 50, 50));
    EXPECT_TRUE(mLog.empty());
}

// A loop whose drawable is 1000 × 800, without a window.
class SizedLoop : public MainLoop {
public:
    KFSize drawableSize() override { return KFMakeSize(1000, 800); }
};

// SDL gives finger positions as fractions of the window from 0 to 1, not as pixels. The event is
// zeroed first so that fields not set here hold no garbage, and the fixed finger id makes down,
// motion and up belong to one finger.
SDL_Event fingerEvent(u32 type, float x, float y) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.tfinger.fingerId = 11;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

TEST_F(KolvexApplicationTouchTest, FingersThroughTheBridgeAndTheMainLoopAreSingleTapsWithTheFirstButton) {
    SizedLoop loop;
    loop.attach(nullptr, mApplication);
    setPlatformInputDelegate(&loop);
    // Set to something other than 0, so that the 0 expected below must come from the touch.
    mLeft->lastFlags = 7;
    // The loop scales by its drawable size: 0.05 × 1000 = 50 and 0.0625 × 800 = 50, which is
    // inside left. The motion to 0.052 lands at x = 52, still on the same view.
    handlePlatformInputEvent(fingerEvent(SDL_FINGERDOWN, 0.05f, 0.0625f));
    EXPECT_EQ(1u, mLeft->lastTapCount);
    EXPECT_EQ(0u, mLeft->lastFlags);
    handlePlatformInputEvent(fingerEvent(SDL_FINGERMOTION, 0.052f, 0.0625f));
    handlePlatformInputEvent(fingerEvent(SDL_FINGERUP, 0.052f, 0.0625f));
    loop.detach();
    EXPECT_EQ((std::vector<std::string>{"left began", "left moved", "left ended"}), mLog);
}

TEST_F(KolvexApplicationTouchTest, ADragEntersMovesOverAndLeavesTheViewsUnderItAndDropsOnTheLast) {
    mLeft->drags = true;
    mApplication->touchBegan(1, 0, 1, nullptr, 50, 50);
    // Ten units are enough to pass the drag threshold. The drag starts over its own source, so
    // left is entered and moved over before the next move leaves it for right.
    mApplication->touchMoved(1, 0, 60, 50);
    mApplication->touchMoved(1, 0, 250, 50);
    mApplication->touchMoved(1, 0, 260, 50);
    EXPECT_TRUE(mApplication->touchEnded(1, 0, 260, 50));
    EXPECT_EQ((std::vector<std::string>{"left began", "left drag entered", "left drag moved", "left drag exited",
                                        "right drag entered", "right drag moved", "right drag moved",
                                        "right drag exited", "right dropped left here"}),
              mLog)
        << "a dragging touch is neither moved nor ended on its view";
    EXPECT_FALSE(touchKeyHeld());
    EXPECT_NE(mRight, firstResponder()) << "a drop is no tap";
}

TEST_F(KolvexApplicationTouchTest, ADropOnTheDragsSourceOrOnNothingDropsNothing) {
    mLeft->drags = true;
    // At 50 the drag comes back to left, its own source; at 5000 it ends over no view. In both
    // passes the move to 70 starts the drag first, so it is a drag that ends and not a tap.
    for (float end : {50.0f, 5000.0f}) {
        mLog.clear();
        mApplication->touchBegan(1, 0, 1, nullptr, 50, 50);
        mApplication->touchMoved(1, 0, 70, 50);
        mApplication->touchMoved(1, 0, end, 50);
        mApplication->touchEnded(1, 0, end, 50);
        for (const std::string& line : mLog) {
            EXPECT_EQ(std::string::npos, line.find("dropped")) << line;
        }
    }
}

TEST_F(KolvexApplicationTouchTest, ADropTargetTakenAwayMidDragIsStillToldTheDragLeft) {
    mLeft->drags = true;
    mApplication->touchBegan(1, 0, 1, nullptr, 50, 50);
    mApplication->touchMoved(1, 0, 250, 50);
    TouchView* right = mRight;
    // Removal drops the parent's reference, so this one keeps the pointer valid until the release
    // below. After that the test holds none, and the exit can only reach the view if the drag
    // keeps it alive.
    right->retain();
    right->removeFromSuperview();
    right->release();
    // Tells TearDown that there is no right view left to remove.
    mRight = nullptr;
    mLog.clear();
    // The log was just cleared, so its first entry shows that right hears the exit before left
    // hears of the drag.
    mApplication->touchMoved(1, 0, 50, 50);
    EXPECT_EQ("right drag exited", mLog.at(0));
    mApplication->touchEnded(1, 0, 50, 50);
}

TEST_F(KolvexApplicationTouchTest, APointerPassingOverAViewHoversItWithNoTapAndItsFlags) {
    // The first argument, 4, comes back as the touch's modifier flags. The result tells whether a
    // view was hovered.
    EXPECT_TRUE(mApplication->pointerMoved(4, nullptr, 250, 50));
    EXPECT_EQ((std::vector<std::string>{"right hovered"}), mLog);
    EXPECT_EQ(0u, mRight->lastTapCount);
    EXPECT_EQ(4u, mRight->lastFlags);
    EXPECT_FALSE(mApplication->pointerMoved(0, nullptr, 5000, 50)) << "nothing under it";
    setTouchInputEnabled(false);
    EXPECT_FALSE(mApplication->pointerMoved(0, nullptr, 250, 50));
    EXPECT_EQ(1u, mLog.size());
    EXPECT_FALSE(touchKeyHeld()) << "hovering presses no key";
}

} // namespace

namespace {

// Exposes the scroll decay the recording application only counts.
class ScrollApplication : public RecordingApplication {
public:
    // The qualified name bypasses the recording override and runs the real decay.
    void decay(float dt) { KolvexApplication::updateScrollDecay(dt); }
};

// Notes the deltas it is scrolled by.
class ScrollView : public KUView {
public:
    ScrollView() : KUView(0, 0, 100, 100) {}
    // Stores a copy of the point, so the list does not depend on the caller's object after the
    // call.
    void scrollWheel(KFPoint* delta) override { deltas.push_back(*delta); }
    std::vector<KFPoint> deltas;
};

class KolvexApplicationScrollTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        mApplication = new ScrollApplication();
        mView = new ScrollView();
        mApplication->mainWindow()->addSubview(mView);
        mView->release();
        // scrollWheel takes its step from this shared environment, so a step of 0.1 makes each
        // turn worth 0.1 × 50 = 5. TearDown puts it back to 0 for later tests.
        KFEnvironment::sharedEnvironment()->setDeltaTime(0.1f);
    }
    void TearDown() override {
        setTouchInputEnabled(true);
        KFEnvironment::sharedEnvironment()->setDeltaTime(0.0f);
        mView->removeFromSuperview();
        mApplication->dispose();
        removeAllScreens();
        AppTest::TearDown();
    }
    ScrollApplication* mApplication = nullptr;
    ScrollView* mView = nullptr;
};

TEST_F(KolvexApplicationScrollTest, TwoTurnsInOneStepEachAddTheUnitTimesStepTimesFifty) {
    mApplication->scrollWheel(nullptr, 50, 50, 0, -3);
    // Only the sign of a turn counts: -3 and -0.5 each add -5, which makes -10.
    mApplication->scrollWheel(nullptr, 50, 50, 0, -0.5f);
    EXPECT_FLOAT_EQ(-10.0f, mApplication->scrollVelocity().y);
    EXPECT_FLOAT_EQ(0.0f, mApplication->scrollVelocity().x);
}

TEST_F(KolvexApplicationScrollTest, TheVelocityStaysWithinAHundred) {
    KFEnvironment::sharedEnvironment()->setDeltaTime(1.5f);
    for (int i = 0; i < 3; i++) {
        // A turn of 4 counts as 1, so each adds 1.5 × 50 = 75. Three would make 225, but the
        // velocity is held at 100.
        mApplication->scrollWheel(nullptr, 50, 50, 4, 0);
    }
    EXPECT_FLOAT_EQ(100.0f, mApplication->scrollVelocity().x);
}

TEST_F(KolvexApplicationScrollTest, TheViewUnderThePointGetsHalfTheVelocityAfterFifteenHundredths) {
    mApplication->scrollWheel(nullptr, 50, 50, 0, 1);
    mApplication->decay(0.15f);
    ASSERT_EQ(1u, mView->deltas.size());
    // One turn gives a velocity of 5, and half of it is 2.5.
    EXPECT_NEAR(2.5f, mView->deltas[0].y, 1e-4);
    mApplication->decay(0.15f);
    mApplication->decay(0.15f);
    // Two more steps bring just one more delta, of about zero, so a scroll that has run out no
    // longer calls the view.
    EXPECT_EQ(2u, mView->deltas.size());
    EXPECT_NEAR(0.0f, mView->deltas[1].y, 1e-4);
    EXPECT_FLOAT_EQ(0.0f, mApplication->scrollVelocity().y);
}

TEST_F(KolvexApplicationScrollTest, WithTouchInputOffTheScrollStops) {
    mApplication->scrollWheel(nullptr, 50, 50, 1, 0);
    setTouchInputEnabled(false);
    // The velocity of 5 is dropped at once instead of fading, and the view gets no last delta.
    mApplication->decay(0.1f);
    EXPECT_TRUE(mView->deltas.empty());
    EXPECT_FLOAT_EQ(0.0f, mApplication->scrollVelocity().x);
}

} // namespace

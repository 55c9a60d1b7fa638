// Touches on the application: the view under the finger gets them, one touch key for all of
// them, focus moving at a tap's end, and fingers lifted while touch input is off.
#include <string>
#include <vector>

#include "app/MainLoop.h"
#include "foundation/KFEnvironment.h"
#include "support/AppTestSupport.h"
#include "ui/KUInputActions.h"
#include "ui/KUScreen.h"
#include "ui/KUTouch.h"
#include "ui/KUWindow.h"

namespace {

const u32 kTouchKey = 0x300000;

// Notes each touch it gets, by name.
class TouchView : public KUView {
public:
    TouchView(const char* name, float x, float y, float width, float height, std::vector<std::string>* log)
        : KUView(x, y, width, height), mName(name), mLog(log) {}
    void touchBegan(KUTouch*) override { mLog->push_back(mName + " began"); }
    void touchMoved(KUTouch*) override { mLog->push_back(mName + " moved"); }
    void touchEnded(KUTouch*) override {
        mLog->push_back(mName + " ended" + (firstResponder() == this ? " focused" : ""));
    }
    void touchCancelled(KUTouch*) override { mLog->push_back(mName + " cancelled"); }

private:
    std::string mName;
    std::vector<std::string>* mLog;
};

class KolvexApplicationTouchTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        mApplication = startedApplication();
        KUWindow* window = mApplication->mainWindow();
        mLeft = add(new TouchView("left", 0, 0, 100, 100, &mLog), window);
        mRight = add(new TouchView("right", 200, 0, 100, 100, &mLog), window);
        mRight->setAcceptsFirstResponder(true);
    }
    void TearDown() override {
        setTouchInputEnabled(true);
        for (s64 key = 0; key < 16; key++) {
            mApplication->touchCancelled(key, 0);
        }
        handleKeyUp(kTouchKey, 0);
        makeFirstResponder(nullptr);
        mLeft->removeFromSuperview();
        mRight->removeFromSuperview();
        mApplication->dispose();
        removeAllScreens();
        AppTest::TearDown();
    }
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
    EXPECT_FALSE(mApplication->touchEnded(1, 0, 5000, 5000));
    EXPECT_FALSE(touchKeyHeld());
}

TEST_F(KolvexApplicationTouchTest, TwoFingersOneUpLeavesOneTouchAndReleasesTheTouchKey) {
    mApplication->touchBegan(1, 0, 1, nullptr, 50, 50);
    mApplication->touchBegan(2, 0, 1, nullptr, 250, 50);
    EXPECT_TRUE(touchKeyHeld());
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
    mApplication->touchBegan(3, 1, 1, nullptr, 250, 50);
    mApplication->touchEnded(3, 1, 250, 50);
    EXPECT_NE(mRight, firstResponder());
}

TEST_F(KolvexApplicationTouchTest, AFingerLiftedWhileTouchInputIsOffCancelsItsTouchAndReleasesTheKey) {
    mApplication->touchBegan(4, 0, 1, nullptr, 250, 50);
    setTouchInputEnabled(false);
    EXPECT_TRUE(mApplication->touchEnded(4, 0, 250, 50));
    EXPECT_FALSE(touchKeyHeld());
    EXPECT_EQ(0u, mApplication->touchCount());
    EXPECT_EQ("right cancelled", mLog.back());
    EXPECT_NE(mRight, firstResponder());
    setTouchInputEnabled(true);
    EXPECT_FALSE(mApplication->touchEnded(4, 0, 250, 50));
}

TEST_F(KolvexApplicationTouchTest, NoTouchBeginsWhileTouchInputIsOff) {
    setTouchInputEnabled(false);
    EXPECT_EQ(nullptr, mApplication->touchBegan(5, 0, 1, nullptr, 50, 50));
    EXPECT_TRUE(mLog.empty());
}

TEST_F(KolvexApplicationTouchTest, TheMainLoopHandsFingersOnAsTouches) {
    MainLoop loop;
    loop.attach(nullptr, mApplication);
    loop.touchBegan(11, 50, 50);
    loop.touchMoved(11, 52, 50);
    loop.touchEnded(11, 52, 50);
    loop.detach();
    EXPECT_EQ((std::vector<std::string>{"left began", "left moved", "left ended"}), mLog);
}

} // namespace

namespace {

// Exposes the scroll decay the recording application only counts.
class ScrollApplication : public RecordingApplication {
public:
    void decay(float dt) { KolvexApplication::updateScrollDecay(dt); }
};

// Notes the deltas it is scrolled by.
class ScrollView : public KUView {
public:
    ScrollView() : KUView(0, 0, 100, 100) {}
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
    mApplication->scrollWheel(nullptr, 50, 50, 0, -0.5f);
    EXPECT_FLOAT_EQ(-10.0f, mApplication->scrollVelocity().y);
    EXPECT_FLOAT_EQ(0.0f, mApplication->scrollVelocity().x);
}

TEST_F(KolvexApplicationScrollTest, TheVelocityStaysWithinAHundred) {
    KFEnvironment::sharedEnvironment()->setDeltaTime(1.5f);
    for (int i = 0; i < 3; i++) {
        mApplication->scrollWheel(nullptr, 50, 50, 4, 0);
    }
    EXPECT_FLOAT_EQ(100.0f, mApplication->scrollVelocity().x);
}

TEST_F(KolvexApplicationScrollTest, TheViewUnderThePointGetsHalfTheVelocityAfterFifteenHundredths) {
    mApplication->scrollWheel(nullptr, 50, 50, 0, 1);
    mApplication->decay(0.15f);
    ASSERT_EQ(1u, mView->deltas.size());
    EXPECT_NEAR(2.5f, mView->deltas[0].y, 1e-4);
    mApplication->decay(0.15f);
    mApplication->decay(0.15f);
    EXPECT_EQ(2u, mView->deltas.size());
    EXPECT_NEAR(0.0f, mView->deltas[1].y, 1e-4);
    EXPECT_FLOAT_EQ(0.0f, mApplication->scrollVelocity().y);
}

TEST_F(KolvexApplicationScrollTest, WithTouchInputOffTheScrollStops) {
    mApplication->scrollWheel(nullptr, 50, 50, 1, 0);
    setTouchInputEnabled(false);
    mApplication->decay(0.1f);
    EXPECT_TRUE(mView->deltas.empty());
    EXPECT_FLOAT_EQ(0.0f, mApplication->scrollVelocity().x);
}

} // namespace

// Touches on the application: the view under the finger gets them, one touch key for all of
// them, focus moving at a tap's end, and fingers lifted while touch input is off.
#include <string>
#include <vector>

#include "app/MainLoop.h"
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

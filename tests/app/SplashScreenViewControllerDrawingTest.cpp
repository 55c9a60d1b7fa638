// The maker's splash as the player sees it: pushed onto the main window at the game's logical
// size of 240 × 160 (twice over on the 480 × 320 test screen), the logo fades in over black,
// stays centred, and fades out again once the splash has held.
#include "app/SplashScreenViewController.h"
#include "foundation/KFSettings.h"
#include "support/AppDrawingTestSupport.h"
#include "support/AppTestSupport.h"
#include "ui/KUNavigationController.h"

namespace {

const Rgba kBlack = {0, 0, 0, 255};
// The gem's upper-left facet, the top and bottom rows of the gold letters.
const Rgba kGemLight = {150, 240, 230, 255};
const Rgba kGoldTop = {255, 236, 150, 255};
const Rgba kGoldBottom = {178, 116, 16, 255};
// Screen pixels (logical × 2) inside those parts of the logo, which lies at (64, 52).
const int kGemX = 233, kGemY = 123;
const int kLetterX = 141, kLetterTopY = 163, kLetterBottomY = 199;
const float kStep = 1.0f / 64.0f;

class SplashScreenViewControllerDrawingTest : public AppDrawingTest {
protected:
    void SetUp() override {
        AppDrawingTest::SetUp();
        KFSettings::sharedSettings()->setAutoSave(false);
        mApplication = new RecordingApplication();
        KUWindow* window = mApplication->mainWindow();
        window->setLogicalSize(KFMakeSize(240, 160));
        window->setWholeNumberScaling(true);
        window->setMinimumScale(2.0f);
        mSplash = new SplashScreenViewController("KolvexSplashScreenView.kinterface");
        static_cast<KUNavigationController*>(mApplication->rootViewController())
            ->pushViewController(mSplash, true, nullptr);
    }
    void TearDown() override {
        mApplication->dispose();
        mSplash->release();
        removeAllScreens();
        AppDrawingTest::TearDown();
    }

    void step(float seconds) {
        for (float done = 0.0f; done < seconds; done += kStep) {
            mApplication->update(kStep);
        }
    }
    void draw() {
        clearFrame();
        mApplication->drawScreen(0);
    }
    // The same width of black left of the K as right of the X on a row through the letters.
    static ::testing::AssertionResult lettersCentredOnRow(int y) {
        const int width = GLTestContext::width;
        int left = 0, right = 0;
        for (int x = 0; x < width / 2 && readPixel(x, y) == kBlack; x++) {
            left++;
        }
        for (int x = width - 1; x >= width / 2 && readPixel(x, y) == kBlack; x--) {
            right++;
        }
        if (left == right && left < width / 2) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "black left " << left << ", right " << right << " on row " << y;
    }

    RecordingApplication* mApplication = nullptr;
    SplashScreenViewController* mSplash = nullptr;
};

} // namespace

TEST_F(SplashScreenViewControllerDrawingTest, TheLogoStandsCentredOnBlackOnceFadedIn) {
    step(0.75f);
    draw();
    writeFrame("maker-splash");
    EXPECT_EQ(textOf(mSplash->rootViewName()), "splashScreenView");
    EXPECT_EQ(readPixel(4, 4), kBlack);
    EXPECT_EQ(readPixel(475, 315), kBlack);
    EXPECT_TRUE(pixelNear(kGemX, kGemY, kGemLight, 2));
    EXPECT_TRUE(pixelNear(kLetterX, kLetterTopY, kGoldTop, 2));
    EXPECT_TRUE(pixelNear(kLetterX, kLetterBottomY, kGoldBottom, 2));
    EXPECT_TRUE(lettersCentredOnRow(kLetterTopY));
}

TEST_F(SplashScreenViewControllerDrawingTest, TheLogoStaysCentredInAWindowOfAnotherSize) {
    KUWindow* window = mApplication->mainWindow();
    window->setMinimumScale(1.0f);
    window->setLogicalSize(KFMakeSize(480, 320));
    step(0.75f);
    draw();
    writeFrame("maker-splash-480");
    // One to one now, the 112 × 56 logo's top-left corner at (184, 132).
    EXPECT_TRUE(pixelNear(184 + 52, 132 + 9, kGemLight, 2));
    EXPECT_TRUE(lettersCentredOnRow(132 + 29));
}

TEST_F(SplashScreenViewControllerDrawingTest, TheLogoFadesInAndOutOverTheBlack) {
    step(0.25f);
    draw();
    Rgba half = readPixel(kGemX, kGemY);
    EXPECT_GT(half.g, 60);
    EXPECT_LT(half.g, 180) << "half way through the fade-in";
    EXPECT_EQ(readPixel(4, 4), kBlack);
    step(2.5f);
    draw();
    EXPECT_TRUE(mSplash->isFinished());
    EXPECT_LT(readPixel(kGemX, kGemY).g, 180) << "fading out";
}

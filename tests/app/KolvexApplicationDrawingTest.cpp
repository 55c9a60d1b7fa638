// Drawing the screens: the particles on the first screen only, and the red frame-rate row at
// 30 % over the last screen, as wide as the frame rate's share of 60 per second.
#include <string>

#include "foundation/platform/KFPlatform.h"
#include "graphics/KGParticle.h"
#include "graphics/KGParticleEffect.h"
#include "graphics/KGParticleEmitter.h"
#include "graphics/KGParticleManager.h"
#include "support/AppTestSupport.h"
#include "support/UIDrawingTestSupport.h"

namespace {

const Rgba kClear = {0, 0, 0, 0};
const Rgba kGreen = {0, 255, 0, 255};
// Red at 30 % over transparent black.
const Rgba kBar = {77, 0, 0, 77};

class KolvexApplicationDrawingTest : public UIDrawingTest {
protected:
    void SetUp() override {
        UIDrawingTest::SetUp();
        KFSettings::sharedSettings()->setAutoSave(false);
        mApplication = new RecordingApplication();
        mApplication->mainWindow();
    }
    void TearDown() override {
        if (secondaryWindow()) {
            mApplication->closeSecondaryWindow();
        }
        mApplication->setDebugInformationEnabled(false);
        mApplication->dispose();
        removeAllScreens();
        KFPlatform::setTimeOverride(-1);
        UIDrawingTest::TearDown();
    }

    // Draws the screen twice, 1/30 s apart (the first draw only starts the measurement),
    // after a frame far enough from any earlier test's.
    void drawTwice(u32 screen, double start) {
        KFPlatform::setTimeOverride(start);
        mApplication->drawScreen(screen);
        clearFrame();
        KFPlatform::setTimeOverride(start + 1.0 / 30.0);
        mApplication->drawScreen(screen);
    }

    RecordingApplication* mApplication = nullptr;
};

} // namespace

TEST_F(KolvexApplicationDrawingTest, TheFrameRateRowIsARedBarOfTheRatesShareOfSixty) {
    mApplication->setDebugInformationEnabled(true);
    drawTwice(0, 10000.0);
    writeFrame("frame-rate-row");
    // 30 frames a second: half of the 480-point row.
    EXPECT_TRUE(pixelNear(200, 8, kBar, 2));
    EXPECT_TRUE(pixelNear(239, 15, kBar, 2));
    EXPECT_EQ(readPixel(241, 8), kClear);
    EXPECT_EQ(readPixel(200, 16), kClear);
    // The same time again leaves the bar as it was.
    clearFrame();
    mApplication->drawScreen(0);
    EXPECT_TRUE(pixelNear(239, 8, kBar, 2));
    EXPECT_EQ(readPixel(241, 8), kClear);
}

TEST_F(KolvexApplicationDrawingTest, WithASecondaryWindowTheRowMovesToTheSecondaryScreen) {
    mApplication->setDebugInformationEnabled(true);
    mApplication->openSecondaryWindow();
    ASSERT_EQ(screenCount(), 2u);
    drawTwice(0, 20000.0);
    EXPECT_EQ(readPixel(200, 8), kClear);
    drawTwice(1, 30000.0);
    EXPECT_TRUE(pixelNear(200, 8, kBar, 2));
}

TEST_F(KolvexApplicationDrawingTest, WithoutDebugInformationNoRowIsDrawn) {
    drawTwice(0, 40000.0);
    EXPECT_EQ(readPixel(200, 8), kClear);
}

TEST_F(KolvexApplicationDrawingTest, ParticlesAreDrawnOnTheFirstScreenOnly) {
    screenNamed("secondaryScreen");
    KGParticleEffect* effect = new KGParticleEffect();
    KGParticleEmitter* emitter = new KGParticleEmitter();
    effect->addEmitter(emitter);
    emitter->setKeyFrameCount(1);
    emitter->setKeyFrameDuration(0, 10);
    emitter->setKeyFrameScale(0, KFMakeVector3(10, 10, 1));
    emitter->setKeyFrameColor(0, KFMakeColor(0, 1, 0, 1));
    emitter->setPosition(KFMakeVector3(100, 60, 0));
    KGParticleManager* particles = KGParticleManager::sharedManager();
    KGParticle* particle = particles->acquireParticle();
    ASSERT_TRUE(particle);
    particle->setEmitter(emitter);

    mApplication->drawScreen(1);
    EXPECT_EQ(readPixel(100, 60), kClear);
    mApplication->drawScreen(0);
    writeFrame("particles");
    EXPECT_TRUE(rectIs(95, 55, 10, 10, kGreen));

    particles->releaseParticle(particle);
    emitter->release();
    effect->release();
}

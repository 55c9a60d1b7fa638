#include "ui/KUWindowBase.h"

#include <string>

#include "graphics/KGTexture.h"
#include "render/KCRenderDevice.h"
#include "render/KCRenderState.h"
#include "render/KCRenderTarget.h"
#include "render/KCShader.h"
#include "render/KCTexture.h"
#include "support/UIDrawingTestSupport.h"
#include "ui/KUWindow.h"

namespace {

class KUWindowBaseTest : public UIDrawingTest {};

const Rgba kBlack{0, 0, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

TEST_F(KUWindowBaseTest, TheScaleFitsTheLogicalSizeIntoTheWindow) {
    struct Row {
        float windowWidth, windowHeight, logicalWidth, logicalHeight;
        bool whole;
        float scale, contentWidth, contentHeight;
        u32 factor, upscaleWidth, upscaleHeight;
    };
    const Row rows[] = {
        {1920, 1080, 640, 480, true, 2.0f, 960, 540, 2, 0, 0},
        {1920, 1080, 640, 480, false, 2.25f, 854, 480, 3, 2562, 1440},
        {480, 320, 640, 480, true, 1.0f, 480, 320, 0, 0, 0},
        {480, 320, 0, 0, true, 1.0f, 480, 320, 0, 0, 0},
    };
    for (const Row& row : rows) {
        KUWindowBase window(0, 0, row.windowWidth, row.windowHeight);
        window.setLogicalSize(KFMakeSize(row.logicalWidth, row.logicalHeight));
        window.setWholeNumberScaling(row.whole);
        window.draw();
        EXPECT_EQ(window.scale(), row.scale) << row.logicalWidth << " whole " << row.whole;
        EXPECT_EQ(window.logicalContentSize().width, row.contentWidth);
        EXPECT_EQ(window.logicalContentSize().height, row.contentHeight);
        EXPECT_EQ(window.size().width, row.contentWidth);
        EXPECT_EQ(window.windowSize().width, row.windowWidth);
        EXPECT_EQ(window.isWindow(), row.factor != 0);
        if (row.factor == 0) {
            EXPECT_EQ(window.renderTarget(), nullptr);
            continue;
        }
        ASSERT_NE(window.renderTarget(), nullptr);
        EXPECT_EQ(window.renderTarget()->width(), u32(row.contentWidth));
        EXPECT_EQ(window.renderTarget()->height(), u32(row.contentHeight));
        EXPECT_EQ(window.upscaleFactor(), row.factor);
        if (row.upscaleWidth == 0) {
            EXPECT_EQ(window.upscaleTarget(), nullptr);
            EXPECT_EQ(window.renderTexture()->deviceTexture()->filter(), u32(KCTextureFilterNearest));
        } else {
            ASSERT_NE(window.upscaleTarget(), nullptr);
            EXPECT_EQ(window.upscaleTarget()->width(), row.upscaleWidth);
            EXPECT_EQ(window.upscaleTarget()->height(), row.upscaleHeight);
            EXPECT_EQ(window.upscaleTexture()->deviceTexture()->filter(), u32(KCTextureFilterLinear));
        }
    }

    KUWindowBase bordered(0, 0, 200, 100);
    bordered.setBorder(KFMakeSize(10, 20));
    bordered.updateIfNeeded(false);
    EXPECT_EQ(bordered.logicalContentSize().width, 180.0f);
    EXPECT_EQ(bordered.logicalContentSize().height, 60.0f);
    EXPECT_TRUE(bordered.clipsToBounds());
    EXPECT_EQ(bordered.origin().x, 10.0f);

    KUWindowBase window(0, 0, 480, 320);
    window.setLogicalSize(KFMakeSize(240, 160));
    window.updateIfNeeded(false);
    KCRenderTarget* target = window.renderTarget();
    ASSERT_NE(target, nullptr);
    window.setSize(480, 320); // the same size again
    window.updateIfNeeded(false);
    EXPECT_EQ(window.renderTarget(), target);
    EXPECT_EQ(window.scale(), 2.0f);
    // Settings that would divide by nothing are not taken.
    window.setLogicalSize(KFMakeSize(0, 100));
    window.setLogicalSize(KFMakeSize(-240, 160));
    window.setMinimumScale(0);
    window.setMaximumScale(-1);
    EXPECT_EQ(window.logicalSize().width, 240.0f);
    EXPECT_EQ(window.minimumScale(), 1.0f);
    EXPECT_EQ(window.maximumScale(), 2147483648.0f);
    window.updateIfNeeded(false);
    EXPECT_EQ(window.renderTarget(), target);
    window.setNeverUsesRenderTarget(true);
    EXPECT_FALSE(window.isWindow());
    EXPECT_EQ(window.renderTarget(), nullptr);
    EXPECT_EQ(window.scale(), 2.0f);
}

// A view filling a new window before it has worked out its scale is sized to the window's pixels;
// it must shrink with the window to the logical size (a game's map otherwise kept to its top left).
TEST_F(KUWindowBaseTest, AViewAddedBeforeTheScaleIsWorkedOutShrinksWithTheWindow) {
    KUWindowBase window(0, 0, 480, 320);
    window.setLogicalSize(KFMakeSize(240, 160));
    KUView* root = new KUView();
    root->setAutoresizingMask(KUAutoresizingFlexibleWidth | KUAutoresizingFlexibleHeight);
    root->setSize(window.size().width, window.size().height);
    window.addSubview(root);
    window.updateIfNeeded(false);
    EXPECT_EQ(window.scale(), 2.0f);
    EXPECT_EQ(root->size().width, 240.0f);
    EXPECT_EQ(root->size().height, 160.0f);
    root->release();
}

// 240 × 160 in 480 × 320: every logical pixel is an exact 2 × 2 block, the right way up, and
// clipping works in logical coordinates, through the render target or straight.
TEST_F(KUWindowBaseTest, LogicalPixelsBecomeExactBlocksAndClipsFollowTheScale) {
    for (bool straight : {false, true}) {
        clearFrame();
        KUWindowBase* window = new KUWindowBase(0, 0, 480, 320);
        window->setLogicalSize(KFMakeSize(240, 160));
        window->setNeverUsesRenderTarget(straight);
        window->setBackgroundColor(0, 0, 0, 1);
        const float points[][2] = {{0, 0}, {10, 5}, {239, 159}, {100, 30}};
        for (const auto& p : points) {
            solidView(window, p[0], p[1], 1, 1, kRed);
        }
        KUView* outer = solidView(window, 50, 50, 20, 10, kBlue);
        outer->setClipsToBounds(true);
        KUView* inner = solidView(outer, 5, 5, 100, 100, kBlue);
        inner->setClipsToBounds(true);
        solidView(inner, -100, -100, 1000, 1000, kGreen);
        solidView(outer, -100, -2, 1000, 4, kRed); // after the inner view: the outer rectangle
        window->draw();
        writeFrame(straight ? "window-base-straight" : "window-base-target");
        EXPECT_EQ(window->isWindow(), !straight);
        for (const auto& p : points) {
            int x = int(p[0]) * 2, y = int(p[1]) * 2;
            EXPECT_TRUE(rectIs(x, y, 2, 2, kRed)) << straight;
            if (x > 0) {
                EXPECT_EQ(readPixel(x - 1, y), kBlack) << straight;
            }
        }
        EXPECT_TRUE(rectIs(110, 110, 30, 10, kGreen)) << straight;
        EXPECT_TRUE(rectIs(100, 104, 10, 6, kBlue)) << straight;
        EXPECT_TRUE(rectIs(100, 100, 40, 4, kRed)) << straight;
        EXPECT_TRUE(rectIs(90, 100, 10, 20, kBlack)) << straight;
        EXPECT_TRUE(rectIs(140, 100, 10, 30, kBlack)) << straight;
        EXPECT_FALSE(KCRenderDevice::sharedDevice()->renderState()->isScissorEnabled());
        window->release();
    }
}

} // namespace

namespace {

// What a window draws stays inside its own rectangle, wherever it stands. At scale 2 a window
// of 301 x 201 pixels has a content of 151 x 101 logical pixels, whose picture is 302 x 202: the
// last column and row lie outside the window, over whatever stands beside it. At scale 1 (a
// window too small for 2) the tree draws straight into the window, with no target whose edges
// would cut a view that reaches past the content.
TEST_F(KUWindowBaseTest, ThePictureStaysInsideTheWindowsOwnRectangle) {
    struct Shape {
        int width, height;
        float scale, contentWidth, contentHeight;
    };
    const Shape shapes[] = {{301, 201, 2.0f, 151, 101}, {200, 150, 1.0f, 200, 150}};
    for (const Shape& shape : shapes) {
        for (float x : {0.0f, 60.0f}) {
            SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height) + " at " +
                         std::to_string(int(x)));
            clearFrame();
            KUView* screen = new KUView(0, 0, 480, 320);
            screen->setBackgroundColor(0, 0, 0, 0);
            KUWindowBase* window = new KUWindowBase(x, 40, float(shape.width), float(shape.height));
            window->setLogicalSize(KFMakeSize(140, 90));
            window->updateScaleIfNeeded();
            screen->addSubview(window);
            window->release();
            ASSERT_EQ(window->scale(), shape.scale);
            ASSERT_EQ(window->isWindow(), shape.scale != 1.0f);
            ASSERT_EQ(window->logicalContentSize().width, shape.contentWidth);
            ASSERT_EQ(window->logicalContentSize().height, shape.contentHeight);
            solidView(window, -20, -20, 400, 300, kRed);
            screen->draw();
            int left = int(x), top = 40, w = shape.width, h = shape.height;
            EXPECT_EQ(readPixel(left + w - 1, top + h / 2), kRed);
            EXPECT_EQ(readPixel(left + w / 2, top + h - 1), kRed);
            for (int y = top; y < top + h + 1; y += 7)
                EXPECT_EQ(readPixel(left + w, y).a, 0) << "right of the window, row " << y;
            for (int across = left; across < left + w + 1; across += 7) {
                EXPECT_EQ(readPixel(across, top + h).a, 0) << "below the window, column " << across;
                EXPECT_EQ(readPixel(across, top - 1).a, 0) << "above the window, column " << across;
            }
            if (left > 0)
                EXPECT_EQ(readPixel(left - 1, top + 50).a, 0);
            EXPECT_FALSE(KCRenderDevice::sharedDevice()->renderState()->isScissorEnabled());
            screen->release();
        }
    }
}

// A picture enlarged 5 or 6 times is cut by a clip taken through the window's scale and back
// (x 6, then x 1/6, which no float holds exactly). The window is drawn as the main loop draws it,
// standing in a screen of its size, and the screen's last row and column show the content's.
TEST_F(KUWindowBaseTest, ThePicturesLastRowAndColumnAreDrawnAtEveryWholeScale) {
    struct Shape {
        int width, height;
        float scale;
    };
    const Shape shapes[] = {{1920, 1080, 6.0f}, {1200, 800, 5.0f}, {1024, 768, 4.0f}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height));
        KCRenderTarget* screen = KCRenderTarget::create(u32(shape.width), u32(shape.height), 8);
        ASSERT_NE(screen, nullptr);
        setRenderTarget(screen);
        setRenderWidth(u32(shape.width));
        setRenderHeight(u32(shape.height));
        float projection[16];
        renderTargetProjection(float(shape.width), float(shape.height), projection);
        setProjectionMatrix(projection);
        clearFrame();
        // The game's window: a KUWindow, which clips to its bounds, in a screen.
        KUView* screenView = new KUView(0, 0, float(shape.width), float(shape.height));
        KUWindow* window = new KUWindow(0, 0, float(shape.width), float(shape.height));
        window->setLogicalSize(KFMakeSize(240, 160));
        window->updateScaleIfNeeded();
        screenView->addSubview(window);
        KFSize content = window->logicalContentSize();
        solidView(window, 0, 0, content.width, content.height, kGreen);
        screenView->draw();
        EXPECT_EQ(window->scale(), shape.scale);
        int right = shape.width - 1, bottom = shape.height - 1;
        for (int x = 0; x < shape.width; x += 37)
            EXPECT_EQ(readPixel(x, bottom), kGreen) << "the last row, column " << x;
        for (int y = 0; y < shape.height; y += 37)
            EXPECT_EQ(readPixel(right, y), kGreen) << "the last column, row " << y;
        EXPECT_EQ(readPixel(right, bottom), kGreen);
        window->release();
        screenView->release();
        resetDevice();
        screen->release();
    }
}

// The finished picture is the largest draw of every frame: it is copied by a program of its own,
// untinted (a tint multiplied into every texel is most of that draw's cost under a software
// rasteriser), and a picture without alpha overwrites the screen without blending. A picture with
// alpha still blends over what is under it; the blend in force before the window draws is in
// force after. Whole and fractional scales (the picture enlarged through a copy) alike.
TEST_F(KUWindowBaseTest, TheFinishedPictureIsCopiedByItsOwnProgramAndBlendsOnlyWhenItHasAlpha) {
    struct Row {
        const char* name;
        u32 format;
        bool whole;
        GLint destinationBlend;
    };
    const Row rows[] = {
        {"opaque, whole scale", 7, true, GL_ZERO},
        {"opaque, fractional scale", 7, false, GL_ZERO},
        {"with alpha, whole scale", 8, true, GL_ONE_MINUS_SRC_ALPHA},
        {"with alpha, fractional scale", 8, false, GL_ONE_MINUS_SRC_ALPHA},
    };
    KCShader* picture = KCShader::shaderNamed(KFString("kvx_picture"), 0x11);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->buildFailures(), 0u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clearFrame();
        KUView* screen = new KUView(0, 0, 480, 320);
        solidView(screen, 0, 0, 480, 320, kBlue);
        KUWindowBase* window = new KUWindowBase(0, 0, 450, 300);
        // 450 x 300 holds 200 x 140 2.14 times: an enlarged copy unless the scale is held whole.
        window->setLogicalSize(KFMakeSize(200, 140));
        window->setWholeNumberScaling(row.whole);
        window->setRenderTargetFormat(row.format);
        window->setBackgroundColor(0, 0, 0, 0);
        window->updateScaleIfNeeded();
        screen->addSubview(window);
        window->release();
        ASSERT_NE(window->renderTarget(), nullptr);
        ASSERT_EQ(window->scale() == 2.0f, row.whole);
        KFSize content = window->logicalContentSize();
        // Red over the left half of the content; the right half is left to the target's clear.
        solidView(window, 0, 0, content.width / 2, content.height, kRed);
        KCRenderState* state = KCRenderDevice::sharedDevice()->renderState();
        setBlendFunction(KCBlendSourceOne, KCBlendDestinationOneMinusSourceAlpha);
        screen->draw();
        EXPECT_EQ(state->blendSourceFactor(), u32(KCBlendSourceOne));
        EXPECT_EQ(state->blendDestinationFactor(), u32(KCBlendDestinationOneMinusSourceAlpha));
        GLint program = 0, destination = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_BLEND_DST_RGB, &destination);
        EXPECT_EQ(u32(program), picture->programName());
        EXPECT_EQ(destination, row.destinationBlend);
        EXPECT_EQ(readPixel(20, 150), kRed);
        // An opaque target is never cleared, so only a picture with alpha shows the screen through
        // (the enlarged copy of a fractional scale is drawn over its view's own white background).
        if (row.format == 8 && row.whole)
            EXPECT_EQ(readPixel(400, 150), kBlue);
        screen->release();
        resetDevice();
    }
}

} // namespace
